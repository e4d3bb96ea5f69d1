-- SAP integration service: per-store link settings (edited by the back-office, read by the
-- service every 180 s; a store is enabled exactly when ASSINATURA is not null).

CREATE TABLE tloja_sap (
    loja_sap_pk            integer      NOT NULL PRIMARY KEY, -- SAP plant (WERKS)
    loja_zemora_uk         integer      NOT NULL UNIQUE,      -- business unit of the back-office
    host_servidor          varchar(255),                      -- store server: host[/port][:path]
    ativa_transacao        char(1)      DEFAULT 'N',
    ativa_reducaoz         char(1)      DEFAULT 'N',
    ativa_vale             char(1)      DEFAULT 'N',
    ativa_transacao_rfc    char(1)      DEFAULT 'N',
    ativa_reducaoz_rfc     char(1)      DEFAULT 'N',
    tipo_extracao          varchar(20),                       -- 'F' pending rows, 'D' date range
    data_inicio_extracao   timestamp(0),
    data_fim_extracao      timestamp(0),
    data_inicio_integracao timestamp(0),
    assinatura             varchar(255)
);
