-- Remembered values of form controls: one text per user, program, form instance and control.
-- The three name columns are written upper-case and compared through UPPER.

CREATE TABLE tsys_usuario_prefs (
    tsys_usuario_fk_pk integer       NOT NULL,
    tsys_app_pk        varchar(30)   NOT NULL,
    tsys_instancia_pk  varchar(64)   NOT NULL,
    tsys_controle_pk   varchar(64)   NOT NULL,
    tsys_valor         varchar(4000),
    CONSTRAINT pk_tsys_usuario_prefs
        PRIMARY KEY (tsys_usuario_fk_pk, tsys_app_pk, tsys_instancia_pk, tsys_controle_pk),
    CONSTRAINT fk_tsys_usuario_prefs_usuario FOREIGN KEY (tsys_usuario_fk_pk)
        REFERENCES tsys_usuario (tsys_usuario_pk) ON DELETE CASCADE
);
