-- Marketplace payment forms and the stores that offer them, digital wallets and the texts of the
-- PDV's Sorocred instalment screen.

CREATE TABLE IF NOT EXISTS tbas_forma_mkt (
    tbas_codigo_pk              integer      NOT NULL,
    tbas_descricao              varchar(250) NOT NULL,
    tbas_permite_outro_rec      varchar(1),
    tbas_solicita_pedido_origem varchar(1),
    tbas_solicita_parcelamento  varchar(1),
    tbas_finalizadora_sap       varchar(10),
    tbas_meio_venda             varchar(10),
    tbas_emite_controle_entrega varchar(1),
    tbas_emite_controle_dest    varchar(1),
    tbas_arquivo_controle_fk    numeric(20),
    tbas_ativo                  varchar(1),
    CONSTRAINT pk_tbas_forma_mkt PRIMARY KEY (tbas_codigo_pk)
);

CREATE TABLE IF NOT EXISTS tlnk_forma_mkt_unidade (
    tlnk_forma_mkt_fk_pk integer NOT NULL,
    tlnk_unidade_fk_pk   integer NOT NULL,
    CONSTRAINT pk_tlnk_forma_mkt_unidade PRIMARY KEY (tlnk_forma_mkt_fk_pk, tlnk_unidade_fk_pk),
    CONSTRAINT fk_tlnk_forma_mkt_unidade_forma FOREIGN KEY (tlnk_forma_mkt_fk_pk)
        REFERENCES tbas_forma_mkt (tbas_codigo_pk),
    CONSTRAINT fk_tlnk_forma_mkt_unidade_und FOREIGN KEY (tlnk_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk)
);

CREATE TABLE IF NOT EXISTS ttes_carteira_digital (
    ttes_codigo_pk          varchar(20) NOT NULL,
    ttes_descricao          varchar(50),
    ttes_finalizadora_sap   varchar(10),
    ttes_instituicao_sap    varchar(4),
    ttes_cod_pagto_apli_sap varchar(4),
    CONSTRAINT pk_ttes_carteira_digital PRIMARY KEY (ttes_codigo_pk)
);

CREATE TABLE IF NOT EXISTS ttes_configuracao_sorocred (
    ttes_codigo_pk       integer NOT NULL,
    ttes_titulo_fixa     varchar(18),
    ttes_mensagem_fixa   varchar(100),
    ttes_rodape_fixa     varchar(18),
    ttes_titulo_cjuros   varchar(18),
    ttes_mensagem_cjuros varchar(100),
    ttes_rodape_cjuros   varchar(18),
    ttes_titulo_sjuros   varchar(18),
    ttes_mensagem_sjuros varchar(100),
    ttes_rodape_sjuros   varchar(18),
    ttes_destaque        varchar(1),
    CONSTRAINT pk_ttes_configuracao_sorocred PRIMARY KEY (ttes_codigo_pk)
);

-- The establishment number of a store at an authorising network, per card brand; a row exists
-- only while its identifier is not blank. The network takes what a network code holds
-- (TTES_REDE_CARTAO_PK, 20).
CREATE TABLE IF NOT EXISTS tlnk_unid_operadora_cartao (
    tlnk_unidade_fk_pk          integer     NOT NULL,
    tlnk_operadora_cartao_fk_pk integer     NOT NULL,
    tlnk_rede_autoriz_fk_pk     varchar(20) NOT NULL,
    tlnk_identificador_estab    varchar(20) NOT NULL,
    CONSTRAINT pk_tlnk_unid_operadora_cartao
        PRIMARY KEY (tlnk_unidade_fk_pk, tlnk_operadora_cartao_fk_pk, tlnk_rede_autoriz_fk_pk)
);

-- Selections of the card forms (each session works on its TEMP copy): units 21, networks 22,
-- brands 23 (TEF establishments); store networks 91, registration groups 92, price groups 93
-- (instalment plans); brands 99 (brand routing).
CREATE TABLE IF NOT EXISTS work.rbas_sel_manut_aliq (
    rbas_tipo_selecao integer NOT NULL,
    rbas_valor_number numeric(20),
    rbas_valor_string varchar(20)
);

-- Stand-in of the routing procedure: brand routings waiting for their day.
CREATE TABLE IF NOT EXISTS tfat_roteamento_agendado (
    tfat_agendamento_pk serial      NOT NULL,
    tfat_unidade_fk     integer     NOT NULL,
    tfat_operadora_fk   integer     NOT NULL,
    tfat_rede_fk        varchar(20) NOT NULL,
    tfat_data           date        NOT NULL,
    tfat_usuario_fk     integer,
    tfat_status         varchar(1)  NOT NULL DEFAULT 'A',
    CONSTRAINT pk_tfat_roteamento_agendado PRIMARY KEY (tfat_agendamento_pk)
);

-- Routes the brands of the session's selection (kind 99 of rbas_sel_manut_aliq) in the units of
-- rest_sele_unid to a network, at once or from a day. Each call first applies the schedules
-- whose day has come. The caller commits.
CREATE OR REPLACE PROCEDURE pfat_atuli_operadora_band(pi_acao varchar, pi_usuario numeric,
                                                      pi_cod varchar, pi_operadora varchar,
                                                      pi_agendado date,
                                                      INOUT po_message varchar)
LANGUAGE plpgsql AS $$
DECLARE
    r record;
BEGIN
    FOR r IN SELECT * FROM tfat_roteamento_agendado
              WHERE tfat_status = 'A' AND tfat_data <= current_date
              ORDER BY tfat_agendamento_pk LOOP
        INSERT INTO tlnk_operadora_cartao_unid (tlnk_unidade_fk_pk, tlnk_oper_cartao_fk_pk,
                                                tlnk_rede_cartao_fk_pk, tlnk_codigo_bandeira_pk)
        VALUES (r.tfat_unidade_fk, r.tfat_operadora_fk, r.tfat_rede_fk,
                r.tfat_operadora_fk::text)
        ON CONFLICT (tlnk_unidade_fk_pk, tlnk_oper_cartao_fk_pk)
        DO UPDATE SET tlnk_rede_cartao_fk_pk = EXCLUDED.tlnk_rede_cartao_fk_pk;
        UPDATE tfat_roteamento_agendado SET tfat_status = 'E'
         WHERE tfat_agendamento_pk = r.tfat_agendamento_pk;
    END LOOP;

    CASE pi_acao
    WHEN 'H' THEN
        DELETE FROM rest_sele_unid;
        DELETE FROM rbas_sel_manut_aliq WHERE rbas_tipo_selecao = 99;
    WHEN 'A' THEN
        INSERT INTO rest_sele_unid (rest_unidade_fk_pk) VALUES (pi_cod::integer)
        ON CONFLICT DO NOTHING;
    WHEN 'B' THEN
        DELETE FROM rest_sele_unid WHERE rest_unidade_fk_pk = pi_cod::integer;
    WHEN 'C' THEN
        DELETE FROM rest_sele_unid;
        INSERT INTO rest_sele_unid (rest_unidade_fk_pk) SELECT tund_unidade_pk FROM tund_unidade;
    WHEN 'D' THEN
        DELETE FROM rest_sele_unid;
    WHEN 'E' THEN
        DELETE FROM rbas_sel_manut_aliq
         WHERE rbas_tipo_selecao = 99 AND rbas_valor_number = pi_cod::numeric;
        INSERT INTO rbas_sel_manut_aliq (rbas_tipo_selecao, rbas_valor_number)
        VALUES (99, pi_cod::numeric);
    WHEN 'F' THEN
        DELETE FROM rbas_sel_manut_aliq
         WHERE rbas_tipo_selecao = 99 AND rbas_valor_number = pi_cod::numeric;
    WHEN 'G' THEN
        IF NOT EXISTS (SELECT 1 FROM ttes_rede_cartao WHERE ttes_rede_cartao_pk = pi_operadora)
        THEN
            po_message := 'Operadora ' || coalesce(pi_operadora, '') || ' não cadastrada.';
            RETURN;
        END IF;
        IF NOT EXISTS (SELECT 1 FROM rest_sele_unid) THEN
            po_message := 'Nenhuma unidade selecionada.';
            RETURN;
        END IF;
        IF NOT EXISTS (SELECT 1 FROM rbas_sel_manut_aliq WHERE rbas_tipo_selecao = 99) THEN
            po_message := 'Nenhuma bandeira selecionada.';
            RETURN;
        END IF;
        IF pi_agendado IS NULL THEN
            INSERT INTO tlnk_operadora_cartao_unid (tlnk_unidade_fk_pk, tlnk_oper_cartao_fk_pk,
                                                    tlnk_rede_cartao_fk_pk,
                                                    tlnk_codigo_bandeira_pk)
            SELECT u.rest_unidade_fk_pk, s.rbas_valor_number::integer, pi_operadora,
                   s.rbas_valor_number::integer::text
              FROM rest_sele_unid u, rbas_sel_manut_aliq s
             WHERE s.rbas_tipo_selecao = 99
            ON CONFLICT (tlnk_unidade_fk_pk, tlnk_oper_cartao_fk_pk)
            DO UPDATE SET tlnk_rede_cartao_fk_pk = EXCLUDED.tlnk_rede_cartao_fk_pk;
        ELSE
            INSERT INTO tfat_roteamento_agendado (tfat_unidade_fk, tfat_operadora_fk,
                                                  tfat_rede_fk, tfat_data, tfat_usuario_fk)
            SELECT u.rest_unidade_fk_pk, s.rbas_valor_number::integer, pi_operadora,
                   pi_agendado, pi_usuario::integer
              FROM rest_sele_unid u, rbas_sel_manut_aliq s
             WHERE s.rbas_tipo_selecao = 99;
        END IF;
    ELSE
        po_message := 'Ação desconhecida: ' || coalesce(pi_acao, '');
        RETURN;
    END CASE;
    po_message := 'OK';
END;
$$;

-- Stand-in of the instalment procedure: the live plan per unit and brand, and the scheduled
-- changes ('A' waiting, 'E' applied).
CREATE TABLE IF NOT EXISTS ttes_parcelamento_cartao (
    ttes_unidade_fk_pk    integer NOT NULL,
    ttes_operadora_fk_pk  integer NOT NULL,
    ttes_parc_ini         integer,
    ttes_parc_fin         integer,
    ttes_parc_min         numeric(15,2),
    ttes_tx_juros         numeric(15,4),
    ttes_parc_ini_juros   integer,
    ttes_parc_fin_juros   integer,
    ttes_parc_min_juros   numeric(15,2),
    CONSTRAINT pk_ttes_parcelamento_cartao PRIMARY KEY (ttes_unidade_fk_pk, ttes_operadora_fk_pk)
);

CREATE TABLE IF NOT EXISTS tger_parcelamento_agendado (
    tger_unidade_fk_pk    integer      NOT NULL,
    tger_sequencia_pk     integer      NOT NULL,
    tger_operadora_fk_pk  integer      NOT NULL,
    tger_status           varchar(1)   NOT NULL DEFAULT 'A',
    tger_data             date         NOT NULL,
    tger_historico        varchar(100),
    tger_usuario_fk       integer,
    tger_parc_ini         integer,
    tger_parc_fin         integer,
    tger_parc_min         numeric(15,2),
    tger_tx_juros         numeric(15,4),
    tger_parc_ini_juros   integer,
    tger_parc_fin_juros   integer,
    tger_parc_min_juros   numeric(15,2),
    CONSTRAINT pk_tger_parcelamento_agendado
        PRIMARY KEY (tger_unidade_fk_pk, tger_sequencia_pk, tger_operadora_fk_pk)
);

-- The plan being edited (each session works on its TEMP copy).
CREATE TABLE IF NOT EXISTS work.rtes_parc_cartao (
    marcada         varchar(1),
    cod             integer NOT NULL,
    bandeira        varchar(50),
    parc_ini        integer,
    parc_fin        integer,
    parc_min        numeric(15,2),
    tx_juros        numeric(15,4),
    parc_ini_juros  integer,
    parc_fin_juros  integer,
    parc_min_juros  numeric(15,2)
);

-- Loads, edits and applies instalment plans over the session's selections (rest_sele_unid,
-- rbas_sel_manut_aliq kinds 91/92/93, the marks of rtes_parc_cartao). Each call first applies
-- the scheduled changes whose day has come. The caller commits.
CREATE OR REPLACE PROCEDURE ptes_alteracao_cartao(pi_acao varchar, pi_tipo numeric,
                                                  pi_online varchar, pi_valor numeric,
                                                  pi_operadora numeric, pi_data date,
                                                  pi_unidade numeric, pi_usuario numeric,
                                                  pi_historico varchar,
                                                  INOUT po_retorno varchar)
LANGUAGE plpgsql AS $$
DECLARE
    r record;
    v_marcas integer[];
    v_kind integer;
    v_ini integer;
BEGIN
    FOR r IN SELECT * FROM tger_parcelamento_agendado
              WHERE tger_status = 'A' AND tger_data <= current_date
              ORDER BY tger_data, tger_sequencia_pk LOOP
        INSERT INTO ttes_parcelamento_cartao VALUES
            (r.tger_unidade_fk_pk, r.tger_operadora_fk_pk, r.tger_parc_ini, r.tger_parc_fin,
             r.tger_parc_min, r.tger_tx_juros, r.tger_parc_ini_juros, r.tger_parc_fin_juros,
             r.tger_parc_min_juros)
        ON CONFLICT (ttes_unidade_fk_pk, ttes_operadora_fk_pk) DO UPDATE SET
            ttes_parc_ini = EXCLUDED.ttes_parc_ini, ttes_parc_fin = EXCLUDED.ttes_parc_fin,
            ttes_parc_min = EXCLUDED.ttes_parc_min, ttes_tx_juros = EXCLUDED.ttes_tx_juros,
            ttes_parc_ini_juros = EXCLUDED.ttes_parc_ini_juros,
            ttes_parc_fin_juros = EXCLUDED.ttes_parc_fin_juros,
            ttes_parc_min_juros = EXCLUDED.ttes_parc_min_juros;
    END LOOP;
    UPDATE tger_parcelamento_agendado SET tger_status = 'E'
     WHERE tger_status = 'A' AND tger_data <= current_date;

    IF pi_acao = 'A' THEN
        SELECT array_agg(cod) INTO v_marcas FROM rtes_parc_cartao WHERE marcada = 'S';
        DELETE FROM rtes_parc_cartao;
        INSERT INTO rtes_parc_cartao
        SELECT CASE WHEN o.ttes_operadora_cartao_pk = ANY (coalesce(v_marcas, '{}'))
                    THEN 'S' ELSE 'N' END,
               o.ttes_operadora_cartao_pk, left(o.ttes_nome, 50),
               coalesce(a.tger_parc_ini, p.ttes_parc_ini),
               coalesce(a.tger_parc_fin, p.ttes_parc_fin),
               coalesce(a.tger_parc_min, p.ttes_parc_min),
               coalesce(a.tger_tx_juros, p.ttes_tx_juros),
               coalesce(a.tger_parc_ini_juros, p.ttes_parc_ini_juros),
               coalesce(a.tger_parc_fin_juros, p.ttes_parc_fin_juros),
               coalesce(a.tger_parc_min_juros, p.ttes_parc_min_juros)
          FROM ttes_operadora_cartao o
          LEFT JOIN ttes_parcelamento_cartao p
            ON p.ttes_unidade_fk_pk = pi_unidade AND p.ttes_operadora_fk_pk = o.ttes_operadora_cartao_pk
          LEFT JOIN LATERAL (
                SELECT * FROM tger_parcelamento_agendado g
                 WHERE pi_online = 'N' AND g.tger_unidade_fk_pk = pi_unidade
                   AND g.tger_operadora_fk_pk = o.ttes_operadora_cartao_pk
                   AND g.tger_data = pi_data AND g.tger_status = 'A'
                 ORDER BY g.tger_sequencia_pk DESC LIMIT 1) a ON true;
    ELSIF pi_acao = 'B' THEN
        IF pi_valor IS NULL OR pi_valor < 0 THEN
            po_retorno := 'Valor negativo não é permitido.';
            RETURN;
        END IF;
        SELECT CASE pi_tipo WHEN 1 THEN parc_ini WHEN 2 THEN parc_ini_juros END
          INTO v_ini FROM rtes_parc_cartao WHERE cod = pi_operadora;
        IF NOT FOUND THEN
            po_retorno := 'Bandeira ' || coalesce(pi_operadora::text, '') || ' não carregada.';
            RETURN;
        END IF;
        IF pi_tipo IN (1, 2) AND pi_valor < coalesce(v_ini, 0) THEN
            po_retorno := 'A parcela final não pode ser menor que a parcela inicial.';
            RETURN;
        END IF;
        UPDATE rtes_parc_cartao SET
            parc_fin = CASE WHEN pi_tipo = 1 THEN pi_valor::integer ELSE parc_fin END,
            parc_fin_juros = CASE WHEN pi_tipo = 2 THEN pi_valor::integer ELSE parc_fin_juros END,
            parc_min = CASE WHEN pi_tipo = 3 THEN pi_valor ELSE parc_min END,
            parc_min_juros = CASE WHEN pi_tipo = 4 THEN pi_valor ELSE parc_min_juros END,
            tx_juros = CASE WHEN pi_tipo = 5 THEN pi_valor ELSE tx_juros END
         WHERE cod = pi_operadora;
    ELSIF pi_acao = 'C' THEN
        IF NOT EXISTS (SELECT 1 FROM rest_sele_unid) THEN
            po_retorno := 'Nenhuma unidade selecionada.';
            RETURN;
        END IF;
        IF NOT EXISTS (SELECT 1 FROM rtes_parc_cartao WHERE marcada = 'S') THEN
            po_retorno := 'Nenhuma bandeira marcada.';
            RETURN;
        END IF;
        IF coalesce(pi_online, 'S') = 'S' THEN
            INSERT INTO ttes_parcelamento_cartao
            SELECT u.rest_unidade_fk_pk, c.cod, c.parc_ini, c.parc_fin, c.parc_min, c.tx_juros,
                   c.parc_ini_juros, c.parc_fin_juros, c.parc_min_juros
              FROM rest_sele_unid u, rtes_parc_cartao c WHERE c.marcada = 'S'
            ON CONFLICT (ttes_unidade_fk_pk, ttes_operadora_fk_pk) DO UPDATE SET
                ttes_parc_ini = EXCLUDED.ttes_parc_ini, ttes_parc_fin = EXCLUDED.ttes_parc_fin,
                ttes_parc_min = EXCLUDED.ttes_parc_min, ttes_tx_juros = EXCLUDED.ttes_tx_juros,
                ttes_parc_ini_juros = EXCLUDED.ttes_parc_ini_juros,
                ttes_parc_fin_juros = EXCLUDED.ttes_parc_fin_juros,
                ttes_parc_min_juros = EXCLUDED.ttes_parc_min_juros;
        ELSE
            IF pi_data IS NULL OR pi_data <= current_date THEN
                po_retorno := 'Data de agendamento inválida.';
                RETURN;
            END IF;
            INSERT INTO tger_parcelamento_agendado
            SELECT u.rest_unidade_fk_pk,
                   (SELECT coalesce(max(g.tger_sequencia_pk), 0) + 1
                      FROM tger_parcelamento_agendado g
                     WHERE g.tger_unidade_fk_pk = u.rest_unidade_fk_pk),
                   c.cod, 'A', pi_data, pi_historico, pi_usuario::integer,
                   c.parc_ini, c.parc_fin, c.parc_min, c.tx_juros, c.parc_ini_juros,
                   c.parc_fin_juros, c.parc_min_juros
              FROM rest_sele_unid u, rtes_parc_cartao c WHERE c.marcada = 'S';
        END IF;
    ELSIF pi_acao = 'D' THEN
        INSERT INTO rest_sele_unid (rest_unidade_fk_pk) VALUES (pi_unidade::integer)
        ON CONFLICT DO NOTHING;
    ELSIF pi_acao = 'E' THEN
        DELETE FROM rest_sele_unid WHERE rest_unidade_fk_pk = pi_unidade;
    ELSIF pi_acao IN ('F', 'G', 'H', 'I', 'J', 'K') THEN
        v_kind := CASE WHEN pi_acao IN ('F', 'G') THEN 91 WHEN pi_acao IN ('H', 'I') THEN 92
                       ELSE 93 END;
        DELETE FROM rbas_sel_manut_aliq
         WHERE rbas_tipo_selecao = v_kind AND rbas_valor_number = pi_unidade;
        IF pi_acao IN ('F', 'H', 'J') THEN
            INSERT INTO rbas_sel_manut_aliq (rbas_tipo_selecao, rbas_valor_number)
            VALUES (v_kind, pi_unidade);
            INSERT INTO rest_sele_unid (rest_unidade_fk_pk)
            SELECT tlnk_unidade_fk_pk FROM tlnk_unidade_grupo
             WHERE tlnk_grupo_unidade_fk_pk = pi_unidade
            ON CONFLICT DO NOTHING;
        ELSE
            DELETE FROM rest_sele_unid WHERE rest_unidade_fk_pk IN
                (SELECT tlnk_unidade_fk_pk FROM tlnk_unidade_grupo
                  WHERE tlnk_grupo_unidade_fk_pk = pi_unidade);
        END IF;
    ELSIF pi_acao IN ('L', 'M') THEN
        UPDATE rtes_parc_cartao SET marcada = CASE WHEN pi_acao = 'L' THEN 'S' ELSE 'N' END
         WHERE cod = pi_operadora;
    ELSE
        po_retorno := 'Ação desconhecida: ' || coalesce(pi_acao, '');
        RETURN;
    END IF;
    po_retorno := 'OK';
END;
$$;
