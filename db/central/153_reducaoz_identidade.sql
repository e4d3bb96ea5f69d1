-- The identity of a day-close (store, printer, serial, day) becomes a unique key of TREDUCAOZ:
-- two writers copying the same day-close at once leave one header. A database that already holds
-- two headers of one identity keeps them: the script stops and names them, and someone decides
-- which one stays.
DO $$
DECLARE
    repetidas text;
BEGIN
    SELECT string_agg(format('loja %s, impressora %s, série %s, dia %s: ID_PK %s',
                             numero_loja_uk, numero_impressora_uk, numero_serie_impressora_uk,
                             to_char(dia, 'DD/MM/YYYY'), ids), E'\n' ORDER BY dia, numero_loja_uk)
      INTO repetidas
      FROM (SELECT numero_loja_uk, numero_impressora_uk, numero_serie_impressora_uk,
                   data_hora_movimento_uk::date AS dia,
                   string_agg(id_pk::text, ', ' ORDER BY id_pk) AS ids
              FROM treducaoz
             GROUP BY 1, 2, 3, 4
            HAVING count(*) > 1) d;
    IF repetidas IS NOT NULL THEN
        RAISE EXCEPTION E'TREDUCAOZ tem reduções Z repetidas (mesma loja, impressora, série e dia); '
                        'nenhuma foi apagada. Resolva-as antes de aplicar a chave única:\n%', repetidas;
    END IF;
END $$;

CREATE UNIQUE INDEX IF NOT EXISTS treducaoz_identidade_uk
    ON treducaoz (numero_loja_uk, numero_impressora_uk, numero_serie_impressora_uk,
                  (data_hora_movimento_uk::date));
DROP INDEX IF EXISTS treducaoz_identidade;
