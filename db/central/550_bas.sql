-- Commercial registers: carriers (one row per store), the PDV freight values and delivery routes.

CREATE TABLE IF NOT EXISTS tbas_rota_entrega (
    tbas_rota_pk varchar(4)  NOT NULL,
    tbas_nome    varchar(30) NOT NULL,
    CONSTRAINT pk_tbas_rota_entrega PRIMARY KEY (tbas_rota_pk)
);

CREATE TABLE IF NOT EXISTS tbas_transportador (
    tbas_unidade_fk_pk             integer     NOT NULL,
    tbas_transportador_pk          integer     NOT NULL,
    tbas_nome                      varchar(35),
    tbas_endereco                  varchar(40),
    tbas_bairro                    varchar(20),
    tbas_cidade_cep_fk             varchar(8),
    tbas_fone_ddd                  varchar(4),
    tbas_fone_prefixo              varchar(4),
    tbas_fone_final                varchar(5),
    tbas_contato                   varchar(20),
    tbas_cnpj_cpf                  varchar(15),
    tbas_tipo_pessoa               varchar(1),
    tbas_inscr_estadual            varchar(20),
    tbas_taxa_frete                numeric(15, 4),
    tbas_taxa_redespacho           numeric(15, 4),
    tbas_taxa_conhecimento         numeric(15, 4),
    tbas_taxa_icms_outros_estados  numeric(15, 4),
    tbas_taxa_icms_estado          numeric(15, 4),
    tbas_taxa_advaloren            numeric(15, 4),
    tbas_fornecedor_fkn            bigint,
    CONSTRAINT pk_tbas_transportador PRIMARY KEY (tbas_unidade_fk_pk, tbas_transportador_pk),
    CONSTRAINT fk_tbas_transportador_und FOREIGN KEY (tbas_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk),
    CONSTRAINT fk_tbas_transportador_cep FOREIGN KEY (tbas_cidade_cep_fk)
        REFERENCES tloc_cidade_cep (tloc_cidade_cep_pk),
    CONSTRAINT fk_tbas_transportador_for FOREIGN KEY (tbas_fornecedor_fkn)
        REFERENCES tfor_fornecedor (tfor_fornecedor_pk)
);
CREATE INDEX IF NOT EXISTS ix_tbas_transportador_documento ON tbas_transportador (tbas_unidade_fk_pk, tbas_cnpj_cpf);
CREATE INDEX IF NOT EXISTS ix_tbas_transportador_fornecedor ON tbas_transportador (tbas_fornecedor_fkn);

CREATE TABLE IF NOT EXISTS tbas_frete_pdv (
    tbas_codigo_pk  integer        NOT NULL,
    tbas_descricao  varchar(45)    NOT NULL,
    tbas_valor      numeric(15, 4) NOT NULL,
    tbas_ativo      varchar(1)     NOT NULL,
    CONSTRAINT pk_tbas_frete_pdv PRIMARY KEY (tbas_codigo_pk)
);

-- Stand-in of the central schema's carrier replication: 'I' copies the carrier's row of
-- PI_UNIDADE_ORI into PI_UNIDADE, 'D' deletes PI_UNIDADE's row, 'A' copies the saved data of
-- PI_UNIDADE_ORI into every other store's row of that code. Never commits (the client does).
CREATE OR REPLACE PROCEDURE pger_cad_transportador(pi_tipo varchar, pi_unidade_ori numeric,
                                        pi_unidade numeric, pi_cod_trans numeric,
                                        pi_usuario numeric, INOUT po_result varchar)
LANGUAGE plpgsql AS $$
DECLARE
    src tbas_transportador%ROWTYPE;
BEGIN
    po_result := 'OK';
    IF pi_tipo = 'D' THEN
        DELETE FROM tbas_transportador
         WHERE tbas_unidade_fk_pk = pi_unidade AND tbas_transportador_pk = pi_cod_trans;
        RETURN;
    END IF;
    SELECT * INTO src FROM tbas_transportador
     WHERE tbas_unidade_fk_pk = pi_unidade_ori AND tbas_transportador_pk = pi_cod_trans;
    IF NOT FOUND THEN
        po_result := 'Transportador ' || pi_cod_trans || ' não encontrado na unidade '
                     || pi_unidade_ori || '.';
        RETURN;
    END IF;
    IF pi_tipo = 'I' THEN
        IF EXISTS (SELECT 1 FROM tbas_transportador
                    WHERE tbas_unidade_fk_pk = pi_unidade
                      AND tbas_transportador_pk = pi_cod_trans) THEN
            po_result := 'Transportador já cadastrado na unidade ' || pi_unidade || '.';
            RETURN;
        END IF;
        src.tbas_unidade_fk_pk := pi_unidade;
        INSERT INTO tbas_transportador SELECT (src).*;
    ELSIF pi_tipo = 'A' THEN
        UPDATE tbas_transportador t
           SET tbas_nome = src.tbas_nome, tbas_endereco = src.tbas_endereco,
               tbas_bairro = src.tbas_bairro, tbas_cidade_cep_fk = src.tbas_cidade_cep_fk,
               tbas_fone_ddd = src.tbas_fone_ddd, tbas_fone_prefixo = src.tbas_fone_prefixo,
               tbas_fone_final = src.tbas_fone_final, tbas_contato = src.tbas_contato,
               tbas_cnpj_cpf = src.tbas_cnpj_cpf, tbas_tipo_pessoa = src.tbas_tipo_pessoa,
               tbas_inscr_estadual = src.tbas_inscr_estadual,
               tbas_taxa_frete = src.tbas_taxa_frete,
               tbas_taxa_redespacho = src.tbas_taxa_redespacho,
               tbas_taxa_conhecimento = src.tbas_taxa_conhecimento,
               tbas_taxa_icms_outros_estados = src.tbas_taxa_icms_outros_estados,
               tbas_taxa_icms_estado = src.tbas_taxa_icms_estado,
               tbas_taxa_advaloren = src.tbas_taxa_advaloren,
               tbas_fornecedor_fkn = src.tbas_fornecedor_fkn
         WHERE t.tbas_transportador_pk = pi_cod_trans
           AND t.tbas_unidade_fk_pk <> pi_unidade_ori;
    ELSE
        po_result := 'Tipo de operação inválido: ' || coalesce(pi_tipo, '');
    END IF;
END;
$$;
