-- Commercial registers: sales conditions with their instalments, and purchase conditions.

CREATE TABLE IF NOT EXISTS tped_condicao_venda (
    tped_condicao_venda_pk        integer        NOT NULL,
    tped_unidade_fk               integer        NOT NULL,
    tped_nome                     varchar(30)    NOT NULL,
    tped_temporaria               varchar(1)     NOT NULL,
    tped_data_vencimento          date,
    tped_venda_normal             varchar(1),
    tped_prevenda                 varchar(1),
    tped_venda_promocional        varchar(1),
    tped_tipo_prazo               varchar(2),
    tped_qtde_parcelas            integer        NOT NULL,
    tped_dia_semana_fixo          varchar(1),
    tped_dia_vencimento_fixo      integer,
    tped_criterio_valor_minimo    varchar(2),
    tped_valor_minimo_pedido      numeric(15, 2) NOT NULL,
    tped_desconto_geral           numeric(7, 2),
    tped_acrescimo_geral          numeric(7, 2),
    tped_senha                    varchar(10),
    tped_venda_interna_varejo     varchar(1),
    tped_venda_balcao_atacado     varchar(1),
    tped_concede_desc_avista      varchar(1),
    tped_concede_desc_aprazo      varchar(1),
    tped_conceito_cliente         varchar(1),
    tped_ativa                    varchar(1)     NOT NULL,
    tped_pagto_icms_retido        varchar(1),
    tped_associa_promocao         varchar(1),
    tped_criterio_acrescimo_prazo varchar(1),
    tped_valor_acresce_prazo      numeric(15, 2),
    tped_quant_acresce_prazo      numeric(15, 3),
    tped_item_acresce_prazo       integer,
    tped_prazo_acrescimo          integer,
    tped_acrescimo_classif_fiscal numeric(7, 2),
    tped_classif_fiscal_acrescimo varchar(10),
    tped_destaca_desconto_item    varchar(1),
    tped_todos_clientes           varchar(1)     NOT NULL,
    tped_observacao_documento     varchar(30),
    CONSTRAINT pk_tped_condicao_venda PRIMARY KEY (tped_condicao_venda_pk),
    CONSTRAINT fk_tped_condicao_venda_und FOREIGN KEY (tped_unidade_fk)
        REFERENCES tund_unidade (tund_unidade_pk)
);
CREATE INDEX IF NOT EXISTS ix_tped_condicao_venda_unidade
    ON tped_condicao_venda (tped_unidade_fk, tped_ativa);

CREATE TABLE IF NOT EXISTS tped_condicao_venda_prazo (
    tped_condicao_venda_fk_pk    integer       NOT NULL,
    tped_numero_parcela_pk       integer       NOT NULL,
    tped_prazo_parcela           integer,
    tped_percent_parcela         numeric(7, 2),
    tped_desc_financ_parcela     numeric(7, 2),
    tped_vencimento_fixo_parcela date,
    tped_antec_desc_parcela      integer,
    CONSTRAINT pk_tped_condicao_venda_prazo
        PRIMARY KEY (tped_condicao_venda_fk_pk, tped_numero_parcela_pk),
    CONSTRAINT fk_tped_condicao_venda_prazo_cond FOREIGN KEY (tped_condicao_venda_fk_pk)
        REFERENCES tped_condicao_venda (tped_condicao_venda_pk)
);

CREATE TABLE IF NOT EXISTS tped_condicao_compra (
    tped_condicao_compra_pk integer     NOT NULL,
    tped_nome               varchar(30) NOT NULL,
    tped_data_cadastro      date,
    tped_numero_parcelas    integer,
    CONSTRAINT pk_tped_condicao_compra PRIMARY KEY (tped_condicao_compra_pk)
);
