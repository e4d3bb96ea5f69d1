-- Bulk work on promotions: goods included or excluded by a filter, customer and sales-condition
-- links by a filter, and copies of a promotion into other stores. None of these routines
-- commits: the caller commits after the call or rolls back on its error. The filter texts come
-- from the forms, built from looked-up codes through the quoting helpers; they qualify their
-- columns with the table names that the queries below use.

-- Result of a replication: one row per copy made (each session works on its TEMP copy).
CREATE TABLE IF NOT EXISTS work.rger_promocao_replicada (
    tped_unidade_origem   integer NOT NULL,
    tped_promocao_origem  integer NOT NULL,
    tped_itens_origem     integer NOT NULL,
    tped_unidade_destino  integer NOT NULL,
    tped_promocao_destino integer NOT NULL,
    tped_itens_destino    integer NOT NULL
);

-- The customers, conditions and cards of a promotion missing in a store (each session works on
-- its TEMP copy).
CREATE TABLE IF NOT EXISTS work.rger_promocao_replica_unidade (
    rger_unidade integer     NOT NULL,
    rger_tipo    varchar(60) NOT NULL
);

-- "A": one item per goods of the promotion's store passing PI_WHERE (TMER_ESTOQUE,
-- TMER_MERCADORIA), written or replaced with the given limits, discounts and prizes; a price
-- promotion ("PR") gets each band's price as the sale price less the band's discount, for band 1
-- and for each later band with a limit (an unused band has no price). The family and sale
-- package are stamped only for a family that takes promotional prices together, so that the
-- items form carries changes over only within such a family.
-- "E": deletes the promotion's items of those goods.
CREATE OR REPLACE PROCEDURE pger_associa_itens_promocao(
    pi_promocao integer, pi_assoc_desas varchar, pi_where text,
    pi_quant_min numeric, pi_quant_max numeric,
    pi_f1qmax numeric, pi_f2qmax numeric, pi_f3qmax numeric, pi_f4qmax numeric, pi_f5qmax numeric,
    pi_f1des numeric, pi_f2des numeric, pi_f3des numeric, pi_f4des numeric, pi_f5des numeric,
    pi_f1premio numeric, pi_f2premio numeric, pi_f3premio numeric, pi_f4premio numeric,
    pi_f5premio numeric)
LANGUAGE plpgsql AS $$
DECLARE
    v_unidade integer;
    v_tipo    varchar(2);
    v_from    text;
BEGIN
    SELECT tped_unidade_fk, tped_tipo_promocao INTO v_unidade, v_tipo
      FROM tped_promocao WHERE tped_promocao_pk = pi_promocao;
    IF v_unidade IS NULL THEN
        RAISE EXCEPTION 'Promoção % não encontrada', pi_promocao;
    END IF;
    v_from := ' FROM TMER_ESTOQUE JOIN TMER_MERCADORIA'
           || ' ON TMER_MERCADORIA.TMER_CODIGO_PRI_PK = TMER_ESTOQUE.TMER_CODIGO_PRI_FK_PK'
           || ' AND TMER_MERCADORIA.TMER_CODIGO_SEC_PK = TMER_ESTOQUE.TMER_CODIGO_SEC_FK_PK'
           || ' LEFT JOIN TMER_FAMILIA PROMO_FAMILIA'
           || ' ON PROMO_FAMILIA.TMER_FAMILIA_PK = TMER_ESTOQUE.TMER_FAMILIA_FKN'
           || ' AND COALESCE(PROMO_FAMILIA.TMER_APLICA_PRECO_PROM_EVDA, ''N'') = ''S'''
           || ' WHERE TMER_ESTOQUE.TMER_UNIDADE_FK_PK = $1 ' || coalesce(pi_where, '');
    IF pi_assoc_desas = 'E' THEN
        EXECUTE 'DELETE FROM tped_promocao_item i WHERE i.tped_promocao_item_fk_pk = $2'
             || ' AND (i.tped_codigo_pri_fk_pk, i.tped_codigo_sec_fk_pk) IN'
             || ' (SELECT TMER_ESTOQUE.TMER_CODIGO_PRI_FK_PK, TMER_ESTOQUE.TMER_CODIGO_SEC_FK_PK'
             || v_from || ')'
        USING v_unidade, pi_promocao;
        RETURN;
    END IF;
    IF pi_assoc_desas <> 'A' THEN
        RAISE EXCEPTION 'Ação inválida: %', pi_assoc_desas;
    END IF;
    EXECUTE 'INSERT INTO tped_promocao_item (tped_promocao_item_fk_pk, tped_codigo_pri_fk_pk,'
         || ' tped_codigo_sec_fk_pk, tped_qtde_minima, tped_qtde_maxima, tped_qtde_limite_faixa1,'
         || ' tped_qtde_limite_faixa2, tped_qtde_limite_faixa3, tped_qtde_limite_faixa4,'
         || ' tped_qtde_limite_faixa5, tped_preco_faixa1, tped_preco_faixa2, tped_preco_faixa3,'
         || ' tped_preco_faixa4, tped_preco_faixa5, tped_desconto_faixa1, tped_desconto_faixa2,'
         || ' tped_desconto_faixa3, tped_desconto_faixa4, tped_desconto_faixa5,'
         || ' tped_premio_unidade_faixa1, tped_premio_unidade_faixa2, tped_premio_unidade_faixa3,'
         || ' tped_premio_unidade_faixa4, tped_premio_unidade_faixa5, tped_familia_fkn,'
         || ' tped_qtde_emb_venda)'
         || ' SELECT $2, TMER_ESTOQUE.TMER_CODIGO_PRI_FK_PK, TMER_ESTOQUE.TMER_CODIGO_SEC_FK_PK,'
         || ' $4, $5, $6, $7, $8, $9, $10,'
         || ' CASE WHEN $3 = ''PR'' THEN round(TMER_ESTOQUE.TMER_PRECO_VENDA * (1 - $11 / 100), 2) END,'
         || ' CASE WHEN $3 = ''PR'' AND $7 > 0 THEN round(TMER_ESTOQUE.TMER_PRECO_VENDA * (1 - $12 / 100), 2) END,'
         || ' CASE WHEN $3 = ''PR'' AND $8 > 0 THEN round(TMER_ESTOQUE.TMER_PRECO_VENDA * (1 - $13 / 100), 2) END,'
         || ' CASE WHEN $3 = ''PR'' AND $9 > 0 THEN round(TMER_ESTOQUE.TMER_PRECO_VENDA * (1 - $14 / 100), 2) END,'
         || ' CASE WHEN $3 = ''PR'' AND $10 > 0 THEN round(TMER_ESTOQUE.TMER_PRECO_VENDA * (1 - $15 / 100), 2) END,'
         || ' $11, $12, $13, $14, $15, $16, $17, $18, $19, $20,'
         || ' PROMO_FAMILIA.TMER_FAMILIA_PK,'
         || ' CASE WHEN PROMO_FAMILIA.TMER_FAMILIA_PK IS NOT NULL'
         || ' THEN TMER_MERCADORIA.TMER_QTDE_EMB_VENDA END'
         || v_from
         || ' ON CONFLICT (tped_promocao_item_fk_pk, tped_codigo_pri_fk_pk, tped_codigo_sec_fk_pk)'
         || ' DO UPDATE SET tped_qtde_minima = EXCLUDED.tped_qtde_minima,'
         || ' tped_qtde_maxima = EXCLUDED.tped_qtde_maxima,'
         || ' tped_qtde_limite_faixa1 = EXCLUDED.tped_qtde_limite_faixa1,'
         || ' tped_qtde_limite_faixa2 = EXCLUDED.tped_qtde_limite_faixa2,'
         || ' tped_qtde_limite_faixa3 = EXCLUDED.tped_qtde_limite_faixa3,'
         || ' tped_qtde_limite_faixa4 = EXCLUDED.tped_qtde_limite_faixa4,'
         || ' tped_qtde_limite_faixa5 = EXCLUDED.tped_qtde_limite_faixa5,'
         || ' tped_preco_faixa1 = EXCLUDED.tped_preco_faixa1,'
         || ' tped_preco_faixa2 = EXCLUDED.tped_preco_faixa2,'
         || ' tped_preco_faixa3 = EXCLUDED.tped_preco_faixa3,'
         || ' tped_preco_faixa4 = EXCLUDED.tped_preco_faixa4,'
         || ' tped_preco_faixa5 = EXCLUDED.tped_preco_faixa5,'
         || ' tped_desconto_faixa1 = EXCLUDED.tped_desconto_faixa1,'
         || ' tped_desconto_faixa2 = EXCLUDED.tped_desconto_faixa2,'
         || ' tped_desconto_faixa3 = EXCLUDED.tped_desconto_faixa3,'
         || ' tped_desconto_faixa4 = EXCLUDED.tped_desconto_faixa4,'
         || ' tped_desconto_faixa5 = EXCLUDED.tped_desconto_faixa5,'
         || ' tped_premio_unidade_faixa1 = EXCLUDED.tped_premio_unidade_faixa1,'
         || ' tped_premio_unidade_faixa2 = EXCLUDED.tped_premio_unidade_faixa2,'
         || ' tped_premio_unidade_faixa3 = EXCLUDED.tped_premio_unidade_faixa3,'
         || ' tped_premio_unidade_faixa4 = EXCLUDED.tped_premio_unidade_faixa4,'
         || ' tped_premio_unidade_faixa5 = EXCLUDED.tped_premio_unidade_faixa5'
    USING v_unidade, pi_promocao, v_tipo, pi_quant_min, pi_quant_max,
          pi_f1qmax, pi_f2qmax, pi_f3qmax, pi_f4qmax, pi_f5qmax,
          pi_f1des, pi_f2des, pi_f3des, pi_f4des, pi_f5des,
          pi_f1premio, pi_f2premio, pi_f3premio, pi_f4premio, pi_f5premio;
END;
$$;

-- "I": links the promotions passing PI_WHERE_PROMOCOES (TPED_PROMOCAO) to each customer of
-- their store passing PI_WHERE_CLIENTES (TCLI_CLIENTE, TLNK_CLIENTE_UNIDADE,
-- TLNK_CLIENTE_VENDEDOR, TLNK_CLIENTE_ROTA, TLOC_CIDADE_CEP; empty: every customer); only
-- missing links are added.
CREATE OR REPLACE PROCEDURE pger_promocoes_clientes(pi_where_promocoes text,
                                                    pi_acao_stored varchar,
                                                    pi_where_clientes text)
LANGUAGE plpgsql AS $$
BEGIN
    IF pi_acao_stored <> 'I' THEN
        RAISE EXCEPTION 'Ação inválida: %', pi_acao_stored;
    END IF;
    EXECUTE 'INSERT INTO tlnk_promocao_cliente (tlnk_promocao_fk_pk, tlnk_cliente_fk_pk)'
         || ' SELECT DISTINCT TPED_PROMOCAO.TPED_PROMOCAO_PK, TCLI_CLIENTE.TCLI_CLIENTE_PK'
         || ' FROM TPED_PROMOCAO'
         || ' JOIN TLNK_CLIENTE_UNIDADE'
         || ' ON TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK = TPED_PROMOCAO.TPED_UNIDADE_FK'
         || ' JOIN TCLI_CLIENTE'
         || ' ON TCLI_CLIENTE.TCLI_CLIENTE_PK = TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK'
         || ' LEFT JOIN TLOC_CIDADE_CEP'
         || ' ON TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK = TCLI_CLIENTE.TCLI_CIDADE_CEP_FK'
         || ' LEFT JOIN TLNK_CLIENTE_VENDEDOR'
         || ' ON TLNK_CLIENTE_VENDEDOR.TLNK_CLIENTE_FK_PK = TCLI_CLIENTE.TCLI_CLIENTE_PK'
         || ' AND TLNK_CLIENTE_VENDEDOR.TLNK_UNIDADE_FK_PK = TPED_PROMOCAO.TPED_UNIDADE_FK'
         || ' LEFT JOIN TLNK_CLIENTE_ROTA'
         || ' ON TLNK_CLIENTE_ROTA.TLNK_CLIENTE_FK_PK = TCLI_CLIENTE.TCLI_CLIENTE_PK'
         || ' AND TLNK_CLIENTE_ROTA.TLNK_UNIDADE_FK_PK = TPED_PROMOCAO.TPED_UNIDADE_FK'
         || ' WHERE (' || coalesce(nullif(pi_where_promocoes, ''), 'FALSE') || ')'
         || ' ' || coalesce(pi_where_clientes, '')
         || ' ON CONFLICT DO NOTHING';
END;
$$;

-- "I": links the promotions passing PI_WHERE_PROMOCOES (TPED_PROMOCAO) to each active sales
-- condition of their store passing PI_WHERE_CONDICOES (TPED_CONDICAO_VENDA; empty: every one);
-- only missing links are added.
CREATE OR REPLACE PROCEDURE pger_promocoes_condicoes(pi_where_promocoes text,
                                                     pi_acao_stored varchar,
                                                     pi_where_condicoes text)
LANGUAGE plpgsql AS $$
BEGIN
    IF pi_acao_stored <> 'I' THEN
        RAISE EXCEPTION 'Ação inválida: %', pi_acao_stored;
    END IF;
    EXECUTE 'INSERT INTO tlnk_promocao_condicao (tlnk_promocao_fk_pk, tlnk_condicao_fk_pk)'
         || ' SELECT DISTINCT TPED_PROMOCAO.TPED_PROMOCAO_PK,'
         || ' TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK'
         || ' FROM TPED_PROMOCAO JOIN TPED_CONDICAO_VENDA'
         || ' ON TPED_CONDICAO_VENDA.TPED_UNIDADE_FK = TPED_PROMOCAO.TPED_UNIDADE_FK'
         || ' AND TPED_CONDICAO_VENDA.TPED_ATIVA = ''S'''
         || ' WHERE (' || coalesce(nullif(pi_where_promocoes, ''), 'FALSE') || ')'
         || CASE WHEN coalesce(pi_where_condicoes, '') = '' THEN ''
                 ELSE ' AND (' || pi_where_condicoes || ')' END
         || ' ON CONFLICT DO NOTHING';
END;
$$;

-- The active condition of a store that stands for a condition of another store (same name).
CREATE OR REPLACE FUNCTION fger_condicao_na_unidade(pi_condicao integer, pi_unidade integer)
RETURNS integer LANGUAGE sql STABLE AS $$
    SELECT d.tped_condicao_venda_pk
      FROM tped_condicao_venda o
      JOIN tped_condicao_venda d ON d.tped_nome = o.tped_nome AND d.tped_unidade_fk = pi_unidade
                                AND d.tped_ativa = 'S'
     WHERE o.tped_condicao_venda_pk = pi_condicao
     ORDER BY d.tped_condicao_venda_pk
     LIMIT 1;
$$;

-- Copies a promotion into a store under a new code (the highest + 1) with the items whose goods
-- the store stocks, and the customers, conditions and cards: flag "S" every one of the store's;
-- a filter (TLNK_CLIENTE_UNIDADE, TPED_CONDICAO_VENDA, TTES_CARTAO_CREDITO) the listed ones of
-- the store; otherwise the promotion's own links that exist in the store. Leaves one result row
-- in RGER_PROMOCAO_REPLICADA; PO_FLAG "S".
CREATE OR REPLACE PROCEDURE pger_promocao_replicada(
    pi_unidade integer, pi_promocao integer, pi_unidadedestino integer, pi_todosclientes varchar,
    pi_todascondicoes varchar, pi_usuario integer, pi_where_cliente text, pi_where_condicao text,
    pi_where_cartao text, INOUT po_flag varchar)
LANGUAGE plpgsql AS $$
DECLARE
    v_codigo integer;
    v_itens  integer;
    v_copia  integer;
BEGIN
    po_flag := 'N';
    DELETE FROM rger_promocao_replicada;
    IF NOT EXISTS (SELECT 1 FROM tped_promocao
                    WHERE tped_unidade_fk = pi_unidade AND tped_promocao_pk = pi_promocao) THEN
        RETURN;
    END IF;
    LOCK TABLE tped_promocao IN SHARE ROW EXCLUSIVE MODE;
    SELECT coalesce(max(tped_promocao_pk), 0) + 1 INTO v_codigo FROM tped_promocao;
    INSERT INTO tped_promocao
    SELECT (jsonb_populate_record(p, jsonb_build_object('tped_unidade_fk', pi_unidadedestino,
                                                        'tped_promocao_pk', v_codigo))).*
      FROM tped_promocao p
     WHERE p.tped_unidade_fk = pi_unidade AND p.tped_promocao_pk = pi_promocao;

    INSERT INTO tped_promocao_item
    SELECT (jsonb_populate_record(i, jsonb_build_object('tped_promocao_item_fk_pk', v_codigo))).*
      FROM tped_promocao_item i
     WHERE i.tped_promocao_item_fk_pk = pi_promocao
       AND EXISTS (SELECT 1 FROM tmer_estoque e
                    WHERE e.tmer_unidade_fk_pk = pi_unidadedestino
                      AND e.tmer_codigo_pri_fk_pk = i.tped_codigo_pri_fk_pk
                      AND e.tmer_codigo_sec_fk_pk = i.tped_codigo_sec_fk_pk);

    IF pi_todosclientes = 'S' OR coalesce(pi_where_cliente, '') <> '' THEN
        EXECUTE 'INSERT INTO tlnk_promocao_cliente (tlnk_promocao_fk_pk, tlnk_cliente_fk_pk)'
             || ' SELECT DISTINCT $1, TLNK_CLIENTE_FK_PK FROM TLNK_CLIENTE_UNIDADE'
             || ' WHERE TLNK_UNIDADE_FK_PK = $2 '
             || CASE WHEN pi_todosclientes = 'S' THEN '' ELSE pi_where_cliente END
             || ' ON CONFLICT DO NOTHING'
        USING v_codigo, pi_unidadedestino;
    ELSE
        INSERT INTO tlnk_promocao_cliente (tlnk_promocao_fk_pk, tlnk_cliente_fk_pk)
        SELECT v_codigo, l.tlnk_cliente_fk_pk
          FROM tlnk_promocao_cliente l
         WHERE l.tlnk_promocao_fk_pk = pi_promocao
           AND EXISTS (SELECT 1 FROM tlnk_cliente_unidade u
                        WHERE u.tlnk_cliente_fk_pk = l.tlnk_cliente_fk_pk
                          AND u.tlnk_unidade_fk_pk = pi_unidadedestino);
    END IF;

    IF pi_todascondicoes = 'S' OR coalesce(pi_where_condicao, '') <> '' THEN
        EXECUTE 'INSERT INTO tlnk_promocao_condicao (tlnk_promocao_fk_pk, tlnk_condicao_fk_pk)'
             || ' SELECT $1, TPED_CONDICAO_VENDA_PK FROM TPED_CONDICAO_VENDA'
             || ' WHERE TPED_UNIDADE_FK = $2 AND TPED_ATIVA = ''S'''
             || CASE WHEN pi_todascondicoes = 'S' THEN ''
                     ELSE ' AND (' || pi_where_condicao || ')' END
             || ' ON CONFLICT DO NOTHING'
        USING v_codigo, pi_unidadedestino;
    ELSE
        INSERT INTO tlnk_promocao_condicao (tlnk_promocao_fk_pk, tlnk_condicao_fk_pk)
        SELECT DISTINCT v_codigo, fger_condicao_na_unidade(l.tlnk_condicao_fk_pk, pi_unidadedestino)
          FROM tlnk_promocao_condicao l
         WHERE l.tlnk_promocao_fk_pk = pi_promocao
           AND fger_condicao_na_unidade(l.tlnk_condicao_fk_pk, pi_unidadedestino) IS NOT NULL;
    END IF;

    IF coalesce(pi_where_cartao, '') <> '' THEN
        EXECUTE 'INSERT INTO tlnk_promocao_cartao (tlnk_promocao_fk_pk, tlnk_unidade_fk_pk,'
             || ' tlnk_cartao_credito_fk_pk)'
             || ' SELECT $1, $2, TTES_CARTAO_CREDITO_PK FROM TTES_CARTAO_CREDITO'
             || ' WHERE TTES_UNIDADE_FK_PK = $2 AND (' || pi_where_cartao || ')'
             || ' ON CONFLICT DO NOTHING'
        USING v_codigo, pi_unidadedestino;
    ELSE
        INSERT INTO tlnk_promocao_cartao (tlnk_promocao_fk_pk, tlnk_unidade_fk_pk,
                                          tlnk_cartao_credito_fk_pk)
        SELECT v_codigo, pi_unidadedestino, l.tlnk_cartao_credito_fk_pk
          FROM tlnk_promocao_cartao l
         WHERE l.tlnk_promocao_fk_pk = pi_promocao AND l.tlnk_unidade_fk_pk = pi_unidade
           AND EXISTS (SELECT 1 FROM ttes_cartao_credito c
                        WHERE c.ttes_unidade_fk_pk = pi_unidadedestino
                          AND c.ttes_cartao_credito_pk = l.tlnk_cartao_credito_fk_pk);
    END IF;

    SELECT count(*) INTO v_itens FROM tped_promocao_item WHERE tped_promocao_item_fk_pk = pi_promocao;
    SELECT count(*) INTO v_copia FROM tped_promocao_item WHERE tped_promocao_item_fk_pk = v_codigo;
    INSERT INTO rger_promocao_replicada (tped_unidade_origem, tped_promocao_origem,
                                         tped_itens_origem, tped_unidade_destino,
                                         tped_promocao_destino, tped_itens_destino)
    VALUES (pi_unidade, pi_promocao, v_itens, pi_unidadedestino, v_codigo, v_copia);
    po_flag := 'S';
END;
$$;

-- 3: lists in RGER_PROMOCAO_REPLICA_UNIDADE the promotion's customers, conditions and cards
-- missing in the store PI_UNIDADES_DEST. 2: for each store of the text ",a,b": nothing missing
-- copies the promotion under the same name (a new code) with its links and the items the store
-- stocks; otherwise nothing is copied there and the missing rows are listed. PO_RESULTADO "0"
-- only when nothing was missing.
CREATE OR REPLACE PROCEDURE pger_promocao_replica_unidade(pi_acao integer, pi_unidade integer,
                                                          pi_promocao integer,
                                                          pi_unidades_dest varchar,
                                                          INOUT po_resultado varchar)
LANGUAGE plpgsql AS $$
DECLARE
    v_destino integer;
    v_item    text;
    v_flag    varchar(1);
BEGIN
    DELETE FROM rger_promocao_replica_unidade;
    po_resultado := '0';
    FOREACH v_item IN ARRAY string_to_array(coalesce(pi_unidades_dest, ''), ',') LOOP
        CONTINUE WHEN trim(v_item) = '';
        v_destino := trim(v_item)::integer;
        INSERT INTO rger_promocao_replica_unidade (rger_unidade, rger_tipo)
        SELECT v_destino, 'Cliente ' || l.tlnk_cliente_fk_pk
          FROM tlnk_promocao_cliente l
         WHERE l.tlnk_promocao_fk_pk = pi_promocao
           AND NOT EXISTS (SELECT 1 FROM tlnk_cliente_unidade u
                            WHERE u.tlnk_cliente_fk_pk = l.tlnk_cliente_fk_pk
                              AND u.tlnk_unidade_fk_pk = v_destino)
        UNION ALL
        SELECT v_destino, 'Condição de Venda ' || l.tlnk_condicao_fk_pk
          FROM tlnk_promocao_condicao l
         WHERE l.tlnk_promocao_fk_pk = pi_promocao
           AND fger_condicao_na_unidade(l.tlnk_condicao_fk_pk, v_destino) IS NULL
        UNION ALL
        SELECT v_destino, 'Cartão ' || l.tlnk_cartao_credito_fk_pk
          FROM tlnk_promocao_cartao l
         WHERE l.tlnk_promocao_fk_pk = pi_promocao AND l.tlnk_unidade_fk_pk = pi_unidade
           AND NOT EXISTS (SELECT 1 FROM ttes_cartao_credito c
                            WHERE c.ttes_unidade_fk_pk = v_destino
                              AND c.ttes_cartao_credito_pk = l.tlnk_cartao_credito_fk_pk);
        IF FOUND THEN
            po_resultado := '1';
        ELSIF pi_acao = 2 THEN
            v_flag := NULL;
            CALL pger_promocao_replicada(pi_unidade, pi_promocao, v_destino, 'N', 'N', NULL,
                                         NULL, NULL, NULL, v_flag);
            IF v_flag <> 'S' THEN
                po_resultado := '1';
            END IF;
        END IF;
    END LOOP;
END;
$$;
