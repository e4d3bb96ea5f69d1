-- Loyalty promotions (DOTZ) tied to stock rows, the loyalty EDI result tables and discount
-- campaigns. Procedures never commit: the client commits after the call.

CREATE TABLE IF NOT EXISTS tmer_promocao_dotz (
    tmer_promocao_dotz_pk     integer       NOT NULL,
    tmer_descricao            varchar(30)   NOT NULL,
    tmer_fator_bonificacao    numeric(8, 4) NOT NULL,
    tmer_bonificacao_extra    bigint        NOT NULL,
    tmer_qtde_bonificao_extra bigint        NOT NULL,
    tmer_data_inicio          date          NOT NULL,
    tmer_data_fim             date          NOT NULL,
    CONSTRAINT pk_tmer_promocao_dotz PRIMARY KEY (tmer_promocao_dotz_pk)
);

ALTER TABLE tmer_estoque ADD COLUMN IF NOT EXISTS tmer_promocao_dotz_pk integer
    CONSTRAINT fk_tmer_estoque_promocao_dotz REFERENCES tmer_promocao_dotz (tmer_promocao_dotz_pk);
CREATE INDEX IF NOT EXISTS ix_tmer_estoque_promocao_dotz ON tmer_estoque (tmer_promocao_dotz_pk);

-- Goods found by the association filter (each session works on its TEMP copy).
CREATE TABLE IF NOT EXISTS work.rest_filtro_dotz (
    rest_unidade       integer,
    rest_codigo        varchar(65),
    rest_codigo_sap    varchar(15),
    rest_nome          varchar(45),
    rest_fornecedor    bigint,
    rest_nome_forn     varchar(50),
    rest_promocao      integer,
    rest_nome_promocao varchar(30)
);

-- Lines of the loyalty exports, one row per output line. REDI_REGISTRO names the DOTZ record a
-- line carries, so that the client marks it sent once its file is on disk; REDI_OBSERVACAO
-- names the values of the line whose "|" or line break became a blank (the record layout cannot
-- quote).
CREATE TABLE IF NOT EXISTS work.redi_integracao_dotz (
    redi_loja       integer,
    redi_sequencia  integer,
    redi_linha      varchar(4000),
    redi_arquivo    varchar(4000),
    redi_registro   varchar(60),
    redi_observacao varchar(400)
);
ALTER TABLE work.redi_integracao_dotz ADD COLUMN IF NOT EXISTS redi_observacao varchar(400);
CREATE TABLE IF NOT EXISTS work.redi_integracao_esphera (
    redi_loja      integer,
    redi_sequencia integer,
    redi_linha     varchar(4000),
    redi_arquivo   varchar(4000)
);

-- DOTZ records already exported: 'V' + sale id, 'P' + unit.code.promotion of a stock row.
CREATE TABLE IF NOT EXISTS tedi_dotz_enviado (
    tedi_registro   varchar(60)  NOT NULL,
    tedi_data_envio timestamp(0) NOT NULL DEFAULT LOCALTIMESTAMP(0),
    CONSTRAINT pk_tedi_dotz_enviado PRIMARY KEY (tedi_registro)
);

CREATE TABLE IF NOT EXISTS tcam_campanha (
    tcam_campanha_pk    bigint       NOT NULL,
    tcam_titulo         varchar(255),
    tcam_imagem_fk      numeric(20),
    tcam_data_inicio    date,
    tcam_data_fim       date,
    tcam_status         varchar(255),
    tcam_cupom_multiple integer      DEFAULT 0,
    tcam_cupom_max      integer,
    tcam_nubelo         integer      DEFAULT 0,
    CONSTRAINT pk_tcam_campanha PRIMARY KEY (tcam_campanha_pk)
);

-- Coupons: 0 not yet handed out, 1 generated, 2 used.
CREATE TABLE IF NOT EXISTS tcam_cupom (
    tcam_campanha_fk_pk bigint      NOT NULL,
    tcam_cupom_pk       varchar(30) NOT NULL,
    tcam_status         integer     NOT NULL DEFAULT 0,
    CONSTRAINT pk_tcam_cupom PRIMARY KEY (tcam_campanha_fk_pk, tcam_cupom_pk),
    CONSTRAINT fk_tcam_cupom_campanha FOREIGN KEY (tcam_campanha_fk_pk)
        REFERENCES tcam_campanha (tcam_campanha_pk)
);

CREATE TABLE IF NOT EXISTS tcam_unidade (
    tcam_campanha_fk_pk bigint  NOT NULL,
    tcam_unidade_fk_pk  integer NOT NULL,
    CONSTRAINT pk_tcam_unidade PRIMARY KEY (tcam_campanha_fk_pk, tcam_unidade_fk_pk),
    CONSTRAINT fk_tcam_unidade_campanha FOREIGN KEY (tcam_campanha_fk_pk)
        REFERENCES tcam_campanha (tcam_campanha_pk),
    CONSTRAINT fk_tcam_unidade_und FOREIGN KEY (tcam_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk)
);

-- Rules a sale must meet to earn a coupon; the rule code is unique over all campaigns.
CREATE TABLE IF NOT EXISTS tcam_regra (
    tcam_campanha_fk_pk bigint        NOT NULL,
    tcam_regra_pk       integer       NOT NULL,
    tcam_qtd_minima     integer       NOT NULL,
    tcam_valor_minimo   numeric(15, 2) NOT NULL,
    tcam_tipo           varchar(5)    NOT NULL,
    tcam_valor_tipo     varchar(50)   NOT NULL,
    tcam_id_parent      integer       NOT NULL,
    CONSTRAINT pk_tcam_regra PRIMARY KEY (tcam_regra_pk),
    CONSTRAINT fk_tcam_regra_campanha FOREIGN KEY (tcam_campanha_fk_pk)
        REFERENCES tcam_campanha (tcam_campanha_pk),
    CONSTRAINT ck_tcam_regra_minimos CHECK (tcam_qtd_minima >= 0 AND tcam_valor_minimo >= 0)
);
CREATE INDEX IF NOT EXISTS ix_tcam_regra_campanha ON tcam_regra (tcam_campanha_fk_pk);

-- Refills REST_FILTRO_DOTZ with the stock rows (secondary code 0, origin 'S') of the units in
-- REST_SELE_UNID passing PI_WHERE (" AND ..." conditions on TMER_MERCADORIA and TMER_ESTOQUE).
CREATE OR REPLACE PROCEDURE pest_aplica_filtro_dotz(pi_where varchar)
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM rest_filtro_dotz;
    EXECUTE 'INSERT INTO rest_filtro_dotz (rest_unidade, rest_codigo, rest_codigo_sap, rest_nome, '
         || 'rest_fornecedor, rest_nome_forn, rest_promocao, rest_nome_promocao) '
         || 'SELECT tmer_estoque.tmer_unidade_fk_pk, tmer_mercadoria.tmer_codigo_pri_pk::text, '
         || 'tmer_mercadoria.tmer_codigo_calc, tmer_mercadoria.tmer_nome, '
         || 'tmer_estoque.tmer_fornecedor_principal_fk, tfor_fornecedor.tfor_nome_razao, '
         || 'tmer_estoque.tmer_promocao_dotz_pk, tmer_promocao_dotz.tmer_descricao '
         || 'FROM tmer_estoque '
         || 'JOIN rest_sele_unid ON rest_sele_unid.rest_unidade_fk_pk = tmer_estoque.tmer_unidade_fk_pk '
         || 'JOIN tmer_mercadoria ON tmer_mercadoria.tmer_codigo_pri_pk = tmer_estoque.tmer_codigo_pri_fk_pk '
         || 'AND tmer_mercadoria.tmer_codigo_sec_pk = tmer_estoque.tmer_codigo_sec_fk_pk '
         || 'LEFT JOIN tfor_fornecedor ON tfor_fornecedor.tfor_fornecedor_pk = tmer_estoque.tmer_fornecedor_principal_fk '
         || 'LEFT JOIN tmer_promocao_dotz ON tmer_promocao_dotz.tmer_promocao_dotz_pk = tmer_estoque.tmer_promocao_dotz_pk '
         || 'WHERE tmer_mercadoria.tmer_codigo_sec_pk = 0 AND tmer_mercadoria.tmer_origem_mercadoria = ''S'''
         || coalesce(pi_where, '');
END $$;

-- Acts on the stock rows listed in REST_FILTRO_DOTZ: "I" sets the given supplier and/or
-- promotion (an empty one is kept), "X" clears the promotion.
CREATE OR REPLACE PROCEDURE pest_associa_fornecedor_dotz(pi_fornecedor bigint,
                                                         pi_promocao_dotz integer,
                                                         pi_acao varchar,
                                                         INOUT po_message varchar)
LANGUAGE plpgsql AS $$
BEGIN
    IF pi_acao = 'I' THEN
        UPDATE tmer_estoque e
           SET tmer_fornecedor_principal_fk = coalesce(pi_fornecedor, e.tmer_fornecedor_principal_fk),
               tmer_promocao_dotz_pk = coalesce(pi_promocao_dotz, e.tmer_promocao_dotz_pk)
          FROM rest_filtro_dotz f
         WHERE e.tmer_unidade_fk_pk = f.rest_unidade AND e.tmer_codigo_pri_fk_pk::text = f.rest_codigo
           AND e.tmer_codigo_sec_fk_pk = 0;
    ELSIF pi_acao = 'X' THEN
        UPDATE tmer_estoque e SET tmer_promocao_dotz_pk = NULL
          FROM rest_filtro_dotz f
         WHERE e.tmer_unidade_fk_pk = f.rest_unidade AND e.tmer_codigo_pri_fk_pk::text = f.rest_codigo
           AND e.tmer_codigo_sec_fk_pk = 0;
    ELSE
        po_message := 'Ação desconhecida: ' || coalesce(pi_acao, '');
        RETURN;
    END IF;
    po_message := 'OK';
END $$;

-- Refills REDI_INTEGRACAO_DOTZ, per store: the sales of the period with a DOTZ consumer
-- ("DOTZ_VENDAS_<store>.TXT") and the stock rows whose DOTZ promotion is valid within the period
-- ("DOTZ_PRODUTOS_<store>.TXT"). PI_WHERE holds " and ..." conditions on TTRANSACAO and
-- PI_WHERE_ESTOQUE on TMER_ESTOQUE. PI_OPCAO: 'A' all, 'B' not yet sent, 'C' sent only. Sending
-- is recorded by the client in TEDI_DOTZ_ENVIADO after writing the files.
CREATE OR REPLACE PROCEDURE pedi_integracao_dotz(pi_where varchar, pi_where_estoque varchar,
                                                 pi_data_ini date, pi_data_fim date,
                                                 pi_opcao varchar)
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM redi_integracao_dotz;
    -- A "|" inside a value would split it into two fields, a line break the line into two: each
    -- becomes a blank, and the line names the value.
    EXECUTE 'INSERT INTO redi_integracao_dotz (redi_loja, redi_sequencia, redi_linha, redi_arquivo, redi_registro, redi_observacao) '
         || 'SELECT v.loja, row_number() OVER (PARTITION BY v.loja ORDER BY v.momento, v.id), v.linha, '
         || '''DOTZ_VENDAS_'' || lpad(v.loja::text, 4, ''0'') || ''.TXT'', v.registro, v.observacao FROM ('
         || 'SELECT ttransacao.numero_loja_uk AS loja, ttransacao.id_pk AS id, '
         || 'ttransacao.data_hora_transacao_uk AS momento, ''V'' || ttransacao.id_pk AS registro, '
         || 'concat_ws(''|'', ''V'', ttransacao.numero_loja_uk, ttransacao.numero_pdv_uk, '
         || 'ttransacao.numero_transacao_uk, to_char(ttransacao.data_hora_transacao_uk, ''DDMMYYYYHH24MISS''), '
         || 'translate(trim(ttransacao.id_consumidor_dotz), E''|\r\n'', ''   ''), '
         || 'to_char(coalesce(ttransacao.valor_liquido, 0), ''FM999999999990.00'')) AS linha, '
         || 'CASE WHEN ttransacao.id_consumidor_dotz ~ E''[|\r\n]'' '
         || 'THEN ''cliente Dotz da venda '' || ttransacao.numero_transacao_uk END AS observacao '
         || 'FROM ttransacao WHERE trim(ttransacao.id_consumidor_dotz) <> '''' '
         || 'AND ttransacao.cancelada = ''N'' '
         || 'AND ttransacao.data_hora_transacao_uk >= $1 AND ttransacao.data_hora_transacao_uk < $2 + 1'
         || coalesce(pi_where, '')
         || ') v WHERE $3 = ''A'' OR ($3 = ''C'') = EXISTS (SELECT 1 FROM tedi_dotz_enviado '
         || 'WHERE tedi_dotz_enviado.tedi_registro = v.registro)'
    USING pi_data_ini, pi_data_fim, pi_opcao;
    EXECUTE 'INSERT INTO redi_integracao_dotz (redi_loja, redi_sequencia, redi_linha, redi_arquivo, redi_registro, redi_observacao) '
         || 'SELECT p.loja, row_number() OVER (PARTITION BY p.loja ORDER BY p.codigo), p.linha, '
         || '''DOTZ_PRODUTOS_'' || lpad(p.loja::text, 4, ''0'') || ''.TXT'', p.registro, p.observacao FROM ('
         || 'SELECT tmer_estoque.tmer_unidade_fk_pk AS loja, tmer_estoque.tmer_codigo_pri_fk_pk AS codigo, '
         || '''P'' || tmer_estoque.tmer_unidade_fk_pk || ''.'' || tmer_estoque.tmer_codigo_pri_fk_pk '
         || '|| ''.'' || tmer_promocao_dotz.tmer_promocao_dotz_pk AS registro, '
         || 'concat_ws(''|'', ''P'', tmer_estoque.tmer_unidade_fk_pk, tmer_estoque.tmer_codigo_pri_fk_pk, '
         || 'translate(tmer_mercadoria.tmer_nome, E''|\r\n'', ''   ''), tmer_promocao_dotz.tmer_promocao_dotz_pk, '
         || 'translate(tmer_promocao_dotz.tmer_descricao, E''|\r\n'', ''   ''), '
         || 'to_char(tmer_promocao_dotz.tmer_fator_bonificacao, ''FM9990.0000''), '
         || 'tmer_promocao_dotz.tmer_bonificacao_extra, tmer_promocao_dotz.tmer_qtde_bonificao_extra, '
         || 'to_char(tmer_promocao_dotz.tmer_data_inicio, ''DDMMYYYY''), '
         || 'to_char(tmer_promocao_dotz.tmer_data_fim, ''DDMMYYYY'')) AS linha, '
         || 'nullif(concat_ws('', '', '
         || 'CASE WHEN tmer_mercadoria.tmer_nome ~ E''[|\r\n]'' '
         || 'THEN ''nome da mercadoria '' || tmer_estoque.tmer_codigo_pri_fk_pk END, '
         || 'CASE WHEN tmer_promocao_dotz.tmer_descricao ~ E''[|\r\n]'' '
         || 'THEN ''descrição da promoção '' || tmer_promocao_dotz.tmer_promocao_dotz_pk END), '''') AS observacao '
         || 'FROM tmer_estoque JOIN tmer_promocao_dotz ON tmer_promocao_dotz.tmer_promocao_dotz_pk = tmer_estoque.tmer_promocao_dotz_pk '
         || 'JOIN tmer_mercadoria ON tmer_mercadoria.tmer_codigo_pri_pk = tmer_estoque.tmer_codigo_pri_fk_pk '
         || 'AND tmer_mercadoria.tmer_codigo_sec_pk = tmer_estoque.tmer_codigo_sec_fk_pk '
         || 'WHERE tmer_estoque.tmer_codigo_sec_fk_pk = 0 AND tmer_promocao_dotz.tmer_data_inicio <= $2 '
         || 'AND tmer_promocao_dotz.tmer_data_fim >= $1'
         || coalesce(pi_where_estoque, '')
         || ') p WHERE $3 = ''A'' OR ($3 = ''C'') = EXISTS (SELECT 1 FROM tedi_dotz_enviado '
         || 'WHERE tedi_dotz_enviado.tedi_registro = p.registro)'
    USING pi_data_ini, pi_data_fim, pi_opcao;
END $$;

-- A value of a delimited line as it keeps the line's shape: when it holds the separator, a double
-- quote or a line break, wrapped in double quotes with its own double quotes doubled; otherwise
-- unchanged (the client's rule for every delimited file).
CREATE OR REPLACE FUNCTION edi_valor_delimitado(p_valor text, p_separador text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN strpos(p_valor, p_separador) > 0 OR p_valor ~ '["\r\n]'
                THEN '"' || replace(p_valor, '"', '""') || '"' ELSE p_valor END
$$;

-- Refills REDI_INTEGRACAO_ESPHERA, per store, with the sales carrying a loyalty document from
-- PI_DATA_INI to PI_DATA_FIM; empty dates mean the last PI_INTERVAL_DAYS days (1 when empty)
-- up to today. One file per store: "ESPHERA_<store>_<yyyymmdd>.TXT".
CREATE OR REPLACE PROCEDURE pedi_integracao_esphera(pi_data_ini date, pi_data_fim date,
                                                    pi_interval_days integer)
LANGUAGE plpgsql AS $$
DECLARE
    v_fim date := coalesce(pi_data_fim, CURRENT_DATE);
    v_ini date := coalesce(pi_data_ini, v_fim - coalesce(pi_interval_days, 1));
BEGIN
    DELETE FROM redi_integracao_esphera;
    INSERT INTO redi_integracao_esphera (redi_loja, redi_sequencia, redi_linha, redi_arquivo)
    SELECT t.numero_loja_uk,
           row_number() OVER (PARTITION BY t.numero_loja_uk ORDER BY t.data_hora_transacao_uk, t.id_pk),
           concat_ws(';', t.numero_loja_uk, t.numero_pdv_uk, t.numero_transacao_uk,
                     to_char(t.data_hora_transacao_uk, 'YYYY-MM-DD HH24:MI:SS'),
                     edi_valor_delimitado(trim(t.doc_fidelidade), ';'),
                     edi_valor_delimitado(coalesce(t.nome_consumidor, ''), ';'),
                     to_char(coalesce(t.valor_liquido, 0), 'FM999999999990.00')),
           'ESPHERA_' || lpad(t.numero_loja_uk::text, 4, '0') || '_' || to_char(v_fim, 'YYYYMMDD')
               || '.TXT'
      FROM ttransacao t
     WHERE trim(t.doc_fidelidade) <> '' AND t.cancelada = 'N'
       AND t.data_hora_transacao_uk >= v_ini AND t.data_hora_transacao_uk < v_fim + 1;
END $$;

-- Adds ("A") or removes ("B") a unit of a discount campaign.
CREATE OR REPLACE PROCEDURE pfat_campanha_desconto(pi_unidade integer, pi_codigo bigint,
                                                   pi_tipo varchar, INOUT po_mensagem varchar)
LANGUAGE plpgsql AS $$
BEGIN
    IF pi_tipo = 'A' THEN
        INSERT INTO tcam_unidade (tcam_campanha_fk_pk, tcam_unidade_fk_pk)
        VALUES (pi_codigo, pi_unidade) ON CONFLICT DO NOTHING;
    ELSIF pi_tipo = 'B' THEN
        DELETE FROM tcam_unidade WHERE tcam_campanha_fk_pk = pi_codigo
                                   AND tcam_unidade_fk_pk = pi_unidade;
    ELSE
        po_mensagem := 'Tipo desconhecido: ' || coalesce(pi_tipo, '');
        RETURN;
    END IF;
    po_mensagem := 'OK';
END $$;
