-- Commercial registers: links between registers and stores.

CREATE TABLE tlnk_fornecedor_unidade (
    tlnk_fornecedor_fk_pk bigint  NOT NULL,
    tlnk_unidade_fk_pk    integer NOT NULL,
    CONSTRAINT pk_tlnk_fornecedor_unidade PRIMARY KEY (tlnk_fornecedor_fk_pk, tlnk_unidade_fk_pk),
    CONSTRAINT fk_tlnk_fornecedor_unidade_for FOREIGN KEY (tlnk_fornecedor_fk_pk)
        REFERENCES tfor_fornecedor (tfor_fornecedor_pk),
    CONSTRAINT fk_tlnk_fornecedor_unidade_und FOREIGN KEY (tlnk_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk)
);
CREATE INDEX ix_tlnk_fornecedor_unidade_und ON tlnk_fornecedor_unidade (tlnk_unidade_fk_pk);

CREATE TABLE tlnk_frete_pdv_unidade (
    tlnk_frete_pdv_fk_pk integer NOT NULL,
    tlnk_unidade_fk_pk   integer NOT NULL,
    CONSTRAINT pk_tlnk_frete_pdv_unidade PRIMARY KEY (tlnk_frete_pdv_fk_pk, tlnk_unidade_fk_pk),
    CONSTRAINT fk_tlnk_frete_pdv_unidade_frete FOREIGN KEY (tlnk_frete_pdv_fk_pk)
        REFERENCES tbas_frete_pdv (tbas_codigo_pk),
    CONSTRAINT fk_tlnk_frete_pdv_unidade_und FOREIGN KEY (tlnk_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk)
);
CREATE INDEX ix_tlnk_frete_pdv_unidade_und ON tlnk_frete_pdv_unidade (tlnk_unidade_fk_pk);
