-- Stores: SAP link settings edited by the back-office, store data, PDV versions and the
-- replication of a store's registers to a new store.

-- Per-store SAP link settings: the columns the back-office edits besides the service's.
ALTER TABLE tloja_sap ADD COLUMN IF NOT EXISTS nome_servidor_pdv varchar(255);
ALTER TABLE tloja_sap ADD COLUMN IF NOT EXISTS diretorio_arquivos varchar(255);
ALTER TABLE tloja_sap ADD COLUMN IF NOT EXISTS diretorio_servidor_pdv varchar(255);
ALTER TABLE tloja_sap ADD COLUMN IF NOT EXISTS ativa_difusao char(1);
-- A missing base date is the service's zero date; the form cannot save it empty.
UPDATE tloja_sap SET data_inicio_integracao = TIMESTAMP '1899-12-30 00:00:00'
 WHERE data_inicio_integracao IS NULL;
ALTER TABLE tloja_sap ALTER COLUMN data_inicio_integracao SET DEFAULT TIMESTAMP '1899-12-30 00:00:00';
ALTER TABLE tloja_sap ALTER COLUMN data_inicio_integracao SET NOT NULL;

-- Business units: address, registrations, type and telephones.
ALTER TABLE tund_unidade ADD COLUMN IF NOT EXISTS tund_tipo_unidade varchar(1);
ALTER TABLE tund_unidade ADD COLUMN IF NOT EXISTS tund_endereco varchar(50);
ALTER TABLE tund_unidade ADD COLUMN IF NOT EXISTS tund_complemento varchar(30);
ALTER TABLE tund_unidade ADD COLUMN IF NOT EXISTS tund_bairro varchar(50);
ALTER TABLE tund_unidade ADD COLUMN IF NOT EXISTS tund_cidade_cep_fk varchar(8);
ALTER TABLE tund_unidade ADD COLUMN IF NOT EXISTS tund_inscricao_estadual varchar(14);
ALTER TABLE tund_unidade ADD COLUMN IF NOT EXISTS tund_inscricao_municipal varchar(14);
ALTER TABLE tund_unidade ADD COLUMN IF NOT EXISTS tund_fone_ddd varchar(4);
ALTER TABLE tund_unidade ADD COLUMN IF NOT EXISTS tund_fone_prefixo varchar(4);
ALTER TABLE tund_unidade ADD COLUMN IF NOT EXISTS tund_fone_final varchar(5);
ALTER TABLE tund_unidade ADD COLUMN IF NOT EXISTS tund_fax_ddd varchar(4);
ALTER TABLE tund_unidade ADD COLUMN IF NOT EXISTS tund_fax_prefixo varchar(4);
ALTER TABLE tund_unidade ADD COLUMN IF NOT EXISTS tund_fax_final varchar(5);
ALTER TABLE tund_unidade ADD COLUMN IF NOT EXISTS tund_versao_cotepe varchar(15);
CREATE INDEX IF NOT EXISTS ix_tund_unidade_inscricao_estadual
    ON tund_unidade (tund_inscricao_estadual);

-- Registered versions of the PDV program (read by the PDV program).
CREATE TABLE IF NOT EXISTS tsys_controle (
    tsys_produto         varchar(20)  NOT NULL,
    tsys_numero_versao   numeric(4, 1) NOT NULL,
    tsys_release         varchar(2)   NOT NULL,
    tsys_data_versao     date         NOT NULL,
    tsys_ativa           char(1)      NOT NULL,
    tsys_md5             varchar(32),
    tsys_data_valida_md5 date,
    tsys_sp              numeric(5)   NOT NULL DEFAULT 0,
    CONSTRAINT pk_tsys_controle PRIMARY KEY (tsys_produto, tsys_numero_versao, tsys_release)
);

-- The next free customer code (without its check digit), unless the customer module defines it.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_proc WHERE proname = 'fsys_sugere_cod_clie') THEN
        EXECUTE $f$
            CREATE FUNCTION fsys_sugere_cod_clie() RETURNS varchar
            LANGUAGE sql STABLE AS $b$
                SELECT (coalesce(max(tcli_cliente_pk), 0) / 10 + 1)::varchar FROM tcli_cliente
            $b$
        $f$;
    END IF;
END $$;

-- Copies the registers of a store to a new store. This stand-in copies the billing parameters
-- when the new store has none; the caller commits.
CREATE OR REPLACE PROCEDURE pcon_replica_dados(pi_nova_unidade varchar, pi_unidade_origem varchar,
                                               pi_cliente varchar, INOUT po_mensagem varchar)
LANGUAGE plpgsql AS $$
DECLARE
    nova   integer;
    origem integer;
BEGIN
    IF coalesce(pi_nova_unidade, '') !~ '^[0-9]{1,9}$'
       OR coalesce(pi_unidade_origem, '') !~ '^[0-9]{1,9}$' THEN
        po_mensagem := 'Unidade inválida. Nenhum dado foi replicado.';
        RETURN;
    END IF;
    nova := pi_nova_unidade::integer;
    origem := pi_unidade_origem::integer;
    IF NOT EXISTS (SELECT 1 FROM tund_unidade WHERE tund_unidade_pk = nova)
       OR NOT EXISTS (SELECT 1 FROM tund_unidade WHERE tund_unidade_pk = origem) THEN
        po_mensagem := 'Unidade não cadastrada. Nenhum dado foi replicado.';
        RETURN;
    END IF;
    INSERT INTO tpar_faturamento_atacado (tpar_unidade_fk_pk, tpar_data_faturamento,
                                          tpar_tipo_pagamento, tpar_cliente_padrao_aserv_fkn,
                                          tpar_usa_cartao_senha_sup)
    SELECT nova, o.tpar_data_faturamento, o.tpar_tipo_pagamento,
           o.tpar_cliente_padrao_aserv_fkn, o.tpar_usa_cartao_senha_sup
      FROM tpar_faturamento_atacado o
     WHERE o.tpar_unidade_fk_pk = origem
       AND NOT EXISTS (SELECT 1 FROM tpar_faturamento_atacado n
                        WHERE n.tpar_unidade_fk_pk = nova);
    po_mensagem := 'Dados da unidade ' || origem || ' replicados para a unidade ' || nova
                   || '. Cliente: ' || coalesce(pi_cliente, '') || '.';
END $$;
