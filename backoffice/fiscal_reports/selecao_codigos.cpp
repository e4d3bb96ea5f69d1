/*
 * Builds the code choice of a selection screen: a choice edit and, under it, a panel with a code
 * edit above the list of picked codes. The edit and the list share one lookup, and the edit's key,
 * exit, button and info events go to the form's handlers. Validating a code puts it in the list,
 * through the form's check or, if the rules let unknown codes in, as typed.
 */
#include "fiscal_reports/selecao_codigos.h"

#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_data_form.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"

#include <QVBoxLayout>

void AddSelecaoCodigos(TTPLDataForm *form, QWidget *parent, const QString &caption,
                       const TSelecaoCodigosNomes &names, TNKeyProvider *lookup,
                       const TSelecaoCodigosRegras &rules, TNTagEdit *&choice, TNPanel *&panel,
                       TNKeyEdit *&edit, TNDBSelection *&list)
{
    choice = ManNotifyingChoiceEdit(form, parent, "", caption, names.Choice, nullptr);
    panel = ManPanel(parent, names.Panel);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto *codes = ManNamed(new TNKeyEdit(panel), names.Edit);
    codes->SetKeyProvider(lookup);
    if (rules.Digits)
        codes->OnKeyPress = [form](QWidget *s, QChar &k) { form->TPLKeyFilterNumber(s, k); };
    codes->OnBeforeExit = [form](QWidget *s, bool &v) { form->TPLBeforeExit(s, v); };
    codes->OnButtonClick = [form](QWidget *s) { form->TPLDataBrowseRefresh(s); };
    codes->OnRequestInfo = [form](QWidget *s) { form->TPLKeyRequestInfo(s); };
    column->addWidget(codes);
    auto *picked = ManNamed(new TNDBSelection(panel), names.List);
    picked->SetKeyProvider(lookup);
    picked->setMinimumHeight(rules.ListHeight);
    column->addWidget(picked);
    // The flag is copied because `rules` is a reference that may be gone when the edit is
    // validated.
    codes->OnValidate = [form, codes, picked, lookup, unchecked = rules.Unchecked](QWidget *s) {
        const QString code = codes->Text().trimmed();
        if (code.isEmpty())
            return;
        // Without `Unchecked` the lookup is not asked here, so an unknown code still meets the
        // form's check.
        if (!unchecked || lookup->Locate(code)) {
            form->TPLForceValidateKeyExist(s);
            picked->AddKey(codes);
            return;
        }
        picked->AddValues({code, QStringLiteral("0"), QString()});
        codes->SetText(QString());
    };
    parent->layout()->addWidget(panel);
    edit = codes;
    list = picked;
}
