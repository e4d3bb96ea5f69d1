#pragma once

#include "shell/modules/tests/businessfixture.h"
#include "stores_pos/stores_pos.h"

#include <QString>

#include <iosfwd>

// QString values in test failures as text.
void PrintTo(const QString &text, std::ostream *os);

// The fixture of the stores_pos tests, opening the forms of RegisterStoresPosForms.
class StoresPosFixture : public BusinessFixture
{
protected:
    void RegisterForms(TFormRegistry &registry) override { RegisterStoresPosForms(registry); }

    // Removes the units `pks` (a list of numbers, "7, 8, 9") with every row that references
    // them directly (user links, accesses, stores...), whichever test left them.
    static void DropUnits(const QString &pks)
    {
        ShellSql(QStringLiteral(
                     "DO $$ DECLARE r record; BEGIN "
                     "FOR r IN SELECT c.conrelid::regclass AS t, a.attname AS col "
                     "FROM pg_constraint c JOIN pg_attribute a ON a.attrelid = c.conrelid "
                     "AND a.attnum = c.conkey[1] WHERE c.contype = 'f' "
                     "AND c.confrelid = 'tund_unidade'::regclass LOOP "
                     "EXECUTE format('DELETE FROM %s WHERE %I IN (%1)', r.t, r.col); END LOOP; "
                     "DELETE FROM tund_unidade WHERE tund_unidade_pk IN (%1); END $$")
                     .arg(pks));
    }
};
