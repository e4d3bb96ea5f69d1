-- Credit and debit cards per business unit (the card register of the stores subsystem; the
-- commercial forms read them early).

CREATE TABLE IF NOT EXISTS ttes_cartao_credito (
    ttes_cartao_credito_pk      integer        NOT NULL,
    ttes_unidade_fk_pk          integer        NOT NULL,
    ttes_cliente_central_fk     bigint,
    ttes_nome                   varchar(20)    NOT NULL,
    ttes_taxa_adm               numeric(7, 2)  NOT NULL DEFAULT 0,
    ttes_taxa_adm_a_prazo       numeric(7, 2)  NOT NULL DEFAULT 0,
    ttes_abate_taxa_adm         varchar(1)     NOT NULL DEFAULT 'N',
    ttes_juros                  numeric(7, 2)  DEFAULT 0,
    ttes_parcelamento_adm       varchar(1)     DEFAULT 'C',
    ttes_debito_credito_ambos   varchar(1)     DEFAULT 'C',
    ttes_parcela_sim_nao        varchar(1)     DEFAULT 'N',
    ttes_predata                varchar(1)     DEFAULT 'N',
    ttes_cdc                    varchar(1)     DEFAULT 'N',
    ttes_dia_vencimento         integer        DEFAULT 0,
    ttes_vendedor_central_fk    bigint,
    ttes_tipo_titulo_fk         integer        DEFAULT 15,
    ttes_usa_tef                varchar(1),
    ttes_codigo_cartao_sitef    varchar(5),
    ttes_codigo_rede_sitef      varchar(5),
    ttes_parcela_inicial        integer        DEFAULT 1,
    ttes_parcela_final          integer        DEFAULT 1,
    ttes_parcela_minima         numeric(15, 2) DEFAULT 0,
    ttes_status                 varchar(1),
    ttes_percentual_desc_promo  numeric(7, 2)  DEFAULT 0,
    ttes_vigencia_inicio        date,
    ttes_vigencia_final         date,
    ttes_operadora_cartao_fkn   bigint,
    ttes_cnpj_credenciadora     varchar(14),
    ttes_bandeira_sefaz         varchar(2),
    ttes_coeficiente_juros      numeric(10, 8) DEFAULT 0,
    CONSTRAINT pk_ttes_cartao_credito PRIMARY KEY (ttes_unidade_fk_pk, ttes_cartao_credito_pk),
    CONSTRAINT fk_ttes_cartao_credito_und FOREIGN KEY (ttes_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk)
);
CREATE INDEX IF NOT EXISTS ix_ttes_cartao_credito_codigo ON ttes_cartao_credito (ttes_cartao_credito_pk);
