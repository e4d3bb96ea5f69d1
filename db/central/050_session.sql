-- Users, sectors, business units, their links and rights, global flags and the login sessions of
-- the client, with the session procedures it calls and the rows without which it cannot start.

CREATE TABLE tbas_setor (
    tbas_setor_pk integer     NOT NULL,
    tbas_nome     varchar(30) NOT NULL,
    CONSTRAINT pk_tbas_setor PRIMARY KEY (tbas_setor_pk)
);

-- Passwords are kept as the user types them: the client compares them in clear.
CREATE TABLE tsys_usuario (
    tsys_usuario_pk        integer      NOT NULL,
    tsys_proprietario_fk   integer,
    tsys_admin             char(1)      DEFAULT 'N',
    tsys_setor_fk          integer      NOT NULL,
    tsys_nome              varchar(30)  NOT NULL,
    tsys_senha             varchar(10),
    tsys_data_cad          timestamp(0) DEFAULT LOCALTIMESTAMP(0),
    tsys_alterar_senha     char(1)      DEFAULT 'N',
    tsys_senha_expira      char(1)      DEFAULT 'N',
    tsys_data_senha_expira timestamp(0),
    tsys_envia_mensagem    char(1)      DEFAULT 'N',
    tsys_param_default     char(1)      DEFAULT 'N',
    tsys_spool             char(1)      DEFAULT 'S',
    tsys_conectado         char(1)      DEFAULT 'N',
    tsys_tipo_bloqueio     char(1)      DEFAULT 'N',
    tsys_libera_setor      char(1)      DEFAULT 'N',
    tsys_acessa_web        char(1)      DEFAULT 'N',
    tsys_num_documento     varchar(15),
    CONSTRAINT pk_tsys_usuario PRIMARY KEY (tsys_usuario_pk),
    CONSTRAINT fk_tsys_usuario_setor FOREIGN KEY (tsys_setor_fk) REFERENCES tbas_setor (tbas_setor_pk)
);

CREATE TABLE tund_unidade (
    tund_unidade_pk    integer      NOT NULL,
    tund_razao_social  varchar(60),
    tund_fantasia      varchar(60),
    tund_cnpj          varchar(14),
    CONSTRAINT pk_tund_unidade PRIMARY KEY (tund_unidade_pk)
);

CREATE TABLE tlnk_usuario_unidade (
    tlnk_usuario_fk integer NOT NULL,
    tlnk_unidade_fk integer NOT NULL,
    CONSTRAINT pk_tlnk_usuario_unidade PRIMARY KEY (tlnk_usuario_fk, tlnk_unidade_fk),
    CONSTRAINT fk_tlnk_usuario_unidade_usr FOREIGN KEY (tlnk_usuario_fk)
        REFERENCES tsys_usuario (tsys_usuario_pk) ON DELETE CASCADE,
    CONSTRAINT fk_tlnk_usuario_unidade_und FOREIGN KEY (tlnk_unidade_fk)
        REFERENCES tund_unidade (tund_unidade_pk)
);

-- Menu rights per user, unit and program (the program's SystemName, key of TSYS_UPDATE).
CREATE TABLE tsys_usuario_acesso (
    tsys_usuario_fk_pk integer     NOT NULL,
    tsys_unidade_fk_pk integer     NOT NULL,
    tsys_update_fk_pk  varchar(30) NOT NULL,
    tsys_menu_item_pk  varchar(64) NOT NULL,
    CONSTRAINT pk_tsys_usuario_acesso
        PRIMARY KEY (tsys_usuario_fk_pk, tsys_unidade_fk_pk, tsys_update_fk_pk, tsys_menu_item_pk),
    CONSTRAINT fk_tsys_usuario_acesso_usr FOREIGN KEY (tsys_usuario_fk_pk)
        REFERENCES tsys_usuario (tsys_usuario_pk) ON DELETE CASCADE,
    CONSTRAINT fk_tsys_usuario_acesso_und FOREIGN KEY (tsys_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk),
    CONSTRAINT fk_tsys_usuario_acesso_upd FOREIGN KEY (tsys_update_fk_pk)
        REFERENCES tsys_update (tsys_update_pk)
);

-- Per-unit lock flag: 'N' or empty free, 'F' closing process running, 'A' administrator lock.
CREATE TABLE tsys_global_flags (
    tsys_unidade_fk_pk integer     NOT NULL,
    tsys_servico_ativo char(1)     DEFAULT 'N',
    tsys_tipo_bloqueio char(1)     DEFAULT 'N',
    tsys_host_servico  varchar(60),
    tsys_port_servico  integer,
    CONSTRAINT pk_tsys_global_flags PRIMARY KEY (tsys_unidade_fk_pk),
    CONSTRAINT fk_tsys_global_flags_und FOREIGN KEY (tsys_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk)
);

-- One row per login; TSYS_ATIVO is 'S' while the session lasts.
CREATE TABLE tsys_usuario_sessao (
    tsys_usuario_fk      integer      NOT NULL,
    tsys_ticket_sessao   integer      NOT NULL,
    tsys_unidade_fk      integer,
    tsys_host            varchar(15),
    tsys_ativo           char(1)      NOT NULL DEFAULT 'S',
    tsys_data_login      timestamp(0) NOT NULL DEFAULT LOCALTIMESTAMP(0),
    tsys_data_logout     timestamp(0),
    CONSTRAINT pk_tsys_usuario_sessao PRIMARY KEY (tsys_usuario_fk, tsys_ticket_sessao)
);
CREATE INDEX ix_tsys_usuario_sessao_ativo ON tsys_usuario_sessao (tsys_usuario_fk, tsys_ativo);

-- Session tickets: unique across logins (a ticket only has to separate two logins of one user,
-- but tickets drawn from the clock collide).
CREATE SEQUENCE seq_tsys_usuario_sessao MINVALUE 1 MAXVALUE 2147483647 CYCLE;

-- Records a new session of the user; every other active session of that user ends.
CREATE PROCEDURE psys_user_login_ex(pi_userid integer, pi_unitid integer, pi_ticket integer,
                                    pi_host varchar)
LANGUAGE plpgsql AS $$
BEGIN
    UPDATE tsys_usuario_sessao
       SET tsys_ativo = 'N', tsys_data_logout = LOCALTIMESTAMP(0)
     WHERE tsys_usuario_fk = pi_userid AND tsys_ativo = 'S';
    INSERT INTO tsys_usuario_sessao (tsys_usuario_fk, tsys_ticket_sessao, tsys_unidade_fk,
                                     tsys_host, tsys_ativo)
    VALUES (pi_userid, pi_ticket, pi_unitid, left(pi_host, 15), 'S')
    ON CONFLICT (tsys_usuario_fk, tsys_ticket_sessao) DO UPDATE
        SET tsys_unidade_fk = excluded.tsys_unidade_fk, tsys_host = excluded.tsys_host,
            tsys_ativo = 'S', tsys_data_login = LOCALTIMESTAMP(0), tsys_data_logout = NULL;
    UPDATE tsys_usuario SET tsys_conectado = 'S' WHERE tsys_usuario_pk = pi_userid;
END $$;

-- Ends the session with that ticket only.
CREATE PROCEDURE psys_user_logout_ex(pi_userid integer, pi_ticket integer)
LANGUAGE plpgsql AS $$
BEGIN
    UPDATE tsys_usuario_sessao
       SET tsys_ativo = 'N', tsys_data_logout = LOCALTIMESTAMP(0)
     WHERE tsys_usuario_fk = pi_userid AND tsys_ticket_sessao = pi_ticket AND tsys_ativo = 'S';
    UPDATE tsys_usuario SET tsys_conectado = 'N'
     WHERE tsys_usuario_pk = pi_userid
       AND NOT EXISTS (SELECT 1 FROM tsys_usuario_sessao
                        WHERE tsys_usuario_fk = pi_userid AND tsys_ativo = 'S');
END $$;

-- Stores a new password and clears the forced-change flag; "OK", or the reason it failed.
CREATE PROCEDURE psys_user_pawrd(pi_userid integer, pi_pawrd varchar, INOUT po_result varchar)
LANGUAGE plpgsql AS $$
BEGIN
    IF pi_pawrd IS NULL OR length(pi_pawrd) = 0 THEN
        po_result := 'Senha inválida.';
        RETURN;
    END IF;
    UPDATE tsys_usuario SET tsys_senha = pi_pawrd, tsys_alterar_senha = 'N'
     WHERE tsys_usuario_pk = pi_userid;
    IF FOUND THEN
        po_result := 'OK';
    ELSE
        po_result := format('Usuário <%s> não localizado.', pi_userid);
    END IF;
END $$;

CREATE FUNCTION fsys_database_name() RETURNS varchar
LANGUAGE sql STABLE AS $$ SELECT upper(current_database())::varchar $$;

-- Rows the client needs to start: the super and internal users, their sector, one unit.
INSERT INTO tbas_setor (tbas_setor_pk, tbas_nome) VALUES (1, 'ADMINISTRAÇÃO');

INSERT INTO tund_unidade (tund_unidade_pk, tund_razao_social, tund_fantasia, tund_cnpj)
VALUES (1, 'ZEMORA COMERCIO DE VAREJO LTDA', 'MATRIZ', '00000000000191');

INSERT INTO tsys_usuario (tsys_usuario_pk, tsys_proprietario_fk, tsys_admin, tsys_setor_fk,
                          tsys_nome, tsys_senha, tsys_libera_setor)
VALUES (999, 999, 'S', 1, 'SUPERVISOR', 'zemora', 'S'),
       (98765, 999, 'S', 1, 'INTERNAL', 'zemora', 'S');

INSERT INTO tlnk_usuario_unidade (tlnk_usuario_fk, tlnk_unidade_fk) VALUES (999, 1), (98765, 1);

INSERT INTO tsys_global_flags (tsys_unidade_fk_pk, tsys_servico_ativo, tsys_tipo_bloqueio)
VALUES (1, 'N', 'N');
