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
