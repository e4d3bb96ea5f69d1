/*
 * Maps POS CONTROLE classes to ERP codes, with one form serving several tables. A TPosControleMapa
 * supplies the table, columns, captions and edit names, and the constructor builds the SQL,
 * lookups and edits from them. A search opens one class in FQM_ by its code, the user picks an ERP
 * code, and BeforeApply checks it before the update. Classes are not created here: the form sets
 * just an update statement and keeps the new button disabled.
 */
#include "stores_pos/man_pos_controle_mapa.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_main_form.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"

#include <QLayout>

namespace {
const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção!");

// Meant for plain ASCII names such as columns and objects. An accented UTF-8 letter would come out
// as two wrong characters, so text for the user does not pass through here.
QString latin(const char *text)
{
    return QLatin1String(text);
}
} // namespace

// Table and column names cannot be bound as parameters, so they are pasted into the SQL text and
// must be valid identifiers. The class code itself is bound as a value.
TManPosControleMapa::TManPosControleMapa(const TPosControleMapa &info, QWidget *owner)
    : TTPLManSingleForm(owner), FInfo(info)
{
    setObjectName(latin(info.ObjectName));
    setWindowTitle(info.Caption);
    const QString table = latin(info.Table), key = latin(info.KeyColumn),
                  erp = latin(info.ErpColumn), erpTable = latin(info.ErpTable),
                  erpKey = latin(info.ErpKey), erpDesc = latin(info.ErpDescription);

    // With key K, ERP column E and table T this becomes "SELECT K, NAME, E FROM T WHERE K = :K".
    // Each placeholder is replaced wherever it occurs, so the parameter takes the name of the key
    // column.
    FQM_->SetSQL(QStringLiteral("SELECT %1, NAME, %2 FROM %3 WHERE %1 = :%1").arg(key, erp, table));
    FQM_->AddField(key, TNFieldType::String, 64)->SetOrigin(table + QLatin1Char('.') + key);
    FQM_->AddField(QStringLiteral("NAME"), TNFieldType::String, 50)
        ->SetOrigin(table + QStringLiteral(".NAME"));
    FQM_->AddField(erp, TNFieldType::String, 3)->SetOrigin(table + QLatin1Char('.') + erp);
    // The argument order differs from the select above: table, ERP column, key. Only the ERP code
    // is written; the class code and its name stay as they are in the table.
    FUpdateQM.ModifySQL =
        QStringLiteral("UPDATE %1 SET %2 = :%2 WHERE %3 = :OLD_%3").arg(table, erp, key);
    FKeyInfo->KeyList().Strings() = {QStringLiteral("0=") + table + QLatin1Char('.') + key};

    // The classes with their ERP description.
    FSearchQuery = ManNamed(
        new TNQuery(nullptr,
                    QStringLiteral("SELECT %1.%2, %1.NAME, %1.%3, %4.%5 FROM %1 LEFT JOIN %4 ON "
                                   "%4.%6 = %1.%3")
                        .arg(table, key, erp, erpTable, erpDesc, erpKey),
                    this),
        "QS_CONSULTA");
    // The last column belongs to the joined ERP table, so its origin names that table. The LEFT
    // JOIN keeps classes without a matching ERP code in the list, with this description null, so
    // they can still be found and mapped.
    const struct
    {
        QString name, origin, label;
        int size;
    } searchFields[] = {
        {key, table, QStringLiteral("Código POS CONTROLE"), 64},
        {QStringLiteral("NAME"), table, QStringLiteral("Descrição POS CONTROLE"), 50},
        {erp, table, QStringLiteral("Código ERP"), 3},
        {erpDesc, erpTable, QStringLiteral("Descrição ERP"), info.ErpDescriptionSize}};
    QStringList keyLines;
    for (const auto &f : searchFields) {
        TNField *field = FSearchQuery->AddField(f.name, TNFieldType::String, f.size);
        field->SetDisplayLabel(f.label);
        field->SetOrigin(f.origin + QLatin1Char('.') + f.name);
        // The size is read before the line is added, so the numbering starts at 0 and follows the
        // column order: 0 for the class code, 1 for NAME, 2 for the ERP code, 3 for the ERP
        // description.
        keyLines << QString::number(keyLines.size()) + QLatin1Char('=') + field->Origin();
    }
    FSearchProvider = ManNamed(new TNKeyProvider(this), info.SearchProvider);
    FSearchProvider->SetQuery(FSearchQuery);
    FSearchProvider->KeyList().Strings() = keyLines;
    FSearchProvider->SearchField = key;
    FSearchProvider->InfoField = QStringLiteral("NAME");
    FSearchProvider->Caption = info.SearchCaption;

    // The whole ERP table.
    FErpQuery = ManNamed(
        new TNQuery(nullptr,
                    QStringLiteral("SELECT %1.%2, %1.%3 FROM %1").arg(erpTable, erpKey, erpDesc),
                    this),
        "QS_ERP");
    // Same length as the ERP column of the class table, since the code chosen here is what gets
    // stored there.
    TNField *code = FErpQuery->AddField(erpKey, TNFieldType::String, 3);
    code->SetDisplayLabel(QStringLiteral("Código"));
    code->SetOrigin(erpTable + QLatin1Char('.') + erpKey);
    TNField *desc = FErpQuery->AddField(erpDesc, TNFieldType::String, info.ErpDescriptionSize);
    desc->SetDisplayLabel(QStringLiteral("Descrição"));
    desc->SetOrigin(erpTable + QLatin1Char('.') + erpDesc);
    FErpProvider = ManNamed(new TNKeyProvider(this), info.ErpProvider);
    FErpProvider->SetQuery(FErpQuery);
    FErpProvider->KeyList().Strings() = {QStringLiteral("0=") + code->Origin(),
                                         QStringLiteral("1=") + desc->Origin()};
    FErpProvider->SearchField = erpKey;
    FErpProvider->InfoField = erpDesc;
    FErpProvider->Caption = info.ErpCaption;

    // Search panel.
    FSearchPanel->layout()->addWidget(ManLabel(FSearchPanel, "", info.SearchLabel));
    FSearchEdit = ManNamed(new TNKeyEdit(FSearchPanel), info.SearchEdit);
    FSearchEdit->SetMaxLength(64);
    FSearchEdit->SetKeyProvider(FSearchProvider);
    FSearchEdit->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    FSearchEdit->OnValidate = [this](QWidget *s) { TPLForceValidateKeyExist(s); };
    FSearchEdit->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    FSearchEdit->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    FSearchPanel->layout()->addWidget(FSearchEdit);

    // Record panel.
    QWidget *record = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQM_, record);
    FKeyEdit = edits.Bind(new TNDBEdit(record), latin(info.KeyEdit), key, QStringLiteral("Código"));
    // The class code and its name are shown for reference; the ERP code is the one value the user
    // can change.
    FKeyEdit->SetReadOnly(true);
    EDT_NAME = edits.Bind(new TNDBEdit(record), "EDT_NAME", QStringLiteral("NAME"),
                          QStringLiteral("Descrição"));
    EDT_NAME->SetReadOnly(true);
    FErpEdit = edits.Bind(new TNKeyDBEdit(record), latin(info.ErpEdit), erp, info.ErpLabel);
    FErpEdit->SetMaxLength(10);
    FErpEdit->SetKeyProvider(FErpProvider);
    FErpEdit->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    FErpEdit->OnValidate = [this](QWidget *s) { ValidateErp(s); };
    FErpEdit->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    FErpEdit->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };

    // The listing opens through the main form, so the button does nothing when the form has none.
    connect(FPrintButton, &QAbstractButton::clicked, this, [this] {
        if (TTPLMainForm *main = MainFormOf(this))
            main->OpenForm(FInfo.Listing, FPrintButton);
    });
}

// UnitScoped is set before the base runs, so the base already works with it. The other two
// settings come after it, so they replace whatever the base put there.
void TManPosControleMapa::NFormCreate()
{
    Settings().UnitScoped = false;
    TTPLManSingleForm::NFormCreate();
    Settings().AutoKeyMode = 0;
    Settings().PermissionMask = 2; // edit only
}

// The class code is text, so it needs no number conversion. An empty search is refused before the
// query is run, with the same message as a failed open.
void TManPosControleMapa::SearchRecord()
{
    TTPLManSingleForm::SearchRecord();
    const QString code = FSearchEdit->Text().trimmed();
    RaiseValidationIf(SNaoAbriu, code.isEmpty() || !OpenQuery(*FQM_, code), FSearchEdit);
}

// The base carries out the action first, so GetState() is the state the action led to. If the
// action did not reach that state, the focus stays where it is.
void TManPosControleMapa::ExecuteAction(quint8 action)
{
    TTPLManSingleForm::ExecuteAction(action);
    if (action == 3 && GetState() == 2)
        FocusControlSafely(FErpEdit);
}

// The base sets its own enabled states first, and the lines below override them; called earlier,
// they could be undone. In mode 2 the name edit is enabled but still read-only, so its text can be
// selected without being changed.
void TManPosControleMapa::SetMode(quint8 mode)
{
    TTPLManSingleForm::SetMode(mode);
    EDT_NAME->setEnabled(mode == 2);
    FKeyEdit->setEnabled(false);
    FPrintButton->setEnabled(mode == 1 || mode == 2);
    FNewButton->setEnabled(false);
}

// The base may set the buttons again on its own, outside SetMode, so the new button is disabled
// here as well.
void TManPosControleMapa::UpdateButtons()
{
    TTPLManSingleForm::UpdateButtons();
    FNewButton->setEnabled(false);
}

// An empty ERP code, or one of spaces only, is accepted, which lets a class be left unmapped. Any
// other text has to exist in the ERP table.
void TManPosControleMapa::ValidateErp(QWidget *edit)
{
    if (!FErpEdit->Text().trimmed().isEmpty())
        TPLForceValidateKeyExist(edit);
}

// Checks the ERP code once more at saving, so the save does not depend on the edit's own
// validation having run.
void TManPosControleMapa::BeforeApply(TNQuery *dataSet)
{
    TTPLManSingleForm::BeforeApply(dataSet);
    ValidateErp(FErpEdit);
}

// As no audit is kept for this mapping, the info is left unfilled.
bool TManPosControleMapa::FillAuditInfo(TArchLogInfo &info)
{
    Q_UNUSED(info);
    return false;
}
