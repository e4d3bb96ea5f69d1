-- Stored SQL commands that the SQL command tool runs, and the users allowed to run each one.

CREATE TABLE IF NOT EXISTS tsys_comando_sql (
    tsys_comando_pk integer      NOT NULL,
    tsys_titulo     varchar(150) NOT NULL,
    tsys_chave_uk   varchar(15)  NOT NULL,
    tsys_observacao varchar(200) NOT NULL,
    tsys_comando    text         NOT NULL,
    CONSTRAINT pk_tsys_comando_sql PRIMARY KEY (tsys_comando_pk),
    CONSTRAINT uk_tsys_comando_sql_chave UNIQUE (tsys_chave_uk)
);

CREATE TABLE IF NOT EXISTS tlnk_comando_usuario (
    tlnk_comando_fk_pk integer NOT NULL,
    tlnk_usuario_fk_pk integer NOT NULL,
    CONSTRAINT pk_tlnk_comando_usuario PRIMARY KEY (tlnk_comando_fk_pk, tlnk_usuario_fk_pk),
    CONSTRAINT fk_tlnk_comando_usuario_cmd FOREIGN KEY (tlnk_comando_fk_pk)
        REFERENCES tsys_comando_sql (tsys_comando_pk),
    CONSTRAINT fk_tlnk_comando_usuario_usr FOREIGN KEY (tlnk_usuario_fk_pk)
        REFERENCES tsys_usuario (tsys_usuario_pk) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS ix_tlnk_comando_usuario_usr ON tlnk_comando_usuario (tlnk_usuario_fk_pk);
