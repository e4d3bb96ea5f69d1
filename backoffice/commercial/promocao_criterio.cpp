#include "commercial/promocao_criterio.h"

#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nstoredproc.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_data_form.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"

#include <QLayout>
#include <QVBoxLayout>

QString TPromocaoCriterio::Value() const
{
    return Choice->Text().trimmed();
}

void TPromocaoCriterio::SetShown(bool shown)
{
    Panel->setVisible(shown);
    if (!shown)
        Edit->SetText(QString());
}

TNKeyProvider *PromocaoLookup(TTPLDataForm *form, const char *name, const QString &sql,
                              const QStringList &fields, const QStringList &keys,
                              const char *search, const char *info, const QString &caption)
{
    auto *query = new TNQuery(nullptr, sql, form);
    query->setObjectName(QStringLiteral("QRY_") + QLatin1String(name));
    for (const QString &entry : fields) {
        const QString origin = entry.section(QLatin1Char('='), 0, 0);
        QString label = entry.section(QLatin1Char('='), 1);
        const bool integer = label.endsWith(QLatin1Char('#'));
        if (integer)
            label.chop(1);
        const bool computed = !origin.contains(QLatin1Char('.'));
        TNField *f = query->AddField(computed ? origin : origin.section(QLatin1Char('.'), 1),
                                     integer ? TNFieldType::LargeInt : TNFieldType::String,
                                     integer ? 0 : 60);
        if (!computed)
            f->SetOrigin(origin);
        f->SetDisplayLabel(label);
    }
    auto *provider = new TNKeyProvider(form);
    provider->setObjectName(QStringLiteral("KP_") + QLatin1String(name));
    provider->SetQuery(query);
    provider->KeyList().Strings() = keys;
    provider->SearchField = QLatin1String(search);
    provider->InfoField = QLatin1String(info);
    provider->Caption = caption;
    return provider;
}

void AddPromocaoCriterio(TTPLDataForm *form, QWidget *content, TPromocaoCriterio &criterio,
                         const char *name, TNTagProvider *tags, const QString &caption,
                         TNKeyProvider *lookup, int maxLength, bool digits, bool quote)
{
    const QString suffix = QLatin1String(name);
    content->layout()->addWidget(ManLabel(content, "", caption));
    criterio.Choice = new TNTagEdit(content);
    criterio.Choice->setObjectName(QStringLiteral("EDT_TIPO_SELECAO_") + suffix);
    criterio.Choice->SetTagProvider(tags);
    form->SetupLetterTagEdit(criterio.Choice);
    QObject::connect(criterio.Choice, &QLineEdit::textChanged, form,
                     [form, s = criterio.Choice] { form->TPLControlChange(s); });
    content->layout()->addWidget(criterio.Choice);

    criterio.Panel = new TNPanel(content);
    criterio.Panel->setObjectName(QStringLiteral("PNL_") + suffix);
    auto *box = new QVBoxLayout(criterio.Panel);
    criterio.Edit = new TNKeyEdit(criterio.Panel);
    criterio.Edit->setObjectName(QStringLiteral("EDT_") + suffix);
    criterio.Edit->SetMaxLength(maxLength);
    criterio.Edit->SetKeyProvider(lookup);
    if (digits)
        criterio.Edit->OnKeyPress = [form](QWidget *s, QChar &k) {
            form->TPLKeyFilterNumber(s, k);
        };
    else
        criterio.Edit->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    criterio.Edit->OnButtonClick = [form](QWidget *s) { form->TPLDataBrowse(s); };
    criterio.Edit->OnRequestInfo = [form](QWidget *s) { form->TPLKeyRequestInfo(s); };
    criterio.Edit->OnBeforeExit = [form](QWidget *s, bool &v) { form->TPLBeforeExit(s, v); };
    TPromocaoCriterio *c = &criterio;
    criterio.Edit->OnValidate = [form, c](QWidget *s) {
        if (c->Edit->Text().trimmed().isEmpty())
            return;
        form->TPLValidateKeyExist(s);
        if (!c->List->Selection() || c->List->Selection()->FieldCount() == 0)
            c->List->Initialize(); // the lookup's fields are known once it was opened
        c->List->AddKey(c->Edit);
    };
    box->addWidget(criterio.Edit);
    criterio.List = new TNDBSelection(criterio.Panel);
    criterio.List->setObjectName(QStringLiteral("DBS_") + suffix);
    criterio.List->SetKeyProvider(lookup);
    criterio.List->SetQuoteValue(quote);
    criterio.List->SetConfirmDelete(true);
    criterio.List->setMinimumHeight(80);
    criterio.List->setFocusPolicy(Qt::StrongFocus);
    box->addWidget(criterio.List);
    content->layout()->addWidget(criterio.Panel);
}

void ExecProcCommitted(TNSession &session, TNStoredProc &proc)
{
    TNTransaction transaction(session);
    proc.ExecProc();
    transaction.commit();
}
