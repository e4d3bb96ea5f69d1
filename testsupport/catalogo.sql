-- The shared test catalogue of the business tests (loaded with psql -f into a test database
-- built from db/central/). Unit 1 and users 999/98765 come from the schema scripts.

UPDATE tund_unidade SET tund_fantasia = 'MATRIZ' WHERE tund_unidade_pk = 1;
INSERT INTO tund_unidade (tund_unidade_pk, tund_razao_social, tund_fantasia, tund_cnpj)
VALUES (2, 'ZEMORA COMERCIO DE VAREJO LTDA', 'LOJA CENTRO', '11444777000161'),
       (3, 'ZEMORA COMERCIO DE VAREJO LTDA', 'LOJA NORTE', '11222333000181');
INSERT INTO tsys_global_flags (tsys_unidade_fk_pk, tsys_servico_ativo, tsys_tipo_bloqueio)
VALUES (2, 'N', 'N'), (3, 'N', 'N') ON CONFLICT DO NOTHING;
INSERT INTO tlnk_usuario_unidade (tlnk_usuario_fk, tlnk_unidade_fk) VALUES (999, 2), (999, 3);

-- Stores 1 and 2 replicate (signature set); store 3 has no SAP link. A loader that sets
-- sem_lojas_sap (the client's demo set) gets no SAP link at all.
\if :{?sem_lojas_sap}
\else
INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, assinatura)
VALUES (1001, 1, 'ASSINATURA-1'), (1002, 2, 'ASSINATURA-2');
\endif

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

-- General parameters of units 2 and 3; a user of units 1 and 2 and one of unit 1.
INSERT INTO tpar_geral_empresa (tpar_unidade_fk_pk, tpar_usa_codigo_sec)
VALUES (2, 'S'), (3, 'S') ON CONFLICT DO NOTHING;
INSERT INTO tsys_usuario (tsys_usuario_pk, tsys_proprietario_fk, tsys_setor_fk, tsys_nome,
                          tsys_senha, tsys_tipo_bloqueio)
VALUES (801, 999, 1, 'VENDAS REGIONAL', 'senha', 'N'),
       (802, 999, 1, 'VENDAS MATRIZ', 'senha', 'N');
INSERT INTO tlnk_usuario_unidade (tlnk_usuario_fk, tlnk_unidade_fk)
VALUES (801, 1), (801, 2), (802, 1);

-- A corporate price group (kind C) of units 1 and 2.
INSERT INTO tund_grupos_unidade (tund_grupo_unidade_pk, tund_descricao, tund_tipo_grupo,
                                 tund_cor_grupo)
VALUES (1, 'PRECOS CAPITAL', 'C', 5649426);
INSERT INTO tlnk_unidade_grupo (tlnk_grupo_unidade_fk_pk, tlnk_unidade_fk_pk) VALUES (1, 1), (1, 2);

-- Goods classification.
INSERT INTO tmer_grupo_mercadoria (tmer_grupo_mercadoria_pk, tmer_descricao, tmer_tipo_servico,
                                   tmer_solic_desc_complementar, tmer_desabilita_selfcheckout,
                                   tmer_desc_max_individual, tmer_desc_atv_cartao,
                                   tmer_coleta_dado)
VALUES ('ELE', 'ELETRONICOS', 'B', 'N', 'N', 10, 0, 'B'),
       ('CEL', 'TELEFONIA', 'A', 'N', 'S', 5, 2.5, 'A');
INSERT INTO tmer_subgrupo_mercadoria (tmer_subgrupo_mercadoria_pk, tmer_descricao)
VALUES ('TVS', 'TELEVISORES'), ('AUD', 'AUDIO'), ('ACS', 'ACESSORIOS'), ('SMP', 'SMARTPHONES');
INSERT INTO tmer_grupo_prazo (tmer_grupo_prazo_pk, tmer_descricao)
VALUES ('030', 'PRAZO 30 DIAS'), ('060', 'PRAZO 60 DIAS');
INSERT INTO tmer_linha_venda (tmer_linha_venda_pk, tmer_nome)
VALUES ('L01', 'LINHA IMAGEM E SOM'), ('L02', 'LINHA MOVEL');
INSERT INTO tmer_tipo_mercadoria (tmer_tipo_mercadoria_pk, tmer_descricao)
VALUES ('REV', 'REVENDA'), ('SER', 'SERVICO');

-- Family 1 takes promotional prices together (1003, 1004, 1005 in packages of 12, 1006 of 6);
-- family 2 does not.
INSERT INTO tmer_familia (tmer_familia_pk, tmer_descricao, tmer_aplica_preco_prom_evda)
VALUES (1, 'CABOS', 'S'), (2, 'AUDIO PORTATIL', 'N');

-- A dozen goods: 1001.1 has secondary code 1, 2004 is of origin 'N'.
INSERT INTO tmer_mercadoria (tmer_codigo_pri_pk, tmer_codigo_sec_pk, tmer_nome, tmer_referencia,
                             tmer_codigo_barras_ukn, tmer_unidade_fisica_fk, tmer_qtde_emb_venda,
                             tmer_grupo_mercadoria_fk, tmer_subgrupo_mercadoria_fk,
                             tmer_tipo_mercadoria_fk, tmer_origem_mercadoria)
VALUES (1001, 0, 'TV LED 32 POLEGADAS', 'TV32-HD', '7890000010010', 'UN', 1, 'ELE', 'TVS', 'REV', 'S'),
       (1001, 1, 'TV LED 32 POLEGADAS MOSTRUARIO', 'TV32-HD', NULL, 'UN', 1, 'ELE', 'TVS', 'REV', 'S'),
       (1002, 0, 'TV LED 50 POLEGADAS 4K', 'TV50-4K', '7890000010027', 'UN', 1, 'ELE', 'TVS', 'REV', 'S'),
       (1003, 0, 'CABO HDMI 2M', 'HDMI-2', '7890000010034', 'PC', 12, 'ELE', 'ACS', 'REV', 'S'),
       (1004, 0, 'CABO HDMI 5M', 'HDMI-5', '7890000010041', 'PC', 12, 'ELE', 'ACS', 'REV', 'S'),
       (1005, 0, 'CABO USB-C 1M', 'USBC-1', '7890000010058', 'PC', 12, 'ELE', 'ACS', 'REV', 'S'),
       (1006, 0, 'CABO USB-C 2M', 'USBC-2', '7890000010065', 'PC', 6, 'ELE', 'ACS', 'REV', 'S'),
       (1007, 0, 'FONE DE OUVIDO BLUETOOTH', 'FONE-BT', '7890000010072', 'UN', 1, 'ELE', 'AUD', 'REV', 'S'),
       (1008, 0, 'CAIXA DE SOM PORTATIL', 'SOM-P10', '7890000010089', 'UN', 1, 'ELE', 'AUD', 'REV', 'S'),
       (2001, 0, 'SMARTPHONE 128GB', 'SMF-128', '7890000020019', 'UN', 1, 'CEL', 'SMP', 'REV', 'S'),
       (2002, 0, 'SMARTPHONE 256GB', 'SMF-256', '7890000020026', 'UN', 1, 'CEL', 'SMP', 'REV', 'S'),
       (2003, 0, 'CAPA PROTETORA SMARTPHONE', 'CAPA-01', '7890000020033', 'UN', 1, 'CEL', 'ACS', 'REV', 'S'),
       (2004, 0, 'CHIP PRE-PAGO', 'CHIP-PP', '7890000020040', 'UN', 1, 'CEL', 'ACS', 'SER', 'N');

-- Stock rows: 2002 only in unit 1; 2003 without price in unit 1.
INSERT INTO tmer_estoque (tmer_unidade_fk_pk, tmer_codigo_pri_fk_pk, tmer_codigo_sec_fk_pk,
                          tmer_preco_venda, tmer_ativo_venda, tmer_fornecedor_principal_fk,
                          tmer_grupo_prazo_fk, tmer_linha_venda_fkn, tmer_familia_fkn,
                          tmer_grupo_icms_saida_fk)
SELECT u, pri, sec, CASE WHEN u = 2 THEN round(preco * 1.05, 2) ELSE preco END, 'S', forn, prazo,
       linha, fam, 'T18'
  FROM (VALUES (1001, 0, 1299.90, 100, '060', 'L01', NULL::integer),
               (1001, 1, 999.00, 100, '060', 'L01', NULL),
               (1002, 0, 2899.00, 100, '060', 'L01', NULL),
               (1003, 0, 29.90, 200, '030', 'L01', 1),
               (1004, 0, 49.90, 200, '030', 'L01', 1),
               (1005, 0, 39.90, 200, '030', 'L01', 1),
               (1006, 0, 54.90, 200, '030', 'L01', 1),
               (1007, 0, 199.90, 12345, '030', 'L01', 2),
               (1008, 0, 349.90, 12345, '030', 'L01', 2),
               (2001, 0, 1899.00, 100, '060', 'L02', NULL),
               (2003, 0, 59.90, 12345, '030', 'L02', NULL),
               (2004, 0, 15.00, 12345, '030', 'L02', NULL)) AS g(pri, sec, preco, forn, prazo,
                                                               linha, fam)
 CROSS JOIN (VALUES (1), (2)) AS u(u);
INSERT INTO tmer_estoque (tmer_unidade_fk_pk, tmer_codigo_pri_fk_pk, tmer_codigo_sec_fk_pk,
                          tmer_preco_venda, tmer_ativo_venda, tmer_fornecedor_principal_fk,
                          tmer_grupo_prazo_fk, tmer_linha_venda_fkn, tmer_grupo_icms_saida_fk)
VALUES (1, 2002, 0, 2499.00, 'S', 100, '060', 'L02', 'T18');
UPDATE tmer_estoque SET tmer_preco_venda = 0
 WHERE tmer_unidade_fk_pk = 1 AND tmer_codigo_pri_fk_pk = 2003 AND tmer_codigo_sec_fk_pk = 0;

-- Sellers and sales regions; sellers 1 and 2 work in unit 1, 2 and 3 in unit 2.
INSERT INTO tvnd_vendedor (tvnd_vendedor_pk, tvnd_nome)
VALUES (1, 'CARLOS ALBERTO SOUZA'), (2, 'MARIA APARECIDA LIMA'), (3, 'JOAO PEDRO SANTOS');
INSERT INTO tlnk_vendedor_unidade (tlnk_unidade_fk_pk, tlnk_vendedor_fk_pk)
VALUES (1, 1), (1, 2), (2, 2), (2, 3);
INSERT INTO tvnd_regiao (tvnd_regiao_pk, tvnd_nome) VALUES ('001', 'CAPITAL'), ('002', 'INTERIOR');

-- Customer types, groups, a store chain and delivery routes.
INSERT INTO tcli_tipo (tcli_tipo_cliente_pk, tcli_nome_tipo)
VALUES ('CAD', 'CADASTRO'), ('VAR', 'VAREJO');
INSERT INTO tcli_grupo (tcli_grupo_pk, tcli_grupo_nome)
VALUES ('CAD', 'CADASTRO'), ('VIP', 'CLIENTES ESPECIAIS');
INSERT INTO tcli_rede_loja (tcli_rede_loja_pk, tcli_nome_rede_loja) VALUES (1, 'REDE ALFA');
INSERT INTO tbas_rota_entrega (tbas_rota_pk, tbas_nome)
VALUES ('R001', 'ROTA CENTRO'), ('R002', 'ROTA INTERIOR');

-- Customers (code = base + check digit): 10017 of units 1 and 2, 10026 of unit 1, 10035 of
-- unit 2, 1234567893 of units 1 and 2 (inactive in unit 2), 10053 the card administrator.
INSERT INTO tcli_cliente (tcli_cliente_pk, tcli_tipo_cliente_fk, tcli_cliente_grupo_fk,
                          tcli_rede_loja_fkn, tcli_classe, tcli_nome_razao, tcli_fantasia,
                          tcli_endereco, tcli_bairro, tcli_cidade_cep_fk, tcli_endereco_cobranca,
                          tcli_bairro_cobranca, tcli_cidade_cep_cobr_fk, tcli_fone1_ddd,
                          tcli_fone1_prefixo, tcli_fone1_final, tcli_tipo_pessoa,
                          tcli_num_documento, tcli_inscricao_estadual, tcli_data_cadastramento,
                          tcli_data_fundacao, tcli_classificacao_fiscal, tcli_emite_duplicata,
                          tcli_conceito, tcli_situacao, tcli_alvara_permite_controlado,
                          tcli_coligado, tcli_inscricao_anvisa, tcli_emite_promissoria)
VALUES (10017, 'VAR', 'CAD', NULL, 'C', 'ANA PAULA FERREIRA', 'ANA', 'AV PAULISTA 1000',
        'BELA VISTA', '01310100', 'AV PAULISTA 1000', 'BELA VISTA', '01310100', '11', '3251',
        '1000', 'F', '52998224725', 'ISENTO', DATE '2025-05-10', DATE '1985-07-21', 'CO', 'N',
        'C', 'N', 'N', 'N', 'N', 'N'),
       (10026, 'CAD', 'VIP', 1, 'C', 'MERCADO BOM PRECO LTDA', 'BOM PRECO', 'RUA BARAO DE JAGUARA 55',
        'CENTRO', '13000000', 'RUA BARAO DE JAGUARA 55', 'CENTRO', '13000000', '19', '3232',
        '5500', 'J', '11222333000181', 'ISENTO', DATE '2025-06-01', DATE '2001-03-15', 'CO', 'S',
        'B', 'N', 'N', 'N', 'N', 'N'),
       (10035, 'VAR', 'CAD', NULL, 'C', 'RICARDO MONTEIRO', 'RICARDO', 'RUA DO OUVIDOR 20',
        'CENTRO', '20040020', 'RUA DO OUVIDOR 20', 'CENTRO', '20040020', '21', '2222', '3030',
        'F', '11144477735', 'ISENTO', DATE '2025-08-20', DATE '1990-11-02', 'CO', 'N', 'C', 'N',
        'N', 'N', 'N', 'N'),
       (1234567893, 'CAD', 'CAD', 1, 'C', 'COMERCIAL DELTA LTDA', 'DELTA', 'RUA AUGUSTA 500',
        'CONSOLACAO', '01000000', 'RUA AUGUSTA 500', 'CONSOLACAO', '01000000', '11', '3120',
        '5000', 'J', '60701190000104', 'ISENTO', DATE '2025-09-01', DATE '1998-01-10', 'CO', 'N',
        'C', 'N', 'N', 'N', 'N', 'N'),
       (10053, 'CAD', 'CAD', NULL, 'C', 'ADMINISTRADORA DE CARTOES SA', 'ADM CARTOES',
        'AV BRIGADEIRO FARIA LIMA 3000', 'ITAIM BIBI', '01000000', 'AV BRIGADEIRO FARIA LIMA 3000',
        'ITAIM BIBI', '01000000', '11', '4004', '0001', 'J', '04252011000110', 'ISENTO',
        DATE '2025-01-02', DATE '1995-04-04', 'CO', 'N', 'C', 'N', 'N', 'N', 'N', 'N');
INSERT INTO tlnk_cliente_unidade (tlnk_cliente_fk_pk, tlnk_unidade_fk_pk, tlnk_regiao_fk,
                                  tlnk_grupo_comissao_fk, tlnk_vendedor_padrao_fk,
                                  tlnk_natureza_movimentacao, tlnk_tipo_venda_padrao,
                                  tlnk_desc_promocional, tlnk_tipo_cobranca, tlnk_ativo,
                                  tlnk_bloqueio_venda, tlnk_cliente_especial,
                                  tlnk_desc_cond_venda_loja_entr, tlnk_limite_credito,
                                  tlnk_tipo_pagamento, tlnk_rota_padrao_fkn,
                                  tlnk_tipo_entrega_padrao)
VALUES (10017, 1, '001', 1, 1, 'VM', 'P', 0, 'CA', 'S', 'C', 'N', 'S', 2000, '''DN'', ''CT''', 1, 'A'),
       (10017, 2, '001', 1, 2, 'VM', 'P', 0, 'CA', 'S', 'C', 'N', 'S', 2000, '''DN'', ''CT''', 1, 'A'),
       (10026, 1, '002', 1, 2, 'VM', 'P', 0, 'CA', 'S', 'C', 'N', 'S', 15000, '''BO'', ''DN''', 1, 'A'),
       (10035, 2, '001', 1, 3, 'VM', 'P', 0, 'CA', 'S', 'C', 'N', 'S', 1000, '''DN''', 1, 'A'),
       (1234567893, 1, '001', 1, 1, 'VM', 'P', 0, 'CA', 'S', 'C', 'N', 'S', 5000, '''DN''', 1, 'A'),
       (1234567893, 2, '001', 1, 2, 'VM', 'P', 0, 'CA', 'N', 'C', 'N', 'S', 5000, '''DN''', 1, 'A'),
       (10053, 1, '001', 1, 1, 'VM', 'P', 0, 'CA', 'S', 'C', 'N', 'S', 0, '''CT''', 1, 'A'),
       (10053, 2, '001', 1, 2, 'VM', 'P', 0, 'CA', 'S', 'C', 'N', 'S', 0, '''CT''', 1, 'A');
INSERT INTO tlnk_cliente_vendedor (tlnk_vendedor_fk_pk, tlnk_cliente_fk_pk, tlnk_unidade_fk_pk)
VALUES (1, 10017, 1), (2, 10017, 2), (2, 10026, 1), (3, 10035, 2), (1, 1234567893, 1);
INSERT INTO tlnk_cliente_rota (tlnk_cliente_fk_pk, tlnk_unidade_fk_pk, tlnk_rota_fk_pk)
VALUES (10017, 1, 'R001'), (10026, 1, 'R002'), (1234567893, 1, 'R001');

-- Sales conditions: unit 1 has two active and one inactive, unit 2 two active.
INSERT INTO tped_condicao_venda (tped_condicao_venda_pk, tped_unidade_fk, tped_nome,
                                 tped_temporaria, tped_venda_normal, tped_prevenda,
                                 tped_venda_promocional, tped_tipo_prazo, tped_qtde_parcelas,
                                 tped_criterio_valor_minimo, tped_valor_minimo_pedido,
                                 tped_desconto_geral, tped_acrescimo_geral,
                                 tped_venda_interna_varejo, tped_venda_balcao_atacado,
                                 tped_concede_desc_avista, tped_concede_desc_aprazo,
                                 tped_conceito_cliente, tped_ativa, tped_pagto_icms_retido,
                                 tped_associa_promocao, tped_criterio_acrescimo_prazo,
                                 tped_valor_acresce_prazo, tped_quant_acresce_prazo,
                                 tped_item_acresce_prazo, tped_prazo_acrescimo,
                                 tped_acrescimo_classif_fiscal, tped_destaca_desconto_item,
                                 tped_todos_clientes)
VALUES (1, 1, 'A VISTA', 'N', 'S', 'N', 'N', 'PC', 1, 'CV', 0, 0, 0, 'S', 'S', 'N', 'N', 'E',
        'S', '3', 'N', 'N', 0, 0, 0, 0, 0, 'N', 'S'),
       (2, 1, '30/60/90', 'N', 'S', 'N', 'N', 'PC', 3, 'CV', 300, 0, 0, 'S', 'S', 'N', 'N', 'E',
        'S', '3', 'N', 'N', 0, 0, 0, 0, 0, 'N', 'N'),
       (3, 1, 'ENTRADA + 30', 'N', 'S', 'N', 'N', 'PC', 2, 'CV', 100, 0, 0, 'S', 'S', 'N', 'N',
        'E', 'N', '3', 'N', 'N', 0, 0, 0, 0, 0, 'N', 'N'),
       (4, 2, 'A VISTA', 'N', 'S', 'N', 'N', 'PC', 1, 'CV', 0, 0, 0, 'S', 'S', 'N', 'N', 'E', 'S',
        '3', 'N', 'N', 0, 0, 0, 0, 0, 'N', 'S'),
       (5, 2, '30/60', 'N', 'S', 'N', 'N', 'PC', 2, 'CV', 200, 0, 0, 'S', 'S', 'N', 'N', 'E', 'S',
        '3', 'N', 'N', 0, 0, 0, 0, 0, 'N', 'N');
INSERT INTO tped_condicao_venda_prazo (tped_condicao_venda_fk_pk, tped_numero_parcela_pk,
                                       tped_prazo_parcela, tped_percent_parcela,
                                       tped_desc_financ_parcela, tped_antec_desc_parcela)
VALUES (1, 1, 0, 100, 0, 0),
       (2, 1, 30, 33.34, 0, 0), (2, 2, 60, 33.33, 0, 0), (2, 3, 90, 33.33, 0, 0),
       (3, 1, 0, 50, 0, 0), (3, 2, 30, 50, 2, 5),
       (4, 1, 0, 100, 0, 0),
       (5, 1, 30, 50, 0, 0), (5, 2, 60, 50, 0, 0);
INSERT INTO tlnk_cliente_condicao (tlnk_unidade_fk_pk, tlnk_cliente_fk_pk,
                                   tlnk_condicao_venda_fk_pk)
VALUES (1, 10017, 1), (1, 10017, 2), (2, 10017, 4), (1, 10026, 1), (1, 10026, 2),
       (2, 10035, 4), (2, 10035, 5), (1, 1234567893, 1), (1, 10053, 1), (2, 10053, 4);
INSERT INTO tped_condicao_compra (tped_condicao_compra_pk, tped_nome, tped_data_cadastro,
                                  tped_numero_parcelas)
VALUES (1, 'A VISTA', DATE '2025-01-02', 1), (2, '28/56', DATE '2025-01-02', 2);

-- Cards per unit; card 3 of unit 1 is inactive.
INSERT INTO ttes_cartao_credito (ttes_cartao_credito_pk, ttes_unidade_fk_pk,
                                 ttes_cliente_central_fk, ttes_nome, ttes_taxa_adm,
                                 ttes_taxa_adm_a_prazo, ttes_abate_taxa_adm, ttes_juros,
                                 ttes_parcelamento_adm, ttes_debito_credito_ambos,
                                 ttes_parcela_sim_nao, ttes_predata, ttes_cdc,
                                 ttes_dia_vencimento, ttes_vendedor_central_fk,
                                 ttes_tipo_titulo_fk, ttes_usa_tef, ttes_codigo_cartao_sitef,
                                 ttes_codigo_rede_sitef, ttes_parcela_inicial,
                                 ttes_parcela_final, ttes_parcela_minima, ttes_status,
                                 ttes_percentual_desc_promo, ttes_cnpj_credenciadora,
                                 ttes_bandeira_sefaz, ttes_coeficiente_juros)
VALUES (1, 1, 10053, 'VISA CREDITO', 2.5, 3.5, 'N', 0, 'C', 'C', 'S', 'N', 'N', 30, 1, 15, 'S',
        '00001', '00005', 1, 10, 50, 'A', 0, '01027058000191', '01', 0),
       (2, 1, 10053, 'MASTERCARD CREDITO', 2.5, 3.5, 'N', 0, 'C', 'C', 'S', 'N', 'N', 30, 1, 15,
        'S', '00002', '00005', 1, 10, 50, 'A', 0, '01027058000191', '02', 0),
       (3, 1, 10053, 'ELO DEBITO', 1.5, 1.5, 'N', 0, 'A', 'D', 'N', 'N', 'N', 1, 1, 15, 'S',
        '00003', '00005', 1, 1, 0, 'B', 0, '01027058000191', '99', 0),
       (1, 2, 10053, 'VISA CREDITO', 2.5, 3.5, 'N', 0, 'C', 'C', 'S', 'N', 'N', 30, 2, 15, 'S',
        '00001', '00005', 1, 10, 50, 'A', 0, '01027058000191', '01', 0),
       (2, 2, 10053, 'MASTERCARD CREDITO', 2.5, 3.5, 'N', 0, 'C', 'C', 'S', 'N', 'N', 30, 2, 15,
        'S', '00002', '00005', 1, 10, 50, 'A', 0, '01027058000191', '02', 0);
