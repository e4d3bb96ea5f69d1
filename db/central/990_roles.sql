-- Privileges of the roles that reach the central schema; runs after every table exists. The
-- schema owner (the role running these scripts) keeps everything; the roles below get only
-- what they use:
--   zemora_app       the client's database users (PDVUSER): rows of every table, TSYS_UPDATE
--                    read only (030_kernel.sql);
--   zemora_servico   the SAP interface service: the tables it reads and writes;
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

-- zemora_servico: the tables of the service's statements and of the procedures it calls.
GRANT USAGE ON SCHEMA public TO zemora_servico;
GRANT SELECT, INSERT, UPDATE, DELETE ON
    tcadastro_usuario, tcadastro_usuario_loja, tcli_cliente, tcxa_caixa, tfis_evento_nfce,
    tfis_evento_sat, tfis_pdv_eventos, tinutilizacao_nfce, tloja_sap, tnot_ecf, toperacao_nfiscal,
    treducaoz, treducaoz_item, ttransacao, ttransacao_cfesat, ttransacao_cliente_segcel,
    ttransacao_item, ttransacao_item_imposto, ttransacao_nfce, ttransacao_recebimentos
    TO zemora_servico;
GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO zemora_servico;

-- zemora_consulta: every table but the secrets; a table holding one is granted by column.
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
