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
-- only while its identifier is not blank.
CREATE TABLE IF NOT EXISTS tlnk_unid_operadora_cartao (
    tlnk_unidade_fk_pk          integer     NOT NULL,
    tlnk_operadora_cartao_fk_pk integer     NOT NULL,
    tlnk_rede_autoriz_fk_pk     varchar(5)  NOT NULL,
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
