-- Commercial registers: links between registers and stores.

CREATE TABLE IF NOT EXISTS tlnk_fornecedor_unidade (
    tlnk_fornecedor_fk_pk bigint  NOT NULL,
    tlnk_unidade_fk_pk    integer NOT NULL,
    CONSTRAINT pk_tlnk_fornecedor_unidade PRIMARY KEY (tlnk_fornecedor_fk_pk, tlnk_unidade_fk_pk),
    CONSTRAINT fk_tlnk_fornecedor_unidade_for FOREIGN KEY (tlnk_fornecedor_fk_pk)
        REFERENCES tfor_fornecedor (tfor_fornecedor_pk),
    CONSTRAINT fk_tlnk_fornecedor_unidade_und FOREIGN KEY (tlnk_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk)
);
CREATE INDEX IF NOT EXISTS ix_tlnk_fornecedor_unidade_und ON tlnk_fornecedor_unidade (tlnk_unidade_fk_pk);

CREATE TABLE IF NOT EXISTS tlnk_frete_pdv_unidade (
    tlnk_frete_pdv_fk_pk integer NOT NULL,
    tlnk_unidade_fk_pk   integer NOT NULL,
    CONSTRAINT pk_tlnk_frete_pdv_unidade PRIMARY KEY (tlnk_frete_pdv_fk_pk, tlnk_unidade_fk_pk),
    CONSTRAINT fk_tlnk_frete_pdv_unidade_frete FOREIGN KEY (tlnk_frete_pdv_fk_pk)
        REFERENCES tbas_frete_pdv (tbas_codigo_pk),
    CONSTRAINT fk_tlnk_frete_pdv_unidade_und FOREIGN KEY (tlnk_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk)
);
CREATE INDEX IF NOT EXISTS ix_tlnk_frete_pdv_unidade_und ON tlnk_frete_pdv_unidade (tlnk_unidade_fk_pk);

-- Sellers working in a unit.
CREATE TABLE IF NOT EXISTS tlnk_vendedor_unidade (
    tlnk_unidade_fk_pk  integer NOT NULL,
    tlnk_vendedor_fk_pk integer NOT NULL,
    CONSTRAINT pk_tlnk_vendedor_unidade PRIMARY KEY (tlnk_unidade_fk_pk, tlnk_vendedor_fk_pk),
    CONSTRAINT fk_tlnk_vendedor_unidade_und FOREIGN KEY (tlnk_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk),
    CONSTRAINT fk_tlnk_vendedor_unidade_vnd FOREIGN KEY (tlnk_vendedor_fk_pk)
        REFERENCES tvnd_vendedor (tvnd_vendedor_pk)
);
CREATE INDEX IF NOT EXISTS ix_tlnk_vendedor_unidade_vnd ON tlnk_vendedor_unidade (tlnk_vendedor_fk_pk);

-- A customer's data in a unit. The customer's key is checked at commit, so the register may
-- write or delete the customer row and this row in either order. The region is not a foreign
-- key: a new customer's row is written with region '001' whatever the regions hold.
CREATE TABLE IF NOT EXISTS tlnk_cliente_unidade (
    tlnk_cliente_fk_pk             bigint         NOT NULL,
    tlnk_unidade_fk_pk             integer        NOT NULL,
    tlnk_regiao_fk                 varchar(3),
    tlnk_grupo_comissao_fk         integer,
    tlnk_vendedor_padrao_fk        integer,
    tlnk_natureza_movimentacao     varchar(2),
    tlnk_tipo_venda_padrao         varchar(1),
    tlnk_desc_promocional          numeric(7, 2),
    tlnk_tipo_cobranca             varchar(2),
    tlnk_portador_banco_fkn        integer,
    tlnk_portador_carteira_fkn     integer,
    tlnk_classe_abc                varchar(1),
    tlnk_valor_compras_mes         numeric(15, 2),
    tlnk_data_ultimo_cheque_semfun date,
    tlnk_data_ultima_compra        date,
    tlnk_qtde_compras_mes          integer,
    tlnk_posicao_abc               integer,
    tlnk_qtde_cheques_semfundo     integer,
    tlnk_qtde_titulos_aberto       integer,
    tlnk_valor_ultima_compra       numeric(15, 2),
    tlnk_data_ultimo_pagamento     date,
    tlnk_atraso_medio              numeric(9, 2),
    tlnk_saldo_devedor             numeric(15, 2),
    tlnk_valor_ultimo_pagamento    numeric(15, 2),
    tlnk_valor_titulos_aberto      numeric(15, 2),
    tlnk_data_ultima_alteracao     date,
    tlnk_descontos_totalizados     numeric(15, 2),
    tlnk_juros_totalizados         numeric(15, 2),
    tlnk_valor_maior_compra        numeric(15, 2),
    tlnk_recebimentos_totalizados  numeric(15, 2),
    tlnk_valor_medio_titulo        numeric(15, 2),
    tlnk_maior_acumulo_aberto      numeric(15, 2),
    tlnk_limite_credito            numeric(15, 2),
    tlnk_limite_anterior           numeric(15, 2),
    tlnk_usuario_alt_limite_fkn    integer,
    tlnk_data_alt_limite           date,
    tlnk_hora_alt_limite           varchar(8),
    tlnk_bloqueio_venda            varchar(1),
    tlnk_ativo                     varchar(1),
    tlnk_valor_total_compras_mes   numeric(15, 2),
    tlnk_cliente_especial          varchar(1),
    tlnk_tipo_pagamento            varchar(200),
    tlnk_codigo_contabil1          varchar(30),
    tlnk_codigo_contabil2          varchar(30),
    tlnk_desc_cond_venda_loja_entr varchar(1),
    tlnk_mensagem_impressa_pedido  varchar(200),
    tlnk_despesa_acessoria         numeric(15, 2),
    tlnk_observacao_geral          varchar(50),
    tlnk_tipo_entrega_padrao       varchar(1),
    tlnk_rota_padrao_fkn           integer,
    CONSTRAINT pk_tlnk_cliente_unidade PRIMARY KEY (tlnk_cliente_fk_pk, tlnk_unidade_fk_pk),
    CONSTRAINT fk_tlnk_cliente_unidade_cli FOREIGN KEY (tlnk_cliente_fk_pk)
        REFERENCES tcli_cliente (tcli_cliente_pk) DEFERRABLE INITIALLY DEFERRED,
    CONSTRAINT fk_tlnk_cliente_unidade_und FOREIGN KEY (tlnk_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk),
    CONSTRAINT fk_tlnk_cliente_unidade_vnd FOREIGN KEY (tlnk_vendedor_padrao_fk)
        REFERENCES tvnd_vendedor (tvnd_vendedor_pk)
);
CREATE INDEX IF NOT EXISTS ix_tlnk_cliente_unidade_und ON tlnk_cliente_unidade (tlnk_unidade_fk_pk);
CREATE INDEX IF NOT EXISTS ix_tlnk_cliente_unidade_vnd
    ON tlnk_cliente_unidade (tlnk_vendedor_padrao_fk);

-- Sales conditions a customer may buy under in a unit.
CREATE TABLE IF NOT EXISTS tlnk_cliente_condicao (
    tlnk_unidade_fk_pk        integer NOT NULL,
    tlnk_cliente_fk_pk        bigint  NOT NULL,
    tlnk_condicao_venda_fk_pk integer NOT NULL,
    CONSTRAINT pk_tlnk_cliente_condicao
        PRIMARY KEY (tlnk_unidade_fk_pk, tlnk_cliente_fk_pk, tlnk_condicao_venda_fk_pk),
    CONSTRAINT fk_tlnk_cliente_condicao_und FOREIGN KEY (tlnk_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk),
    CONSTRAINT fk_tlnk_cliente_condicao_cli FOREIGN KEY (tlnk_cliente_fk_pk)
        REFERENCES tcli_cliente (tcli_cliente_pk),
    CONSTRAINT fk_tlnk_cliente_condicao_cond FOREIGN KEY (tlnk_condicao_venda_fk_pk)
        REFERENCES tped_condicao_venda (tped_condicao_venda_pk)
);
CREATE INDEX IF NOT EXISTS ix_tlnk_cliente_condicao_cli ON tlnk_cliente_condicao (tlnk_cliente_fk_pk);
CREATE INDEX IF NOT EXISTS ix_tlnk_cliente_condicao_cond
    ON tlnk_cliente_condicao (tlnk_condicao_venda_fk_pk);

-- Customers served by a seller in a unit.
CREATE TABLE IF NOT EXISTS tlnk_cliente_vendedor (
    tlnk_vendedor_fk_pk integer NOT NULL,
    tlnk_cliente_fk_pk  bigint  NOT NULL,
    tlnk_unidade_fk_pk  integer NOT NULL,
    CONSTRAINT pk_tlnk_cliente_vendedor
        PRIMARY KEY (tlnk_vendedor_fk_pk, tlnk_cliente_fk_pk, tlnk_unidade_fk_pk),
    CONSTRAINT fk_tlnk_cliente_vendedor_vnd FOREIGN KEY (tlnk_vendedor_fk_pk)
        REFERENCES tvnd_vendedor (tvnd_vendedor_pk),
    CONSTRAINT fk_tlnk_cliente_vendedor_cli FOREIGN KEY (tlnk_cliente_fk_pk)
        REFERENCES tcli_cliente (tcli_cliente_pk),
    CONSTRAINT fk_tlnk_cliente_vendedor_und FOREIGN KEY (tlnk_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk)
);
CREATE INDEX IF NOT EXISTS ix_tlnk_cliente_vendedor_cli
    ON tlnk_cliente_vendedor (tlnk_cliente_fk_pk, tlnk_unidade_fk_pk);
CREATE INDEX IF NOT EXISTS ix_tlnk_cliente_vendedor_und ON tlnk_cliente_vendedor (tlnk_unidade_fk_pk);

-- Delivery routes of a customer in a unit.
CREATE TABLE IF NOT EXISTS tlnk_cliente_rota (
    tlnk_cliente_fk_pk bigint     NOT NULL,
    tlnk_unidade_fk_pk integer    NOT NULL,
    tlnk_rota_fk_pk    varchar(4) NOT NULL,
    CONSTRAINT pk_tlnk_cliente_rota
        PRIMARY KEY (tlnk_cliente_fk_pk, tlnk_unidade_fk_pk, tlnk_rota_fk_pk),
    CONSTRAINT fk_tlnk_cliente_rota_cli FOREIGN KEY (tlnk_cliente_fk_pk)
        REFERENCES tcli_cliente (tcli_cliente_pk),
    CONSTRAINT fk_tlnk_cliente_rota_und FOREIGN KEY (tlnk_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk),
    CONSTRAINT fk_tlnk_cliente_rota_rota FOREIGN KEY (tlnk_rota_fk_pk)
        REFERENCES tbas_rota_entrega (tbas_rota_pk)
);
CREATE INDEX IF NOT EXISTS ix_tlnk_cliente_rota_rota ON tlnk_cliente_rota (tlnk_rota_fk_pk);
