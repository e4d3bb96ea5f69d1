-- PDV registers: the columns the day-close sender joins (store unit and PDV number) and sends
-- (the PDV's NFC-e number, in place of the printer number when set).

CREATE TABLE IF NOT EXISTS tcxa_caixa (
    tcxa_unidade_fk_pk  integer NOT NULL,
    tcxa_caixa_pk       integer NOT NULL,
    PRIMARY KEY (tcxa_unidade_fk_pk, tcxa_caixa_pk)
);
ALTER TABLE tcxa_caixa ADD COLUMN IF NOT EXISTS tcxa_numecf_nfce integer;
