-- Privileges of the roles that reach the central schema; runs after every table exists. The
-- schema owner (the role running these scripts) keeps everything; the roles below get only
-- what they use:
--   zemora_app       the client's database users (PDVUSER): reads every table, writes those
--                    the client writes; TSYS_UPDATE read only;
--   zemora_servico   the SAP interface service: what its statements do, table by table;
--   zemora_consulta  the SQL command tool: reads the business tables, nothing that holds a
--                    password or a key, and is a member of no other role.
-- Login roles with passwords are made by scripts/setup.sh; where they are missing (a server
-- set up otherwise) they are created here without one.

DO $$
DECLARE
    r text;
BEGIN
    FOREACH r IN ARRAY ARRAY['zemora_servico', 'zemora_consulta'] LOOP
        IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) THEN
            BEGIN
                EXECUTE format('CREATE ROLE %I LOGIN', r);
            EXCEPTION WHEN duplicate_object OR unique_violation THEN
                NULL;
            END;
        END IF;
    END LOOP;
END $$;

-- zemora_app: reads every table (030_kernel.sql); writes only the tables the client's forms,
-- its data layer and the procedures it calls write, table by table and kind by kind (a form whose
-- statements are generated from its columns counts all three). The session work tables (schema
-- work) are read only: each session writes its own TEMP copies.
REVOKE INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER
    ON ALL TABLES IN SCHEMA public, work FROM zemora_app;
GRANT SELECT ON ALL TABLES IN SCHEMA public, work TO zemora_app;
GRANT INSERT, UPDATE, DELETE ON
    tbas_aliquota_grupo, tbas_codigo_beneficio_fiscal, tbas_enquadramento, tbas_fabricante,
    tbas_motivo_cancelamento, tbas_transportador, tcli_cliente, tcxa_caixa,
    tcxa_operadora_meio_pgto, tfis_equipamento_ecf, tfor_fornecedor,
    tlnk_cartao_grupo_mercadoria, tlnk_cliente_unidade, tlnk_comando_usuario,
    tlnk_grupo_unidade_perc, tlnk_motivo_grupo_mercadoria, tlnk_operadora_cartao_unid,
    tlnk_promocao_cartao, tlnk_rede_unidade, tlnk_unid_operadora_cartao, tloc_cidade_cep,
    tloja_sap, tmer_grupo_mercadoria, tmer_mercadoria_imagem, tmer_promocao_dotz,
    tpar_edi_pos_controle, tpar_faturamento_atacado, tpar_self_checkout, tpdv_utilits_files,
    tped_condicao_venda, tped_condicao_venda_prazo, tped_prom_vda_casada_mercs, tped_promocao,
    tped_promocao_cascata, tped_promocao_item, tped_promocao_vda_casada, tpos_pos,
    tsys_comando_sql, tsys_controle, tsys_usuario, tsys_usuario_especial, ttes_cartao_credito,
    ttes_carteira_digital, ttes_configuracao_sorocred, ttes_operadora_cartao, ttes_rede_cartao,
    tund_grupos_unidade, tund_unidade, tvnd_periodo_venda
    TO zemora_app;
GRANT INSERT, DELETE ON
    tcam_regra, tcam_unidade, tfis_equipamento_ecf_tot, tlnk_cliente_condicao,
    tlnk_cliente_vendedor, tlnk_forma_mkt_unidade, tlnk_frete_pdv_unidade, tlnk_pos_rede_cartao,
    tlnk_promocao_cliente, tlnk_promocao_condicao, tlnk_unidade_grupo, tlnk_usuario_unidade,
    tpar_self_unidades, tped_prom_vda_casada_unid, tped_promo_casca_sel, treducaoz,
    treducaoz_item, tsys_acesso_light, tsys_usuario_acesso, tsys_usuario_prefs
    TO zemora_app;
GRANT INSERT, UPDATE ON
    tbas_forma_mkt, tbas_frete_pdv, tfat_roteamento_agendado, tger_parcelamento_agendado,
    tsys_usuario_agenda, tsys_usuario_sessao, ttes_parcelamento_cartao
    TO zemora_app;
GRANT INSERT ON
    tedi_dotz_enviado, tsys_export_dump_chamada, tsys_usuario_audit
    TO zemora_app;
GRANT UPDATE ON
    tcam_campanha, tedi_pos_ctr_prod_group, tedi_pos_ctr_prod_type, tedi_pos_ctr_unit_type,
    tmer_estoque, tmer_mercadoria, tsys_export_parametro, ttransacao, ttransacao_cliente_segcel,
    ttransacao_item, ttransacao_recebimentos
    TO zemora_app;
GRANT DELETE ON
    tsys_teleoperador, twms_lnk_usuario_local
    TO zemora_app;

-- zemora_servico: what the service's statements do, table by table and kind by kind (it calls
-- no procedure of the schema). It reads the stores' settings, the customers, the PDVs, the tax
-- table and its users without writing them; it adds sales, their lines and the stores' events;
-- it updates only the day-close registers it sends, the NFC-e events whose voiding it copied
-- and the users it sent; it deletes nothing. An UPDATE reads the columns of its condition.
REVOKE ALL ON ALL TABLES IN SCHEMA public, work FROM zemora_servico;
REVOKE ALL ON ALL SEQUENCES IN SCHEMA public, work FROM zemora_servico;
GRANT USAGE ON SCHEMA public TO zemora_servico;
GRANT SELECT ON
    tcadastro_usuario_loja, tcli_cliente, tcxa_caixa, tfis_evento_sat, tloja_sap,
    ttransacao_item_imposto
    TO zemora_servico;
GRANT INSERT ON
    ttransacao_cfesat, ttransacao_cliente_segcel, ttransacao_item,
    ttransacao_nfce, ttransacao_recebimentos
    TO zemora_servico;
GRANT SELECT, INSERT ON
    tfis_pdv_eventos, tinutilizacao_nfce, toperacao_nfiscal, treducaoz_item, ttransacao
    TO zemora_servico;
GRANT SELECT, UPDATE ON tcadastro_usuario TO zemora_servico;
GRANT SELECT, INSERT, UPDATE ON tfis_evento_nfce, treducaoz TO zemora_servico;
GRANT USAGE ON SEQUENCE
    seq_inutilizacao_nfce, seq_reducaoz, seq_reducaoz_item, seq_toperacao_nfiscal, seq_transacao,
    seq_transacao_cfesat, seq_transacao_item, seq_transacao_nfce, seq_transacao_recebimentos,
    seq_ttransacao_cliente_segcel
    TO zemora_servico;

-- zemora_consulta: every table but the secrets; a table holding one is granted by column. The
-- request the service sent for a PDV operator (tcadastro_usuario.xml_envio) carries his password;
-- the answer (xml_retorno) and the row's state stay readable. A card network's request key for a
-- unit (tlnk_rede_unidade.tlnk_chave_requisicao) is a key like the POS CONTROLE login's.
REVOKE ALL ON ALL TABLES IN SCHEMA public, work FROM zemora_consulta;
GRANT USAGE ON SCHEMA public TO zemora_consulta;
GRANT SELECT ON ALL TABLES IN SCHEMA public TO zemora_consulta;
REVOKE SELECT ON tsys_update FROM zemora_consulta;
DO $$
DECLARE
    secret record;
    cols text;
BEGIN
    FOR secret IN
        SELECT t::regclass AS tab, array_agg(c) AS hidden
        FROM (VALUES ('tsys_usuario', 'tsys_senha'),
                     ('tcadastro_usuario', 'senha'),
                     ('tcadastro_usuario', 'xml_envio'),
                     ('tlnk_rede_unidade', 'tlnk_chave_requisicao'),
                     ('tped_condicao_venda', 'tped_senha'),
                     ('tpar_edi_pos_controle', 'tpar_password'),
                     ('tpar_edi_pos_controle', 'tpar_key'),
                     ('tpar_faturamento_atacado', 'tpar_chave_privada_paf')) AS s (t, c)
        GROUP BY t
    LOOP
        SELECT string_agg(quote_ident(attname), ', ' ORDER BY attnum) INTO cols
        FROM pg_attribute
        WHERE attrelid = secret.tab AND attnum > 0 AND NOT attisdropped
          AND attname <> ALL (secret.hidden);
        EXECUTE format('REVOKE SELECT ON %s FROM zemora_consulta', secret.tab);
        EXECUTE format('GRANT SELECT (%s) ON %s TO zemora_consulta', cols, secret.tab);
    END LOOP;
    EXECUTE format('ALTER DEFAULT PRIVILEGES FOR ROLE %I IN SCHEMA public '
                   'GRANT SELECT ON TABLES TO zemora_consulta', current_user);
END $$;
