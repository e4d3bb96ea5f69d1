-- Back-office shell: the user's current task and the audit trail, the per-unit parameter rows the
-- global data modules open, postal codes and the special accesses read by the search module, and
-- the server routines of the system, user-log and search modules.

-- The user's current task, written by PSYS_USUARIO_TAREFA.
ALTER TABLE tsys_usuario ADD COLUMN IF NOT EXISTS tsys_inst_tarefa varchar(16);
ALTER TABLE tsys_usuario ADD COLUMN IF NOT EXISTS tsys_desc_tarefa varchar(64);
ALTER TABLE tsys_usuario ADD COLUMN IF NOT EXISTS tsys_data_tarefa date;
ALTER TABLE tsys_usuario ADD COLUMN IF NOT EXISTS tsys_hora_tarefa varchar(8);
ALTER TABLE tsys_usuario ADD COLUMN IF NOT EXISTS tsys_host varchar(50);

-- Kind of business unit (tag list TAG_TUNI_TIPO).
ALTER TABLE tund_unidade ADD COLUMN IF NOT EXISTS tund_tipo_unidade char(1);

-- General company parameters per unit (deleted with the unit, as are the billing parameters).
CREATE TABLE tpar_geral_empresa (
    tpar_unidade_fk_pk  integer NOT NULL,
    tpar_usa_codigo_sec char(1) DEFAULT 'S',
    CONSTRAINT pk_tpar_geral_empresa PRIMARY KEY (tpar_unidade_fk_pk),
    CONSTRAINT fk_tpar_geral_empresa_und FOREIGN KEY (tpar_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk) ON DELETE CASCADE
);

-- Wholesale billing parameters per unit.
CREATE TABLE tpar_faturamento_atacado (
    tpar_unidade_fk_pk            integer NOT NULL,
    tpar_data_faturamento         date,
    tpar_tipo_pagamento           varchar(100),
    tpar_cliente_padrao_aserv_fkn integer,
    tpar_usa_cartao_senha_sup     char(1) DEFAULT 'N',
    CONSTRAINT pk_tpar_faturamento_atacado PRIMARY KEY (tpar_unidade_fk_pk),
    CONSTRAINT fk_tpar_faturamento_atacado_und FOREIGN KEY (tpar_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk) ON DELETE CASCADE
);

INSERT INTO tpar_geral_empresa (tpar_unidade_fk_pk, tpar_usa_codigo_sec) VALUES (1, 'S');
INSERT INTO tpar_faturamento_atacado (tpar_unidade_fk_pk, tpar_data_faturamento,
                                      tpar_tipo_pagamento, tpar_usa_cartao_senha_sup)
VALUES (1, CURRENT_DATE, 'CT;DN', 'N');

-- Countries, states and postal codes.
CREATE TABLE tloc_pais (
    tloc_pais_pk   varchar(3)  NOT NULL,
    tloc_nome_pais varchar(40) NOT NULL,
    CONSTRAINT pk_tloc_pais PRIMARY KEY (tloc_pais_pk)
);

CREATE TABLE tloc_uf (
    tloc_uf_pk   varchar(2)  NOT NULL,
    tloc_nome    varchar(30) NOT NULL,
    tloc_pais_fk varchar(3),
    CONSTRAINT pk_tloc_uf PRIMARY KEY (tloc_uf_pk),
    CONSTRAINT fk_tloc_uf_pais FOREIGN KEY (tloc_pais_fk) REFERENCES tloc_pais (tloc_pais_pk)
);

CREATE TABLE tloc_cidade_cep (
    tloc_cidade_cep_pk     varchar(8)  NOT NULL,
    tloc_nome              varchar(30) NOT NULL,
    tloc_uf_fk             varchar(2),
    tloc_tipo              varchar(2),
    tloc_cep_cidade_origem varchar(8),
    tloc_codigo_ibge       numeric(10),
    CONSTRAINT pk_tloc_cidade_cep PRIMARY KEY (tloc_cidade_cep_pk),
    CONSTRAINT fk_tloc_cidade_cep_uf FOREIGN KEY (tloc_uf_fk) REFERENCES tloc_uf (tloc_uf_pk)
);

-- Special accesses of a user in one unit.
CREATE TABLE tsys_usuario_especial (
    tsys_usuario_fk_pk            integer NOT NULL,
    tsys_unidade_fk_pk            integer NOT NULL,
    tsys_caixa                    char(1) DEFAULT 'N',
    tsys_supervisor_caixa         char(1) DEFAULT 'N',
    tsys_abertura_caixa           char(1) DEFAULT 'N',
    tsys_fechamento_caixa         char(1) DEFAULT 'N',
    tsys_sangria_caixa            char(1) DEFAULT 'N',
    tsys_teto_desconto_sup_caixa  numeric(7, 2) DEFAULT 0,
    tsys_cod_cartao_sup_uk        numeric(6),
    tsys_libera_credito           char(1) DEFAULT 'N',
    tsys_altera_credito           char(1) DEFAULT 'N',
    tsys_teto_limite_credito      numeric(15, 2) DEFAULT 0,
    tsys_venda_interna_varejo     char(1) DEFAULT 'N',
    tsys_venda_balcao_atacado     char(1) DEFAULT 'N',
    tsys_permite_cupom_fiscal     char(1) DEFAULT 'B',
    tsys_pad_imp_documento_evenda char(1) DEFAULT 'C',
    tsys_lib_preco_outro_usuario  char(1) DEFAULT 'N',
    tsys_libera_lote_financeiro   char(1) DEFAULT 'N',
    tsys_exclue_lote_financeiro   char(1) DEFAULT 'N',
    tsys_omite_custo_balancete    char(1) DEFAULT 'N',
    tsys_altera_conta1a50         char(1) DEFAULT 'N',
    tsys_altera_lanc1a50          char(1) DEFAULT 'N',
    tsys_lib_mov_conta_retroativa char(1) DEFAULT 'N',
    tsys_comprador                char(1) DEFAULT 'N',
    tsys_teleoperador             char(1) DEFAULT 'N',
    tsys_cancela_titulo           char(1) DEFAULT 'N',
    CONSTRAINT pk_tsys_usuario_especial PRIMARY KEY (tsys_usuario_fk_pk, tsys_unidade_fk_pk),
    CONSTRAINT uk_tsys_usuario_especial_cartao UNIQUE (tsys_cod_cartao_sup_uk),
    CONSTRAINT fk_tsys_usuario_especial_usr FOREIGN KEY (tsys_usuario_fk_pk)
        REFERENCES tsys_usuario (tsys_usuario_pk) ON DELETE CASCADE,
    CONSTRAINT fk_tsys_usuario_especial_und FOREIGN KEY (tsys_unidade_fk_pk)
        REFERENCES tund_unidade (tund_unidade_pk)
);

-- The audit trail of the forms' inserts, changes and deletes.
CREATE SEQUENCE seq_tsys_usuario_audit;

CREATE TABLE tsys_usuario_audit (
    tsys_usuario_audit_pk bigint       NOT NULL DEFAULT nextval('seq_tsys_usuario_audit'),
    tsys_usuario_fk       integer,
    tsys_unidade_fk       integer,
    tsys_objeto           varchar(255),
    tsys_codigo           varchar(255),
    tsys_instancia        varchar(255),
    tsys_modulo           varchar(255),
    tsys_tipo             char(1),
    tsys_valor_anterior   text,
    tsys_valor_atual      text,
    tsys_data_hora        timestamp(0) NOT NULL DEFAULT LOCALTIMESTAMP(0),
    CONSTRAINT pk_tsys_usuario_audit PRIMARY KEY (tsys_usuario_audit_pk)
);

-- The largest value of one column among the rows the filter selects, as text ("0" when there is
-- none). Table and column are plain identifiers pasted unquoted (the catalogue folds them to lower
-- case); anything else raises. The filter is an SQL condition the client builds from checked
-- values.
CREATE PROCEDURE psys_max_id(pi_table varchar, pi_fields varchar, pi_filter varchar,
                             INOUT po_result varchar)
LANGUAGE plpgsql AS $$
DECLARE
    sql text;
BEGIN
    IF pi_table IS NULL OR pi_table !~ '^[A-Za-z_][A-Za-z0-9_]*$' THEN
        RAISE EXCEPTION 'Nome de tabela inválido: %', coalesce(pi_table, '');
    END IF;
    IF pi_fields IS NULL OR pi_fields !~ '^[A-Za-z_][A-Za-z0-9_]*$' THEN
        RAISE EXCEPTION 'Nome de campo inválido: %', coalesce(pi_fields, '');
    END IF;
    sql := 'SELECT max(' || pi_fields || ')::text FROM ' || pi_table;
    IF pi_filter IS NOT NULL AND btrim(pi_filter) <> '' THEN
        sql := sql || ' WHERE ' || pi_filter;
    END IF;
    EXECUTE sql INTO po_result;
    po_result := coalesce(po_result, '0');
END $$;

-- Records ('T') or clears ('F') the user's current task; 'T' when the user exists.
CREATE PROCEDURE psys_usuario_tarefa(iuser integer, itask varchar, imode varchar, iinst varchar,
                                     INOUT oresult varchar)
LANGUAGE plpgsql AS $$
BEGIN
    IF imode = 'T' THEN
        UPDATE tsys_usuario
           SET tsys_desc_tarefa = itask, tsys_inst_tarefa = iinst,
               tsys_data_tarefa = CURRENT_DATE,
               tsys_hora_tarefa = to_char(LOCALTIMESTAMP, 'HH24:MI:SS')
         WHERE tsys_usuario_pk = iuser;
    ELSE
        UPDATE tsys_usuario SET tsys_desc_tarefa = NULL, tsys_inst_tarefa = NULL
         WHERE tsys_usuario_pk = iuser;
    END IF;
    oresult := CASE WHEN FOUND THEN 'T' ELSE 'F' END;
END $$;

-- Writes one audit entry.
CREATE PROCEDURE psys_usuario_audit(iusuario integer, iunidade integer, iobjeto varchar,
                                    icodigo varchar, iinstancia varchar, imodulo varchar,
                                    itipo varchar, ivaloranter varchar, ivaloratual varchar,
                                    INOUT oresult varchar)
LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO tsys_usuario_audit (tsys_usuario_fk, tsys_unidade_fk, tsys_objeto, tsys_codigo,
                                    tsys_instancia, tsys_modulo, tsys_tipo,
                                    tsys_valor_anterior, tsys_valor_atual, tsys_data_hora)
    VALUES (iusuario, iunidade, iobjeto, icodigo, iinstancia, imodulo, itipo, ivaloranter,
            ivaloratual, LOCALTIMESTAMP(0));
    oresult := 'T';
END $$;

-- City, state and country of a postal code (digits only are compared); 'T' when found.
CREATE PROCEDURE psys_complemento_cep(icep varchar, INOUT ocidade varchar, INOUT ouf varchar,
                                      INOUT opais varchar, INOUT oresult varchar)
LANGUAGE plpgsql AS $$
BEGIN
    SELECT c.tloc_nome, c.tloc_uf_fk, p.tloc_nome_pais
      INTO ocidade, ouf, opais
      FROM tloc_cidade_cep c
      LEFT JOIN tloc_uf u ON u.tloc_uf_pk = c.tloc_uf_fk
      LEFT JOIN tloc_pais p ON p.tloc_pais_pk = u.tloc_pais_fk
     WHERE c.tloc_cidade_cep_pk = regexp_replace(coalesce(icep, ''), '[^0-9]', '', 'g');
    IF FOUND THEN
        oresult := 'T';
    ELSE
        ocidade := NULL;
        ouf := NULL;
        opais := NULL;
        oresult := 'F';
    END IF;
END $$;
