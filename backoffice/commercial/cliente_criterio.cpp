/*
 * Holds a typed code in FCodigo only while the form checks it, so Restricao narrows just that
 * lookup.
 */
#include "commercial/cliente_criterio.h"

#include "shell/templates/tpl_data_form.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/grids/ndbselection.h"

#include <QScopeGuard>

QString TClienteCriterio::Restricao() const
{
    return FCodigo.isEmpty() ? QString()
                             : QStringLiteral("AND TCLI_CLIENTE.TCLI_CLIENTE_PK = ") + FCodigo;
}

void TClienteCriterio::Validar(TTPLDataForm &form, TNKeyEdit *edit, TNDBSelection *list)
{
    const QString code = edit->Text().trimmed();
    if (code.isEmpty())
        return;
    bool ok = false;
    const qlonglong number = code.toLongLong(&ok);
    // Only digits reach the SQL: "007" becomes 7, and "12a" becomes NULL, which equals no key.
    FCodigo = ok ? QString::number(number) : QStringLiteral("NULL");
    {
        // Clears the code even when the check throws, before AddKey runs.
        const auto done = qScopeGuard([this] { FCodigo.clear(); });
        form.TPLForceValidateKeyExist(edit);
    }
    list->AddKey(edit);
}
