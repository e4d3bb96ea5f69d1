-- Commercial registers: goods, their classification tables and their stock rows per unit.

CREATE TABLE IF NOT EXISTS tmer_grupo_mercadoria (
    tmer_grupo_mercadoria_pk     varchar(3)    NOT NULL,
    tmer_descricao               varchar(30)   NOT NULL,
    tmer_nome_imagem             varchar(100),
    tmer_tipo_servico            varchar(1),
    tmer_solic_desc_complementar varchar(1),
    tmer_desabilita_selfcheckout varchar(1),
    tmer_desc_max_individual     numeric(7, 5),
    tmer_desc_atv_cartao         numeric(7, 5),
    tmer_coleta_dado             varchar(1),
    CONSTRAINT pk_tmer_grupo_mercadoria PRIMARY KEY (tmer_grupo_mercadoria_pk)
);

CREATE TABLE IF NOT EXISTS tmer_subgrupo_mercadoria (
    tmer_subgrupo_mercadoria_pk varchar(3)  NOT NULL,
    tmer_descricao              varchar(30) NOT NULL,
    CONSTRAINT pk_tmer_subgrupo_mercadoria PRIMARY KEY (tmer_subgrupo_mercadoria_pk)
);

CREATE TABLE IF NOT EXISTS tmer_grupo_prazo (
    tmer_grupo_prazo_pk varchar(3)  NOT NULL,
    tmer_descricao      varchar(30) NOT NULL,
    CONSTRAINT pk_tmer_grupo_prazo PRIMARY KEY (tmer_grupo_prazo_pk)
);

CREATE TABLE IF NOT EXISTS tmer_linha_venda (
    tmer_linha_venda_pk varchar(3)  NOT NULL,
    tmer_nome           varchar(30) NOT NULL,
    CONSTRAINT pk_tmer_linha_venda PRIMARY KEY (tmer_linha_venda_pk)
);

CREATE TABLE IF NOT EXISTS tmer_tipo_mercadoria (
    tmer_tipo_mercadoria_pk varchar(3)  NOT NULL,
    tmer_descricao          varchar(30) NOT NULL,
    CONSTRAINT pk_tmer_tipo_mercadoria PRIMARY KEY (tmer_tipo_mercadoria_pk)
);

-- Families of goods; 'S' in TMER_APLICA_PRECO_PROM_EVDA makes members of one sale package
-- take promotional prices together.
CREATE TABLE IF NOT EXISTS tmer_familia (
    tmer_familia_pk             integer     NOT NULL,
    tmer_descricao              varchar(30) NOT NULL,
    tmer_aplica_preco_prom_evda varchar(1),
    CONSTRAINT pk_tmer_familia PRIMARY KEY (tmer_familia_pk)
);

-- Goods, identified by a primary and a secondary code.
CREATE TABLE IF NOT EXISTS tmer_mercadoria (
    tmer_codigo_pri_pk           integer        NOT NULL,
    tmer_codigo_sec_pk           integer        NOT NULL,
    tmer_codigo_calc             varchar(13)    NOT NULL,
    tmer_nome                    varchar(45)    NOT NULL,
    tmer_referencia              varchar(20),
    tmer_codigo_barras_ukn       varchar(15),
    tmer_unidade_fisica_fk       varchar(3),
    tmer_qtde_emb_venda          numeric(12, 3),
    tmer_grupo_mercadoria_fk     varchar(3),
    tmer_subgrupo_mercadoria_fk  varchar(3),
    tmer_tipo_mercadoria_fk      varchar(3),
    tmer_origem_mercadoria       varchar(1),
    CONSTRAINT pk_tmer_mercadoria PRIMARY KEY (tmer_codigo_pri_pk, tmer_codigo_sec_pk),
    CONSTRAINT uk_tmer_mercadoria_calc UNIQUE (tmer_codigo_calc),
    CONSTRAINT fk_tmer_mercadoria_grupo FOREIGN KEY (tmer_grupo_mercadoria_fk)
        REFERENCES tmer_grupo_mercadoria (tmer_grupo_mercadoria_pk),
    CONSTRAINT fk_tmer_mercadoria_subgrupo FOREIGN KEY (tmer_subgrupo_mercadoria_fk)
        REFERENCES tmer_subgrupo_mercadoria (tmer_subgrupo_mercadoria_pk),
    CONSTRAINT fk_tmer_mercadoria_tipo FOREIGN KEY (tmer_tipo_mercadoria_fk)
        REFERENCES tmer_tipo_mercadoria (tmer_tipo_mercadoria_pk)
);
CREATE UNIQUE INDEX IF NOT EXISTS uk_tmer_mercadoria_barras
    ON tmer_mercadoria (tmer_codigo_barras_ukn) WHERE tmer_codigo_barras_ukn IS NOT NULL;
CREATE INDEX IF NOT EXISTS ix_tmer_mercadoria_nome ON tmer_mercadoria (tmer_nome);
CREATE INDEX IF NOT EXISTS ix_tmer_mercadoria_grupo ON tmer_mercadoria (tmer_grupo_mercadoria_fk);
CREATE INDEX IF NOT EXISTS ix_tmer_mercadoria_subgrupo
    ON tmer_mercadoria (tmer_subgrupo_mercadoria_fk);

-- The calculated code: the primary code zero-padded to 7, "." and the secondary code
-- zero-padded to 5, kept by the table whatever a writer sends.
CREATE OR REPLACE FUNCTION ftmer_mercadoria_codigo_calc() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    NEW.tmer_codigo_calc := lpad(NEW.tmer_codigo_pri_pk::text, 7, '0') || '.'
                            || lpad(NEW.tmer_codigo_sec_pk::text, 5, '0');
    RETURN NEW;
END;
$$;
DROP TRIGGER IF EXISTS trg_tmer_mercadoria_codigo_calc ON tmer_mercadoria;
CREATE TRIGGER trg_tmer_mercadoria_codigo_calc
    BEFORE INSERT OR UPDATE OF tmer_codigo_pri_pk, tmer_codigo_sec_pk, tmer_codigo_calc
    ON tmer_mercadoria FOR EACH ROW EXECUTE FUNCTION ftmer_mercadoria_codigo_calc();

-- Stock row of a goods in a unit: its sale price and the unit's classification of it. The main
-- supplier's foreign key is added with the supplier table.
CREATE TABLE IF NOT EXISTS tmer_estoque (
    tmer_unidade_fk_pk            integer        NOT NULL,
    tmer_codigo_pri_fk_pk         integer        NOT NULL,
    tmer_codigo_sec_fk_pk         integer        NOT NULL,
    tmer_preco_venda              numeric(15, 2),
    tmer_ativo_venda              varchar(1),
    tmer_fornecedor_principal_fk  bigint,
    tmer_grupo_prazo_fk           varchar(3),
    tmer_linha_venda_fkn          varchar(3),
    tmer_familia_fkn              integer,
    tmer_grupo_icms_saida_fk      varchar(4),
    CONSTRAINT pk_tmer_estoque PRIMARY KEY (tmer_unidade_fk_pk, tmer_codigo_pri_fk_pk,
                                            tmer_codigo_sec_fk_pk),
    CONSTRAINT fk_tmer_estoque_und FOREIGN KEY (tmer_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk),
    CONSTRAINT fk_tmer_estoque_mer FOREIGN KEY (tmer_codigo_pri_fk_pk, tmer_codigo_sec_fk_pk)
        REFERENCES tmer_mercadoria (tmer_codigo_pri_pk, tmer_codigo_sec_pk),
    CONSTRAINT fk_tmer_estoque_grupo_prazo FOREIGN KEY (tmer_grupo_prazo_fk)
        REFERENCES tmer_grupo_prazo (tmer_grupo_prazo_pk),
    CONSTRAINT fk_tmer_estoque_linha_venda FOREIGN KEY (tmer_linha_venda_fkn)
        REFERENCES tmer_linha_venda (tmer_linha_venda_pk),
    CONSTRAINT fk_tmer_estoque_familia FOREIGN KEY (tmer_familia_fkn)
        REFERENCES tmer_familia (tmer_familia_pk)
);
CREATE INDEX IF NOT EXISTS ix_tmer_estoque_mercadoria
    ON tmer_estoque (tmer_codigo_pri_fk_pk, tmer_codigo_sec_fk_pk);
CREATE INDEX IF NOT EXISTS ix_tmer_estoque_fornecedor ON tmer_estoque (tmer_fornecedor_principal_fk);
