-- Fiscal printers (ECF) with their tax totalizers, printer models and brands, tax-rate groups
-- per state, and the work tables and stand-ins of the fiscal checks and state fiscal exports
-- (over the day-close records of 700_fis_reducaoz.sql).

-- Printer brands and models: read only, filled outside the back-office.
CREATE TABLE IF NOT EXISTS tfis_marca_equipamento_ecf (
    tfis_marca_pk         varchar(2)  NOT NULL,
    tfis_descricao_marca  varchar(30) NOT NULL,
    CONSTRAINT pk_tfis_marca_equipamento_ecf PRIMARY KEY (tfis_marca_pk)
);
CREATE TABLE IF NOT EXISTS tfis_modelo_equipamento_ecf (
    tfis_modelo_pk         integer     NOT NULL,
    tfis_descricao_modelo  varchar(25) NOT NULL,
    tfis_marca_fk          varchar(2)  NOT NULL,
    CONSTRAINT pk_tfis_modelo_equipamento_ecf PRIMARY KEY (tfis_modelo_pk),
    CONSTRAINT fk_tfis_modelo_marca FOREIGN KEY (tfis_marca_fk)
        REFERENCES tfis_marca_equipamento_ecf (tfis_marca_pk)
);
INSERT INTO tfis_marca_equipamento_ecf VALUES ('BE', 'BEMAR'), ('DA', 'DARUMI'), ('EL', 'ELGAR')
ON CONFLICT (tfis_marca_pk) DO NOTHING;
INSERT INTO tfis_modelo_equipamento_ecf VALUES (1, 'MP-4000 TH FI', 'BE'),
    (2, 'MP-2100 TH FI', 'BE'), (3, 'FS-700', 'DA'), (4, 'ZPM/1E', 'EL')
ON CONFLICT (tfis_modelo_pk) DO NOTHING;

CREATE TABLE IF NOT EXISTS tfis_equipamento_ecf (
    tfis_equipamento_ecf_pk  integer      NOT NULL,
    tfis_numero_serie        varchar(20)  NOT NULL,
    tfis_indicativo_mf_adic  varchar(1),
    tfis_tipo                varchar(7)   NOT NULL,
    tfis_modelo_fk           integer      NOT NULL,
    tfis_coo_troca_apl       integer,
    tfis_versao_firmware     varchar(10)  NOT NULL,
    tfis_data_versao         date         NOT NULL,
    tfis_hora_versao         varchar(8)   NOT NULL,
    tfis_issqn               varchar(1)   NOT NULL,
    tfis_versao_bibl         varchar(8),
    tfis_numero_ordem        integer      NOT NULL,
    tfis_data_cadastro       date         NOT NULL,
    tfis_hora_cadastro       varchar(8)   NOT NULL,
    CONSTRAINT pk_tfis_equipamento_ecf PRIMARY KEY (tfis_equipamento_ecf_pk),
    CONSTRAINT fk_tfis_equipamento_ecf_modelo FOREIGN KEY (tfis_modelo_fk)
        REFERENCES tfis_modelo_equipamento_ecf (tfis_modelo_pk),
    CONSTRAINT ck_tfis_equipamento_ecf_tipo CHECK (tfis_tipo IN ('ECF-MR', 'ECF-IF', 'ECF-PDV')),
    CONSTRAINT ck_tfis_equipamento_ecf_issqn CHECK (tfis_issqn IN ('S', 'N'))
);

-- A printer's tax totalizers; a printer that still has them cannot be deleted.
CREATE TABLE IF NOT EXISTS tfis_equipamento_ecf_tot (
    tfis_equipamento_ecf_fk_pk   integer      NOT NULL,
    tfis_indice_totalizador_ukn  integer      NOT NULL,
    tfis_aliquota_icms           numeric(5,2) NOT NULL DEFAULT 0,
    tfis_aliquota_iss            numeric(5,2) NOT NULL DEFAULT 0,
    CONSTRAINT pk_tfis_equipamento_ecf_tot
        PRIMARY KEY (tfis_equipamento_ecf_fk_pk, tfis_indice_totalizador_ukn),
    CONSTRAINT fk_tfis_equipamento_ecf_tot FOREIGN KEY (tfis_equipamento_ecf_fk_pk)
        REFERENCES tfis_equipamento_ecf (tfis_equipamento_ecf_pk),
    CONSTRAINT ck_tfis_equipamento_ecf_tot_indice
        CHECK (tfis_indice_totalizador_ukn BETWEEN 1 AND 99)
);

-- One tax rate per state and group.
CREATE TABLE IF NOT EXISTS tbas_aliquota_grupo (
    tbas_uf_pk     varchar(2)   NOT NULL,
    tbas_grupo_pk  varchar(3)   NOT NULL,
    tbas_aliquota  numeric(4,2) NOT NULL DEFAULT 0,
    CONSTRAINT pk_tbas_aliquota_grupo PRIMARY KEY (tbas_uf_pk, tbas_grupo_pk),
    CONSTRAINT fk_tbas_aliquota_grupo_uf FOREIGN KEY (tbas_uf_pk) REFERENCES tloc_uf (tloc_uf_pk)
);

-- Day-closes of a unit and period that fail a check, one row each.
CREATE TABLE IF NOT EXISTS work.rfis_inconsistencia_fiscal (
    rfis_codigo_pk               integer       NOT NULL,
    rfis_unidade                 integer,
    rfis_numero_serie            varchar(20),
    rfis_numero_maquina          integer,
    rfis_data_emissao            date,
    rfis_contador_reducao_z      integer,
    rfis_ultimo_documento_ant    integer,
    rfis_primeiro_documento      integer,
    rfis_ultimo_documento_atual  integer,
    rfis_total_60m               numeric(18,4),
    rfis_total_60a               numeric(19,4),
    rfis_grande_total_inicial    numeric(19,4),
    rfis_venda_bruta             numeric(18,4),
    rfis_grande_total_final      numeric(18,4),
    rfis_diferenca_venda_bruta   numeric(19,4),
    rfis_descricao               varchar(60),
    CONSTRAINT pk_rfis_inconsistencia_fiscal PRIMARY KEY (rfis_codigo_pk)
);

-- Lines of the export files: record type, file number and text; RFIS_LINHA keeps the order of
-- the lines of one type.
CREATE TABLE IF NOT EXISTS work.rfis_nf_alagoana_ecf (
    rfis_linha    integer       NOT NULL,
    rfis_arquivo  integer       NOT NULL,
    rfis_tipo     varchar(3)    NOT NULL,
    rfis_texto    varchar(4000),
    CONSTRAINT pk_rfis_nf_alagoana_ecf PRIMARY KEY (rfis_linha)
);
CREATE TABLE IF NOT EXISTS work.rfis_processa_dief_ecf (
    rfis_linha    integer       NOT NULL,
    rfis_arquivo  integer       NOT NULL,
    rfis_tipo     varchar(3)    NOT NULL,
    rfis_texto    varchar(4000),
    CONSTRAINT pk_rfis_processa_dief_ecf PRIMARY KEY (rfis_linha)
);

-- Inconsistencies of an export run: 'A' warning, 'E' error.
CREATE TABLE IF NOT EXISTS work.rfis_exportacao_sintegra (
    rfis_codpri    integer       NOT NULL,
    rfis_codsec    integer       NOT NULL DEFAULT 0,
    rfis_mensagem  varchar(255),
    rfis_tipo      varchar(1)    NOT NULL DEFAULT 'A',
    CONSTRAINT pk_rfis_exportacao_sintegra PRIMARY KEY (rfis_codpri, rfis_codsec)
);

-- Fills RFIS_INCONSISTENCIA_FISCAL with the unit's day-closes of the period whose first COO is
-- not the previous day-close's last COO + 1, whose 60A totalizers do not add up to the gross
-- sale, or whose grand total is not the previous grand total + the gross sale.
CREATE OR REPLACE PROCEDURE prel_fis_inconsistencia_fiscal(pi_unidade numeric,
                                                           pi_data_inicial date,
                                                           pi_data_final date)
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM rfis_inconsistencia_fiscal;
    INSERT INTO rfis_inconsistencia_fiscal
    SELECT row_number() OVER (ORDER BY d.tfis_data_emissao_pk, d.tfis_numero_serie_pk,
                                       d.tfis_numero_maquina_pk, d.tfis_contador_reducao_z),
           d.tfis_unidade_fk_pk, d.tfis_numero_serie_pk, d.tfis_numero_maquina_pk,
           d.tfis_data_emissao_pk, d.tfis_contador_reducao_z, d.coo_ant,
           d.tfis_primeiro_documento, d.tfis_ultimo_documento, d.tfis_venda_bruta, d.total_60a,
           d.gt_ini, d.tfis_venda_bruta, d.tfis_valor_totalizador,
           d.tfis_valor_totalizador - d.gt_ini - d.tfis_venda_bruta,
           CASE WHEN d.coo_ant IS NOT NULL AND d.tfis_primeiro_documento <> d.coo_ant + 1
                     THEN 'COO inicial diferente do COO final anterior + 1'
                WHEN d.total_60a <> d.tfis_venda_bruta
                     THEN 'Soma dos totalizadores (60A) diferente da venda bruta'
                ELSE 'Grande total final diferente do inicial + venda bruta' END
      FROM (SELECT m.*,
                   (SELECT coalesce(sum(a.tfis_totalizador_parcial), 0) FROM tfis_registro60a a
                     WHERE a.tfis_unidade_fk_pk = m.tfis_unidade_fk_pk
                       AND a.tfis_data_emissao_pk = m.tfis_data_emissao_pk
                       AND btrim(a.tfis_numero_serie_pk) = btrim(m.tfis_numero_serie_pk)
                       AND a.tfis_contador_reducao_z_pk = m.tfis_contador_reducao_z) AS total_60a,
                   lag(m.tfis_ultimo_documento) OVER w AS coo_ant,
                   lag(m.tfis_valor_totalizador) OVER w AS gt_prev
              FROM tfis_registro60m m
             WHERE m.tfis_unidade_fk_pk = pi_unidade
             WINDOW w AS (PARTITION BY m.tfis_numero_maquina_pk, btrim(m.tfis_numero_serie_pk)
                          ORDER BY m.tfis_data_emissao_pk, m.tfis_contador_reducao_z)) x
      CROSS JOIN LATERAL (SELECT x.*, coalesce(x.gt_prev,
                                               x.tfis_valor_totalizador - x.tfis_venda_bruta)
                                 AS gt_ini) d
     WHERE d.tfis_data_emissao_pk BETWEEN pi_data_inicial AND pi_data_final
       AND ((d.coo_ant IS NOT NULL AND d.tfis_primeiro_documento <> d.coo_ant + 1)
            OR d.total_60a <> d.tfis_venda_bruta
            OR d.tfis_valor_totalizador <> d.gt_ini + d.tfis_venda_bruta);
END $$;

-- Lines of the state files of a unit and period into the work table `target`: one file per
-- registered printer with day-closes ('E01' printer, 'R02' day-close, 'R03' totalizer), the
-- printers limited to `printers` when it is not empty; day-close serials with no registered
-- printer are reported as warnings. 'OK', 'NO_DATA_FOUND' or 'ERRO'.
CREATE OR REPLACE FUNCTION pfis_gera_linhas_ecf(target text, pi_unidade numeric,
                                                pi_data_inicial date, pi_data_final date,
                                                printers int[])
RETURNS varchar LANGUAGE plpgsql AS $$
DECLARE
    lines integer;
BEGIN
    EXECUTE format('DELETE FROM %I', target);
    DELETE FROM rfis_exportacao_sintegra;
    EXECUTE format($f$
        WITH ecf AS (
            SELECT e.*, dense_rank() OVER (ORDER BY e.tfis_equipamento_ecf_pk) AS arquivo
              FROM tfis_equipamento_ecf e
             WHERE (cardinality($4) = 0 OR e.tfis_equipamento_ecf_pk = ANY ($4))
               AND EXISTS (SELECT 1 FROM tfis_registro60m m
                            WHERE m.tfis_unidade_fk_pk = $1
                              AND m.tfis_data_emissao_pk BETWEEN $2 AND $3
                              AND btrim(m.tfis_numero_serie_pk) = btrim(e.tfis_numero_serie))),
        linhas AS (
            SELECT e.arquivo, 'E01' AS tipo, 0 AS ordem, NULL::date AS data, 0 AS crz,
                   NULL::varchar AS st,
                   rpad(e.tfis_numero_serie, 20) || rpad(coalesce(e.tfis_indicativo_mf_adic, ' '), 1)
                   || rpad(e.tfis_tipo, 7) || rpad(d.tfis_descricao_marca, 20)
                   || rpad(o.tfis_descricao_modelo, 20) || rpad(e.tfis_versao_firmware, 10)
                   || to_char(e.tfis_data_versao, 'YYYYMMDD')
                   || replace(e.tfis_hora_versao, ':', '')
                   || lpad(e.tfis_numero_ordem::text, 3, '0') AS texto
              FROM ecf e
              JOIN tfis_modelo_equipamento_ecf o ON o.tfis_modelo_pk = e.tfis_modelo_fk
              JOIN tfis_marca_equipamento_ecf d ON d.tfis_marca_pk = o.tfis_marca_fk
            UNION ALL
            SELECT e.arquivo, 'R02', 1, m.tfis_data_emissao_pk, m.tfis_contador_reducao_z, NULL,
                   rpad(m.tfis_numero_serie_pk, 20) || to_char(m.tfis_data_emissao_pk, 'YYYYMMDD')
                   || lpad(m.tfis_contador_reducao_z::text, 6, '0')
                   || lpad(coalesce(m.tfis_contador_reinicio, 0)::text, 6, '0')
                   || lpad(coalesce(m.tfis_primeiro_documento, 0)::text, 9, '0')
                   || lpad(coalesce(m.tfis_ultimo_documento, 0)::text, 9, '0')
                   || lpad(round(coalesce(m.tfis_venda_bruta, 0) * 100)::text, 14, '0')
                   || lpad(round(coalesce(m.tfis_valor_totalizador, 0) * 100)::text, 18, '0')
              FROM ecf e
              JOIN tfis_registro60m m ON btrim(m.tfis_numero_serie_pk) = btrim(e.tfis_numero_serie)
             WHERE m.tfis_unidade_fk_pk = $1 AND m.tfis_data_emissao_pk BETWEEN $2 AND $3
            UNION ALL
            SELECT e.arquivo, 'R03', 2, a.tfis_data_emissao_pk, a.tfis_contador_reducao_z_pk,
                   a.tfis_situacao_tributaria_pk,
                   rpad(a.tfis_numero_serie_pk, 20) || to_char(a.tfis_data_emissao_pk, 'YYYYMMDD')
                   || lpad(a.tfis_contador_reducao_z_pk::text, 6, '0')
                   || rpad(a.tfis_situacao_tributaria_pk, 7)
                   || lpad(round(coalesce(a.tfis_totalizador_parcial, 0) * 100)::text, 13, '0')
              FROM ecf e
              JOIN tfis_registro60a a ON btrim(a.tfis_numero_serie_pk) = btrim(e.tfis_numero_serie)
             WHERE a.tfis_unidade_fk_pk = $1 AND a.tfis_data_emissao_pk BETWEEN $2 AND $3)
        INSERT INTO %I (rfis_linha, rfis_arquivo, rfis_tipo, rfis_texto)
        SELECT row_number() OVER (ORDER BY arquivo, ordem, data, crz, st), arquivo, tipo, texto
          FROM linhas$f$, target)
        USING pi_unidade, pi_data_inicial, pi_data_final, printers;
    GET DIAGNOSTICS lines = ROW_COUNT;

    INSERT INTO rfis_exportacao_sintegra (rfis_codpri, rfis_codsec, rfis_mensagem, rfis_tipo)
    SELECT row_number() OVER (ORDER BY s.serie), 0,
           'Equipamento ECF não cadastrado, série ' || s.serie, 'A'
      FROM (SELECT DISTINCT btrim(m.tfis_numero_serie_pk) AS serie FROM tfis_registro60m m
             WHERE m.tfis_unidade_fk_pk = pi_unidade
               AND m.tfis_data_emissao_pk BETWEEN pi_data_inicial AND pi_data_final
               AND NOT EXISTS (SELECT 1 FROM tfis_equipamento_ecf e
                                WHERE btrim(e.tfis_numero_serie) = btrim(m.tfis_numero_serie_pk)))
           s;
    -- A figure wider than its field, or below zero, is not cut: its record is named as an
    -- error, and no file is written.
    INSERT INTO rfis_exportacao_sintegra (rfis_codpri, rfis_codsec, rfis_mensagem, rfis_tipo)
    SELECT (SELECT coalesce(max(rfis_codpri), 0) FROM rfis_exportacao_sintegra)
           + row_number() OVER (ORDER BY f.registro, f.campo), 0,
           left(f.registro || ': ' || f.campo || ' ' || f.texto || ' não cabe no campo de '
                || f.largura || ' dígitos', 255), 'E'
      FROM (SELECT 'ECF ' || btrim(e.tfis_numero_serie) AS registro, 'número de ordem' AS campo,
                   e.tfis_numero_ordem::numeric AS valor, e.tfis_numero_ordem::text AS texto,
                   3 AS largura
              FROM tfis_equipamento_ecf e
             WHERE (cardinality(printers) = 0 OR e.tfis_equipamento_ecf_pk = ANY (printers))
               AND EXISTS (SELECT 1 FROM tfis_registro60m m
                            WHERE m.tfis_unidade_fk_pk = pi_unidade
                              AND m.tfis_data_emissao_pk BETWEEN pi_data_inicial AND pi_data_final
                              AND btrim(m.tfis_numero_serie_pk) = btrim(e.tfis_numero_serie))
            UNION ALL
            SELECT 'ECF ' || btrim(m.tfis_numero_serie_pk) || ', redução Z '
                   || m.tfis_contador_reducao_z || ' de '
                   || to_char(m.tfis_data_emissao_pk, 'DD/MM/YYYY'), v.campo, v.valor,
                   CASE WHEN v.valor_monetario THEN to_char(v.valor / 100, 'FM999999999999999999990.00')
                        ELSE v.valor::text END, v.largura
              FROM tfis_registro60m m
              CROSS JOIN LATERAL (VALUES
                  ('CRZ', m.tfis_contador_reducao_z::numeric, false, 6),
                  ('CRO', coalesce(m.tfis_contador_reinicio, 0)::numeric, false, 6),
                  ('COO inicial', coalesce(m.tfis_primeiro_documento, 0)::numeric, false, 9),
                  ('COO final', coalesce(m.tfis_ultimo_documento, 0)::numeric, false, 9),
                  ('venda bruta', round(coalesce(m.tfis_venda_bruta, 0) * 100), true, 14),
                  ('grande total', round(coalesce(m.tfis_valor_totalizador, 0) * 100), true, 18))
                  v (campo, valor, valor_monetario, largura)
             WHERE m.tfis_unidade_fk_pk = pi_unidade
               AND m.tfis_data_emissao_pk BETWEEN pi_data_inicial AND pi_data_final
               AND EXISTS (SELECT 1 FROM tfis_equipamento_ecf e
                            WHERE btrim(e.tfis_numero_serie) = btrim(m.tfis_numero_serie_pk)
                              AND (cardinality(printers) = 0
                                   OR e.tfis_equipamento_ecf_pk = ANY (printers)))
            UNION ALL
            SELECT 'ECF ' || btrim(a.tfis_numero_serie_pk) || ', redução Z '
                   || a.tfis_contador_reducao_z_pk || ' de '
                   || to_char(a.tfis_data_emissao_pk, 'DD/MM/YYYY'),
                   'totalizador ' || btrim(a.tfis_situacao_tributaria_pk),
                   round(coalesce(a.tfis_totalizador_parcial, 0) * 100),
                   to_char(coalesce(a.tfis_totalizador_parcial, 0), 'FM999999999999999999990.00'),
                   13
              FROM tfis_registro60a a
             WHERE a.tfis_unidade_fk_pk = pi_unidade
               AND a.tfis_data_emissao_pk BETWEEN pi_data_inicial AND pi_data_final
               AND EXISTS (SELECT 1 FROM tfis_equipamento_ecf e
                            WHERE btrim(e.tfis_numero_serie) = btrim(a.tfis_numero_serie_pk)
                              AND (cardinality(printers) = 0
                                   OR e.tfis_equipamento_ecf_pk = ANY (printers)))) f
     WHERE f.valor < 0 OR length(f.valor::text) > f.largura;
    RETURN CASE WHEN lines = 0 THEN 'NO_DATA_FOUND' ELSE 'OK' END;
EXCEPTION WHEN OTHERS THEN
    RETURN 'ERRO';
END $$;

-- The REDF lines. PI_EQUIPAMENTOS: printer codes separated by "," (all printers when empty);
-- PI_VERSAO and PI_LANCAMENTO are not used here.
CREATE OR REPLACE PROCEDURE pfis_processa_nf_alagoana(pi_unidade numeric, pi_data_inicial date,
                                                      pi_data_final date, pi_versao numeric,
                                                      pi_lancamento varchar,
                                                      pi_equipamentos varchar,
                                                      INOUT po_retorno varchar)
LANGUAGE plpgsql AS $$
BEGIN
    po_retorno := pfis_gera_linhas_ecf('rfis_nf_alagoana_ecf', pi_unidade, pi_data_inicial,
        pi_data_final,
        coalesce(string_to_array(nullif(btrim(pi_equipamentos), ''), ',')::int[], '{}'::int[]));
END $$;

-- The DIEF lines of every registered printer. PI_LANCAMENTO is not used here.
CREATE OR REPLACE PROCEDURE pfis_processa_dief(pi_unidade numeric, pi_data_inicial date,
                                               pi_data_final date, pi_lancamento char(1),
                                               INOUT po_retorno varchar)
LANGUAGE plpgsql AS $$
BEGIN
    po_retorno := pfis_gera_linhas_ecf('rfis_processa_dief_ecf', pi_unidade, pi_data_inicial,
                                       pi_data_final, '{}'::int[]);
END $$;
