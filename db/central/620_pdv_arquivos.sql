-- Files and settings published to the stores' PDVs: the database-update archive per store
-- server, the data dump upload and the self-checkout colour configurations.

-- One row per store server; the release form writes the archive into every row.
CREATE TABLE IF NOT EXISTS tsys_export_parametro (
    tsys_export_parametro_pk integer      NOT NULL,
    tsys_dbupdate            bytea,
    tsys_dbupdate_data       timestamp    NOT NULL DEFAULT now(),
    tsys_dbupdate_md5        varchar(50)  NOT NULL DEFAULT '',
    tsys_db_status           char(1),
    tsys_intervalo_leitura   integer      NOT NULL DEFAULT 0,
    tsys_gerar_carga_opcao   char(1)      NOT NULL DEFAULT 'N',
    tsys_gerar_carga_erro    char(1)      NOT NULL DEFAULT 'N',
    tsys_diretorio_pdvdump   varchar(50)  NOT NULL DEFAULT '',
    CONSTRAINT pk_tsys_export_parametro PRIMARY KEY (tsys_export_parametro_pk)
);

-- Calls received by the dump upload.
CREATE TABLE IF NOT EXISTS tsys_export_dump_chamada (
    chamada_pk   bigserial PRIMARY KEY,
    pi_unidade   integer,
    pi_opcao     varchar(1),
    pi_tempo     varchar(8),
    pi_origem    varchar(1),
    pi_mensagem  varchar(200),
    pi_sequencia integer,
    pi_dump      bytea
);

-- Takes a store's data dump. This stand-in records the call; the caller commits.
CREATE OR REPLACE PROCEDURE psys_export_dump(pi_unidade integer, pi_opcao varchar,
                                             pi_tempo varchar, pi_origem varchar,
                                             pi_mensagem varchar, pi_sequencia integer,
                                             pi_dump bytea)
LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO tsys_export_dump_chamada (pi_unidade, pi_opcao, pi_tempo, pi_origem, pi_mensagem,
                                          pi_sequencia, pi_dump)
    VALUES (pi_unidade, pi_opcao, pi_tempo, pi_origem, pi_mensagem, pi_sequencia, pi_dump);
END;
$$;

-- Colours and images of the self-checkout and self-service PDV screens.
CREATE TABLE IF NOT EXISTS tpar_self_checkout (
    tpar_selfcheckout_params_pk integer      NOT NULL,
    tpar_descricao              varchar(100) NOT NULL,
    tpar_cor_default_1          varchar(20)  NOT NULL,
    tpar_cor_default_2          varchar(20)  NOT NULL,
    tpar_cor_default_3          varchar(20)  NOT NULL,
    tpar_logo_cliente_1_fk      numeric(20)  NOT NULL,
    tpar_logo_cliente_2_fk      numeric(20)  NOT NULL,
    tpar_img_agradecimento_fk   numeric(20)  NOT NULL,
    tpar_logo_empresa_fk        numeric(20),
    tpar_as_cor_default_1       varchar(20)  NOT NULL,
    tpar_as_cor_default_2       varchar(20)  NOT NULL,
    tpar_as_img_fundo_fk        numeric(20)  NOT NULL,
    tpar_as_img_fundo_2_fk      numeric(20)  NOT NULL,
    tpar_as_img_mercadoria_fk   numeric(20)  NOT NULL,
    tpar_as_cor_font_1          varchar(20)  NOT NULL,
    tpar_as_cor_font_2          varchar(20)  NOT NULL,
    CONSTRAINT pk_tpar_self_checkout PRIMARY KEY (tpar_selfcheckout_params_pk)
);

-- The stores of each configuration: one configuration per store.
CREATE TABLE IF NOT EXISTS tpar_self_unidades (
    tpar_self_fk_pk      integer NOT NULL,
    tpar_self_unidade_fk integer NOT NULL,
    CONSTRAINT pk_tpar_self_unidades PRIMARY KEY (tpar_self_fk_pk, tpar_self_unidade_fk),
    CONSTRAINT uk_tpar_self_unidades_unidade UNIQUE (tpar_self_unidade_fk),
    CONSTRAINT fk_tpar_self_unidades_conf FOREIGN KEY (tpar_self_fk_pk)
        REFERENCES tpar_self_checkout (tpar_selfcheckout_params_pk),
    CONSTRAINT fk_tpar_self_unidades_und FOREIGN KEY (tpar_self_unidade_fk)
        REFERENCES tund_unidade (tund_unidade_pk)
);
