/*
 * Builds a banded listing that sets the classes of one POS CONTROLE table beside their ERP codes
 * and descriptions. A TRelPosControleInfo record supplies the table, column and control names, so
 * derived forms differ by data and not by logic. The constructor composes the SQL, the lookup, the
 * selection controls and the report bands from that record. Afterwards the type edit drives the
 * form: ControlChanged opens or closes the code panel, ValidatePanel refuses an empty choice and
 * GetWhereClause filters by the chosen codes.
 */
#include "stores_pos/rel_cnf_pos_controle.h"

#include "core/db/ndataset.h"
#include "core/report/nbandedreport.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/helpers/nprocsui.h"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace {
QString latin(const char *text)
{
    return QLatin1String(text);
}
} // namespace

// Only a reference to info is kept, and the validation and filter methods read it later. The
// record must therefore outlive the form, as the constants at namespace scope in the derived forms
// do.
TRelCnfPosControle::TRelCnfPosControle(const TRelPosControleInfo &info, QWidget *owner)
    : TTPLReportSelectFormFastRepEx(owner), FInfo(info)
{
    setObjectName(latin(info.ObjectName));
    setWindowTitle(info.Caption);
    const QString table = latin(info.Table), key = latin(info.KeyColumn),
                  erp = latin(info.ErpColumn), erpTable = latin(info.ErpTable),
                  erpKey = latin(info.ErpKey), erpDesc = latin(info.ErpDescription);
    const QString extra = latin(info.ExtraColumns);
    // The left join keeps classes that have no ERP match, which a check listing must show. %7
    // follows the last column directly, so extra columns have to bring their own leading comma.
    // WHERE 1 = 1 gives the " AND" of GetWhereClause something to attach to.
    FQS_->SetSQL(QStringLiteral("SELECT %1.%2, %1.NAME, %1.%3, %4.%5%7 FROM %1 LEFT JOIN %4 ON "
                                "%4.%6 = %1.%3 WHERE 1 = 1")
                     .arg(table, key, erp, erpTable, erpDesc, erpKey, extra));
    FKO_->KeyList().Strings() = {QStringLiteral("0=") + table + QLatin1Char('.') + key};

    // The classes, with their ERP description.
    FProviderQuery = ManNamed(
        new TNQuery(nullptr,
                    QStringLiteral("SELECT %1.%2, %1.NAME, %4.%5 FROM %1 LEFT JOIN %4 ON %4.%6 = "
                                   "%1.%3")
                        .arg(table, key, erp, erpTable, erpDesc, erpKey),
                    this),
        "QS_CLASSE");
    // The origin differs by field: the code and NAME come from the class table, the description
    // from the joined ERP table.
    const struct
    {
        QString name, origin, label;
        int size;
    } fields[] = {{key, table, QStringLiteral("Código"), 64},
                  {QStringLiteral("NAME"), table, QStringLiteral("Descrição"), 50},
                  {erpDesc, erpTable, QStringLiteral("Descrição ERP"), 30}};
    for (const auto &f : fields) {
        TNField *field = FProviderQuery->AddField(f.name, TNFieldType::String, f.size);
        field->SetDisplayLabel(f.label);
        field->SetOrigin(f.origin + QLatin1Char('.') + f.name);
    }
    FProvider = ManNamed(new TNKeyProvider(this), info.Provider);
    FProvider->SetQuery(FProviderQuery);
    FProvider->KeyList().Strings() = {QStringLiteral("0=") + table + QLatin1Char('.') + key,
                                      QStringLiteral("1=") + table + QStringLiteral(".NAME")};
    FProvider->SearchField = key;
    FProvider->InfoField = QStringLiteral("NAME");
    FProvider->Caption = info.Caption;

    QWidget *sel = FSelContent;
    sel->layout()->addWidget(ManLabel(sel, "", info.TypeLabel));
    FTypeEdit = ManNamed(new TNTagEdit(sel), info.TypeEdit);
    FTypeEdit->SetTagProvider(DM_TAG ? DM_TAG->TAG_TIPO_SELECAO_F : nullptr);
    FTypeEdit->SetMaxLength(1);
    // Typed letters are raised to capitals because selected() compares with a capital S.
    FTypeEdit->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    FTypeEdit->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    FTypeEdit->OnValidate = [this](QWidget *s) { TPLForceValidateTag(s); };
    FTypeEdit->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
    FTypeEdit->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };
    connect(FTypeEdit, &QLineEdit::textChanged, this, [this] { ControlChanged(FTypeEdit); });
    sel->layout()->addWidget(FTypeEdit);

    FCodePanel = ManPanel(sel, info.Panel);
    auto *panel = new QVBoxLayout(FCodePanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(ManLabel(FCodePanel, "", info.CodeLabel));
    FCodeEdit = ManNamed(new TNKeyEdit(FCodePanel), info.CodeEdit);
    FCodeEdit->SetMaxLength(64);
    FCodeEdit->SetKeyProvider(FProvider);
    // Capitals are forced only for tables whose record asks for it; elsewhere the code is kept as
    // typed.
    if (info.UpperCase)
        FCodeEdit->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    FCodeEdit->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    FCodeEdit->OnValidate = [this](QWidget *s) { TPLValidateKeyExist(s); };
    FCodeEdit->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    FCodeEdit->OnExit = [this](QWidget *) {
        if (!FCodeEdit->Text().trimmed().isEmpty())
            FSelection->AddKey(FCodeEdit);
    };
    panel->addWidget(FCodeEdit);
    FSelection = ManNamed(new TNDBSelection(FCodePanel), info.Selection);
    FSelection->SetKeyProvider(FProvider);
    // The keys are text fields and GetWhereClause puts the list straight into SQL, so the values
    // are quoted.
    FSelection->SetQuoteValue(true);
    FSelection->SetConfirmDelete(true);
    panel->addWidget(FSelection);
    sel->layout()->addWidget(FCodePanel);

    // A4 landscape: the template's header with the column headings, one line per class.
    FReport->PageWidth = 297;
    FReport->PageHeight = 210;
    FHeaderBand->height = 20;
    // The headings are appended, which keeps the memos the header band already has. They start at
    // 15 and are 5 high, which fills the band height of 20.
    FHeaderBand->memos << TReportMemo{QRectF(0, 15, 60, 5), QStringLiteral("Código POS CONTROLE")}
                       << TReportMemo{QRectF(62, 15, 100, 5),
                                      QStringLiteral("Descrição POS CONTROLE")}
                       << TReportMemo{QRectF(164, 15, 25, 5), QStringLiteral("Código ERP")}
                       << TReportMemo{QRectF(191, 15, 86, 5), QStringLiteral("Descrição ERP")};
    // These memos replace the band's own and repeat the x positions and widths of the headings.
    // The last column ends at 191 + 86 = 277, inside the page width of 297. The bracketed names
    // must match columns of the FQS_ query.
    FDataBand->memos = {{QRectF(0, 0, 60, 5), QLatin1Char('[') + key + QLatin1Char(']')},
                        {QRectF(62, 0, 100, 5), QStringLiteral("[NAME]")},
                        {QRectF(164, 0, 25, 5), QLatin1Char('[') + erp + QLatin1Char(']')},
                        {QRectF(191, 0, 86, 5), QLatin1Char('[') + erpDesc + QLatin1Char(']')}};
}

// Only S means chosen codes; any other text, blank included, counts as all classes.
bool TRelCnfPosControle::selected() const
{
    return FTypeEdit->Text().trimmed() == QLatin1String("S");
}

void TRelCnfPosControle::InitSelection()
{
    FSelection->Initialize();
    FTypeEdit->SetText(QStringLiteral("T"));
    // QLineEdit signals textChanged only when the text really changes. If the edit already held T,
    // nothing would fire, so the panel state is set explicitly.
    ControlChanged(FTypeEdit);
}

void TRelCnfPosControle::ControlChanged(QObject *sender)
{
    TTPLReportSelectFormFastRepEx::ControlChanged(sender);
    if (sender != FTypeEdit)
        return;
    // Collapsing empties the code edit; the chosen codes stay.
    const bool expand = selected();
    // Nothing is done if the panel is already in the wanted state and has a real height. This
    // avoids another expansion at each text change that leaves the choice the same.
    if (expand == FCodePanel->isEnabled() && FCodePanel->height() > 1)
        return;
    ExpandPanels({FCodePanel}, expand, false);
    if (!expand)
        FCodeEdit->SetText(QString());
}

void TRelCnfPosControle::ValidatePanel(int panel)
{
    TTPLReportSelectFormFastRepEx::ValidatePanel(panel);
    if (panel != 0)
        return;
    TPLForceValidateTag(FTypeEdit);
    // S with an empty list is stopped here, since GetWhereClause would otherwise build an IN ()
    // without values.
    RaiseValidationIf(FInfo.NoneSelected, selected() && FSelection->IsEmpty(), FTypeEdit);
}

void TRelCnfPosControle::GetWhereClause(QString &text)
{
    // The text is cleared first, so choosing all classes leaves no condition from an earlier run.
    // For chosen unit types it starts " AND UNITTYPEID IN (", ready to follow WHERE 1 = 1.
    text.clear();
    if (selected())
        text = QStringLiteral(" AND ") + latin(FInfo.KeyColumn) + QStringLiteral(" IN (") +
               FSelection->GetValueList() + QLatin1Char(')');
}
