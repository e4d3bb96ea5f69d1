-- Customer register: search indexes, the customer code range and the routines the register and
-- the customer-seller association call. None of the routines commits: the caller does.

CREATE INDEX IF NOT EXISTS ix_tlnk_cliente_unidade_und_cli
    ON tlnk_cliente_unidade (tlnk_unidade_fk_pk, tlnk_cliente_fk_pk);
CREATE INDEX IF NOT EXISTS ix_tcli_cliente_documento ON tcli_cliente (tcli_num_documento);
CREATE INDEX IF NOT EXISTS ix_tcli_cliente_insc_estadual ON tcli_cliente (tcli_inscricao_estadual);

-- Range of the customers' base codes (the code without its check digit); both empty: no range.
ALTER TABLE tpar_geral_empresa ADD COLUMN IF NOT EXISTS tpar_faixa_ini_codcli bigint;
ALTER TABLE tpar_geral_empresa ADD COLUMN IF NOT EXISTS tpar_faixa_fim_codcli bigint;

-- The lowest free base code of the range (lowest start, highest end over all rows; without a
-- range 1 to 999999999), '0' when every base code of the range is taken. A base code is taken
-- when a customer's code without its last digit equals it.
CREATE OR REPLACE FUNCTION fsys_sugere_cod_clie() RETURNS varchar
LANGUAGE plpgsql STABLE AS $$
DECLARE
    lo   bigint;
    hi   bigint;
    next bigint;
BEGIN
    SELECT coalesce(min(tpar_faixa_ini_codcli), 1), coalesce(max(tpar_faixa_fim_codcli), 999999999)
      INTO lo, hi
      FROM tpar_geral_empresa;
    lo := greatest(lo, 1);
    hi := least(hi, 999999999);
    WITH used AS (
        SELECT DISTINCT tcli_cliente_pk / 10 AS b
          FROM tcli_cliente
         WHERE tcli_cliente_pk / 10 BETWEEN lo AND hi)
    SELECT min(c) INTO next
      FROM (SELECT lo AS c WHERE NOT EXISTS (SELECT 1 FROM used WHERE b = lo)
            UNION ALL
            SELECT u.b + 1 FROM used u
             WHERE u.b + 1 <= hi AND NOT EXISTS (SELECT 1 FROM used v WHERE v.b = u.b + 1)) free
     WHERE c <= hi;
    RETURN coalesce(next, 0)::varchar;
END $$;

-- Copies the customer's link row of the unit to the other units of the unit's groups of kind
-- 'A' that have none yet.
CREATE OR REPLACE PROCEDURE pger_replica_cliente(pi_unidade integer, pi_codigo bigint)
LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO tlnk_cliente_unidade
    SELECT (jsonb_populate_record(l, jsonb_build_object('tlnk_unidade_fk_pk', o.unidade))).*
      FROM tlnk_cliente_unidade l,
           (SELECT DISTINCT g2.tlnk_unidade_fk_pk AS unidade
              FROM tlnk_unidade_grupo g1
              JOIN tund_grupos_unidade t ON t.tund_grupo_unidade_pk = g1.tlnk_grupo_unidade_fk_pk
              JOIN tlnk_unidade_grupo g2
                ON g2.tlnk_grupo_unidade_fk_pk = g1.tlnk_grupo_unidade_fk_pk
             WHERE g1.tlnk_unidade_fk_pk = pi_unidade AND t.tund_tipo_grupo = 'A'
               AND g2.tlnk_unidade_fk_pk <> pi_unidade) o
     WHERE l.tlnk_cliente_fk_pk = pi_codigo AND l.tlnk_unidade_fk_pk = pi_unidade
    ON CONFLICT DO NOTHING;
END $$;

-- Links ('I', missing rows only) or unlinks ('X') every seller of the unit that passes
-- pi_where_vendedor and every customer that passes pi_where_clientes among those active in the
-- unit and linked to one of its sellers. Both filters are condition texts beginning with
-- " AND " over the tables named below.
CREATE OR REPLACE PROCEDURE pger_associa_cliente_vendedor(pi_unidade integer,
                                                          pi_where_vendedor varchar,
                                                          pi_acao_stored varchar,
                                                          pi_where_clientes varchar,
                                                          INOUT po_mensagem varchar)
LANGUAGE plpgsql AS $$
DECLARE
    vendedores text;
    clientes   text;
BEGIN
    vendedores := 'SELECT TVND_VENDEDOR.TVND_VENDEDOR_PK FROM TVND_VENDEDOR '
        || 'JOIN TLNK_VENDEDOR_UNIDADE ON TLNK_VENDEDOR_UNIDADE.TLNK_VENDEDOR_FK_PK = '
        || 'TVND_VENDEDOR.TVND_VENDEDOR_PK WHERE TLNK_VENDEDOR_UNIDADE.TLNK_UNIDADE_FK_PK = $1 '
        || coalesce(pi_where_vendedor, '');
    clientes := 'SELECT DISTINCT TCLI_CLIENTE.TCLI_CLIENTE_PK FROM TCLI_CLIENTE '
        || 'JOIN TLNK_CLIENTE_UNIDADE ON TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = '
        || 'TCLI_CLIENTE.TCLI_CLIENTE_PK '
        || 'JOIN TLNK_CLIENTE_VENDEDOR ON TLNK_CLIENTE_VENDEDOR.TLNK_CLIENTE_FK_PK = '
        || 'TCLI_CLIENTE.TCLI_CLIENTE_PK AND TLNK_CLIENTE_VENDEDOR.TLNK_UNIDADE_FK_PK = '
        || 'TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK '
        || 'JOIN TLNK_VENDEDOR_UNIDADE ON TLNK_VENDEDOR_UNIDADE.TLNK_VENDEDOR_FK_PK = '
        || 'TLNK_CLIENTE_VENDEDOR.TLNK_VENDEDOR_FK_PK AND TLNK_VENDEDOR_UNIDADE.TLNK_UNIDADE_FK_PK = '
        || 'TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK '
        || 'JOIN TLOC_CIDADE_CEP ON TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK = '
        || 'TCLI_CLIENTE.TCLI_CIDADE_CEP_FK '
        || 'JOIN TLOC_UF ON TLOC_UF.TLOC_UF_PK = TLOC_CIDADE_CEP.TLOC_UF_FK '
        || 'WHERE TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK = $1 '
        || 'AND TLNK_CLIENTE_UNIDADE.TLNK_ATIVO = ''S'' '
        || coalesce(pi_where_clientes, '');
    IF pi_acao_stored = 'I' THEN
        EXECUTE 'INSERT INTO TLNK_CLIENTE_VENDEDOR (TLNK_VENDEDOR_FK_PK, TLNK_CLIENTE_FK_PK, '
            || 'TLNK_UNIDADE_FK_PK) SELECT v.vendedor, c.cliente, $1 FROM (' || vendedores
            || ') v (vendedor), (' || clientes || ') c (cliente) ON CONFLICT DO NOTHING'
            USING pi_unidade;
    ELSIF pi_acao_stored = 'X' THEN
        EXECUTE 'DELETE FROM TLNK_CLIENTE_VENDEDOR WHERE TLNK_UNIDADE_FK_PK = $1 '
            || 'AND TLNK_VENDEDOR_FK_PK IN (' || vendedores || ') '
            || 'AND TLNK_CLIENTE_FK_PK IN (' || clientes || ')'
            USING pi_unidade;
    ELSE
        po_mensagem := 'Ação inválida: ' || coalesce(pi_acao_stored, '');
        RETURN;
    END IF;
    po_mensagem := 'OK';
END $$;
