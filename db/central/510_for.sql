-- Commercial registers: suppliers (shared by every store).

CREATE TABLE IF NOT EXISTS tfor_fornecedor (
    tfor_fornecedor_pk     bigint      NOT NULL,
    tfor_nome_razao        varchar(50) NOT NULL,
    tfor_fantasia          varchar(30) NOT NULL,
    tfor_num_documento     varchar(15) NOT NULL,
    tfor_inscr_estadual    varchar(20),
    tfor_tipo_pessoa       varchar(1),
    tfor_cidade_cep_fk     varchar(8),
    tfor_endereco          varchar(40),
    tfor_bairro            varchar(20),
    tfor_fone_ddd          varchar(4),
    tfor_fone_prefixo      varchar(4),
    tfor_fone_final        varchar(5),
    CONSTRAINT pk_tfor_fornecedor PRIMARY KEY (tfor_fornecedor_pk)
);
ALTER TABLE tfor_fornecedor ADD COLUMN IF NOT EXISTS tfor_classificacao_fiscal varchar(2);
ALTER TABLE tfor_fornecedor ADD COLUMN IF NOT EXISTS tfor_tipo_fk varchar(3);
ALTER TABLE tfor_fornecedor ADD COLUMN IF NOT EXISTS tfor_grupo_fk varchar(3);
CREATE INDEX IF NOT EXISTS ix_tfor_fornecedor_documento ON tfor_fornecedor (tfor_num_documento);

-- The main supplier of a stock row.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'fk_tmer_estoque_fornecedor') THEN
        ALTER TABLE tmer_estoque ADD CONSTRAINT fk_tmer_estoque_fornecedor
            FOREIGN KEY (tmer_fornecedor_principal_fk) REFERENCES tfor_fornecedor (tfor_fornecedor_pk);
    END IF;
END $$;
