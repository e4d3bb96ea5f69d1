-- Demo records of the client's registers that demo_client.sql leaves empty, loaded after it
-- (scripts/run.sh client): each register's search lists at least one record its form takes.

-- Manufacturers, PDV freights, tax rate groups and fiscal benefit codes.
INSERT INTO tbas_fabricante (tbas_codigo_pk, tbas_descricao)
VALUES (1, 'SAMSUNG'), (2, 'LG ELECTRONICS');
INSERT INTO tbas_frete_pdv (tbas_codigo_pk, tbas_descricao, tbas_valor, tbas_ativo)
VALUES (1, 'ENTREGA NA CIDADE', 15.00, 'S'), (2, 'ENTREGA NA REGIAO', 35.00, 'S');
INSERT INTO tbas_aliquota_grupo (tbas_uf_pk, tbas_grupo_pk, tbas_aliquota)
VALUES ('SP', 'G1', 18), ('RJ', 'G1', 20);
INSERT INTO tbas_codigo_beneficio_fiscal (tbas_codigo_benefico_pk, tbas_descricao,
                                          tbas_inicio_vigencia, tbas_final_vigencia)
VALUES ('SP810001', 'ISENCAO DE ICMS', CURRENT_DATE - 365, CURRENT_DATE + 365);

-- A sales period of this month in units 1 and 2.
INSERT INTO tvnd_periodo_venda (tvnd_unidade_fk_pk, tvnd_periodo_pk, tvnd_data_inicial,
                                tvnd_data_final, tvnd_mensagem, tvnd_valor_meta)
SELECT u, 'MES CORRENTE', date_trunc('month', CURRENT_DATE)::date,
       (date_trunc('month', CURRENT_DATE) + interval '1 month - 1 day')::date,
       'Meta do mes corrente', 50000
  FROM (VALUES (1), (2)) AS units(u);

-- Reasons of PDV operations.
INSERT INTO tbas_motivo_cancelamento (tbas_pk, tbas_texto, tbas_tipo, tbas_ativo)
VALUES (1, 'CLIENTE DESISTIU', 'C', 'S'), (2, 'ERRO DE DIGITACAO', 'C', 'S');

-- A POS card machine of store 2 on network 0101.
INSERT INTO tpos_pos (tpos_pos_pk, tpos_nome, tpos_serial, tpos_unidade_fk)
VALUES (1, 'POS CAIXA 1', 'SN-DEMO-0001', 2);
INSERT INTO tlnk_pos_rede_cartao (tlnk_pos_fk_pk, tlnk_rede_cartao_fk_pk) VALUES (1, '0101');

-- A digital wallet and the instalment slip texts of the card of code 1 (the fixed plan
-- highlighted).
INSERT INTO ttes_carteira_digital (ttes_codigo_pk, ttes_descricao, ttes_finalizadora_sap,
                                   ttes_instituicao_sap, ttes_cod_pagto_apli_sap)
VALUES ('PIX', 'PIX', 'ZPIX', 'I001', 'C001');
INSERT INTO ttes_configuracao_sorocred (ttes_codigo_pk, ttes_titulo_fixa, ttes_mensagem_fixa,
                                        ttes_rodape_fixa, ttes_titulo_cjuros,
                                        ttes_mensagem_cjuros, ttes_rodape_cjuros,
                                        ttes_titulo_sjuros, ttes_mensagem_sjuros,
                                        ttes_rodape_sjuros, ttes_destaque)
VALUES (1, 'PARCELA FIXA', 'PAGUE EM PARCELAS FIXAS', 'CONSULTE', 'COM JUROS',
        'PARCELAS COM JUROS DO CARTAO', 'CONSULTE', 'SEM JUROS', 'PARCELAS SEM JUROS',
        'CONSULTE', 'A');

-- A marketplace payment form of the signed stores, its slip the repository's delivery layout.
INSERT INTO tbas_forma_mkt (tbas_codigo_pk, tbas_descricao, tbas_permite_outro_rec,
                            tbas_solicita_pedido_origem, tbas_solicita_parcelamento,
                            tbas_finalizadora_sap, tbas_meio_venda, tbas_emite_controle_entrega,
                            tbas_emite_controle_dest, tbas_arquivo_controle_fk, tbas_ativo)
VALUES (1, 'MARKETPLACE DEMO', 'N', 'S', 'N', 'ZMKT', 'MKT', 'S', 'N', 1, 'S');
INSERT INTO tlnk_forma_mkt_unidade (tlnk_forma_mkt_fk_pk, tlnk_unidade_fk_pk)
VALUES (1, 21), (1, 30);

-- A self-checkout configuration of store 2, its pictures the repository's logo.
INSERT INTO tpar_self_checkout (tpar_selfcheckout_params_pk, tpar_descricao, tpar_cor_default_1,
                                tpar_cor_default_2, tpar_cor_default_3, tpar_logo_cliente_1_fk,
                                tpar_logo_cliente_2_fk, tpar_img_agradecimento_fk,
                                tpar_logo_empresa_fk, tpar_as_cor_default_1,
                                tpar_as_cor_default_2, tpar_as_img_fundo_fk,
                                tpar_as_img_fundo_2_fk, tpar_as_img_mercadoria_fk,
                                tpar_as_cor_font_1, tpar_as_cor_font_2)
VALUES (1, 'AUTOATENDIMENTO LOJA CENTRO', 'clNavy', 'clWhite', 'clSilver', 2, 2, 2, 2, 'clNavy',
        'clWhite', 2, 2, 2, 'clBlack', 'clWhite');
INSERT INTO tpar_self_unidades (tpar_self_fk_pk, tpar_self_unidade_fk) VALUES (1, 2);

-- The PDV network map's login of store 2.
INSERT INTO tpar_edi_pos_controle (tpar_unidade_fk_pk, tpar_username, tpar_password, tpar_key)
VALUES (2, 'lojacentro', 'demo2026', 'CHAVEDEMO02');

-- A PDV version in use.
INSERT INTO tsys_controle (tsys_produto, tsys_numero_versao, tsys_release, tsys_data_versao,
                           tsys_ativa, tsys_md5, tsys_sp)
VALUES ('ZEMORAPDV', 2.1, '0', CURRENT_DATE - 30, 'S', NULL, 0);

-- An SQL command of the super user.
INSERT INTO tsys_comando_sql (tsys_comando_pk, tsys_titulo, tsys_chave_uk, tsys_observacao,
                              tsys_comando)
VALUES (1, 'UNIDADES', 'UNIDADES', 'As unidades de negocio',
        'SELECT tund_unidade_pk, tund_fantasia FROM tund_unidade ORDER BY 1');
INSERT INTO tlnk_comando_usuario (tlnk_comando_fk_pk, tlnk_usuario_fk_pk) VALUES (1, 999);

-- Phone insurance premiums.
INSERT INTO tbas_enquadramento (tbas_plano, tbas_prazo, tbas_faixa_ini, tbas_faixa_fim,
                                tbas_valor_premio, tbas_cobertura, tbas_categoria,
                                tbas_tipo_garantia)
VALUES ('P1', 12, 1, 1000, 49, 'TROCA', 'PEQUENO PORTE', 'Y'),
       ('P1', 24, 1, 1000, 89, 'TROCA', 'PEQUENO PORTE', 'Y');

-- Promotions of this month: a sale campaign (its coupon the repository's coupon image), a
-- combined sale, a cascade and a price promotion.
INSERT INTO tcam_campanha (tcam_campanha_pk, tcam_titulo, tcam_data_inicio, tcam_data_fim,
                           tcam_status, tcam_cupom_multiple, tcam_cupom_max, tcam_nubelo,
                           tcam_imagem_fk)
VALUES (1, 'CAMPANHA DO MES', CURRENT_DATE, CURRENT_DATE + 30, 'OPENED', 1, 3, 0, 3);
INSERT INTO tped_promocao_vda_casada (tped_codigo_promo_pk, tped_descricao, tped_tipo_promocao,
                                      tped_quantidade_venda, tped_valor_desconto,
                                      tped_data_inicial, tped_data_final, tped_ativa,
                                      tped_tipo_valor)
VALUES (1, 'KIT TV E SUPORTE', 'A', NULL, 10, CURRENT_DATE, CURRENT_DATE + 30, 'S', 'B');
INSERT INTO tped_prom_vda_casada_mercs (tped_promocao_codigo_fk_pk, tped_codigo_pri_fk_pk,
                                        tped_codigo_sec_fk_pk, tped_quantidade,
                                        tped_obrigatorio, tped_item_base)
VALUES (1, 1003, 0, 1, 'S', 'S'), (1, 1004, 0, 2, 'N', 'N');
INSERT INTO tped_prom_vda_casada_unid VALUES (1, 1), (1, 2);
INSERT INTO tped_promocao_cascata (tped_codigo_pk, tped_descricao, tped_tipo_prom,
                                   tped_data_inicio, tped_data_fim, tped_ativa, tped_qtd_base,
                                   tped_percentual, tped_sele_unidade, tped_sele_mercs,
                                   tped_sele_cartao, tped_sele_grupo, tped_sele_subgrupo,
                                   tped_sele_tipo, tped_sele_forn, tped_sele_linha_venda,
                                   tped_base_valor_itens, tped_cupom_brinde,
                                   tped_qtde_por_venda, tped_valor_desconto)
VALUES (1, 'LEVE 3 PAGUE MENOS', 'A', CURRENT_DATE, CURRENT_DATE + 30, 'S', 3, 10, 'S', 'S',
        'T', 'T', 'T', 'T', 'T', 'T', 'A', 'A', 1, 0);
INSERT INTO tped_promo_casca_sel VALUES (1, 'A', 1, NULL, NULL), (1, 'A', 2, NULL, NULL),
                                        (1, 'E', 1003, 0, NULL);
INSERT INTO tped_promocao VALUES
    (1, 1, 'PROMOCAO DO MES', CURRENT_DATE, CURRENT_DATE + 30, 1, 0, 'N', 'N', 'N', 'N', 'PR',
     'N', 'A', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N');

-- The carrier of unit 1 serves store 2 as well.
INSERT INTO tbas_transportador
SELECT 2, tbas_transportador_pk, tbas_nome, tbas_endereco, tbas_bairro, tbas_cidade_cep_fk,
       tbas_fone_ddd, tbas_fone_prefixo, tbas_fone_final, tbas_contato, tbas_cnpj_cpf,
       tbas_tipo_pessoa, tbas_inscr_estadual, tbas_taxa_frete, tbas_taxa_redespacho,
       tbas_taxa_conhecimento, tbas_taxa_icms_outros_estados, tbas_taxa_icms_estado,
       tbas_taxa_advaloren, tbas_fornecedor_fkn
  FROM tbas_transportador WHERE tbas_unidade_fk_pk = 1;
INSERT INTO tlnk_fornecedor_unidade
SELECT tbas_fornecedor_fkn, 2 FROM tbas_transportador
 WHERE tbas_unidade_fk_pk = 2 AND tbas_fornecedor_fkn IS NOT NULL
ON CONFLICT DO NOTHING;
