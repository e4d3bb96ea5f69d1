-- Kernel: application roles and the update table of the client.

-- The client's database users (APP.../PDV... roles, created outside these scripts) are members
-- of zemora_app, which reads every table of the central schema; 990_roles.sql grants it INSERT,
-- UPDATE and DELETE on the tables the client writes. No TRUNCATE, REFERENCES or TRIGGER.
-- Made by scripts/setup.sh; created here only where it is missing (the schema owner cannot
-- create roles on a server set up by setup.sh).
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zemora_app') THEN
        CREATE ROLE zemora_app NOLOGIN;
    END IF;
EXCEPTION WHEN duplicate_object OR unique_violation THEN
    NULL;
END $$;

DO $$
BEGIN
    EXECUTE 'GRANT USAGE ON SCHEMA public, work TO zemora_app';
    EXECUTE 'GRANT SELECT ON ALL TABLES IN SCHEMA public, work TO zemora_app';
    EXECUTE 'GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public, work TO zemora_app';
    EXECUTE format('ALTER DEFAULT PRIVILEGES FOR ROLE %I IN SCHEMA public, work '
                   'GRANT SELECT ON TABLES TO zemora_app', current_user);
    EXECUTE format('ALTER DEFAULT PRIVILEGES FOR ROLE %I IN SCHEMA public, work '
                   'GRANT USAGE, SELECT ON SEQUENCES TO zemora_app', current_user);
END $$;

-- One row per application; rows are written by the release process as the schema owner: a
-- workstation's connection only reads them.
CREATE TABLE tsys_update (
    tsys_update_pk varchar(30) NOT NULL,
    tsys_versao    integer     NOT NULL,
    tsys_liberado  char(1)     NOT NULL DEFAULT 'N',
    tsys_binarios  bytea,
    CONSTRAINT pk_tsys_update PRIMARY KEY (tsys_update_pk)
);

INSERT INTO tsys_update (tsys_update_pk, tsys_versao, tsys_liberado)
VALUES ('ZEMORARETAIL', 1320, 'N');

REVOKE INSERT, UPDATE, DELETE ON tsys_update FROM zemora_app;
