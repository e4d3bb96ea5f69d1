-- Insurance: the extended-warranty classification table, the insurer's field and error codes,
-- and the send state of insurance sales on the service's transaction tables.

CREATE TABLE IF NOT EXISTS tbas_enquadramento (
    tbas_plano         varchar(2)     NOT NULL,
    tbas_prazo         integer        NOT NULL,
    tbas_faixa_ini     numeric(15, 4) NOT NULL,
    tbas_faixa_fim     numeric(15, 4) NOT NULL,
    tbas_valor_premio  numeric(15, 4) NOT NULL,
    tbas_cobertura     varchar(20)    NOT NULL,
    tbas_categoria     varchar(30)    NOT NULL,
    tbas_tipo_garantia varchar(2)     NOT NULL,
    CONSTRAINT pk_tbas_enquadramento PRIMARY KEY (tbas_plano, tbas_prazo)
);

-- The insurer's field codes (three digits) and error codes with their texts; filled outside.
CREATE TABLE IF NOT EXISTS tbas_erro_seguradora_campo (
    tbas_id_pk varchar(3)   NOT NULL PRIMARY KEY,
    tbas_campo varchar(100)
);
CREATE TABLE IF NOT EXISTS tbas_erro_seguradora_msg (
    tbas_id_pk varchar(10)  NOT NULL PRIMARY KEY,
    tbas_msg   varchar(255)
);

-- The phone-insurance export stamps each exported sale.
ALTER TABLE ttransacao ADD COLUMN IF NOT EXISTS segcel_data_exp timestamp(0);

-- The insurer's answer per item: send state ('ER' rejected, 'RP' corrected, 'EX'/'ES' sent)
-- and up to four pairs of field code and error code.
ALTER TABLE ttransacao_item
    ADD COLUMN IF NOT EXISTS exportacao varchar(2),
    ADD COLUMN IF NOT EXISTS ret_campo_1 varchar(3),
    ADD COLUMN IF NOT EXISTS ret_campo_2 varchar(3),
    ADD COLUMN IF NOT EXISTS ret_campo_3 varchar(3),
    ADD COLUMN IF NOT EXISTS ret_campo_4 varchar(3),
    ADD COLUMN IF NOT EXISTS ret_erro_1 varchar(10),
    ADD COLUMN IF NOT EXISTS ret_erro_2 varchar(10),
    ADD COLUMN IF NOT EXISTS ret_erro_3 varchar(10),
    ADD COLUMN IF NOT EXISTS ret_erro_4 varchar(10);
CREATE INDEX IF NOT EXISTS ix_ttransacao_item_exportacao ON ttransacao_item (exportacao);
