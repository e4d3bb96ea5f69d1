-- Price and discount promotions of a store: the header, its goods with quantity bands, and its
-- card, customer and sales-condition links.

-- Promotion codes are unique over all stores (PSYS_MAX_ID over the code without filter).
CREATE TABLE IF NOT EXISTS tped_promocao (
    tped_unidade_fk             integer        NOT NULL,
    tped_promocao_pk            integer        NOT NULL,
    tped_nome                   varchar(30)    NOT NULL,
    tped_data_inicial           date           NOT NULL,
    tped_data_final             date           NOT NULL,
    tped_unidades_minima_pedido numeric(13, 3) NOT NULL,
    tped_valor_minimo_pedido    numeric(12, 2) NOT NULL,
    tped_variacoes_cond_venda   varchar(1)     NOT NULL,
    tped_pagamento_premiacao    varchar(1)     NOT NULL,
    tped_todas_condicoes_venda  varchar(1)     NOT NULL,
    tped_todos_clientes         varchar(1)     NOT NULL,
    tped_tipo_promocao          varchar(2)     NOT NULL,
    tped_dispensa_ressarc_subst varchar(1)     NOT NULL,
    tped_tipo_selecao           varchar(1)     NOT NULL,
    tped_preco_cadastro         varchar(1)     NOT NULL,
    tped_desc_promo_grp_prazo   varchar(1)     NOT NULL,
    tped_venda_interna_web      varchar(1)     NOT NULL,
    tped_venda_externa_palmtop  varchar(1)     NOT NULL,
    tped_venda_externa_manual   varchar(1)     NOT NULL,
    tped_venda_balcao_varejo    varchar(1)     NOT NULL,
    tped_venda_interna_telemark varchar(1)     NOT NULL,
    tped_venda_interna_televend varchar(1)     NOT NULL,
    tped_venda_cliente_inform   varchar(1)     NOT NULL,
    tped_venda_interna_varejo   varchar(1)     NOT NULL,
    tped_venda_balcao_atacado   varchar(1)     NOT NULL,
    CONSTRAINT pk_tped_promocao PRIMARY KEY (tped_unidade_fk, tped_promocao_pk),
    CONSTRAINT uk_tped_promocao_codigo UNIQUE (tped_promocao_pk),
    CONSTRAINT fk_tped_promocao_und FOREIGN KEY (tped_unidade_fk)
        REFERENCES tund_unidade (tund_unidade_pk),
    CONSTRAINT ck_tped_promocao_tipo CHECK (tped_tipo_promocao IN ('PR', 'DS'))
);

CREATE TABLE IF NOT EXISTS tped_promocao_item (
    tped_promocao_item_fk_pk   integer        NOT NULL,
    tped_codigo_pri_fk_pk      integer        NOT NULL,
    tped_codigo_sec_fk_pk      integer        NOT NULL,
    tped_qtde_minima           numeric(12, 3) NOT NULL,
    tped_qtde_maxima           numeric(12, 3) NOT NULL,
    tped_qtde_limite_faixa1    numeric(12, 3) NOT NULL,
    tped_qtde_limite_faixa2    numeric(12, 3),
    tped_qtde_limite_faixa3    numeric(12, 3),
    tped_qtde_limite_faixa4    numeric(12, 3),
    tped_qtde_limite_faixa5    numeric(12, 3),
    tped_preco_faixa1          numeric(13, 2),
    tped_preco_faixa2          numeric(13, 2),
    tped_preco_faixa3          numeric(13, 2),
    tped_preco_faixa4          numeric(13, 2),
    tped_preco_faixa5          numeric(13, 2),
    tped_desconto_faixa1       numeric(4, 2),
    tped_desconto_faixa2       numeric(4, 2),
    tped_desconto_faixa3       numeric(4, 2),
    tped_desconto_faixa4       numeric(4, 2),
    tped_desconto_faixa5       numeric(4, 2),
    tped_premio_unidade_faixa1 numeric(13, 2),
    tped_premio_unidade_faixa2 numeric(13, 2),
    tped_premio_unidade_faixa3 numeric(13, 2),
    tped_premio_unidade_faixa4 numeric(13, 2),
    tped_premio_unidade_faixa5 numeric(13, 2),
    tped_familia_fkn           integer,
    tped_qtde_emb_venda        numeric(12, 3),
    CONSTRAINT pk_tped_promocao_item
        PRIMARY KEY (tped_promocao_item_fk_pk, tped_codigo_pri_fk_pk, tped_codigo_sec_fk_pk),
    CONSTRAINT fk_tped_promocao_item_prom FOREIGN KEY (tped_promocao_item_fk_pk)
        REFERENCES tped_promocao (tped_promocao_pk),
    CONSTRAINT fk_tped_promocao_item_mer FOREIGN KEY (tped_codigo_pri_fk_pk, tped_codigo_sec_fk_pk)
        REFERENCES tmer_mercadoria (tmer_codigo_pri_pk, tmer_codigo_sec_pk)
);
CREATE INDEX IF NOT EXISTS ix_tped_promocao_item_mercadoria
    ON tped_promocao_item (tped_codigo_pri_fk_pk, tped_codigo_sec_fk_pk);

-- A promotion with cards is a card promotion; the link keeps its promotion from being deleted.
CREATE TABLE IF NOT EXISTS tlnk_promocao_cartao (
    tlnk_promocao_fk_pk       integer NOT NULL,
    tlnk_unidade_fk_pk        integer NOT NULL,
    tlnk_cartao_credito_fk_pk integer NOT NULL,
    CONSTRAINT pk_tlnk_promocao_cartao
        PRIMARY KEY (tlnk_promocao_fk_pk, tlnk_unidade_fk_pk, tlnk_cartao_credito_fk_pk),
    CONSTRAINT fk_tlnk_promocao_cartao_prom FOREIGN KEY (tlnk_unidade_fk_pk, tlnk_promocao_fk_pk)
        REFERENCES tped_promocao (tped_unidade_fk, tped_promocao_pk),
    CONSTRAINT fk_tlnk_promocao_cartao_car FOREIGN KEY (tlnk_unidade_fk_pk, tlnk_cartao_credito_fk_pk)
        REFERENCES ttes_cartao_credito (ttes_unidade_fk_pk, ttes_cartao_credito_pk)
);

CREATE TABLE IF NOT EXISTS tlnk_promocao_cliente (
    tlnk_promocao_fk_pk integer NOT NULL,
    tlnk_cliente_fk_pk  bigint  NOT NULL,
    CONSTRAINT pk_tlnk_promocao_cliente PRIMARY KEY (tlnk_promocao_fk_pk, tlnk_cliente_fk_pk),
    CONSTRAINT fk_tlnk_promocao_cliente_prom FOREIGN KEY (tlnk_promocao_fk_pk)
        REFERENCES tped_promocao (tped_promocao_pk),
    CONSTRAINT fk_tlnk_promocao_cliente_cli FOREIGN KEY (tlnk_cliente_fk_pk)
        REFERENCES tcli_cliente (tcli_cliente_pk)
);

CREATE TABLE IF NOT EXISTS tlnk_promocao_condicao (
    tlnk_promocao_fk_pk integer NOT NULL,
    tlnk_condicao_fk_pk integer NOT NULL,
    CONSTRAINT pk_tlnk_promocao_condicao PRIMARY KEY (tlnk_promocao_fk_pk, tlnk_condicao_fk_pk),
    CONSTRAINT fk_tlnk_promocao_condicao_prom FOREIGN KEY (tlnk_promocao_fk_pk)
        REFERENCES tped_promocao (tped_promocao_pk),
    CONSTRAINT fk_tlnk_promocao_condicao_cond FOREIGN KEY (tlnk_condicao_fk_pk)
        REFERENCES tped_condicao_venda (tped_condicao_venda_pk)
);

-- The family members of a goods in a store.
CREATE INDEX IF NOT EXISTS ix_tmer_estoque_familia ON tmer_estoque (tmer_unidade_fk_pk, tmer_familia_fkn);

-- After a promotion's save: links it to every customer of the store and to every active sales
-- condition of the store when the flags say "S" (missing rows only). The caller commits.
CREATE OR REPLACE PROCEDURE pmov_ven_promocao(pi_usuario integer, pi_unidade integer,
                                              pi_promocao integer, pi_todos_clientes varchar,
                                              pi_todas_condicoes varchar)
LANGUAGE plpgsql AS $$
BEGIN
    IF pi_todos_clientes = 'S' THEN
        INSERT INTO tlnk_promocao_cliente (tlnk_promocao_fk_pk, tlnk_cliente_fk_pk)
        SELECT pi_promocao, c.tlnk_cliente_fk_pk
          FROM tlnk_cliente_unidade c
         WHERE c.tlnk_unidade_fk_pk = pi_unidade
        ON CONFLICT DO NOTHING;
    END IF;
    IF pi_todas_condicoes = 'S' THEN
        INSERT INTO tlnk_promocao_condicao (tlnk_promocao_fk_pk, tlnk_condicao_fk_pk)
        SELECT pi_promocao, v.tped_condicao_venda_pk
          FROM tped_condicao_venda v
         WHERE v.tped_unidade_fk = pi_unidade AND v.tped_ativa = 'S'
        ON CONFLICT DO NOTHING;
    END IF;
END;
$$;
