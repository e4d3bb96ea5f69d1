-- PDV operators and the stores they may work in, pending for SAP while ALTERADO = 'S'.
-- Written from outside the system; the service's user sender reads them and writes ALTERADO,
-- XML_ENVIO and XML_RETORNO.

CREATE SEQUENCE IF NOT EXISTS seq_cadastro_usuario;
CREATE SEQUENCE IF NOT EXISTS seq_cadastro_usuario_loja;

CREATE TABLE IF NOT EXISTS tcadastro_usuario (
    id_pk           bigint PRIMARY KEY,
    codigo          integer NOT NULL,
    nome            varchar(100),
    perfil          integer,
    senha           varchar(50),
    data_cadastro   date,
    proprietario    integer,
    alterado        varchar(1) DEFAULT 'S' NOT NULL,
    xml_envio       text,
    xml_retorno     text
);
CREATE INDEX IF NOT EXISTS tcadastro_usuario_alterado
    ON tcadastro_usuario (alterado) WHERE alterado = 'S';

CREATE TABLE IF NOT EXISTS tcadastro_usuario_loja (
    id_pk               bigint PRIMARY KEY,
    cadastro_usuario_fk bigint NOT NULL REFERENCES tcadastro_usuario (id_pk),
    loja_fk             integer NOT NULL,
    data_associacao     date,
    inativo             varchar(1)
);
CREATE INDEX IF NOT EXISTS tcadastro_usuario_loja_usuario
    ON tcadastro_usuario_loja (cadastro_usuario_fk);
