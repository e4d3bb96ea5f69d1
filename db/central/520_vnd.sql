-- Commercial registers: sellers and sales regions.

CREATE TABLE IF NOT EXISTS tvnd_vendedor (
    tvnd_vendedor_pk integer     NOT NULL,
    tvnd_nome        varchar(40) NOT NULL,
    CONSTRAINT pk_tvnd_vendedor PRIMARY KEY (tvnd_vendedor_pk)
);
CREATE INDEX IF NOT EXISTS ix_tvnd_vendedor_nome ON tvnd_vendedor (tvnd_nome);

CREATE TABLE IF NOT EXISTS tvnd_regiao (
    tvnd_regiao_pk varchar(3)  NOT NULL,
    tvnd_nome      varchar(30) NOT NULL,
    CONSTRAINT pk_tvnd_regiao PRIMARY KEY (tvnd_regiao_pk)
);

-- The seller that bears a card's receivables.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'fk_ttes_cartao_credito_vnd') THEN
        ALTER TABLE ttes_cartao_credito ADD CONSTRAINT fk_ttes_cartao_credito_vnd
            FOREIGN KEY (ttes_vendedor_central_fk) REFERENCES tvnd_vendedor (tvnd_vendedor_pk);
    END IF;
END $$;
