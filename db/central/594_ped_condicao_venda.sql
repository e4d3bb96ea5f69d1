-- Sales conditions: the candidate customers of a bulk association and the rows of the
-- condition check report, one set per session (the session works on TEMP copies of these
-- tables), and the procedures that fill them or link customers to conditions. None commits:
-- the caller does.

CREATE TABLE IF NOT EXISTS work.rfat_cond_venda_cliente (
    cod_cliente   varchar(10) NOT NULL,
    nome_cliente  varchar(100),
    rede_loja     varchar(10),
    fantasia      varchar(50),
    cod_vend      integer,
    nome_vend     varchar(50),
    cod_grupo_cli varchar(3),
    cep           varchar(30),
    estado        varchar(2),
    CONSTRAINT pk_rfat_cond_venda_cliente PRIMARY KEY (cod_cliente)
);

CREATE TABLE IF NOT EXISTS work.rrel_cond_venda (
    rrel_flag               varchar(4) NOT NULL,
    nome_cliente            varchar(100),
    nome_fantasia           varchar(50),
    cod_cliente             bigint,
    cod_vendedor            integer,
    nome_vendedor           varchar(50),
    cod_cond_venda          integer,
    descricao               varchar(50),
    tipo_prazo              varchar(10),
    valor_minimo            numeric(15, 2),
    desconto_geral          numeric(7, 2),
    acresc_geral            numeric(7, 2),
    conceito                varchar(10),
    cidade                  varchar(30),
    grupo_comissao          varchar(10),
    concessao_acrescimo     varchar(1),
    dias_acrescimo          integer,
    unidade                 integer,
    existe_prazo            varchar(2),
    numero_parcela          integer,
    prazo_parcela           integer,
    percent_parcela         numeric(7, 2),
    desc_financ_parcela     numeric(7, 2),
    antec_desc_financ       integer,
    rrel_prazo_grupo        integer,
    rrel_desconto_grupo     numeric(7, 2),
    rrel_grupo_prazo_fkn    varchar(3),
    rrel_grupo_prazo_desc   varchar(30),
    rrel_desconto_fin_crupo numeric(7, 2),
    rrel_total              integer,
    rrel_ativa              varchar(7)
);

-- The candidates of unit PI_UNIDADE: its customers with a city and a default seller of the
-- unit, narrowed by PI_WHERE_PROCESS (" AND ..." conditions on the tables named below).
CREATE OR REPLACE PROCEDURE pfat_cond_venda_cliente(pi_where_process varchar,
                                                    pi_unidade varchar)
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM rfat_cond_venda_cliente;
    EXECUTE 'INSERT INTO rfat_cond_venda_cliente (cod_cliente, nome_cliente, rede_loja, '
         || 'fantasia, cod_vend, nome_vend, cod_grupo_cli, cep, estado) '
         || 'SELECT TCLI_CLIENTE.TCLI_CLIENTE_PK::text, TCLI_CLIENTE.TCLI_NOME_RAZAO, '
         || 'TCLI_CLIENTE.TCLI_REDE_LOJA_FKN::text, TCLI_CLIENTE.TCLI_FANTASIA, '
         || 'TLNK_VENDEDOR_UNIDADE.TLNK_VENDEDOR_FK_PK, TVND_VENDEDOR.TVND_NOME, '
         || 'TCLI_CLIENTE.TCLI_CLIENTE_GRUPO_FK, TLOC_CIDADE_CEP.TLOC_NOME, '
         || 'TLOC_CIDADE_CEP.TLOC_UF_FK '
         || 'FROM TCLI_CLIENTE '
         || 'JOIN TLNK_CLIENTE_UNIDADE ON TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = '
         || 'TCLI_CLIENTE.TCLI_CLIENTE_PK AND TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK = $1 '
         || 'JOIN TLNK_VENDEDOR_UNIDADE ON TLNK_VENDEDOR_UNIDADE.TLNK_VENDEDOR_FK_PK = '
         || 'TLNK_CLIENTE_UNIDADE.TLNK_VENDEDOR_PADRAO_FK AND '
         || 'TLNK_VENDEDOR_UNIDADE.TLNK_UNIDADE_FK_PK = $1 '
         || 'JOIN TVND_VENDEDOR ON TVND_VENDEDOR.TVND_VENDEDOR_PK = '
         || 'TLNK_VENDEDOR_UNIDADE.TLNK_VENDEDOR_FK_PK '
         || 'JOIN TLOC_CIDADE_CEP ON TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK = '
         || 'TCLI_CLIENTE.TCLI_CIDADE_CEP_FK '
         || 'WHERE 1 = 1 ' || coalesce(pi_where_process, '')
    USING pi_unidade::integer;
END $$;

-- Refuses a unit that does not exist.
CREATE OR REPLACE PROCEDURE pfat_insere_assoc_condi(pi_unidade varchar)
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM tund_unidade WHERE tund_unidade_pk = pi_unidade::integer) THEN
        RAISE EXCEPTION 'Unidade de negócio % não cadastrada.', pi_unidade;
    END IF;
END $$;

-- "I" links every candidate to every active condition of the unit that PI_WHERE_PROCESS
-- ("WHERE ..." on TPED_CONDICAO_VENDA, empty: all) selects, adding only the missing links;
-- "X" removes those links.
CREATE OR REPLACE PROCEDURE pfat_assoc_exlui_cond_venda(pi_where_process varchar,
                                                        pi_unidade varchar, pi_opcao varchar)
LANGUAGE plpgsql AS $$
DECLARE
    conditions text := 'SELECT TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK FROM '
                    || 'TPED_CONDICAO_VENDA ' || coalesce(pi_where_process, '');
BEGIN
    conditions := conditions
               || CASE WHEN coalesce(pi_where_process, '') ~* '^\s*WHERE' THEN ' AND ' ELSE ' WHERE ' END
               || 'TPED_CONDICAO_VENDA.TPED_UNIDADE_FK = $1 AND TPED_CONDICAO_VENDA.TPED_ATIVA = ''S''';
    IF pi_opcao = 'I' THEN
        EXECUTE 'INSERT INTO tlnk_cliente_condicao (tlnk_unidade_fk_pk, tlnk_cliente_fk_pk, '
             || 'tlnk_condicao_venda_fk_pk) SELECT $1, r.cod_cliente::bigint, c.cond '
             || 'FROM rfat_cond_venda_cliente r CROSS JOIN (' || conditions || ') AS c(cond) '
             || 'ON CONFLICT DO NOTHING'
        USING pi_unidade::integer;
    ELSIF pi_opcao = 'X' THEN
        EXECUTE 'DELETE FROM tlnk_cliente_condicao WHERE tlnk_unidade_fk_pk = $1 AND '
             || 'tlnk_cliente_fk_pk IN (SELECT cod_cliente::bigint FROM rfat_cond_venda_cliente) '
             || 'AND tlnk_condicao_venda_fk_pk IN (' || conditions || ')'
        USING pi_unidade::integer;
    END IF;
END $$;

-- The rows of the check report for the filter PI_WHERE_PROCESS (conditions on
-- TPED_CONDICAO_VENDA, TLNK_CLIENTE_CONDICAO and TLNK_CLIENTE_UNIDADE; layout A's text starts
-- without " AND "), the layout PI_OPCAO (A to E) and the list choice PI_LISTA_COND_VENDA
-- (A active, B inactive, C all). Layout A: "001" per condition, "002" per merchandise-group
-- term of a "PG" or "MG" condition (days and discounts 0) and "999" with the total; B to E one
-- row per condition and customer (D: per condition and seller).
CREATE OR REPLACE PROCEDURE prel_condicao_venda(pi_where_process varchar, pi_opcao varchar,
                                                pi_lista_cond_venda varchar)
LANGUAGE plpgsql AS $$
DECLARE
    filter text := coalesce(pi_where_process, '');
    active text := CASE pi_lista_cond_venda WHEN 'A' THEN ' AND TPED_CONDICAO_VENDA.TPED_ATIVA = ''S'''
                                            WHEN 'B' THEN ' AND TPED_CONDICAO_VENDA.TPED_ATIVA = ''N'''
                                            ELSE '' END;
    links text := ' FROM TPED_CONDICAO_VENDA '
               || 'JOIN TLNK_CLIENTE_CONDICAO ON TLNK_CLIENTE_CONDICAO.TLNK_CONDICAO_VENDA_FK_PK = '
               || 'TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK AND '
               || 'TLNK_CLIENTE_CONDICAO.TLNK_UNIDADE_FK_PK = TPED_CONDICAO_VENDA.TPED_UNIDADE_FK '
               || 'JOIN TCLI_CLIENTE ON TCLI_CLIENTE.TCLI_CLIENTE_PK = '
               || 'TLNK_CLIENTE_CONDICAO.TLNK_CLIENTE_FK_PK '
               || 'JOIN TLNK_CLIENTE_UNIDADE ON TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = '
               || 'TCLI_CLIENTE.TCLI_CLIENTE_PK AND TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK = '
               || 'TPED_CONDICAO_VENDA.TPED_UNIDADE_FK '
               || 'LEFT JOIN TVND_VENDEDOR ON TVND_VENDEDOR.TVND_VENDEDOR_PK = '
               || 'TLNK_CLIENTE_UNIDADE.TLNK_VENDEDOR_PADRAO_FK '
               || 'LEFT JOIN TLOC_CIDADE_CEP ON TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK = '
               || 'TCLI_CLIENTE.TCLI_CIDADE_CEP_FK ';
    condition text := 'TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK, '
                   || 'TPED_CONDICAO_VENDA.TPED_NOME, TPED_CONDICAO_VENDA.TPED_TIPO_PRAZO, '
                   || 'TPED_CONDICAO_VENDA.TPED_VALOR_MINIMO_PEDIDO, '
                   || 'TPED_CONDICAO_VENDA.TPED_DESCONTO_GERAL, '
                   || 'TPED_CONDICAO_VENDA.TPED_ACRESCIMO_GERAL, '
                   || 'TPED_CONDICAO_VENDA.TPED_CONCEITO_CLIENTE, '
                   || 'TPED_CONDICAO_VENDA.TPED_CRITERIO_ACRESCIMO_PRAZO, '
                   || 'TPED_CONDICAO_VENDA.TPED_PRAZO_ACRESCIMO, '
                   || 'TPED_CONDICAO_VENDA.TPED_UNIDADE_FK, '
                   || 'CASE WHEN TPED_CONDICAO_VENDA.TPED_ATIVA = ''S'' THEN ''ATIVA'' '
                   || 'ELSE ''INATIVA'' END';
    columns text := 'cod_cond_venda, descricao, tipo_prazo, valor_minimo, desconto_geral, '
                 || 'acresc_geral, conceito, concessao_acrescimo, dias_acrescimo, unidade, '
                 || 'rrel_ativa';
BEGIN
    DELETE FROM rrel_cond_venda;
    IF pi_opcao = 'A' THEN
        EXECUTE 'INSERT INTO rrel_cond_venda (rrel_flag, ' || columns || ', existe_prazo) '
             || 'SELECT DISTINCT ''001'', ' || condition || ', CASE WHEN EXISTS (SELECT 1 FROM '
             || 'TPED_CONDICAO_VENDA_PRAZO P WHERE P.TPED_CONDICAO_VENDA_FK_PK = '
             || 'TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK) THEN ''S'' ELSE ''N'' END '
             || 'FROM TPED_CONDICAO_VENDA '
             || 'LEFT JOIN TLNK_CLIENTE_CONDICAO ON TLNK_CLIENTE_CONDICAO.TLNK_CONDICAO_VENDA_FK_PK = '
             || 'TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK '
             || 'LEFT JOIN TLNK_CLIENTE_UNIDADE ON TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = '
             || 'TLNK_CLIENTE_CONDICAO.TLNK_CLIENTE_FK_PK AND '
             || 'TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK = TPED_CONDICAO_VENDA.TPED_UNIDADE_FK '
             || 'WHERE ' || CASE WHEN btrim(filter) = '' THEN '1 = 1' ELSE filter END || active;
        INSERT INTO rrel_cond_venda (rrel_flag, cod_cond_venda, unidade, rrel_grupo_prazo_fkn,
                                     rrel_grupo_prazo_desc, rrel_prazo_grupo,
                                     rrel_desconto_grupo, rrel_desconto_fin_crupo)
        SELECT '002', r.cod_cond_venda, r.unidade, g.tmer_grupo_prazo_pk, g.tmer_descricao, 0, 0, 0
          FROM rrel_cond_venda r CROSS JOIN tmer_grupo_prazo g
         WHERE r.rrel_flag = '001' AND r.tipo_prazo IN ('PG', 'MG');
        INSERT INTO rrel_cond_venda (rrel_flag, rrel_total)
        SELECT '999', count(*) FROM rrel_cond_venda WHERE rrel_flag = '001';
    ELSIF pi_opcao = 'D' THEN
        EXECUTE 'INSERT INTO rrel_cond_venda (rrel_flag, ' || columns || ', cod_vendedor, '
             || 'nome_vendedor) SELECT DISTINCT ''001'', ' || condition || ', '
             || 'TLNK_CLIENTE_UNIDADE.TLNK_VENDEDOR_PADRAO_FK, TVND_VENDEDOR.TVND_NOME'
             || links || 'WHERE 1 = 1 ' || filter || active;
    ELSE
        EXECUTE 'INSERT INTO rrel_cond_venda (rrel_flag, ' || columns || ', cod_cliente, '
             || 'nome_cliente, nome_fantasia, cidade, cod_vendedor, nome_vendedor) '
             || 'SELECT DISTINCT ''001'', ' || condition || ', TCLI_CLIENTE.TCLI_CLIENTE_PK, '
             || 'TCLI_CLIENTE.TCLI_NOME_RAZAO, TCLI_CLIENTE.TCLI_FANTASIA, '
             || 'TLOC_CIDADE_CEP.TLOC_NOME, TLNK_CLIENTE_UNIDADE.TLNK_VENDEDOR_PADRAO_FK, '
             || 'TVND_VENDEDOR.TVND_NOME' || links || 'WHERE 1 = 1 ' || filter || active;
    END IF;
END $$;
