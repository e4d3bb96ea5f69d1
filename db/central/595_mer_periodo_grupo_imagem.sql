-- Sales periods, group links, goods pictures, manufacturers and fiscal benefit codes.

-- A titled date range of a unit with the sellers' message and the unit's billing target.
CREATE TABLE IF NOT EXISTS tvnd_periodo_venda (
    tvnd_unidade_fk_pk integer       NOT NULL,
    tvnd_periodo_pk    varchar(20)   NOT NULL,
    tvnd_data_inicial  date          NOT NULL,
    tvnd_data_final    date          NOT NULL,
    tvnd_mensagem      varchar(240)  NOT NULL,
    tvnd_valor_meta    numeric(15, 2),
    CONSTRAINT pk_tvnd_periodo_venda PRIMARY KEY (tvnd_unidade_fk_pk, tvnd_periodo_pk),
    CONSTRAINT fk_tvnd_periodo_venda_und FOREIGN KEY (tvnd_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk)
);

-- Card-activation discount of a goods group per unit.
CREATE TABLE IF NOT EXISTS tlnk_grupo_unidade_perc (
    tlnk_grupo_merc_fk_pk varchar(3)    NOT NULL,
    tlnk_unidade_fk_pk    integer       NOT NULL,
    tlnk_desc_atv_cartao  numeric(7, 5) NOT NULL,
    CONSTRAINT pk_tlnk_grupo_unidade_perc PRIMARY KEY (tlnk_grupo_merc_fk_pk, tlnk_unidade_fk_pk),
    CONSTRAINT fk_tlnk_grupo_unidade_perc_grp FOREIGN KEY (tlnk_grupo_merc_fk_pk)
        REFERENCES tmer_grupo_mercadoria (tmer_grupo_mercadoria_pk),
    CONSTRAINT fk_tlnk_grupo_unidade_perc_und FOREIGN KEY (tlnk_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk)
);

-- Card instalment plans allowed for a goods group.
CREATE TABLE IF NOT EXISTS tlnk_cartao_grupo_mercadoria (
    tlnk_grupo_mercadoria_fk_pk varchar(3) NOT NULL,
    tlnk_cartao_credito_fk_pk   integer    NOT NULL,
    CONSTRAINT pk_tlnk_cartao_grupo_mercadoria
        PRIMARY KEY (tlnk_grupo_mercadoria_fk_pk, tlnk_cartao_credito_fk_pk),
    CONSTRAINT fk_tlnk_cartao_grupo_mercadoria_grp FOREIGN KEY (tlnk_grupo_mercadoria_fk_pk)
        REFERENCES tmer_grupo_mercadoria (tmer_grupo_mercadoria_pk)
);

-- One row per card code with its name (the cards are kept per unit).
CREATE OR REPLACE VIEW vedi_cartao_credito AS
SELECT DISTINCT ON (ttes_cartao_credito_pk) ttes_cartao_credito_pk, ttes_nome
  FROM ttes_cartao_credito
 ORDER BY ttes_cartao_credito_pk, ttes_unidade_fk_pk;

-- Numbered pictures of a goods, each with its file's bytes and extension.
CREATE TABLE IF NOT EXISTS tmer_mercadoria_imagem (
    tmer_codigo_pri_fk_uk  integer     NOT NULL,
    tmer_codigo_sec_fk_ukn integer     NOT NULL,
    tmer_sequencia_uk      integer     NOT NULL,
    tmer_descricao_imagem  varchar(60) NOT NULL,
    tmer_imagem            bytea       NOT NULL,
    tmer_formato_imagem    varchar(5),
    CONSTRAINT uk_tmer_mercadoria_imagem
        UNIQUE (tmer_codigo_pri_fk_uk, tmer_codigo_sec_fk_ukn, tmer_sequencia_uk),
    CONSTRAINT fk_tmer_mercadoria_imagem_mer FOREIGN KEY (tmer_codigo_pri_fk_uk,
                                                          tmer_codigo_sec_fk_ukn)
        REFERENCES tmer_mercadoria (tmer_codigo_pri_pk, tmer_codigo_sec_pk)
);

-- Manufacturers (brands).
CREATE TABLE IF NOT EXISTS tbas_fabricante (
    tbas_codigo_pk integer     NOT NULL,
    tbas_descricao varchar(20) NOT NULL,
    CONSTRAINT pk_tbas_fabricante PRIMARY KEY (tbas_codigo_pk)
);

-- Fiscal benefit codes with their validity.
CREATE TABLE IF NOT EXISTS tbas_codigo_beneficio_fiscal (
    tbas_codigo_benefico_pk varchar(10)  NOT NULL,
    tbas_descricao          varchar(100) NOT NULL,
    tbas_inicio_vigencia    date         NOT NULL,
    tbas_final_vigencia     date         NOT NULL,
    CONSTRAINT pk_tbas_codigo_beneficio_fiscal PRIMARY KEY (tbas_codigo_benefico_pk)
);

ALTER TABLE tmer_estoque ADD COLUMN IF NOT EXISTS tmer_beneficio_fiscal varchar(10);
CREATE INDEX IF NOT EXISTS ix_tmer_estoque_beneficio ON tmer_estoque (tmer_beneficio_fiscal);

-- Sets the benefit code on the stock rows of the user's units that pi_where (" AND " clauses
-- over TMER_MERCADORIA and TMER_ESTOQUE) selects, and tells how many rows changed. The caller
-- commits.
CREATE OR REPLACE PROCEDURE pman_associa_merc_beneficio(pi_codigo_beneficio varchar,
                                                        pi_where text, pi_usuario numeric,
                                                        INOUT po_mensagem varchar DEFAULT NULL)
LANGUAGE plpgsql AS $$
DECLARE
    n integer;
BEGIN
    EXECUTE 'UPDATE TMER_ESTOQUE SET TMER_BENEFICIO_FISCAL = $1 FROM TMER_MERCADORIA'
         || ' WHERE TMER_MERCADORIA.TMER_CODIGO_PRI_PK = TMER_ESTOQUE.TMER_CODIGO_PRI_FK_PK'
         || ' AND TMER_MERCADORIA.TMER_CODIGO_SEC_PK = TMER_ESTOQUE.TMER_CODIGO_SEC_FK_PK'
         || ' AND TMER_ESTOQUE.TMER_UNIDADE_FK_PK IN (SELECT TLNK_UNIDADE_FK'
         || ' FROM TLNK_USUARIO_UNIDADE WHERE TLNK_USUARIO_FK = $2)'
         || coalesce(pi_where, '')
        USING pi_codigo_beneficio, pi_usuario;
    GET DIAGNOSTICS n = ROW_COUNT;
    po_mensagem := n || ' registro(s) atualizado(s).';
END;
$$;
