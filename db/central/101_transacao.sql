-- SAP integration service: POS sales copied from the store databases (one row per sale, item,
-- payment and fiscal document), the tax mapping and the fiscal events they wait for.

CREATE SEQUENCE seq_transacao;
CREATE SEQUENCE seq_transacao_item;
CREATE SEQUENCE seq_transacao_recebimentos;
CREATE SEQUENCE seq_transacao_nfce;
CREATE SEQUENCE seq_transacao_cfesat;
CREATE SEQUENCE seq_ttransacao_cliente_segcel;

CREATE TABLE ttransacao (
    id_pk                      bigint       NOT NULL PRIMARY KEY,
    numero_loja_uk             integer      NOT NULL,
    numero_transacao_uk        integer      NOT NULL,
    numero_pdv_uk              integer      NOT NULL,
    numero_impressora          integer,
    numero_serie_impressora_uk varchar(20)  NOT NULL,
    data_hora_transacao_uk     timestamp(0) NOT NULL,
    tipo                       varchar(2)   NOT NULL,
    cancelada                  char(1)      NOT NULL,
    hora_inicio_digitacao      varchar(8),
    hora_fim_digitacao         varchar(8),
    tipo_consumidor            varchar(1),
    numero_pedido              varchar(20),
    observacao                 varchar(200),
    host_pdv                   varchar(60),
    doc_fidelidade             varchar(30),
    codigo_pre_venda           varchar(30),
    pedido_marketplace         varchar(40),
    parcela_marketplace        varchar(10),
    id_consumidor_dotz         varchar(30),
    motivo_canc_fkn            varchar(20),
    usuario_canc_fkn           varchar(20),
    usuario_fk                 integer,
    consumidor_fk              integer,
    condicao_venda             integer,
    vendedor                   integer,
    segcel_cupom_origem        integer,
    chave_acesso               varchar(44),
    valor_frete                numeric(15,4),
    valor_liquido              numeric(15,4),
    valor_bruto                numeric(15,4),
    valor_desconto             numeric(15,4),
    valor_acrescimo            numeric(15,4),
    nome_consumidor            varchar(100),
    documento_consumidor       varchar(20),
    nsu_servico                varchar(30),
    integrada                  char(1)      DEFAULT 'N',
    data_hora_integracao_pdv   timestamp(0),
    segcel_data_origem         timestamp(0),
    versao_interface           varchar(20),
    observacao_integracao      varchar(4000),
    codigo_msg                 varchar(20),
    virtual                    char(1),
    data_hora_integracao       timestamp(0)
);
-- The natural key of a sale: the existence test runs on it, and a second insert of the same
-- sale (two service instances racing) fails instead of doubling it. Item cancellations of a
-- coupon ('IC'/'IN') are a sale of their own beside the coupon.
CREATE UNIQUE INDEX ux_ttransacao_natural ON ttransacao (
    numero_loja_uk, numero_transacao_uk, numero_pdv_uk, trim(numero_serie_impressora_uk),
    (data_hora_transacao_uk::date), cancelada, (trim(tipo) IN ('IC', 'IN')));

CREATE TABLE ttransacao_item (
    id_pk                        bigint  NOT NULL PRIMARY KEY,
    transacao_fk_uk              bigint  NOT NULL REFERENCES ttransacao (id_pk),
    numero_item_uk               integer NOT NULL,
    codigo_primario_uk           integer NOT NULL,
    codigo_secundario_uk         integer NOT NULL,
    tipo_item                    varchar(1),
    unidade_medida               varchar(6),
    codigo_imei                  varchar(30),
    cst_pis                      varchar(3),
    cst_cofins                   varchar(3),
    cest                         varchar(10),
    segcel_marca                 varchar(30),
    promocao_dotz                varchar(20),
    quantidade_dotz              varchar(20),
    descr_complementar           varchar(200),
    numero_bilhete               varchar(30),
    garantia_plano               varchar(30),
    garantia_categoria           varchar(30),
    fidelidade_kit               varchar(20),
    fidelidade_zpromo            varchar(20),
    origem_prevenda              varchar(20),
    ean                          numeric(14),
    data_hora                    timestamp(0),
    quantidade                   numeric(15,4),
    valor_unitario               numeric(15,4),
    valor_total                  numeric(15,4),
    promocao                     numeric(15,4),
    valor_desconto_promo         numeric(15,4),
    valor_frete                  numeric(15,4),
    aliquota_pis                 numeric(15,4),
    aliquota_cofins              numeric(15,4),
    aliquota_fcp                 numeric(15,4),
    aliquota                     numeric(15,4),
    garantia_premio_liquido      numeric(15,4),
    garantia_fab                 integer,
    garantia_prazo               integer,
    motivo_canc_fkn              integer,
    usuario_canc_fkn             integer,
    segcel_nserie                varchar(30),
    segcel_valor_produto         numeric(15,4),
    segcel_sequencial            integer,
    valor_desconto               numeric(15,4),
    valor_acrescimo              numeric(15,4),
    situacao_tributaria_original varchar(5),
    situacao_pis                 varchar(5),
    situacao_cofins              varchar(5),
    situacao_icms                varchar(5),
    situacao_ipi                 varchar(5),
    situacao_tributaria          varchar(5),
    cfop                         varchar(10),
    cancelado                    char(1) DEFAULT 'N',
    integrado                    char(1) DEFAULT 'N'
);
CREATE INDEX ix_ttransacao_item_transacao ON ttransacao_item (transacao_fk_uk);

CREATE TABLE ttransacao_recebimentos (
    id_pk                   bigint  NOT NULL PRIMARY KEY,
    transacao_fk_uk         bigint  NOT NULL REFERENCES ttransacao (id_pk),
    numero_recebimento_uk   integer NOT NULL,
    numero_parcela          integer,
    data_vencimento         timestamp(0),
    data_hora               timestamp(0),
    valor_troco             numeric(15,4),
    valor_recebido          numeric(15,4),
    numero_banco            varchar(30),
    numero_agencia          varchar(30),
    numero_conta            varchar(30),
    nome_titular            varchar(60),
    numero_troca            varchar(20),
    novo_contrato           varchar(30),
    numero_bilhete_original varchar(30),
    codigo_mkt              varchar(20),
    carteira_digital        varchar(30),
    carteira_tipo_produto   varchar(30),
    totalizador             varchar(10),
    numero_cheque           integer,
    tipo_recebimento        integer,
    codigo_cartao_zemora    integer,
    codigo_rede             varchar(30),
    codigo_bin_cartao       varchar(30),
    nsu                     varchar(30),
    nsu_host                varchar(30),
    tipo_cartao             varchar(10),
    codigo_autorizacao      varchar(30),
    se_tef                  varchar(10),
    integrado               char(1) DEFAULT 'N'
);
CREATE INDEX ix_ttransacao_receb_transacao ON ttransacao_recebimentos (transacao_fk_uk);

CREATE TABLE ttransacao_nfce (
    id_pk                 bigint NOT NULL PRIMARY KEY,
    transacao_fk_uk       bigint NOT NULL REFERENCES ttransacao (id_pk),
    ver_nfe               numeric(15,4),
    cod_status_nfe        varchar(5),
    regiao_emis_nfe       varchar(5),
    ano_lancto_nf         varchar(4),
    mes_lancto_nf         varchar(2),
    serie_nfe             varchar(5),
    cod_acesso_nfe        varchar(44),
    num_log_nfe           varchar(30),
    num_nfe               numeric(12),
    num_nfe_aleatori      numeric(12),
    dig_contr_nfe         numeric(2),
    cod_model_nfe         numeric(3),
    data_hora_autorizacao timestamp(0)
);

CREATE TABLE ttransacao_cfesat (
    id_pk                 bigint NOT NULL PRIMARY KEY,
    transacao_fk_uk       bigint NOT NULL REFERENCES ttransacao (id_pk),
    serial_sat            varchar(20),
    serie_cfe             varchar(5),
    cod_acesso_cfe        varchar(44),
    num_cfe               numeric(12),
    data_hora_autorizacao timestamp(0)
);

CREATE TABLE ttransacao_cliente_segcel (
    id_pk           bigint NOT NULL PRIMARY KEY,
    transacao_fk_uk bigint NOT NULL REFERENCES ttransacao (id_pk),
    nome            varchar(100),
    endereco        varchar(100),
    bairro          varchar(60),
    num_documento   varchar(20),
    fone_ddd        varchar(4),
    fone_prefixo    varchar(5),
    fone_sufixo     varchar(5),
    tipo_pessoa     varchar(1),
    cidade          varchar(60),
    uf              varchar(2),
    numero          varchar(10),
    sexo            varchar(1),
    data_nasc       varchar(10),
    estado_civil    varchar(20),
    cep             integer
);

-- Tax mapping of the retail system's tax situations (written outside the system).
CREATE TABLE ttransacao_item_imposto (
    situacao_tributaria_zemora varchar(5) NOT NULL,
    aliquota                   numeric(7,2) DEFAULT 0,
    codigo_imposto             varchar(10),
    situacao_icms              varchar(5),
    situacao_ipi               varchar(5),
    situacao_tributaria        varchar(5),
    cfop                       varchar(10)
);

-- NFC-e events copied from the store databases.
CREATE TABLE tfis_evento_nfce (
    tfis_unidade_fk_pk   integer      NOT NULL,
    tfis_serial_vecf_pk  varchar(20)  NOT NULL,
    tfis_numero_nota_pk  integer      NOT NULL,
    tfis_serie_nota_pk   varchar(5)   NOT NULL,
    tfis_status_sefaz_pk integer      NOT NULL,
    tfis_coo             integer,
    tfis_caixa           integer,
    tfis_data            timestamp(0),
    tfis_hora            varchar(8),
    tfis_versao_xml      varchar(10),
    tfis_codigo_uf       varchar(5),
    tfis_ano             varchar(4),
    tfis_mes             varchar(2),
    tfis_numero_aleatorio integer,
    tfis_dig_controle    integer,
    tfis_modelo          integer,
    tfis_chave_acesso    varchar(44),
    tfis_protocolo       varchar(30),
    tfis_protocolo_time  timestamp(0),
    tfis_justificativa   varchar(255),
    tfis_motivo          varchar(255),
    tfis_numero_maquina  integer,
    tfis_integrado       char(1) DEFAULT 'N',
    PRIMARY KEY (tfis_unidade_fk_pk, tfis_serial_vecf_pk, tfis_numero_nota_pk, tfis_serie_nota_pk,
                 tfis_status_sefaz_pk)
);
CREATE INDEX ix_tfis_evento_nfce_cupom ON tfis_evento_nfce (tfis_unidade_fk_pk, tfis_coo, tfis_caixa);

-- SAT events (written outside the system).
CREATE TABLE tfis_evento_sat (
    tfis_unidade_fk_pk   integer     NOT NULL,
    tfis_numero_cupom_pk integer     NOT NULL,
    tfis_serial_pk       varchar(20) NOT NULL,
    tfis_data_pk         timestamp(0) NOT NULL,
    tfis_operacao_pk     varchar(1)  NOT NULL,
    tfis_serie_sat       varchar(20),
    tfis_chave_acesso    varchar(44),
    tfis_numero_nota     integer,
    tfis_hora            varchar(8),
    PRIMARY KEY (tfis_unidade_fk_pk, tfis_numero_cupom_pk, tfis_serial_pk, tfis_data_pk, tfis_operacao_pk)
);

-- Customers: the columns the sale copy reads (the register adds the rest).
CREATE TABLE IF NOT EXISTS tcli_cliente (
    tcli_cliente_pk integer NOT NULL PRIMARY KEY
);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_nome_razao varchar(100);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_num_documento varchar(20);
