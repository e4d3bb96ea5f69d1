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

-- The option tree of the access grid, rebuilt from the menu table; TSYS_SEQ is the option's
-- position among its siblings, filled as the rebuild inserts.
CREATE TABLE IF NOT EXISTS tsys_acesso_light (
    tsys_item_pk   varchar(64) NOT NULL,
    tsys_item_pai  varchar(64),
    tsys_descricao varchar(100),
    tsys_ordem     integer,
    tsys_seq       integer,
    CONSTRAINT pk_tsys_acesso_light PRIMARY KEY (tsys_item_pk)
);

-- The special accesses the grid shows per unit: our own rows for the five 'S'/'N' columns of
-- TSYS_USUARIO_ESPECIAL (the values are not given elsewhere), with their titles.
CREATE TABLE IF NOT EXISTS tsys_acessos_especiais (
    tsys_acesso_pk varchar(40) NOT NULL,
    tsys_tabela    varchar(40) NOT NULL,
    tsys_descricao varchar(60) NOT NULL,
    tsys_ordem     integer     NOT NULL,
    CONSTRAINT pk_tsys_acessos_especiais PRIMARY KEY (tsys_acesso_pk)
);
INSERT INTO tsys_acessos_especiais (tsys_acesso_pk, tsys_tabela, tsys_descricao, tsys_ordem)
VALUES ('TSYS_CAIXA', 'TSYS_USUARIO_ESPECIAL', 'Caixa', 1),
       ('TSYS_SUPERVISOR_CAIXA', 'TSYS_USUARIO_ESPECIAL', 'Supervisor', 2),
       ('TSYS_ABERTURA_CAIXA', 'TSYS_USUARIO_ESPECIAL', 'Abre Caixa', 3),
       ('TSYS_FECHAMENTO_CAIXA', 'TSYS_USUARIO_ESPECIAL', 'Exige Fechamento', 4),
       ('TSYS_SANGRIA_CAIXA', 'TSYS_USUARIO_ESPECIAL', 'Exige Sangria', 5)
ON CONFLICT (tsys_acesso_pk) DO NOTHING;

-- Destination units of a user replication, per session.
CREATE TABLE IF NOT EXISTS work.rest_sele_unid (
    rest_sessao     integer NOT NULL,
    rest_unidade_fk integer NOT NULL,
    rest_selecionado char(1) NOT NULL DEFAULT 'N',
    CONSTRAINT pk_rest_sele_unid PRIMARY KEY (rest_sessao, rest_unidade_fk)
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
