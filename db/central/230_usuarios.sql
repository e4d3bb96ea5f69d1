-- Users and passwords: the tables the user forms clean up or fill, and the procedure that
-- releases a unit's sessions. Procedures never commit: the client commits after the call.

-- Teleoperator data of a user (removed with the user).
CREATE TABLE IF NOT EXISTS tsys_teleoperador (
    tsys_usuario_fk_pk integer NOT NULL,
    tsys_ramal         varchar(10),
    CONSTRAINT pk_tsys_teleoperador PRIMARY KEY (tsys_usuario_fk_pk)
);

-- Warehouse places of a user (removed with the user).
CREATE TABLE IF NOT EXISTS twms_lnk_usuario_local (
    twms_usuario_fk_pk integer NOT NULL,
    twms_local_fk_pk   integer NOT NULL,
    CONSTRAINT pk_twms_lnk_usuario_local PRIMARY KEY (twms_usuario_fk_pk, twms_local_fk_pk)
);

-- Early shapes of the three tables below held nothing worth keeping (the tree is rebuilt, the
-- descriptions are seeded, the work rows live per session): replace them.
DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM information_schema.columns
                WHERE table_name = 'tsys_acesso_light' AND column_name = 'tsys_item_pk') THEN
        DROP TABLE tsys_acesso_light;
    END IF;
    IF EXISTS (SELECT 1 FROM information_schema.columns
                WHERE table_name = 'tsys_acessos_especiais' AND column_name = 'tsys_acesso_pk') THEN
        DROP TABLE tsys_acessos_especiais;
    END IF;
    IF EXISTS (SELECT 1 FROM information_schema.columns
                WHERE table_schema = 'work' AND table_name = 'rest_sele_unid'
                  AND column_name = 'rest_sessao') THEN
        DROP TABLE work.rest_sele_unid;
    END IF;
END $$;

-- The option tree of the access grid, mirrored from the main menu: TSYS_RAIZ is the parent's
-- option (0 at the top), TSYS_SEQ the option's position in the menu, filled as the rebuild
-- inserts (siblings sort by it, not by their option numbers).
CREATE TABLE IF NOT EXISTS tsys_acesso_light (
    tsys_opcao_pk   integer      NOT NULL,
    tsys_descricao  varchar(100),
    tsys_raiz       integer      NOT NULL DEFAULT 0,
    tsys_ordem_exib integer,
    tsys_menu_item  varchar(64),
    tsys_seq        serial,
    CONSTRAINT pk_tsys_acesso_light PRIMARY KEY (tsys_opcao_pk)
);
CREATE INDEX IF NOT EXISTS ix_tsys_acesso_light_raiz ON tsys_acesso_light (tsys_raiz);

-- The special accesses of the grid: one row per value, kept in TSYS_TABELA_CHAVE's column
-- TSYS_CAMPO_CHAVE per unit and user. Our own rows: the five 'S'/'N' columns of
-- TSYS_USUARIO_ESPECIAL.
CREATE TABLE IF NOT EXISTS tsys_acessos_especiais (
    tsys_codigo_pk    integer     NOT NULL,
    tsys_descricao    varchar(60) NOT NULL,
    tsys_tabela_chave varchar(40) NOT NULL,
    tsys_campo_chave  varchar(40) NOT NULL,
    tsys_numerico     char(1)     DEFAULT 'N',
    tsys_valores_tag  varchar(200),
    CONSTRAINT pk_tsys_acessos_especiais PRIMARY KEY (tsys_codigo_pk)
);
INSERT INTO tsys_acessos_especiais (tsys_codigo_pk, tsys_descricao, tsys_tabela_chave,
                                    tsys_campo_chave, tsys_numerico, tsys_valores_tag)
VALUES (1, 'É Caixa?', 'TSYS_USUARIO_ESPECIAL', 'TSYS_CAIXA', 'N', 'S - Sim;N - Não;'),
       (2, 'É Supervisor de Caixa?', 'TSYS_USUARIO_ESPECIAL', 'TSYS_SUPERVISOR_CAIXA', 'N',
        'S - Sim;N - Não;'),
       (3, 'Executa Abertura do Caixa ?', 'TSYS_USUARIO_ESPECIAL', 'TSYS_ABERTURA_CAIXA', 'N',
        'S - Sim;N - Não;'),
       (4, 'Executa Fechamento do Caixa ?', 'TSYS_USUARIO_ESPECIAL', 'TSYS_FECHAMENTO_CAIXA', 'N',
        'S - Sim;N - Não;'),
       (5, 'Executa Sangria no Caixa ?', 'TSYS_USUARIO_ESPECIAL', 'TSYS_SANGRIA_CAIXA', 'N',
        'S - Sim;N - Não;')
ON CONFLICT (tsys_codigo_pk) DO NOTHING;

-- Destination units of a user replication (each session works on its TEMP copy).
CREATE TABLE IF NOT EXISTS work.rest_sele_unid (
    rest_unidade_fk_pk integer NOT NULL,
    CONSTRAINT pk_rest_sele_unid PRIMARY KEY (rest_unidade_fk_pk)
);

CREATE INDEX IF NOT EXISTS ix_tsys_usuario_acesso_item
    ON tsys_usuario_acesso (tsys_usuario_fk_pk, tsys_menu_item_pk, tsys_unidade_fk_pk);

-- Ends every active session in the unit except the caller's; 'T' when done. PI_LIST is unused.
CREATE OR REPLACE PROCEDURE psys_user_logout_custom(pi_user integer, pi_unit integer,
                                                    pi_list varchar, INOUT po_result varchar)
LANGUAGE plpgsql AS $$
BEGIN
    UPDATE tsys_usuario_sessao
       SET tsys_ativo = 'N', tsys_data_logout = LOCALTIMESTAMP(0)
     WHERE tsys_unidade_fk = pi_unit AND tsys_ativo = 'S' AND tsys_usuario_fk <> pi_user;
    UPDATE tsys_usuario u SET tsys_conectado = 'N'
     WHERE tsys_usuario_pk <> pi_user
       AND NOT EXISTS (SELECT 1 FROM tsys_usuario_sessao s
                        WHERE s.tsys_usuario_fk = u.tsys_usuario_pk AND s.tsys_ativo = 'S');
    po_result := 'T';
END $$;

-- NVL of the statements the client keeps word for word (the id suggestion).
CREATE OR REPLACE FUNCTION nvl(anyelement, anyelement) RETURNS anyelement
LANGUAGE sql IMMUTABLE AS $$ SELECT coalesce($1, $2) $$;

-- Depth of an option in the tree: 0 at the top.
CREATE OR REPLACE FUNCTION fger_dev_nivel_menu(p_opcao integer) RETURNS integer
LANGUAGE sql STABLE AS $$
    WITH RECURSIVE up(opcao, raiz, nivel) AS (
        SELECT tsys_opcao_pk, tsys_raiz, 0 FROM tsys_acesso_light WHERE tsys_opcao_pk = p_opcao
        UNION ALL
        SELECT l.tsys_opcao_pk, l.tsys_raiz, up.nivel + 1
          FROM tsys_acesso_light l JOIN up ON l.tsys_opcao_pk = up.raiz
         WHERE up.nivel < 50)
    SELECT max(nivel) FROM up
$$;

-- Sort key of an option: its parent's key, then its own menu position, so that children follow
-- their parent and siblings keep the menu's order.
CREATE OR REPLACE FUNCTION fger_dev_ordem_menu(p_opcao integer) RETURNS varchar
LANGUAGE sql STABLE AS $$
    WITH RECURSIVE up(opcao, raiz, seq, nivel) AS (
        SELECT tsys_opcao_pk, tsys_raiz, tsys_seq, 0
          FROM tsys_acesso_light WHERE tsys_opcao_pk = p_opcao
        UNION ALL
        SELECT l.tsys_opcao_pk, l.tsys_raiz, l.tsys_seq, up.nivel + 1
          FROM tsys_acesso_light l JOIN up ON l.tsys_opcao_pk = up.raiz
         WHERE up.nivel < 50)
    SELECT string_agg(lpad(seq::text, 6, '0'), '.' ORDER BY nivel DESC) FROM up
$$;

-- 1 when p_opcao lies below p_ancestral in the tree, else 0.
CREATE OR REPLACE FUNCTION fger_menu_e_descendente(p_opcao integer, p_ancestral integer)
RETURNS integer
LANGUAGE sql STABLE AS $$
    WITH RECURSIVE up(opcao, raiz, nivel) AS (
        SELECT tsys_opcao_pk, tsys_raiz, 0 FROM tsys_acesso_light WHERE tsys_opcao_pk = p_opcao
        UNION ALL
        SELECT l.tsys_opcao_pk, l.tsys_raiz, up.nivel + 1
          FROM tsys_acesso_light l JOIN up ON l.tsys_opcao_pk = up.raiz
         WHERE up.nivel < 50)
    SELECT CASE WHEN EXISTS (SELECT 1 FROM up WHERE raiz = p_ancestral AND raiz <> 0)
                THEN 1 ELSE 0 END
$$;

-- One value of a table as text: column p_campo of table p_tabela where p_condicao. The two names
-- must be plain identifiers (they are written unquoted, so upper case names resolve as the
-- catalogue's lower case ones); the condition is built by the caller from quoted values.
CREATE OR REPLACE FUNCTION fsys_getcampo(p_tabela varchar, p_campo varchar, p_condicao varchar)
RETURNS varchar
LANGUAGE plpgsql STABLE AS $$
DECLARE
    v_result varchar;
BEGIN
    IF p_tabela !~ '^[A-Za-z_][A-Za-z0-9_]*$' OR p_campo !~ '^[A-Za-z_][A-Za-z0-9_]*$' THEN
        RAISE EXCEPTION 'Nome inválido: %.%', p_tabela, p_campo;
    END IF;
    EXECUTE 'SELECT ' || p_campo || '::varchar FROM ' || p_tabela || ' WHERE ' || p_condicao
       || ' LIMIT 1' INTO v_result;
    RETURN v_result;
END $$;

-- User replication and single rights of the access grid, over the units of REST_SELE_UNID:
--   0 a new user (named pi_nome_usu) with the origin's profile, linked to the units, holding
--     the origin's rights of pi_unidade_ori there;
--   1 the origin user linked to the units, with his rights of pi_unidade_ori copied there;
--   2 the destination user's rights in the units replaced by the origin's of pi_unidade_ori;
--   3 the origin user loses his rights and links in the units;
--   4/5 grant/revoke the menu item of option pi_opcao to pi_usuario_ori in unit pi_unidade_ori,
--     or in every unit when it is 0.
-- po_retorno tells what was done, or "Erro: ..." when nothing was. The caller commits.
CREATE OR REPLACE PROCEDURE pacd_replica_usuario(pi_acao numeric, pi_unidade_ori numeric,
                                                 pi_usuario_ori numeric, pi_usuario_dest numeric,
                                                 pi_nome_usu varchar, pi_opcao numeric,
                                                 INOUT po_retorno varchar)
LANGUAGE plpgsql AS $$
DECLARE
    c_programa CONSTANT varchar := 'ZEMORARETAIL';
    v_item     varchar;
    v_novo     integer;
    v_alvo     integer;
    v_unidades integer;
BEGIN
    IF pi_acao IN (4, 5) THEN
        SELECT tsys_menu_item INTO v_item FROM tsys_acesso_light WHERE tsys_opcao_pk = pi_opcao;
        IF v_item IS NULL THEN
            po_retorno := 'Erro: opção ' || coalesce(pi_opcao::text, '') || ' não encontrada.';
            RETURN;
        END IF;
        IF pi_acao = 4 THEN
            INSERT INTO tsys_usuario_acesso (tsys_usuario_fk_pk, tsys_unidade_fk_pk,
                                             tsys_update_fk_pk, tsys_menu_item_pk)
            SELECT pi_usuario_ori, u.tund_unidade_pk, c_programa, v_item
              FROM tund_unidade u
             WHERE pi_unidade_ori = 0 OR u.tund_unidade_pk = pi_unidade_ori
            ON CONFLICT DO NOTHING;
            po_retorno := 'Acesso liberado.';
        ELSE
            DELETE FROM tsys_usuario_acesso
             WHERE tsys_usuario_fk_pk = pi_usuario_ori AND tsys_menu_item_pk = v_item
               AND (pi_unidade_ori = 0 OR tsys_unidade_fk_pk = pi_unidade_ori);
            po_retorno := 'Acesso retirado.';
        END IF;
        RETURN;
    END IF;

    SELECT count(*) INTO v_unidades FROM rest_sele_unid;
    IF v_unidades = 0 THEN
        po_retorno := 'Erro: nenhuma unidade de destino.';
        RETURN;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM tsys_usuario WHERE tsys_usuario_pk = pi_usuario_ori) THEN
        po_retorno := 'Erro: usuário de origem ' || pi_usuario_ori || ' não encontrado.';
        RETURN;
    END IF;

    IF pi_acao = 0 THEN
        IF coalesce(trim(pi_nome_usu), '') = '' THEN
            po_retorno := 'Erro: informe o nome do novo usuário.';
            RETURN;
        END IF;
        SELECT coalesce(max(tsys_usuario_pk), 0) + 1 INTO v_novo FROM tsys_usuario
         WHERE tsys_usuario_pk NOT IN (999, 98765, 98766);
        IF v_novo IN (999, 98765) THEN
            v_novo := v_novo + 1;
        END IF;
        INSERT INTO tsys_usuario (tsys_usuario_pk, tsys_proprietario_fk, tsys_admin,
                                  tsys_setor_fk, tsys_nome, tsys_senha, tsys_data_cad,
                                  tsys_alterar_senha, tsys_senha_expira,
                                  tsys_data_senha_expira, tsys_envia_mensagem,
                                  tsys_param_default, tsys_spool, tsys_conectado,
                                  tsys_tipo_bloqueio, tsys_libera_setor, tsys_acessa_web)
        SELECT v_novo, tsys_proprietario_fk, tsys_admin, tsys_setor_fk,
               substr(trim(pi_nome_usu), 1, 30), tsys_senha, LOCALTIMESTAMP(0), 'S',
               tsys_senha_expira, tsys_data_senha_expira, tsys_envia_mensagem,
               tsys_param_default, tsys_spool, 'N', 'N', tsys_libera_setor, tsys_acessa_web
          FROM tsys_usuario WHERE tsys_usuario_pk = pi_usuario_ori;
        v_alvo := v_novo;
    ELSIF pi_acao = 1 THEN
        v_alvo := pi_usuario_ori;
    ELSIF pi_acao = 2 THEN
        IF NOT EXISTS (SELECT 1 FROM tsys_usuario WHERE tsys_usuario_pk = pi_usuario_dest) THEN
            po_retorno := 'Erro: usuário de destino ' || coalesce(pi_usuario_dest::text, '')
                       || ' não encontrado.';
            RETURN;
        END IF;
        v_alvo := pi_usuario_dest;
        DELETE FROM tsys_usuario_acesso a USING rest_sele_unid s
         WHERE a.tsys_usuario_fk_pk = v_alvo AND a.tsys_unidade_fk_pk = s.rest_unidade_fk_pk;
    ELSIF pi_acao = 3 THEN
        DELETE FROM tsys_usuario_acesso a USING rest_sele_unid s
         WHERE a.tsys_usuario_fk_pk = pi_usuario_ori
           AND a.tsys_unidade_fk_pk = s.rest_unidade_fk_pk;
        DELETE FROM tlnk_usuario_unidade l USING rest_sele_unid s
         WHERE l.tlnk_usuario_fk = pi_usuario_ori AND l.tlnk_unidade_fk = s.rest_unidade_fk_pk;
        po_retorno := 'Acessos do usuário ' || pi_usuario_ori || ' retirados em '
                   || v_unidades || ' unidade(s).';
        RETURN;
    ELSE
        po_retorno := 'Erro: ação ' || coalesce(pi_acao::text, '') || ' desconhecida.';
        RETURN;
    END IF;

    INSERT INTO tlnk_usuario_unidade (tlnk_usuario_fk, tlnk_unidade_fk)
    SELECT v_alvo, s.rest_unidade_fk_pk FROM rest_sele_unid s
    ON CONFLICT DO NOTHING;
    INSERT INTO tsys_usuario_acesso (tsys_usuario_fk_pk, tsys_unidade_fk_pk, tsys_update_fk_pk,
                                     tsys_menu_item_pk)
    SELECT v_alvo, s.rest_unidade_fk_pk, a.tsys_update_fk_pk, a.tsys_menu_item_pk
      FROM tsys_usuario_acesso a, rest_sele_unid s
     WHERE a.tsys_usuario_fk_pk = pi_usuario_ori AND a.tsys_unidade_fk_pk = pi_unidade_ori
    ON CONFLICT DO NOTHING;
    IF pi_acao = 0 THEN
        po_retorno := 'Usuário ' || v_novo || ' criado em ' || v_unidades || ' unidade(s).';
    ELSE
        po_retorno := 'Acessos do usuário ' || v_alvo || ' atualizados em ' || v_unidades
                   || ' unidade(s).';
    END IF;
EXCEPTION WHEN OTHERS THEN
    po_retorno := 'Erro: ' || SQLERRM;
END $$;

-- DECODE of a COUNT(*) against a literal number, as the grids' statements write it (the
-- extension's DECODE takes both operands of one type).
CREATE OR REPLACE FUNCTION decode(bigint, integer, text, text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN $1 = $2 THEN $3 ELSE $4 END $$;
