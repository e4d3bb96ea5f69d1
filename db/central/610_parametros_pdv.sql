-- Billing and PDV parameters per store, PDV registers, operation reasons and service-sale
-- permissions. Extends the parameter and PDV tables created earlier; every column added here is
-- nullable so that older inserts naming a few columns keep working.

-- Billing and PDV parameters: the columns the parameter form shows or keeps, and the back-office
-- columns that the copy to new stores moves unchanged.
ALTER TABLE tpar_faturamento_atacado ALTER COLUMN tpar_tipo_pagamento TYPE varchar(200);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_tipo_tit_conta_rec1_fk integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_tipo_tit_conta_rec2_fk integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_tipo_tit_venda_veiculo_fk integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_receber_pagar_pk integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_data_faturamento date;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_data_ultimo_fecha_dia date;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_data_ultimo_fecha_mes date;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_registra_faltas varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_limpa_faltas varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_fatura_preco_anterior varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_quantidade_itens_nota integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_continua_pagina_nota varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_soma_frete_valor_nota varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_aliquota_imposto_serv numeric(7,2);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_tipo_calculo_ipi_venda varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_emite_romaneio varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_valor_minimo_faturamento numeric(15,2);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_vendedor_gera_estoq_neg varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_valor_limite_venda_mercad numeric(15,2);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_tipo_total_pedido_venda varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_faturamento_por_carga varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_solic_numero_carga varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_descont_maximo_mercad numeric(15,2);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_acresci_maximo_merdcad numeric(15,2);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_exibe_msg_falta_pedido varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_solic_info_complemen varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_solic_codi_transport varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_ordem_mercad_tela varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_ordem_mercad_lista varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_ordem_mercad_nota varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_solic_promocao varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_mercadoria_promocao varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_dias_toler_atraso integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_exibe_pedidos_vendedor varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_exibe_dados_adic_cliente varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_exibe_titulos_cliente varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_exibe_pedido_cliente varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_altera_pedido_listado varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_reduz_prc_mercad_promoc varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_freq_altera_prc_mercad integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_permite_alter_prc_promoc varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_prc_acima_acrescimo varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_default_estoque_negativo varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_volumes_digitados varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_peso_liq_digitado varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_peso_bruto_digitado varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_iguala_peso_digitacao varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_inclui_item_conferencia varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_digita_qtde_conferencia varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_status_ped_apos_conf varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_digita_lote_fabr_conf varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_digita_lote_fabr_especial varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_imprime_etiq_emb varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_etiq_emb_apos_conferencia varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_sugere_volumes_etiq_emb varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_modelo_etiq_emb varchar(50);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_informa_separador_conf varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_informa_embalador_conf varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_usa_generico varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_canc_pedido_calculado varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_canc_calculado_nao_impres varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_ult_exportacao_sintegra date;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_ordem_geracao_nota varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_usa_rotina_conferencia varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_usa_linha_venda varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_gera_sem_conferencia varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_limite_dias_cancelamento integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_preco_coligada numeric(15,2);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_exporta_custo_coligada varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_data_redir_comissao date;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_data_ultimo_calc_comissao date;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_modelo_pedido_venda varchar(50);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_cliente_consumidor_fkn integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_informa_tipo_entrega varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_digita_datas_produtiv varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_cliente_padrao_balcao_fkn integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_modelo_nota_fiscal_fkn integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_informa_tipo_pagamento varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_tipo_pagamento varchar(200);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_perc_desc_maximo_caixa numeric(15,2);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_valor_desc_maximo_caixa numeric(15,2);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_portador_banco_balcao_fkn integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_dias_permanencia_orcament integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_cliente_contri_sem_ie_fkn integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_dias_tolerancia_caixa integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_emite_reducaoz_fechamento varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_emite_leiturax_abertura char(1);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_emite_leiturax_troca_peri char(1);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_data_ultima_auditoria date;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_cliente_padrao_aserv_fkn integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_vend_padrao_varejo_fkn integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_percent_classe_a numeric(15,2);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_percent_classe_b numeric(15,2);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_permite_dig_ped_bloq char(1);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_libera_ped_bloq_avist char(1);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_libera_ped_bloq_dinh char(1);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_dias_toler_cred_bxa_chq integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_saida_tipo_venda varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_impressao_sequencial_nf varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_desc_cond_venda_loja_entr varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_loja_entrega_especial varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_dias_lim_compra_maxima integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_dias_lim_fat_preco_ant integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_percentual_estoque_varejo numeric(15,2);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_regra_cliente_sem_anvisa varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_soma_desp_acessoria_nf varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_peso_palete_romaneio numeric(15,2);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_status_emite_pedido varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_tipo_export_tit_cr varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_tipo_nivel_atend varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_tipos_permite_desc varchar(100);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_clie_co_merc_antecip varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_gera_acerto_preco_man varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_tipo_acerto_padrao_fkn integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_segunda_via_sangria char(1);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_solic_snh_canc_item_cxa varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_padrao_leitura_codigo varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_alerta_quant_merc_varejo numeric(15,2);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_mensagem_rodape_cupom varchar(96);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_qtde_itens_servico integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_usa_mod_loja_livre varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_faixa_inicial integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_faixa_final integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_tipo_preview_cartao_pdv varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_tipo_carga varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_exige_nsu_cartao_manual char(1);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_controle_paf varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_chave_publica_paf varchar(500);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_chave_privada_paf varchar(500);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_dias_venc_receber_ibi integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_dias_venc_pagar_ibi integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_ident_consumidor_ecf char(1);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_dias_venc_recarga integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_tipo_codmerc_ecf char(1);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_gera_carga_offline varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_grupo_celular varchar(200);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_percentual_segcel numeric(15,2);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_processar_force_integ varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_impressao_danfe_nfce varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_assinatura_sat varchar(500);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_url_monitor_pdv varchar(250);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_intervalo_monitor_pdv integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_vlr_ident_consumidor numeric(15,2);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_quantidade_vd_pdv integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_cup_desc_min numeric(15,2);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_envia_pis_cofins_nfce char(1);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_usa_cartao_senha_sup char(1);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_codigo_beep_merc_fkn integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_codigo_cup_desc_fkn integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_exporta_esphera char(1);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_codigo_representante varchar(3);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_franquia numeric(15,3);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_iof numeric(15,3);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_remuneracao_percent_ge numeric(15,2);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_remuneracao_percent_sg numeric(15,2);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_filipeta_fid_fkn integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_filipeta_sem_fid_fkn integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_limite_min_canc_nfce integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_bin_private_label varchar(250);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_upc_cartao_presente varchar(250);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_rede_cartao_presente varchar(20);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_cartao_parcelamento_fk integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_permite_multi_pagamento char(1);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_exibe_qrcode_pinpad char(1);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_upc_sem_vlr_face varchar(250);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_utiliza_monitoracao char(1);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_tempo_envio_monitoracao integer;
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_valida_imei_proxy char(1);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_venda_imei_solic_aut char(1);
ALTER TABLE tpar_faturamento_atacado ADD COLUMN IF NOT EXISTS tpar_venda_imei_falha char(1);

-- PDV registers.
ALTER TABLE tcxa_caixa ADD COLUMN IF NOT EXISTS tcxa_nome varchar(30);
ALTER TABLE tcxa_caixa ADD COLUMN IF NOT EXISTS tcxa_numero_serial_ecf varchar(30);
ALTER TABLE tcxa_caixa ADD COLUMN IF NOT EXISTS tcxa_bloqueio_operacional char(1);
ALTER TABLE tcxa_caixa ADD COLUMN IF NOT EXISTS tcxa_fundo_troco_padrao numeric(15,2);
ALTER TABLE tcxa_caixa ADD COLUMN IF NOT EXISTS tcxa_condicao_venda_padrao_fkn integer;
ALTER TABLE tcxa_caixa ADD COLUMN IF NOT EXISTS tcxa_altera_condicao_venda char(1);
ALTER TABLE tcxa_caixa ADD COLUMN IF NOT EXISTS tcxa_online char(1);
ALTER TABLE tcxa_caixa ADD COLUMN IF NOT EXISTS tcxa_tipo_pagamento varchar(200);
-- A PDV place is host[/port][:path], as long as a store server's.
ALTER TABLE tcxa_caixa ADD COLUMN IF NOT EXISTS tcxa_ip varchar(255);
ALTER TABLE tcxa_caixa ALTER COLUMN tcxa_ip TYPE varchar(255);

-- The unit's postal code (also added by the fiscal scripts; a no-op when present).
ALTER TABLE tund_unidade ADD COLUMN IF NOT EXISTS tund_cidade_cep_fk varchar(8);

-- Card networks.
CREATE TABLE IF NOT EXISTS ttes_rede_cartao (
    ttes_rede_cartao_pk      varchar(20) NOT NULL,
    ttes_nome                varchar(50) NOT NULL,
    ttes_nsu_integracao      char(1),
    ttes_cnpj                varchar(14),
    ttes_id_estabelecimento  varchar(2),
    ttes_operadoras_aceitas  varchar(250),
    CONSTRAINT pk_ttes_rede_cartao PRIMARY KEY (ttes_rede_cartao_pk)
);

-- Service-sale permissions per store and means of payment, read by the PDVs.
CREATE TABLE IF NOT EXISTS tcxa_operadora_meio_pgto (
    tcxa_unidade_fk_pk      integer      NOT NULL,
    tcxa_operadora_fk       varchar(30)  NOT NULL,
    tcxa_meio_pagamento     varchar(1)   NOT NULL,
    tcxa_valor_limite       numeric(15,2),
    tcxa_habilitado         char(1),
    tcxa_valores_multiplos  varchar(250),
    CONSTRAINT pk_tcxa_operadora_meio_pgto
        PRIMARY KEY (tcxa_unidade_fk_pk, tcxa_operadora_fk, tcxa_meio_pagamento)
);

-- Operation reasons asked at the PDV and their goods groups.
CREATE TABLE IF NOT EXISTS tbas_motivo_cancelamento (
    tbas_pk             integer      NOT NULL,
    tbas_texto          varchar(50)  NOT NULL,
    tbas_tipo           char(1)      NOT NULL,
    tbas_ativo          char(1)      NOT NULL,
    tbas_desc_max_item  numeric(15,2),
    CONSTRAINT pk_tbas_motivo_cancelamento PRIMARY KEY (tbas_pk)
);

CREATE TABLE IF NOT EXISTS tlnk_motivo_grupo_mercadoria (
    tlnk_motivo_fk_pk            integer    NOT NULL,
    tlnk_grupo_mercadoria_fk_pk  varchar(3) NOT NULL,
    CONSTRAINT pk_tlnk_motivo_grupo_mercadoria
        PRIMARY KEY (tlnk_motivo_fk_pk, tlnk_grupo_mercadoria_fk_pk)
);

-- Audit rows written directly by the permission copy.
ALTER TABLE tsys_usuario_audit ADD COLUMN IF NOT EXISTS tsys_data date;
ALTER TABLE tsys_usuario_audit ADD COLUMN IF NOT EXISTS tsys_hora varchar(8);
ALTER TABLE tsys_usuario_audit ADD COLUMN IF NOT EXISTS tsys_valor_anter text;
ALTER TABLE tsys_usuario_audit ADD COLUMN IF NOT EXISTS tsys_historico varchar(1000);
ALTER TABLE tsys_usuario_audit ADD COLUMN IF NOT EXISTS tsys_nome varchar(30);
