-- The shared test catalogue of the business tests (loaded with psql -f into a test database
-- built from db/central/). Unit 1 and users 999/98765 come from the schema scripts.

UPDATE tund_unidade SET tund_fantasia = 'MATRIZ' WHERE tund_unidade_pk = 1;
INSERT INTO tund_unidade (tund_unidade_pk, tund_razao_social, tund_fantasia, tund_cnpj)
VALUES (2, 'ZEMORA COMERCIO DE VAREJO LTDA', 'LOJA CENTRO', '11444777000161'),
       (3, 'ZEMORA COMERCIO DE VAREJO LTDA', 'LOJA NORTE', '11222333000181');
INSERT INTO tsys_global_flags (tsys_unidade_fk_pk, tsys_servico_ativo, tsys_tipo_bloqueio)
VALUES (2, 'N', 'N'), (3, 'N', 'N') ON CONFLICT DO NOTHING;
INSERT INTO tlnk_usuario_unidade (tlnk_usuario_fk, tlnk_unidade_fk) VALUES (999, 2), (999, 3);

-- Stores 1 and 2 replicate (signature set); store 3 has no SAP link.
INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, assinatura)
VALUES (1001, 1, 'ASSINATURA-1'), (1002, 2, 'ASSINATURA-2');

-- A billing date per unit.
UPDATE tpar_faturamento_atacado SET tpar_data_faturamento = DATE '2026-03-02'
 WHERE tpar_unidade_fk_pk = 1;
INSERT INTO tpar_faturamento_atacado (tpar_unidade_fk_pk, tpar_data_faturamento,
                                      tpar_usa_cartao_senha_sup)
VALUES (2, DATE '2026-03-03', 'N'), (3, DATE '2026-03-04', 'N');

-- Postal codes of two states: 'CI' rows (a city's CEP) and 'LO' rows (a street's CEP).
INSERT INTO tloc_pais (tloc_pais_pk, tloc_nome_pais) VALUES ('BRA', 'BRASIL')
    ON CONFLICT DO NOTHING;
INSERT INTO tloc_uf (tloc_uf_pk, tloc_nome, tloc_pais_fk)
VALUES ('SP', 'SAO PAULO', 'BRA'), ('RJ', 'RIO DE JANEIRO', 'BRA') ON CONFLICT DO NOTHING;
INSERT INTO tloc_cidade_cep (tloc_cidade_cep_pk, tloc_nome, tloc_uf_fk, tloc_tipo,
                             tloc_cep_cidade_origem)
VALUES ('01000000', 'SAO PAULO', 'SP', 'CI', '01000000'),
       ('13000000', 'CAMPINAS', 'SP', 'CI', '13000000'),
       ('01310100', 'SAO PAULO', 'SP', 'LO', '01000000'),
       ('20000000', 'RIO DE JANEIRO', 'RJ', 'CI', '20000000'),
       ('20040020', 'RIO DE JANEIRO', 'RJ', 'LO', '20000000');

-- Suppliers, linked to units.
INSERT INTO tfor_fornecedor (tfor_fornecedor_pk, tfor_nome_razao, tfor_fantasia,
                             tfor_num_documento)
VALUES (100, 'DISTRIBUIDORA ALFA LTDA', 'ALFA', '11444777000161'),
       (200, 'INDUSTRIA BETA SA', 'BETA', '04252011000110'),
       (12345, 'COMERCIAL GAMA LTDA', 'GAMA', '60701190000104');
INSERT INTO tlnk_fornecedor_unidade (tlnk_fornecedor_fk_pk, tlnk_unidade_fk_pk)
VALUES (100, 1), (100, 2), (200, 1), (12345, 2);

-- A carrier of unit 1 that stands for supplier 200.
INSERT INTO tbas_transportador (tbas_unidade_fk_pk, tbas_transportador_pk, tbas_nome,
                                tbas_endereco, tbas_bairro, tbas_cidade_cep_fk, tbas_fone_ddd,
                                tbas_fone_prefixo, tbas_fone_final, tbas_contato, tbas_cnpj_cpf,
                                tbas_tipo_pessoa, tbas_inscr_estadual, tbas_taxa_frete,
                                tbas_taxa_redespacho, tbas_taxa_conhecimento,
                                tbas_taxa_icms_outros_estados, tbas_taxa_icms_estado,
                                tbas_taxa_advaloren, tbas_fornecedor_fkn)
VALUES (1, 7, 'TRANSPORTES DELTA', 'RUA A 10', 'CENTRO', '01310100', '11', '3333', '4444',
        'JOSE', '04252011000110', 'J', 'ISENTO', 0, 0, 0, 0, 0, 0, 200);
