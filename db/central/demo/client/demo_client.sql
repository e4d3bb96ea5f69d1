-- Demo data of the client's main run (scripts/run.sh client), loaded once after db/central/ and
-- db/central/demo/. Units 2 and 3 beside the schema's unit 1, suppliers, a carrier, customers and
-- goods (the tests' catalogue, loaded from it), the units of the service's two demo stores (21 and
-- 30, signed in TLOJA_SAP by db/central/demo/), fiscal printers with the day-closes of the last
-- week, sales with discounts and a phone insurance sale, card networks and operators, and files
-- of the PDV file repository. Its one TLOJA_SAP row (store 2, for the PDV network map and the
-- data diffusion) belongs to another service installation: the service's run copies nothing of
-- it. Every record passes its form's own rules.

\set sem_lojas_sap
\ir ../../../../testsupport/catalogo.sql

-- Every unit as its register requires it: type, address, postal code, registrations.
INSERT INTO tund_unidade (tund_unidade_pk, tund_razao_social, tund_fantasia, tund_cnpj)
VALUES (21, 'ZEMORA COMERCIO DE VAREJO LTDA', 'LOJA SUL', '11444777000242'),
       (30, 'ZEMORA COMERCIO DE VAREJO LTDA', 'LOJA LESTE', '11444777000323');
INSERT INTO tsys_global_flags (tsys_unidade_fk_pk, tsys_servico_ativo, tsys_tipo_bloqueio)
VALUES (21, 'N', 'N'), (30, 'N', 'N') ON CONFLICT DO NOTHING;
UPDATE tund_unidade u
   SET tund_tipo_unidade = d.tipo, tund_endereco = d.endereco, tund_bairro = d.bairro,
       tund_cidade_cep_fk = d.cep, tund_inscricao_estadual = d.ie,
       tund_inscricao_municipal = d.im, tund_fone_ddd = '11', tund_fone_prefixo = '3251',
       tund_fone_final = d.fone
  FROM (VALUES (1, 'C', 'AV PAULISTA 1000', 'BELA VISTA', '01310100', '110042490114', '1001', '1000'),
               (2, 'F', 'RUA DA CONSOLACAO 200', 'CONSOLACAO', '01310100', '110042490220', '1002', '1002'),
               (3, 'F', 'AV BRASIL 300', 'CENTRO', '13000000', '244100520310', '1003', '1003'),
               (21, 'F', 'RUA DOS ANDRADAS 21', 'CENTRO', '20040020', '77123421', '1021', '1021'),
               (30, 'F', 'AV RIO BRANCO 30', 'CENTRO', '20040020', '77123430', '1030', '1030'))
           AS d(unidade, tipo, endereco, bairro, cep, ie, im, fone)
 WHERE u.tund_unidade_pk = d.unidade;

-- The billing date of every unit, shown in the client's header, is the day the demo is loaded.
INSERT INTO tpar_faturamento_atacado (tpar_unidade_fk_pk, tpar_data_faturamento,
                                      tpar_usa_cartao_senha_sup)
VALUES (21, CURRENT_DATE, 'N'), (30, CURRENT_DATE, 'N');
UPDATE tpar_faturamento_atacado SET tpar_data_faturamento = CURRENT_DATE;

-- The catalogue's sellers' users, with passwords their register takes (6 to 10 characters).
UPDATE tsys_usuario SET tsys_senha = 'vendas' || tsys_usuario_pk
 WHERE tsys_usuario_pk IN (801, 802);

-- The demo user: units 1 and 2, rights on the general register and the discount reports.
INSERT INTO tsys_usuario (tsys_usuario_pk, tsys_proprietario_fk, tsys_setor_fk, tsys_nome,
                          tsys_senha, tsys_tipo_bloqueio)
VALUES (500, 999, 1, 'DEMONSTRACAO', 'demo500', 'N');
INSERT INTO tlnk_usuario_unidade (tlnk_usuario_fk, tlnk_unidade_fk) VALUES (500, 1), (500, 2);
INSERT INTO tsys_usuario_acesso (tsys_usuario_fk_pk, tsys_unidade_fk_pk, tsys_update_fk_pk,
                                 tsys_menu_item_pk)
SELECT 500, u, 'ZEMORARETAIL', item
  FROM (VALUES (1), (2)) AS units(u)
 CROSS JOIN (VALUES ('MG_VAREJO_'), ('MG_CADASTRO_FAT_'), ('MG_MAN_CLIENTES_VAREJO_'),
                    ('MG_MAN_FORNECEDOR_'), ('MG_GRUPO_MERCADORIA_'), ('MG_Relatrios1'),
                    ('MG_REL_FAT_VENDAS_DESCONTO_'),
                    ('MG_REL_FAT_VENDAS_DESCONTO_SUMARIZADO_')) AS items(item);

-- Two fiscal printers, one per store, with their tax totalizers.
INSERT INTO tfis_equipamento_ecf (tfis_equipamento_ecf_pk, tfis_numero_serie,
                                  tfis_indicativo_mf_adic, tfis_tipo, tfis_modelo_fk,
                                  tfis_coo_troca_apl, tfis_versao_firmware, tfis_data_versao,
                                  tfis_hora_versao, tfis_issqn, tfis_versao_bibl,
                                  tfis_numero_ordem, tfis_data_cadastro, tfis_hora_cadastro)
VALUES (201, 'BE0201000000000001', NULL, 'ECF-IF', 1, NULL, '01.00.01', DATE '2024-01-02',
        '10:00:00', 'N', NULL, 1, DATE '2024-02-01', '08:00:00'),
       (301, 'DA0301000000000001', NULL, 'ECF-IF', 3, NULL, '02.00', DATE '2024-01-02',
        '10:00:00', 'N', NULL, 1, DATE '2024-02-01', '08:00:00');
INSERT INTO tfis_equipamento_ecf_tot (tfis_equipamento_ecf_fk_pk, tfis_indice_totalizador_ukn,
                                      tfis_aliquota_icms, tfis_aliquota_iss)
VALUES (201, 1, 18, 0), (201, 2, 7, 0), (301, 1, 18, 0), (301, 2, 12, 0);

-- A week of day-closes of both printers, on PDV 9 of their stores (yesterday and the six days
-- before), with their partial totals.
INSERT INTO tfis_registro60m (tfis_unidade_fk_pk, tfis_data_emissao_pk, tfis_numero_serie_pk,
                              tfis_numero_maquina_pk, tfis_contador_reducao_z, tfis_caixa_fk,
                              tfis_modelo, tfis_contador_reinicio, tfis_primeiro_documento,
                              tfis_ultimo_documento, tfis_venda_bruta, tfis_valor_totalizador,
                              tfis_importada)
SELECT p.unidade, CURRENT_DATE - d, p.serie, 1, 100 - d, 9, '2D', 1, (100 - d) * 50 + 1,
       (100 - d) * 50 + 40, p.bruta * 1000 * (8 - d), p.bruta * 1000 * (8 - d) + 5000 * (100 - d),
       'S'
  FROM (VALUES (2, 'BE0201000000000001', 1.25), (3, 'DA0301000000000001', 0.8))
           AS p(unidade, serie, bruta)
 CROSS JOIN generate_series(1, 7) AS d;
INSERT INTO tfis_registro60a (tfis_unidade_fk_pk, tfis_data_emissao_pk, tfis_numero_serie_pk,
                              tfis_contador_reducao_z_pk, tfis_situacao_tributaria_pk,
                              tfis_totalizador_parcial)
SELECT m.tfis_unidade_fk_pk, m.tfis_data_emissao_pk, m.tfis_numero_serie_pk,
       m.tfis_contador_reducao_z, t.situacao, round(m.tfis_venda_bruta * t.parte, 2)
  FROM tfis_registro60m m
 CROSS JOIN (VALUES ('1800', 0.7), ('F', 0.2), ('I', 0.1)) AS t(situacao, parte)
 WHERE m.tfis_numero_serie_pk IN ('BE0201000000000001', 'DA0301000000000001');

-- Their copies in the SAP day-close table, as the stores' day-closes reach it, already sent.
INSERT INTO treducaoz (id_pk, numero_loja_uk, numero_pdv_uk, numero_impressora_uk,
                       numero_serie_impressora_uk, data_hora_movimento_uk, coo,
                       data_hora_gravacao, coo_inicial, coo_final, gt_inicial, gt_final,
                       contador_reducao_z, cro, valor_acumulado, descontos_icms,
                       acrescimos_icms, cancelamentos_icms, sangria, suprimento, integrado,
                       digitada)
SELECT nextval('seq_reducaoz'), tfis_unidade_fk_pk, tfis_caixa_fk, tfis_numero_maquina_pk,
       tfis_numero_serie_pk, tfis_data_emissao_pk + TIME '22:00', tfis_ultimo_documento + 1,
       tfis_data_emissao_pk + TIME '22:05', tfis_primeiro_documento, tfis_ultimo_documento,
       tfis_valor_totalizador - tfis_venda_bruta, tfis_valor_totalizador,
       tfis_contador_reducao_z, tfis_contador_reinicio, tfis_venda_bruta, 0, 0, 0, 0, 0, 'S', 'N'
  FROM tfis_registro60m
 WHERE tfis_numero_serie_pk IN ('BE0201000000000001', 'DA0301000000000001');

-- Sales of the last week on PDV 9 of stores 2 and 3 (numbers the service's stores never use),
-- already integrated; about one in three with a discount, given by the operator or a
-- supervisor or by a promotion.
INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, numero_pdv_uk,
                        numero_impressora, numero_serie_impressora_uk, data_hora_transacao_uk,
                        tipo, cancelada, usuario_fk, vendedor, valor_bruto, valor_desconto,
                        valor_liquido, nome_consumidor, integrada)
SELECT nextval('seq_transacao'), s.loja, 9000 + d * 10 + n, 9, 1, s.serie,
       (CURRENT_DATE - d) + make_interval(hours => 9 + n), 'P', 'N', 500, 1 + n % 2,
       50 + n * 37.5, CASE WHEN n % 3 = 0 THEN 5 + n ELSE 0 END,
       50 + n * 37.5 - CASE WHEN n % 3 = 0 THEN 5 + n ELSE 0 END,
       (ARRAY['ANA', 'BRUNO', 'CARLA', 'DANIEL', 'ELISA', 'FABIO'])[1 + n % 6], 'S'
  FROM (VALUES (2, 'BE0201000000000001'), (3, 'DA0301000000000001')) AS s(loja, serie)
 CROSS JOIN generate_series(1, 7) AS d
 CROSS JOIN generate_series(1, 6) AS n;
-- Yesterday's last sale of store 2: a smartphone, insured below.
INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, numero_pdv_uk,
                        numero_impressora, numero_serie_impressora_uk, data_hora_transacao_uk,
                        tipo, cancelada, usuario_fk, vendedor, valor_bruto, valor_desconto,
                        valor_liquido, nome_consumidor, documento_consumidor, integrada)
VALUES (nextval('seq_transacao'), 2, 9017, 9, 1, 'BE0201000000000001',
        (CURRENT_DATE - 1) + TIME '16:00', 'P', 'N', 500, 2, 1993.95, 0, 1993.95,
        'ANA PAULA FERREIRA', '52998224725', 'S');
INSERT INTO ttransacao_descontos (id_pk, ttransacao_fk_uk, tipo, descricao, motivo, total,
                                  usuario_autorizacao)
SELECT nextval('seq_transacao'), t.id_pk, k.tipo, k.descricao, k.motivo, t.valor_desconto,
       k.usuario
  FROM ttransacao t
  JOIN (VALUES (0, 'DC', 'DESCONTO OPERADOR', 'CLIENTE FIEL', 500),
               (1, 'DS', 'DESCONTO SUPERVISOR', 'AVARIA', 999),
               (2, 'DP', 'PROMOCAO', 'OFERTA DA SEMANA', NULL))
           AS k(resto, tipo, descricao, motivo, usuario)
    ON k.resto = (t.numero_transacao_uk / 3) % 3
 WHERE t.numero_pdv_uk = 9 AND t.numero_loja_uk IN (2, 3) AND t.valor_desconto > 0;

-- The NFC-e (model 65, series 1) of store 2's sales on PDV 9, numbered in sale order; numbers 5
-- and 12 were never issued.
INSERT INTO ttransacao_nfce (id_pk, transacao_fk_uk, serie_nfe, num_nfe, cod_model_nfe,
                             data_hora_autorizacao)
SELECT nextval('seq_transacao'), t.id_pk, '1',
       t.ordem + CASE WHEN t.ordem >= 11 THEN 2 WHEN t.ordem >= 5 THEN 1 ELSE 0 END, 65,
       t.data_hora_transacao_uk
  FROM (SELECT id_pk, data_hora_transacao_uk,
               row_number() OVER (ORDER BY data_hora_transacao_uk) AS ordem
          FROM ttransacao WHERE numero_loja_uk = 2 AND numero_pdv_uk = 9) t;

-- The phone insurance of that smartphone (coupon 9017), sold next on the same PDV: one insured
-- device (ticket sequence 1), its insured customer and a cash receipt.
INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, numero_pdv_uk,
                        numero_impressora, numero_serie_impressora_uk, data_hora_transacao_uk,
                        tipo, cancelada, usuario_fk, vendedor, valor_bruto, valor_desconto,
                        valor_liquido, nome_consumidor, documento_consumidor,
                        segcel_cupom_origem, segcel_data_origem, integrada)
VALUES (nextval('seq_transacao'), 2, 9018, 9, 1, 'BE0201000000000001',
        (CURRENT_DATE - 1) + TIME '16:05', 'SC', 'N', 500, 2, 199, 0, 199,
        'ANA PAULA FERREIRA', '52998224725', 9017, (CURRENT_DATE - 1) + TIME '16:00', 'S');
INSERT INTO ttransacao_item (id_pk, transacao_fk_uk, numero_item_uk, codigo_primario_uk,
                             codigo_secundario_uk, ean, quantidade, valor_unitario, valor_total,
                             segcel_valor_produto, segcel_nserie, segcel_marca,
                             segcel_sequencial)
SELECT nextval('seq_transacao_item'), id_pk, 1, 2001, 0, 7890000020019, 1, 199, 199, 1993.95,
       '354812110457023', 'ZFONE', 1
  FROM ttransacao WHERE numero_loja_uk = 2 AND numero_transacao_uk = 9018 AND tipo = 'SC';
INSERT INTO ttransacao_cliente_segcel (id_pk, transacao_fk_uk, nome, endereco, numero, bairro,
                                       cidade, uf, cep, num_documento, fone_ddd, fone_prefixo,
                                       fone_sufixo, tipo_pessoa, sexo, data_nasc, estado_civil)
SELECT nextval('seq_ttransacao_cliente_segcel'), id_pk, 'ANA PAULA FERREIRA', 'AV PAULISTA', '1000',
       'BELA VISTA', 'SAO PAULO', 'SP', 1310100, '52998224725', '11', '3251', '1000', 'F', 'F',
       '21/07/1985', 'S'
  FROM ttransacao WHERE numero_loja_uk = 2 AND numero_transacao_uk = 9018 AND tipo = 'SC';
INSERT INTO ttransacao_recebimentos (id_pk, transacao_fk_uk, numero_recebimento_uk,
                                     numero_parcela, tipo_recebimento, valor_recebido)
SELECT nextval('seq_transacao_recebimentos'), id_pk, 1, 1, 1, 199
  FROM ttransacao WHERE numero_loja_uk = 2 AND numero_transacao_uk = 9018 AND tipo = 'SC';

-- Store 2's server and its PDV 9 for the PDV network map, named on the store's network: no
-- such host answers in the demo (the reserved name ".invalid" resolves nowhere), so the map
-- shows both OFFLINE beside the central figures. The store takes part in the data diffusion;
-- it is signed, as its register requires, but served by another service installation than the
-- demo's ("Demo") and with every integration flow off, so the service's run copies nothing of
-- it.
INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, host_servidor, nome_servidor_pdv,
                       ativa_transacao, ativa_reducaoz, ativa_vale, ativa_transacao_rfc,
                       ativa_reducaoz_rfc, ativa_difusao, tipo_extracao, data_inicio_extracao,
                       data_fim_extracao, diretorio_arquivos, diretorio_servidor_pdv,
                       data_inicio_integracao, assinatura, nome_servico)
VALUES (1002, 2, 'srv-loja02.invalid', 'srv-loja02.invalid', 'N', 'N', 'N', 'N', 'N', 'S', 'F',
        CURRENT_DATE - 30, CURRENT_DATE - 30, '/zemora/difusao', '/zemora/liberacao',
        CURRENT_DATE - 30, 'SRVLOJA02', 'Loja02');
-- Store 2's PDV 9 complete as its register saves it (its default sale condition one of the
-- store's); store 3's PDV 9, of the other fiscal printer.
INSERT INTO tcxa_caixa (tcxa_unidade_fk_pk, tcxa_caixa_pk, tcxa_nome, tcxa_ip,
                        tcxa_numero_serial_ecf, tcxa_bloqueio_operacional,
                        tcxa_fundo_troco_padrao, tcxa_condicao_venda_padrao_fkn,
                        tcxa_altera_condicao_venda, tcxa_online)
VALUES (2, 9, 'PDV 09', 'pdv09-loja02.invalid', 'BE0201000000000001', 'N', 100, 4, 'N', 'S'),
       (3, 9, 'PDV 09', 'pdv09-loja03.invalid', 'DA0301000000000001', 'N', 100, NULL, 'N',
        'S');

-- Two loyalty-points promotions of this year.
INSERT INTO tmer_promocao_dotz (tmer_promocao_dotz_pk, tmer_descricao, tmer_fator_bonificacao,
                                tmer_bonificacao_extra, tmer_qtde_bonificao_extra,
                                tmer_data_inicio, tmer_data_fim)
VALUES (1, 'DOTZ EM DOBRO', 2, 50, 1, DATE '2026-02-09', DATE '2026-02-22'),
       (2, 'DOTZ DE PASCOA', 1.5, 100, 2, DATE '2026-03-23', DATE '2026-04-05');

-- The POS CONTROLE catalogue mapped to ours: units of measure, goods groups and subgroups.
INSERT INTO tbas_unidade_fisica (tbas_unidade_fisica_pk, tbas_descricao)
VALUES ('UN', 'UNIDADE'), ('PC', 'PECA');
INSERT INTO tedi_pos_ctr_unit_type (unittypeid, name, unidadefisfk)
VALUES ('UT-01', 'UNIDADE', 'UN'), ('UT-02', 'PECA', 'PC');
INSERT INTO tedi_pos_ctr_prod_group (productgroupid, name, statusid, grupofk)
VALUES ('PG-01', 'ELETRONICOS', 'ATIVO', 'ELE'), ('PG-02', 'TELEFONIA', 'ATIVO', 'CEL');
INSERT INTO tedi_pos_ctr_prod_type (producttypeid, name, subgrupofk)
VALUES ('PT-01', 'TELEVISORES', 'TVS'), ('PT-02', 'SMARTPHONES', 'SMP');

-- Card networks (codes of digits, as the network edits take them; the NSU sent of the NSU
-- list, A or B) and operators, the operators each network accepts, the operators each store
-- accepts through its network and store 2's TEF establishment at network 0101 for operator 1.
INSERT INTO ttes_rede_cartao (ttes_rede_cartao_pk, ttes_nome, ttes_nsu_integracao, ttes_cnpj,
                              ttes_id_estabelecimento, ttes_operadoras_aceitas)
VALUES ('0101', 'REDE DEMO UM', 'A', '11222333000181', '01', '1,2,3'),
       ('0102', 'REDE DEMO DOIS', 'B', '11444777000161', '02', '1,2');
INSERT INTO ttes_operadora_cartao (ttes_operadora_cartao_pk, ttes_nome)
VALUES (1, 'OPERADORA DEMO CREDITO'), (2, 'OPERADORA DEMO DEBITO'), (3, 'OPERADORA DEMO VOUCHER');
INSERT INTO tlnk_operadora_cartao_unid (tlnk_unidade_fk_pk, tlnk_oper_cartao_fk_pk,
                                        tlnk_rede_cartao_fk_pk, tlnk_codigo_bandeira_pk)
VALUES (2, 1, '0101', '00001'), (2, 2, '0101', '00002'), (3, 1, '0102', '00001');
INSERT INTO tlnk_unid_operadora_cartao (tlnk_unidade_fk_pk, tlnk_operadora_cartao_fk_pk,
                                        tlnk_rede_autoriz_fk_pk, tlnk_identificador_estab)
VALUES (2, 1, '0101', '1020304050');

-- The PDV file repository: the delivery guide's layout of the marketplace payment forms (a
-- report file) and a logo of the self-checkout screens in unit 1, the discount coupon's image
-- of store 2's PDVs in unit 2, each stored as the repository form stores a loaded file: its
-- Base64 text in pieces of 250 characters, the MD5 of its bytes.
WITH arquivo (codigo, unidade, descricao, extensao, conteudo) AS (
    VALUES (1, 1, 'FILIPETA_ENTREGA.fr3', '.fr3',
            convert_to('<?xml version="1.0" encoding="utf-8"?>' || E'\r\n' ||
                       '<TfrxReport Version="6.0" ReportOptions.Name="Filipeta de Entrega">' ||
                       E'\r\n' || '<TfrxReportPage Name="Page1" PaperWidth="80" ' ||
                       'PaperHeight="200"/>' || E'\r\n' || '</TfrxReport>' || E'\r\n',
                       'UTF8')),
           (2, 1, 'LOGO_SELF.png', '.png',
            decode('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9Q'
                   'DwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64')),
           (3, 2, 'CUPOM_DESCONTO.bmp', '.bmp',
            decode('Qk06AAAAAAAAADYAAAAoAAAAAQAAAAEAAAABABgAAAAAAAQAAAATCwAAEwsAAAAAAAAAAAAA'
                   '////AA==', 'base64'))),
texto AS (
    SELECT codigo, unidade, descricao, extensao, upper(md5(conteudo)) AS md5,
           replace(encode(conteudo, 'base64'), E'\n', '') AS base64
      FROM arquivo)
INSERT INTO tpdv_utilits_files (tpdv_codigo, tpdv_unidade, tpdv_sequencia, tpdv_md5,
                                tpdv_conteudo, tpdv_extensao, tpdv_ativo, tpdv_descricao)
SELECT codigo, unidade, n + 1, md5, substr(base64, n * 250 + 1, 250), extensao, 'S', descricao
  FROM texto CROSS JOIN generate_series(0, (length(base64) - 1) / 250) AS n;

-- Store 2's PDV parameters, complete as their form saves them: its default self-service
-- customer and seller, the phone goods group, its discount coupon (minimum value and image) and
-- its instalment card (a TEF credit card of the store, of operator 1).
UPDATE ttes_cartao_credito SET ttes_operadora_cartao_fkn = 1
 WHERE ttes_unidade_fk_pk = 2 AND ttes_cartao_credito_pk = 1;
UPDATE tpar_faturamento_atacado
   SET tpar_perc_desc_maximo_caixa = 10, tpar_valor_desc_maximo_caixa = 50,
       tpar_cliente_padrao_aserv_fkn = 10017, tpar_vend_padrao_varejo_fkn = 2,
       tpar_emite_leiturax_troca_peri = 'N', tpar_dias_tolerancia_caixa = 5,
       tpar_alerta_quant_merc_varejo = 10, tpar_mensagem_rodape_cupom = 'OBRIGADO PELA PREFERENCIA',
       tpar_segunda_via_sangria = 'S', tpar_tipo_pagamento = 'CT, DN', tpar_dias_venc_recarga = 10,
       tpar_dias_venc_receber_ibi = 10, tpar_dias_venc_pagar_ibi = 10,
       tpar_ident_consumidor_ecf = 'A', tpar_tipo_codmerc_ecf = 'A', tpar_cup_desc_min = 20,
       tpar_grupo_celular = 'CEL', tpar_vlr_ident_consumidor = 200,
       tpar_envia_pis_cofins_nfce = 'S', tpar_usa_cartao_senha_sup = 'N',
       tpar_codigo_cup_desc_fkn = 3, tpar_exporta_esphera = 'N', tpar_cartao_parcelamento_fk = 1,
       tpar_permite_multi_pagamento = 'S', tpar_exibe_qrcode_pinpad = 'N',
       tpar_utiliza_monitoracao = 'N', tpar_valida_imei_proxy = 'N'
 WHERE tpar_unidade_fk_pk = 2;

-- The PDV database-update archive's rows, one per store server (stores 2, 21 and 30), with
-- nothing published yet.
INSERT INTO tsys_export_parametro (tsys_export_parametro_pk, tsys_dbupdate_data, tsys_db_status,
                                   tsys_intervalo_leitura, tsys_gerar_carga_opcao,
                                   tsys_gerar_carga_erro, tsys_diretorio_pdvdump)
VALUES (2, CURRENT_DATE - 30, 'N', 30, 'N', 'N', '/zemora/pdvdump'),
       (21, CURRENT_DATE - 30, 'N', 30, 'N', 'N', '/zemora/pdvdump'),
       (30, CURRENT_DATE - 30, 'N', 30, 'N', 'N', '/zemora/pdvdump');
