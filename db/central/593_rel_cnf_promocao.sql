-- The promotion check report: its row table (each session works on its TEMP copy) and the
-- procedure that fills it for a layout and a filter built by the report form.

-- The stock of a goods in a unit, listed by the report's price layout.
ALTER TABLE tmer_estoque ADD COLUMN IF NOT EXISTS tmer_qtde_estoque numeric(15, 3);

CREATE TABLE IF NOT EXISTS work.rrel_cnf_promocao (
    rrel_unidade                 integer,
    rrel_flag                    integer,
    rrel_promocao_pk             integer,
    rrel_nome_promocao           varchar(30),
    rrel_data_inicial            date,
    rrel_data_final              date,
    rrel_variacoes_cond_venda    varchar(1),
    rrel_pagamento_premiacao     varchar(1),
    rrel_todas_condicoes_venda   varchar(1),
    rrel_todos_clientes          varchar(1),
    rrel_dispensa_ressarc_subst  varchar(1),
    rrel_valor_minimo_pedido     numeric(12, 2),
    rrel_unidades_minima_pedido  numeric(13, 3),
    rrel_tipo_promocao           varchar(2),
    rrel_codigo_pri_fk_pk        integer,
    rrel_codigo_sec_fk_pk        integer,
    rrel_codigo_calc             varchar(13),
    rrel_qtde_minima             numeric(12, 3),
    rrel_qtde_maxima             numeric(12, 3),
    rrel_nome_merc               varchar(45),
    rrel_unidade_fisica_fk       varchar(3),
    rrel_referencia              varchar(20),
    rrel_fornecedor_principal_fk bigint,
    rrel_nome_razao_fornecedor   varchar(50),
    rrel_prc_promocao            numeric(15, 2),
    rrel_prc_cadastro            numeric(15, 2),
    rrel_estoque                 numeric(15, 3),
    rrel_emb_vda                 numeric(12, 3),
    rrel_qtde_minima_faixa1      numeric(13, 3),
    rrel_qtde_limite_faixa1      numeric(12, 3),
    rrel_preco_faixa1            numeric(13, 2),
    rrel_desconto_faixa1         numeric(4, 2),
    rrel_premio_unidade_faixa1   numeric(13, 2),
    rrel_qtde_minima_faixa2      numeric(13, 3),
    rrel_qtde_limite_faixa2      numeric(12, 3),
    rrel_preco_faixa2            numeric(13, 2),
    rrel_desconto_faixa2         numeric(4, 2),
    rrel_premio_unidade_faixa2   numeric(13, 2),
    rrel_qtde_minima_faixa3      numeric(13, 3),
    rrel_qtde_limite_faixa3      numeric(12, 3),
    rrel_preco_faixa3            numeric(13, 2),
    rrel_desconto_faixa3         numeric(4, 2),
    rrel_premio_unidade_faixa3   numeric(13, 2),
    rrel_qtde_minima_faixa4      numeric(13, 3),
    rrel_qtde_limite_faixa4      numeric(12, 3),
    rrel_preco_faixa4            numeric(13, 2),
    rrel_desconto_faixa4         numeric(4, 2),
    rrel_premio_unidade_faixa4   numeric(13, 2),
    rrel_qtde_minima_faixa5      numeric(13, 3),
    rrel_qtde_limite_faixa5      numeric(12, 3),
    rrel_preco_faixa5            numeric(13, 2),
    rrel_desconto_faixa5         numeric(4, 2),
    rrel_premio_unidade_faixa5   numeric(13, 2),
    rrel_cod_cliente             bigint,
    rrel_nome_cliente            varchar(100),
    rrel_nome_fantasia_cliente   varchar(50),
    rrel_cod_vendedor            integer,
    rrel_nome_vendedor           varchar(50),
    rrel_cep_cliente             varchar(8),
    rrel_nome_municipio          varchar(50)
);

-- Empties the session's RREL_CNF_PROMOCAO and fills it for PI_LAYOUT: detail rows (flag 0) per
-- goods of each promotion (A, B, G, H) or per customer linked to it (C, E), and for G one total
-- row (flag 9) per promotion. PI_WHERE_PROCESS holds conditions, each beginning with " AND ",
-- built by the form from validated codes over the tables joined here. A NULL layout prepares no
-- rows. 'T' when done, else the message to show. The caller commits.
CREATE OR REPLACE PROCEDURE prel_cnf_promocao(pi_layout varchar, pi_where_process varchar,
                                              INOUT po_mensagem varchar)
LANGUAGE plpgsql AS $$
DECLARE
    v_where text := coalesce(pi_where_process, '');
BEGIN
    DELETE FROM rrel_cnf_promocao;
    IF pi_layout IS NULL THEN
        po_mensagem := 'T';
        RETURN;
    END IF;
    IF pi_layout NOT IN ('A', 'B', 'C', 'E', 'G', 'H') THEN
        po_mensagem := 'Layout de relatório inválido: ' || pi_layout;
        RETURN;
    END IF;

    IF pi_layout IN ('C', 'E') THEN
        EXECUTE
            'INSERT INTO rrel_cnf_promocao (rrel_unidade, rrel_flag, rrel_promocao_pk, '
            || 'rrel_nome_promocao, rrel_data_inicial, rrel_data_final, '
            || 'rrel_variacoes_cond_venda, rrel_pagamento_premiacao, rrel_todas_condicoes_venda, '
            || 'rrel_todos_clientes, rrel_dispensa_ressarc_subst, rrel_valor_minimo_pedido, '
            || 'rrel_unidades_minima_pedido, rrel_tipo_promocao, rrel_cod_cliente, '
            || 'rrel_nome_cliente, rrel_nome_fantasia_cliente, rrel_cod_vendedor, '
            || 'rrel_nome_vendedor, rrel_cep_cliente, rrel_nome_municipio) '
            || 'SELECT tped_promocao.tped_unidade_fk, 0, tped_promocao.tped_promocao_pk, '
            || 'tped_promocao.tped_nome, tped_promocao.tped_data_inicial, '
            || 'tped_promocao.tped_data_final, tped_promocao.tped_variacoes_cond_venda, '
            || 'tped_promocao.tped_pagamento_premiacao, tped_promocao.tped_todas_condicoes_venda, '
            || 'tped_promocao.tped_todos_clientes, tped_promocao.tped_dispensa_ressarc_subst, '
            || 'tped_promocao.tped_valor_minimo_pedido, tped_promocao.tped_unidades_minima_pedido, '
            || 'tped_promocao.tped_tipo_promocao, tcli_cliente.tcli_cliente_pk, '
            || 'tcli_cliente.tcli_nome_razao, tcli_cliente.tcli_fantasia, '
            || 'tvnd_vendedor.tvnd_vendedor_pk, tvnd_vendedor.tvnd_nome, '
            || 'tcli_cliente.tcli_cidade_cep_fk, tloc_cidade_cep.tloc_nome '
            || 'FROM tped_promocao '
            || 'JOIN tlnk_promocao_cliente '
            || 'ON tlnk_promocao_cliente.tlnk_promocao_fk_pk = tped_promocao.tped_promocao_pk '
            || 'JOIN tcli_cliente '
            || 'ON tcli_cliente.tcli_cliente_pk = tlnk_promocao_cliente.tlnk_cliente_fk_pk '
            || 'LEFT JOIN tlnk_cliente_unidade '
            || 'ON tlnk_cliente_unidade.tlnk_cliente_fk_pk = tcli_cliente.tcli_cliente_pk '
            || 'AND tlnk_cliente_unidade.tlnk_unidade_fk_pk = tped_promocao.tped_unidade_fk '
            || 'LEFT JOIN tvnd_vendedor '
            || 'ON tvnd_vendedor.tvnd_vendedor_pk = tlnk_cliente_unidade.tlnk_vendedor_padrao_fk '
            || 'LEFT JOIN tloc_cidade_cep '
            || 'ON tloc_cidade_cep.tloc_cidade_cep_pk = tcli_cliente.tcli_cidade_cep_fk '
            || 'WHERE 1 = 1' || v_where;
        po_mensagem := 'T';
        RETURN;
    END IF;

    EXECUTE
        'INSERT INTO rrel_cnf_promocao (rrel_unidade, rrel_flag, rrel_promocao_pk, '
        || 'rrel_nome_promocao, rrel_data_inicial, rrel_data_final, rrel_variacoes_cond_venda, '
        || 'rrel_pagamento_premiacao, rrel_todas_condicoes_venda, rrel_todos_clientes, '
        || 'rrel_dispensa_ressarc_subst, rrel_valor_minimo_pedido, rrel_unidades_minima_pedido, '
        || 'rrel_tipo_promocao, rrel_codigo_pri_fk_pk, rrel_codigo_sec_fk_pk, rrel_codigo_calc, '
        || 'rrel_qtde_minima, rrel_qtde_maxima, rrel_nome_merc, rrel_unidade_fisica_fk, '
        || 'rrel_referencia, rrel_fornecedor_principal_fk, rrel_nome_razao_fornecedor, '
        || 'rrel_prc_promocao, rrel_prc_cadastro, rrel_estoque, rrel_emb_vda, '
        || 'rrel_qtde_minima_faixa1, rrel_qtde_limite_faixa1, rrel_preco_faixa1, '
        || 'rrel_desconto_faixa1, rrel_premio_unidade_faixa1, '
        || 'rrel_qtde_minima_faixa2, rrel_qtde_limite_faixa2, rrel_preco_faixa2, '
        || 'rrel_desconto_faixa2, rrel_premio_unidade_faixa2, '
        || 'rrel_qtde_minima_faixa3, rrel_qtde_limite_faixa3, rrel_preco_faixa3, '
        || 'rrel_desconto_faixa3, rrel_premio_unidade_faixa3, '
        || 'rrel_qtde_minima_faixa4, rrel_qtde_limite_faixa4, rrel_preco_faixa4, '
        || 'rrel_desconto_faixa4, rrel_premio_unidade_faixa4, '
        || 'rrel_qtde_minima_faixa5, rrel_qtde_limite_faixa5, rrel_preco_faixa5, '
        || 'rrel_desconto_faixa5, rrel_premio_unidade_faixa5) '
        || 'SELECT tped_promocao.tped_unidade_fk, 0, tped_promocao.tped_promocao_pk, '
        || 'tped_promocao.tped_nome, tped_promocao.tped_data_inicial, '
        || 'tped_promocao.tped_data_final, tped_promocao.tped_variacoes_cond_venda, '
        || 'tped_promocao.tped_pagamento_premiacao, tped_promocao.tped_todas_condicoes_venda, '
        || 'tped_promocao.tped_todos_clientes, tped_promocao.tped_dispensa_ressarc_subst, '
        || 'tped_promocao.tped_valor_minimo_pedido, tped_promocao.tped_unidades_minima_pedido, '
        || 'tped_promocao.tped_tipo_promocao, tmer_mercadoria.tmer_codigo_pri_pk, '
        || 'tmer_mercadoria.tmer_codigo_sec_pk, tmer_mercadoria.tmer_codigo_calc, '
        || 'i.tped_qtde_minima, i.tped_qtde_maxima, tmer_mercadoria.tmer_nome, '
        || 'tmer_mercadoria.tmer_unidade_fisica_fk, tmer_mercadoria.tmer_referencia, '
        || 'tmer_estoque.tmer_fornecedor_principal_fk, tfor_fornecedor.tfor_nome_razao, '
        || 'i.tped_preco_faixa1, tmer_estoque.tmer_preco_venda, '
        || 'coalesce(tmer_estoque.tmer_qtde_estoque, 0), '
        || 'coalesce(i.tped_qtde_emb_venda, tmer_mercadoria.tmer_qtde_emb_venda, 0), '
        || 'i.tped_qtde_minima, coalesce(i.tped_qtde_limite_faixa1, 0), i.tped_preco_faixa1, '
        || 'i.tped_desconto_faixa1, i.tped_premio_unidade_faixa1, '
        || 'coalesce(i.tped_qtde_limite_faixa1, 0) + 1, coalesce(i.tped_qtde_limite_faixa2, 0), '
        || 'i.tped_preco_faixa2, i.tped_desconto_faixa2, i.tped_premio_unidade_faixa2, '
        || 'coalesce(i.tped_qtde_limite_faixa2, 0) + 1, coalesce(i.tped_qtde_limite_faixa3, 0), '
        || 'i.tped_preco_faixa3, i.tped_desconto_faixa3, i.tped_premio_unidade_faixa3, '
        || 'coalesce(i.tped_qtde_limite_faixa3, 0) + 1, coalesce(i.tped_qtde_limite_faixa4, 0), '
        || 'i.tped_preco_faixa4, i.tped_desconto_faixa4, i.tped_premio_unidade_faixa4, '
        || 'coalesce(i.tped_qtde_limite_faixa4, 0) + 1, coalesce(i.tped_qtde_limite_faixa5, 0), '
        || 'i.tped_preco_faixa5, i.tped_desconto_faixa5, i.tped_premio_unidade_faixa5 '
        || 'FROM tped_promocao '
        || 'JOIN tped_promocao_item i '
        || 'ON i.tped_promocao_item_fk_pk = tped_promocao.tped_promocao_pk '
        || 'JOIN tmer_mercadoria ON tmer_mercadoria.tmer_codigo_pri_pk = i.tped_codigo_pri_fk_pk '
        || 'AND tmer_mercadoria.tmer_codigo_sec_pk = i.tped_codigo_sec_fk_pk '
        || 'LEFT JOIN tmer_estoque '
        || 'ON tmer_estoque.tmer_unidade_fk_pk = tped_promocao.tped_unidade_fk '
        || 'AND tmer_estoque.tmer_codigo_pri_fk_pk = i.tped_codigo_pri_fk_pk '
        || 'AND tmer_estoque.tmer_codigo_sec_fk_pk = i.tped_codigo_sec_fk_pk '
        || 'LEFT JOIN tfor_fornecedor '
        || 'ON tfor_fornecedor.tfor_fornecedor_pk = tmer_estoque.tmer_fornecedor_principal_fk '
        || 'WHERE 1 = 1' || v_where;

    IF pi_layout = 'G' THEN
        -- Without a goods name a total row sorts after the goods of its promotion.
        INSERT INTO rrel_cnf_promocao (rrel_unidade, rrel_flag, rrel_promocao_pk,
                                       rrel_nome_promocao, rrel_data_inicial, rrel_data_final)
        SELECT DISTINCT rrel_unidade, 9, rrel_promocao_pk, rrel_nome_promocao, rrel_data_inicial,
               rrel_data_final
          FROM rrel_cnf_promocao
         WHERE rrel_flag = 0;
    END IF;
    po_mensagem := 'T';
END;
$$;
