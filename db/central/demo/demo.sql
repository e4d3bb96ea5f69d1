-- Demo data of the main run (scripts/run.sh), never loaded by the tests.
-- psql variables: host1, host2 (HOST_SERVIDOR of the two demo stores).

INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, host_servidor, ativa_transacao, ativa_reducaoz,
                       ativa_vale, ativa_transacao_rfc, ativa_reducaoz_rfc, tipo_extracao, assinatura)
VALUES (1021, 21, :'host1', 'S', 'S', 'S', 'S', 'S', 'F', 'demo-1021'),
       (1030, 30, :'host2', 'S', 'S', 'S', 'S', 'S', 'F', 'demo-1030');

-- PDV 2 of each store (the day-close sender joins it).
INSERT INTO tcxa_caixa (tcxa_unidade_fk_pk, tcxa_caixa_pk, tcxa_numecf_nfce)
VALUES (21, 2, NULL), (30, 2, NULL);

-- Tax mapping of the demo's 17 % and substituted items.
INSERT INTO ttransacao_item_imposto (situacao_tributaria_zemora, aliquota, codigo_imposto, situacao_icms,
                                     situacao_ipi, cfop, situacao_tributaria)
VALUES ('T', 17.00, 'ICM1', '00', 'IP1', '5102', 'T17'),
       ('F', 0.00, 'ICS0', '60', 'IP1', '5405', 'F00');

-- PDV operators pending for SAP.
INSERT INTO tcadastro_usuario (id_pk, codigo, nome, perfil, senha, data_cadastro, proprietario, alterado)
VALUES (nextval('seq_cadastro_usuario'), 501, 'ANA OPERADORA', 1, '1234', CURRENT_DATE, 1, 'S'),
       (nextval('seq_cadastro_usuario'), 502, 'BRUNO FISCAL', 2, '4321', CURRENT_DATE, 1, 'S');
INSERT INTO tcadastro_usuario_loja (id_pk, cadastro_usuario_fk, loja_fk, data_associacao, inativo)
SELECT nextval('seq_cadastro_usuario_loja'), u.id_pk, l.loja, CURRENT_DATE, 'N'
  FROM tcadastro_usuario u CROSS JOIN (VALUES (1021), (1030)) AS l (loja)
 WHERE u.codigo IN (501, 502);
