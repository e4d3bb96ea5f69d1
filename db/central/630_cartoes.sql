-- Card operators and their store links, MFE request keys per network and store, stand-alone
-- card terminals and their networks.

CREATE TABLE IF NOT EXISTS ttes_operadora_cartao (
    ttes_operadora_cartao_pk  integer     NOT NULL,
    ttes_nome                 varchar(50) NOT NULL,
    ttes_cliente_central_fk   bigint,
    CONSTRAINT pk_ttes_operadora_cartao PRIMARY KEY (ttes_operadora_cartao_pk)
);

CREATE TABLE IF NOT EXISTS tlnk_operadora_cartao_unid (
    tlnk_unidade_fk_pk        integer     NOT NULL,
    tlnk_oper_cartao_fk_pk    integer     NOT NULL,
    tlnk_rede_cartao_fk_pk    varchar(20),
    tlnk_codigo_bandeira_pk   varchar(20),
    CONSTRAINT pk_tlnk_operadora_cartao_unid
        PRIMARY KEY (tlnk_unidade_fk_pk, tlnk_oper_cartao_fk_pk)
);

CREATE TABLE IF NOT EXISTS tlnk_rede_unidade (
    tlnk_rede_cartao_fk_pk    varchar(20)  NOT NULL,
    tlnk_unidade_fk_pk        integer      NOT NULL,
    tlnk_chave_requisicao     varchar(100),
    CONSTRAINT pk_tlnk_rede_unidade PRIMARY KEY (tlnk_rede_cartao_fk_pk, tlnk_unidade_fk_pk)
);

-- A terminal is identified by its code alone (the network links carry only the code).
CREATE TABLE IF NOT EXISTS tpos_pos (
    tpos_pos_pk               integer      NOT NULL,
    tpos_nome                 varchar(100) NOT NULL,
    tpos_serial               varchar(100) NOT NULL,
    tpos_unidade_fk           integer,
    CONSTRAINT pk_tpos_pos PRIMARY KEY (tpos_pos_pk)
);

CREATE TABLE IF NOT EXISTS tlnk_pos_rede_cartao (
    tlnk_pos_fk_pk            integer     NOT NULL,
    tlnk_rede_cartao_fk_pk    varchar(20) NOT NULL,
    CONSTRAINT pk_tlnk_pos_rede_cartao PRIMARY KEY (tlnk_pos_fk_pk, tlnk_rede_cartao_fk_pk)
);

-- Copies a unit's operator link to another unit with the given network and brand code. The
-- caller commits.
CREATE OR REPLACE PROCEDURE pcon_duplica_oper_unidade(pi_unidade varchar, pi_operadora varchar,
                                                      pi_unidade_dest varchar, pi_rede varchar,
                                                      pi_bandeira varchar)
LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO tlnk_operadora_cartao_unid (tlnk_unidade_fk_pk, tlnk_oper_cartao_fk_pk,
                                            tlnk_rede_cartao_fk_pk, tlnk_codigo_bandeira_pk)
    VALUES (pi_unidade_dest::integer, pi_operadora::integer, pi_rede, pi_bandeira);
END;
$$;
