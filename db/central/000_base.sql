-- Central database: base settings shared by every later script.
--
-- Conventions of the scripts in this folder (applied in file-name order, NNN_module.sql):
--   * tables and columns carry the names of the Oracle schema, unquoted (TSYS_USUARIO is
--     tsys_usuario in the catalogue);
--   * sequences keep their Oracle names; SEQ_<table> where none is given;
--   * the server's stored procedures are PL/pgSQL with the same names and parameters: a
--     procedure with output parameters is a PROCEDURE with INOUT parameters, a function stays a
--     function;
--   * session-private work tables (R...) are created in schema work; each client session makes
--     a TEMP copy of them when it connects.

CREATE EXTENSION IF NOT EXISTS orafce;

CREATE SCHEMA IF NOT EXISTS work;

DO $$
BEGIN
    EXECUTE format('ALTER DATABASE %I SET search_path = "$user", public, oracle',
                   current_database());
    EXECUTE format('ALTER DATABASE %I SET DateStyle = ''ISO, DMY''', current_database());
END $$;
