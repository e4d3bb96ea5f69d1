-- Day schedule of the back-office users: one row per user and day, written only through
-- PSYS_GRAVA_AGENDA.

CREATE TABLE tsys_usuario_agenda (
    tsys_usuario_fk_pk  integer  NOT NULL,
    tsys_data_pk        date     NOT NULL,
    tsys_stream         text,
    CONSTRAINT pk_tsys_usuario_agenda PRIMARY KEY (tsys_usuario_fk_pk, tsys_data_pk),
    CONSTRAINT fk_tsys_usuario_agenda_usuario FOREIGN KEY (tsys_usuario_fk_pk)
        REFERENCES tsys_usuario (tsys_usuario_pk) ON DELETE CASCADE
);

-- Stores the day's text for the user, replacing the day's row; an empty text keeps the row with
-- no notes. PORESULT: 'T' when stored, otherwise the reason.
CREATE OR REPLACE PROCEDURE psys_grava_agenda(piusuario numeric, pidata timestamp,
                                              pistream text, INOUT poresult text DEFAULT NULL)
LANGUAGE plpgsql AS $$
BEGIN
    IF piusuario IS NULL OR pidata IS NULL THEN
        poresult := 'PARAMETROS INVALIDOS';
        RETURN;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM tsys_usuario WHERE tsys_usuario_pk = piusuario) THEN
        poresult := 'USUARIO INEXISTENTE';
        RETURN;
    END IF;
    INSERT INTO tsys_usuario_agenda (tsys_usuario_fk_pk, tsys_data_pk, tsys_stream)
    VALUES (piusuario, pidata::date, nullif(pistream, ''))
    ON CONFLICT (tsys_usuario_fk_pk, tsys_data_pk)
        DO UPDATE SET tsys_stream = excluded.tsys_stream;
    poresult := 'T';
END $$;
