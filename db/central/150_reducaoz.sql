-- Day-close records of the fiscal printers, pending for SAP until INTEGRADO = 'S'.
-- Written by the service's day-close copy and by the back-office day-close maintenance; read and
-- marked by the service's day-close sender.

CREATE SEQUENCE IF NOT EXISTS seq_reducaoz;
CREATE SEQUENCE IF NOT EXISTS seq_reducaoz_item;

CREATE TABLE IF NOT EXISTS treducaoz (
    id_pk                       bigint PRIMARY KEY,
    numero_loja_uk              integer NOT NULL,
    numero_pdv_uk               integer,
    numero_impressora_uk        integer NOT NULL,
    numero_serie_impressora_uk  varchar(30) NOT NULL,
    data_hora_movimento_uk      timestamp NOT NULL,
    coo                         integer,
    data_hora_gravacao          timestamp,
    coo_inicial                 integer,
    coo_final                   integer,
    gt_inicial                  numeric(18,4),
    gt_final                    numeric(18,4),
    contador_reducao_z          integer,
    cro                         integer,
    valor_acumulado             numeric(18,4),
    descontos_icms              numeric(18,4),
    acrescimos_icms             numeric(18,4),
    cancelamentos_icms          numeric(18,4),
    sangria                     numeric(18,4),
    suprimento                  numeric(18,4),
    integrado                   varchar(1) DEFAULT 'N' NOT NULL,
    observacao_integracao       varchar(4000),
    xml_envio                   text,
    xml_retorno                 text,
    codigo_msg                  integer,
    data_hora_integracao_pdv    timestamp,
    virtual                     varchar(1),
    digitada                    varchar(1)
);

-- Identity of a day-close (store, printer, serial, day) and the sender's pending selection.
CREATE INDEX IF NOT EXISTS treducaoz_identidade
    ON treducaoz (numero_loja_uk, numero_impressora_uk, numero_serie_impressora_uk,
                  (data_hora_movimento_uk::date));
CREATE INDEX IF NOT EXISTS treducaoz_integrado ON treducaoz (integrado) WHERE integrado = 'N';

CREATE TABLE IF NOT EXISTS treducaoz_item (
    id_pk                   bigint PRIMARY KEY,
    numero_reducaoz_fk_uk   bigint NOT NULL REFERENCES treducaoz (id_pk),
    coo_uk                  integer,
    sequencia_uk            integer NOT NULL,
    codigo_imposto_sap      varchar(10),
    aliquota                numeric(9,4),
    direito_fiscal          varchar(10),
    situacao_tributaria     varchar(10),
    valor_imposto           numeric(18,4),
    UNIQUE (numero_reducaoz_fk_uk, coo_uk, sequencia_uk)
);
