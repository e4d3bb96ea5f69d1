-- Fiscal day-close records of the stores' fiscal printers (registers 60M and 60A), the coupons of
-- the fiscal printers and the ICMS rates per unit and state pair. Filled outside the back-office
-- (store copies, demo data); the day-close register reads them and writes only TREDUCAOZ.

CREATE TABLE IF NOT EXISTS tfis_registro60m (
    tfis_unidade_fk_pk        integer      NOT NULL,
    tfis_data_emissao_pk      date         NOT NULL,
    tfis_numero_serie_pk      varchar(20)  NOT NULL,
    tfis_numero_maquina_pk    integer      NOT NULL,
    tfis_contador_reducao_z   integer      NOT NULL,
    tfis_caixa_fk             integer,
    tfis_modelo               varchar(2),
    tfis_contador_reinicio    integer,
    tfis_primeiro_documento   integer,
    tfis_ultimo_documento     integer,
    tfis_venda_bruta          numeric(18,4),
    tfis_valor_totalizador    numeric(18,4),
    tfis_valor_acrescimo      numeric(18,4) DEFAULT 0,
    tfis_valor_sangria        numeric(18,4) DEFAULT 0,
    tfis_valor_suprimento     numeric(18,4) DEFAULT 0,
    tfis_alterada             char(1)      DEFAULT 'N',
    tfis_importada            char(1)      DEFAULT 'N',
    tfis_exportada            char(1)      DEFAULT 'N',
    tfis_integrada            char(1)      DEFAULT 'N',
    tfis_digitada             char(1)      DEFAULT 'N',
    tfis_data_integracao      varchar(19),
    tfis_data_integracao_pdv  varchar(19),
    CONSTRAINT pk_tfis_registro60m PRIMARY KEY (tfis_unidade_fk_pk, tfis_data_emissao_pk,
        tfis_numero_serie_pk, tfis_numero_maquina_pk, tfis_contador_reducao_z)
);
-- A day-close is known by date, serial, printer number and counter; neighbours by unit, printer
-- and serial.
CREATE INDEX IF NOT EXISTS tfis_registro60m_ecf
    ON tfis_registro60m (tfis_unidade_fk_pk, tfis_numero_maquina_pk, tfis_numero_serie_pk,
                         tfis_data_emissao_pk);

-- Partial totalizers of a day-close; serials are compared trimmed.
CREATE TABLE IF NOT EXISTS tfis_registro60a (
    tfis_unidade_fk_pk           integer      NOT NULL,
    tfis_data_emissao_pk         date         NOT NULL,
    tfis_numero_serie_pk         varchar(20)  NOT NULL,
    tfis_contador_reducao_z_pk   integer      NOT NULL,
    tfis_situacao_tributaria_pk  varchar(4)   NOT NULL,
    tfis_totalizador_parcial     numeric(18,4),
    tfis_tipo_totalizador        char(1)      DEFAULT 'T',
    CONSTRAINT pk_tfis_registro60a PRIMARY KEY (tfis_unidade_fk_pk, tfis_data_emissao_pk,
        tfis_numero_serie_pk, tfis_contador_reducao_z_pk, tfis_situacao_tributaria_pk)
);

-- Coupons issued by the fiscal printers, as copied from the stores.
CREATE TABLE IF NOT EXISTS tnot_ecf (
    tnot_unidade_fk_pk      integer      NOT NULL,
    tnot_data_emissao       date         NOT NULL,
    tnot_numero_serie_pk    varchar(20)  NOT NULL,
    tnot_numero_maquina_pk  integer      NOT NULL,
    tnot_numero_cupom_pk    integer      NOT NULL,
    tnot_caixa_fk_pk        integer,
    tnot_valor_bruto        numeric(18,4),
    tnot_valor_total        numeric(18,4),
    CONSTRAINT pk_tnot_ecf PRIMARY KEY (tnot_unidade_fk_pk, tnot_data_emissao,
        tnot_numero_serie_pk, tnot_numero_maquina_pk, tnot_numero_cupom_pk)
);

-- ICMS rates per unit, movement kind, fiscal class, tax situation and state pair.
CREATE TABLE IF NOT EXISTS tbas_aliquota_icms (
    tbas_unidade_fk_pk            integer      NOT NULL,
    tbas_tipo_movimentacao_pk     varchar(2)   NOT NULL,
    tbas_classificacao_fiscal_pk  varchar(2)   NOT NULL,
    tbas_uf_origem_fk_pk          varchar(2)   NOT NULL,
    tbas_uf_destino_fk_pk         varchar(2)   NOT NULL,
    tbas_situacao_tributaria      char(1),
    tbas_aliquota_icms_normal     numeric(7,2) DEFAULT 0,
    CONSTRAINT pk_tbas_aliquota_icms PRIMARY KEY (tbas_unidade_fk_pk, tbas_tipo_movimentacao_pk,
        tbas_classificacao_fiscal_pk, tbas_uf_origem_fk_pk, tbas_uf_destino_fk_pk)
);

-- Columns read here whose tables belong to other registers (added when those are not there yet).
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_aliquota_imposto_serv numeric(7,2);
ALTER TABLE tcxa_caixa ADD COLUMN IF NOT EXISTS tcxa_nome varchar(30);
ALTER TABLE tund_unidade ADD COLUMN IF NOT EXISTS tund_cidade_cep_fk varchar(8);
