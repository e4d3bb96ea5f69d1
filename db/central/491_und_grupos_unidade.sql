-- Groups of business units and the units of each group.

CREATE TABLE IF NOT EXISTS tund_grupos_unidade (
    tund_grupo_unidade_pk integer     NOT NULL,
    tund_descricao        varchar(30) NOT NULL,
    tund_tipo_grupo       varchar(1)  NOT NULL,
    tund_cor_grupo        bigint,
    CONSTRAINT pk_tund_grupos_unidade PRIMARY KEY (tund_grupo_unidade_pk)
);

CREATE TABLE IF NOT EXISTS tlnk_unidade_grupo (
    tlnk_grupo_unidade_fk_pk integer NOT NULL,
    tlnk_unidade_fk_pk       integer NOT NULL,
    CONSTRAINT pk_tlnk_unidade_grupo PRIMARY KEY (tlnk_grupo_unidade_fk_pk, tlnk_unidade_fk_pk),
    CONSTRAINT fk_tlnk_unidade_grupo_grp FOREIGN KEY (tlnk_grupo_unidade_fk_pk)
        REFERENCES tund_grupos_unidade (tund_grupo_unidade_pk),
    CONSTRAINT fk_tlnk_unidade_grupo_und FOREIGN KEY (tlnk_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk)
);
CREATE INDEX IF NOT EXISTS ix_tlnk_unidade_grupo_und ON tlnk_unidade_grupo (tlnk_unidade_fk_pk);
