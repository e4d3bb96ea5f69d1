-- SAP integration service: PDV fiscal data, voided NFC-e numbers and non-fiscal operations copied
-- from the store databases.

CREATE TABLE tfis_pdv_eventos (
    tfis_unidade        integer      NOT NULL,
    tfis_cnpj           varchar(14)  NOT NULL,
    tfis_caixa          integer      NOT NULL,
    tfis_movimento      timestamp(0) NOT NULL,
    tfis_serial_virtual varchar(20)  NOT NULL,
    tfis_nfe_serie      varchar(5)   NOT NULL,
    tfis_nfe_modelo     varchar(5)   NOT NULL,
    tfis_integrado      char(1)      DEFAULT 'N',
    PRIMARY KEY (tfis_unidade, tfis_cnpj, tfis_caixa, tfis_movimento, tfis_serial_virtual, tfis_nfe_serie,
                 tfis_nfe_modelo)
);

CREATE SEQUENCE seq_inutilizacao_nfce;
CREATE TABLE tinutilizacao_nfce (
    id_pk                  bigint       NOT NULL PRIMARY KEY,
    chave                  varchar(44)  NOT NULL,
    num_nfe                integer,
    serie_nfe              varchar(5),
    numero_loja_fk         integer,
    serial_vecf            varchar(20),
    justificativa          varchar(255),
    motivo                 varchar(255),
    num_log_nfe            varchar(30),
    data_hora_inutilizacao timestamp(0),
    numero_pdv_fk          integer,
    data_gravacao          timestamp(0),
    integrado              char(1)      DEFAULT 'N',
    xml_envio              text,
    xml_retorno            text,
    numero_impressora      integer,
    observacao_integracao  varchar(4000),
    codigo_msg             varchar(20)
);
-- One row per access key: a second worker inserting the same key fails instead of doubling it.
CREATE UNIQUE INDEX ux_tinutilizacao_nfce_chave ON tinutilizacao_nfce (chave);

CREATE SEQUENCE seq_toperacao_nfiscal;
CREATE TABLE toperacao_nfiscal (
    id_pk                      bigint       NOT NULL PRIMARY KEY,
    sequencia                  integer      NOT NULL,
    numero_loja_uk             integer      NOT NULL,
    numero_transacao_uk        integer,
    numero_pdv_uk              integer,
    numero_impressora          integer,
    numero_serie_impressora_uk varchar(20),
    data_hora_transacao_uk     timestamp(0),
    usuario_fk                 integer,
    supervisor_fk              integer,
    descricao                  varchar(200),
    motivo                     varchar(200),
    tipo                       varchar(10),
    motivo_fkn                 varchar(20),
    codigo_pri_fkn             varchar(20),
    codigo_sec_fkn             varchar(20),
    valor                      numeric(15,4)
);
CREATE UNIQUE INDEX ux_toperacao_nfiscal ON toperacao_nfiscal (sequencia, numero_loja_uk);
