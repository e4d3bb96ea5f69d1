-- Commercial registers: customers (the service's sale copy created the key and two columns)
-- and their types, groups and store chains. Customer codes have up to 10 digits.

CREATE TABLE IF NOT EXISTS tcli_tipo (
    tcli_tipo_cliente_pk varchar(3)  NOT NULL,
    tcli_nome_tipo       varchar(30) NOT NULL,
    CONSTRAINT pk_tcli_tipo PRIMARY KEY (tcli_tipo_cliente_pk)
);

CREATE TABLE IF NOT EXISTS tcli_grupo (
    tcli_grupo_pk   varchar(3)  NOT NULL,
    tcli_grupo_nome varchar(30) NOT NULL,
    CONSTRAINT pk_tcli_grupo PRIMARY KEY (tcli_grupo_pk)
);

CREATE TABLE IF NOT EXISTS tcli_rede_loja (
    tcli_rede_loja_pk   integer     NOT NULL,
    tcli_nome_rede_loja varchar(30) NOT NULL,
    CONSTRAINT pk_tcli_rede_loja PRIMARY KEY (tcli_rede_loja_pk)
);

ALTER TABLE tcli_cliente ALTER COLUMN tcli_cliente_pk TYPE bigint;
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_tipo_cliente_fk varchar(3);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_cliente_grupo_fk varchar(3);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_rede_loja_fkn integer;
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_classe varchar(1);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_fantasia varchar(30);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_endereco varchar(40);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_bairro varchar(20);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_cidade_cep_fk varchar(8);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_ponto_referencia varchar(30);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_endereco_cobranca varchar(40);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_bairro_cobranca varchar(20);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_cidade_cep_cobr_fk varchar(8);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_fone1_ddd varchar(4);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_fone1_prefixo varchar(4);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_fone1_final varchar(5);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_fone2_ddd varchar(4);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_fone2_prefixo varchar(4);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_fone2_final varchar(5);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_fax_ddd varchar(4);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_fax_prefixo varchar(4);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_fax_final varchar(5);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_email varchar(60);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_homepage varchar(50);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_tipo_pessoa varchar(1);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_inscricao_estadual varchar(20);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_inscricao_municipal varchar(20);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_data_cadastramento date;
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_data_fundacao date;
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_desconto_nota numeric(7, 2);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_primeiro_contato varchar(20);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_segundo_contato varchar(20);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_alvara varchar(10);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_alvara_vencimento date;
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_observacao varchar(200);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_classificacao_fiscal varchar(2);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_emite_duplicata varchar(1);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_conceito varchar(1);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_situacao varchar(1);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_alvara_permite_controlado varchar(1);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_coligado varchar(1);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_inscricao_anvisa varchar(1);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_emite_promissoria varchar(1);
ALTER TABLE tcli_cliente ADD COLUMN IF NOT EXISTS tcli_numero_checkouts integer;

CREATE INDEX IF NOT EXISTS ix_tcli_cliente_nome ON tcli_cliente (tcli_nome_razao);
CREATE INDEX IF NOT EXISTS ix_tcli_cliente_cep ON tcli_cliente (tcli_cidade_cep_fk);

-- Type and group are no foreign keys: the register writes "CAD" into both for a new customer.

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'fk_tcli_cliente_rede') THEN
        ALTER TABLE tcli_cliente ADD CONSTRAINT fk_tcli_cliente_rede
            FOREIGN KEY (tcli_rede_loja_fkn) REFERENCES tcli_rede_loja (tcli_rede_loja_pk);
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'fk_tcli_cliente_cep') THEN
        ALTER TABLE tcli_cliente ADD CONSTRAINT fk_tcli_cliente_cep
            FOREIGN KEY (tcli_cidade_cep_fk) REFERENCES tloc_cidade_cep (tloc_cidade_cep_pk);
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'fk_tcli_cliente_cep_cobr') THEN
        ALTER TABLE tcli_cliente ADD CONSTRAINT fk_tcli_cliente_cep_cobr
            FOREIGN KEY (tcli_cidade_cep_cobr_fk) REFERENCES tloc_cidade_cep (tloc_cidade_cep_pk);
    END IF;
    -- The customer that stands for a card's administrator.
    IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'fk_ttes_cartao_credito_cli') THEN
        ALTER TABLE ttes_cartao_credito ADD CONSTRAINT fk_ttes_cartao_credito_cli
            FOREIGN KEY (ttes_cliente_central_fk) REFERENCES tcli_cliente (tcli_cliente_pk);
    END IF;
END $$;
