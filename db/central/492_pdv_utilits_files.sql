-- Files kept for the PDVs: each file is stored as its base64 text cut into numbered pieces.

CREATE TABLE IF NOT EXISTS tpdv_utilits_files (
    tpdv_codigo    numeric(20)  NOT NULL,
    tpdv_unidade   integer      NOT NULL,
    tpdv_sequencia integer      NOT NULL,
    tpdv_md5       varchar(32),
    tpdv_conteudo  text,
    tpdv_extensao  varchar(8),
    tpdv_ativo     varchar(1),
    tpdv_descricao varchar(100),
    CONSTRAINT pk_tpdv_utilits_files PRIMARY KEY (tpdv_codigo, tpdv_unidade, tpdv_sequencia),
    CONSTRAINT fk_tpdv_utilits_files_und FOREIGN KEY (tpdv_unidade)
        REFERENCES tund_unidade (tund_unidade_pk)
);
CREATE INDEX IF NOT EXISTS ix_tpdv_utilits_files_unidade
    ON tpdv_utilits_files (tpdv_unidade, tpdv_extensao, tpdv_sequencia);
