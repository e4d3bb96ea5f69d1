/*
 * Maintains the manufacturer table through the template form: find a record by code, edit its
 * description, save it with audit data. The constructor hands the template its SQL, fields and
 * key, and builds a second query with a key provider for the search edit. SearchRecord() opens the
 * record into FQM_, the edits bound to FQM_ change it, and BeforeApply() checks the description
 * once more before it is stored.
 */
#include "commercial/man_fabricante.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_edit_builder.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QLayout>

namespace {

const QString SQL_FQM = QStringLiteral("SELECT TBAS_CODIGO_PK, TBAS_DESCRICAO FROM TBAS_FABRICANTE "
                                       "WHERE TBAS_CODIGO_PK = :TBAS_CODIGO_PK");
const QString SQL_INSERT =
    QStringLiteral("INSERT INTO TBAS_FABRICANTE (TBAS_CODIGO_PK, TBAS_DESCRICAO) "
                   "VALUES (:TBAS_CODIGO_PK, :TBAS_DESCRICAO)");
// The code is absent from the SET list, so an update never changes a record's key.
const QString SQL_MODIFY = QStringLiteral("UPDATE TBAS_FABRICANTE SET TBAS_DESCRICAO = "
                                          ":TBAS_DESCRICAO WHERE TBAS_CODIGO_PK = "
                                          ":OLD_TBAS_CODIGO_PK");
const QString SQL_DELETE =
    QStringLiteral("DELETE FROM TBAS_FABRICANTE WHERE TBAS_CODIGO_PK = :OLD_TBAS_CODIGO_PK");
// The condition is true for every row, so the statement as it stands lists the whole table, and
// further conditions can be joined with AND.
const QString SQL_QRY_FABRICANTE =
    QStringLiteral("SELECT TBAS_CODIGO_PK, TBAS_DESCRICAO FROM TBAS_FABRICANTE WHERE 1 = 1");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção.");

// Shared by the record query and the lookup query, so both have the same types, origins and
// labels. The origins use the same "TABLE.COLUMN" text as the key lists in the constructor; keep
// the two in step.
void addFields(TNQuery &q)
{
    TNField *code = q.AddField(QStringLiteral("TBAS_CODIGO_PK"), TNFieldType::Integer);
    code->SetOrigin(QStringLiteral("TBAS_FABRICANTE.TBAS_CODIGO_PK"));
    code->SetDisplayLabel(QStringLiteral("Código"));
    TNField *name = q.AddField(QStringLiteral("TBAS_DESCRICAO"), TNFieldType::String, 20);
    name->SetOrigin(QStringLiteral("TBAS_FABRICANTE.TBAS_DESCRICAO"));
    name->SetDisplayLabel(QStringLiteral("Descrição"));
}

} // namespace

TManFabricante::TManFabricante(QWidget *owner) : TTPLManForm(owner)
{
    setObjectName(QStringLiteral("ManFabricante"));
    setWindowTitle(QStringLiteral("Cadastro de Fabricante"));

    FQM_->SetSQL(SQL_FQM);
    addFields(*FQM_);
    FUpdateQM.InsertSQL = SQL_INSERT;
    FUpdateQM.ModifySQL = SQL_MODIFY;
    FUpdateQM.DeleteSQL = SQL_DELETE;
    FKeyInfo->KeyList().Strings() = {QStringLiteral("0=TBAS_FABRICANTE.TBAS_CODIGO_PK")};

    QRY_FABRICANTE = ManNamed(new TNQuery(nullptr, SQL_QRY_FABRICANTE, this), "QRY_FABRICANTE");
    addFields(*QRY_FABRICANTE);
    KP_FABRICANTE = ManNamed(new TNKeyProvider(this), "KP_FABRICANTE");
    KP_FABRICANTE->SetQuery(QRY_FABRICANTE);
    KP_FABRICANTE->KeyList().Strings() = {QStringLiteral("0=TBAS_FABRICANTE.TBAS_CODIGO_PK"),
                                          QStringLiteral("1=TBAS_FABRICANTE.TBAS_DESCRICAO")};
    KP_FABRICANTE->SearchField = QStringLiteral("TBAS_CODIGO_PK");
    KP_FABRICANTE->InfoField = QStringLiteral("TBAS_DESCRICAO");
    KP_FABRICANTE->Caption = QStringLiteral("Consulta de Fabricante");

    EDT_CONSULTA_FABRICANTE = ManSearchKeyEdit(*this, FSearchPanel, "LBL_CONSULTA_FABRICANTE",
                                               QStringLiteral("Código do Fabricante"),
                                               "EDT_CONSULTA_FABRICANTE", KP_FABRICANTE);
    EDT_CONSULTA_FABRICANTE->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };

    QWidget *record = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQM_, record);
    EDT_TBAS_CODIGO_PK = edits.Bind(new TNDBEdit(record), "EDT_TBAS_CODIGO_PK", "TBAS_CODIGO_PK",
                                    QStringLiteral("Código"));
    // The user does not type the code: it comes from the automatic key mode set in NFormCreate().
    EDT_TBAS_CODIGO_PK->SetReadOnly(true);
    EDT_TBAS_DESCRICAO = edits.Bind(new TNDBEdit(record), "EDT_TBAS_DESCRICAO", "TBAS_DESCRICAO",
                                    QStringLiteral("Descrição do Fabricante"));
    // Same limit as the 20 characters declared for the field in addFields().
    EDT_TBAS_DESCRICAO->SetMaxLength(20);
    EDT_TBAS_DESCRICAO->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TBAS_DESCRICAO->OnValidate = [this](QWidget *s) { TPLValidateEmpty(s); };
}

// UnitScoped is cleared before the template's own creation runs, so the template already sees it;
// AutoKeyMode is set afterwards, so this value is the one in force when the method ends.
void TManFabricante::NFormCreate()
{
    Settings().UnitScoped = false;
    TTPLManForm::NFormCreate();
    Settings().AutoKeyMode = 1;
}

void TManFabricante::SearchRecord()
{
    TTPLManForm::SearchRecord();
    bool ok = false;
    // " 12 " is trimmed and opens code 12. Empty or non-numeric text leaves ok false, and the
    // condition below then raises without running the query; a code that OpenQuery cannot open
    // gives the same message.
    const int code = EDT_CONSULTA_FABRICANTE->Text().trimmed().toInt(&ok);
    RaiseValidationIf(SNaoAbriu, !ok || !OpenQuery(*FQM_, code), EDT_CONSULTA_FABRICANTE);
}

void TManFabricante::UpdateButtons()
{
    TTPLManForm::UpdateButtons();
    // Must follow the template's update, which could otherwise decide the button's state last;
    // this register has no report.
    FPrintButton->setEnabled(false);
}

void TManFabricante::BeforeApply(TNQuery *dataSet)
{
    TTPLManForm::BeforeApply(dataSet);
    // Checks again at save time, so an empty description is caught even if the edit's own
    // OnValidate did not run.
    TPLForceValidateEmpty(EDT_TBAS_DESCRICAO);
}

bool TManFabricante::FillAuditInfo(TArchLogInfo &info)
{
    info.ObjectText = QStringLiteral("Manutenção de Fabricante");
    info.Module = QStringLiteral("Faturamento");
    info.Instance = windowTitle();
    // True goes with the filled texts: this register supplies audit information.
    return true;
}
