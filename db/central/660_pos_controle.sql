-- POS CONTROLE integration: portal logins per unit, the outside system's catalogue classes with
-- their ERP codes, and the sales received from it. The classes and sales are written by the
-- synchronisation service; the back office sets the ERP codes and reads the rest.

CREATE TABLE IF NOT EXISTS tpar_edi_pos_controle (
    tpar_unidade_fk_pk integer     NOT NULL,
    tpar_username      varchar(64) NOT NULL,
    tpar_password      varchar(32) NOT NULL,
    tpar_key           varchar(32) NOT NULL,
    CONSTRAINT pk_tpar_edi_pos_controle PRIMARY KEY (tpar_unidade_fk_pk),
    CONSTRAINT fk_tpar_edi_pos_controle_und FOREIGN KEY (tpar_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk)
);

CREATE TABLE IF NOT EXISTS tbas_unidade_fisica (
    tbas_unidade_fisica_pk varchar(3)  NOT NULL,
    tbas_descricao         varchar(15) NOT NULL,
    CONSTRAINT pk_tbas_unidade_fisica PRIMARY KEY (tbas_unidade_fisica_pk)
);

CREATE TABLE IF NOT EXISTS tedi_pos_ctr_unit_type (
    unittypeid   varchar(64) NOT NULL,
    name         varchar(50),
    unidadefisfk varchar(3),
    CONSTRAINT pk_tedi_pos_ctr_unit_type PRIMARY KEY (unittypeid),
    CONSTRAINT fk_tedi_pos_ctr_unit_type_fis FOREIGN KEY (unidadefisfk)
        REFERENCES tbas_unidade_fisica (tbas_unidade_fisica_pk)
);

CREATE TABLE IF NOT EXISTS tedi_pos_ctr_prod_type (
    producttypeid varchar(64) NOT NULL,
    name          varchar(50) NOT NULL,
    subgrupofk    varchar(3),
    CONSTRAINT pk_tedi_pos_ctr_prod_type PRIMARY KEY (producttypeid),
    CONSTRAINT fk_tedi_pos_ctr_prod_type_sub FOREIGN KEY (subgrupofk)
        REFERENCES tmer_subgrupo_mercadoria (tmer_subgrupo_mercadoria_pk)
);

CREATE TABLE IF NOT EXISTS tedi_pos_ctr_prod_group (
    productgroupid varchar(64)   NOT NULL,
    name           varchar(50)   NOT NULL,
    statusid       varchar(64)   NOT NULL,
    imagebase64    varchar(4000),
    grupofk        varchar(3),
    CONSTRAINT pk_tedi_pos_ctr_prod_group PRIMARY KEY (productgroupid),
    CONSTRAINT fk_tedi_pos_ctr_prod_group_grp FOREIGN KEY (grupofk)
        REFERENCES tmer_grupo_mercadoria (tmer_grupo_mercadoria_pk)
);

CREATE TABLE IF NOT EXISTS tedi_pos_ctr_sale (
    tedi_unidade_fk          integer       NOT NULL,
    tedi_sale_id             varchar(64)   NOT NULL,
    tedi_date_time_sale      timestamp     NOT NULL,
    tedi_sales_status        varchar(2),
    tedi_cpf_cnpj            varchar(24),
    tedi_num_nf              varchar(16),
    tedi_serie_nf            varchar(8),
    tedi_access_key          varchar(64),
    tedi_dig_val             varchar(64),
    tedi_nprot               varchar(64),
    tedi_dh_rec_bto          timestamp,
    tedi_qr_code             varchar(512),
    tedi_url_sefaz_consumer  varchar(512),
    tedi_tributo             varchar(16),
    tedi_nfce_id             varchar(64),
    tedi_property_number     varchar(8),
    tedi_processado          varchar(1)    NOT NULL,
    tedi_motivo_desc         varchar(4000),
    tedi_motivo_canc         varchar(4000),
    tedi_id_motivo_desc      varchar(64),
    tedi_id_motivo_canc      varchar(64),
    tedi_mensagem_processado varchar(4000),
    tedi_cod_externo_1       varchar(8),
    tedi_cod_externo_2       varchar(8)
);
CREATE INDEX IF NOT EXISTS ix_tedi_pos_ctr_sale_dia ON tedi_pos_ctr_sale ((tedi_date_time_sale::date));
