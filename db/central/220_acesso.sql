-- Menu rights: the stream procedure of the access rights form and the main window.

-- Replaces the rows of the user for that unit and program by the ";"-separated names of the
-- stream (blanks trimmed, empty names dropped). The caller commits.
CREATE OR REPLACE PROCEDURE psys_usuario_acesso_ex(iuser numeric, iunit numeric, istream text,
                                                   icommit text, iappid text)
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM tsys_usuario_acesso
     WHERE tsys_usuario_fk_pk = iuser
       AND tsys_unidade_fk_pk = iunit
       AND tsys_update_fk_pk = iappid;
    INSERT INTO tsys_usuario_acesso (tsys_usuario_fk_pk, tsys_unidade_fk_pk, tsys_update_fk_pk,
                                     tsys_menu_item_pk)
    SELECT DISTINCT iuser, iunit, iappid, trim(name)
      FROM unnest(string_to_array(coalesce(istream, ''), ';')) AS name
     WHERE trim(name) <> '';
END $$;
