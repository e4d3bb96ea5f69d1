/*
 * Maintenance form for card operators: it finds one TTES_OPERADORA_CARTAO row by code, lets the
 * user edit its name and describes each change for the audit log. The constructor gives FQM_ its
 * select and FUpdateQM the matching insert, update and delete, and binds the edits to FQM_'s
 * fields. SearchRecord opens FQM_ with the code typed in the search panel, and the base class
 * drives the rest through the overridden methods. A delete needs one extra step: ExecuteAction
 * must save the row's code and name first, because FillAuditInfo describes a deletion from those
 * saved copies and not from FQM_.
 */
#include "stores_pos/man_operadora_cartao.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_edit_builder.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/helpers/nprocsui.h"

#include <QLabel>
#include <QLayout>

namespace {

const QString SQL_FQM =
    QStringLiteral("SELECT TTES_OPERADORA_CARTAO_PK, TTES_NOME FROM TTES_OPERADORA_CARTAO WHERE "
                   "TTES_OPERADORA_CARTAO_PK = :TTES_OPERADORA_CARTAO_PK");
const QString SQL_INSERT =
    QStringLiteral("INSERT INTO TTES_OPERADORA_CARTAO (TTES_OPERADORA_CARTAO_PK, TTES_NOME) "
                   "VALUES (:TTES_OPERADORA_CARTAO_PK, :TTES_NOME)");
// Only the name is written. The row is found through the OLD_ parameter, so the code itself can't
// be changed here, which agrees with the read-only code edit.
const QString SQL_MODIFY = QStringLiteral(
    "UPDATE TTES_OPERADORA_CARTAO SET TTES_NOME = :TTES_NOME WHERE TTES_OPERADORA_CARTAO_PK = "
    ":OLD_TTES_OPERADORA_CARTAO_PK");
const QString SQL_DELETE =
    QStringLiteral("DELETE FROM TTES_OPERADORA_CARTAO WHERE TTES_OPERADORA_CARTAO_PK = "
                   ":OLD_TTES_OPERADORA_CARTAO_PK");
const QString SQL_QS_OPERADORA =
    QStringLiteral("SELECT TTES_OPERADORA_CARTAO_PK, TTES_NOME FROM TTES_OPERADORA_CARTAO");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");
const QString SModulo = QStringLiteral("Controle do Sistema");

} // namespace

TManOperadoraCartao::TManOperadoraCartao(QWidget *owner) : TTPLManSingleForm(owner)
{
    setObjectName(QStringLiteral("ManOperadoraCartao"));
    setWindowTitle(QStringLiteral("Manutenção de Operadoras de Cartão"));

    FQM_->SetSQL(SQL_FQM);
    FQM_->AddField(QStringLiteral("TTES_OPERADORA_CARTAO_PK"), TNFieldType::Integer, 0)
        ->SetOrigin(QStringLiteral("TTES_OPERADORA_CARTAO.TTES_OPERADORA_CARTAO_PK"));
    FQM_->AddField(QStringLiteral("TTES_NOME"), TNFieldType::String, 50)
        ->SetOrigin(QStringLiteral("TTES_OPERADORA_CARTAO.TTES_NOME"));
    FUpdateQM.InsertSQL = SQL_INSERT;
    FUpdateQM.ModifySQL = SQL_MODIFY;
    FUpdateQM.DeleteSQL = SQL_DELETE;
    FKeyInfo->KeyList().Strings() = {
        QStringLiteral("0=TTES_OPERADORA_CARTAO.TTES_OPERADORA_CARTAO_PK")};

    QS_OPERADORA = ManNamed(new TNQuery(nullptr, SQL_QS_OPERADORA, this), "QS_OPERADORA");
    TNField *code =
        QS_OPERADORA->AddField(QStringLiteral("TTES_OPERADORA_CARTAO_PK"), TNFieldType::Integer, 0);
    code->SetOrigin(QStringLiteral("TTES_OPERADORA_CARTAO.TTES_OPERADORA_CARTAO_PK"));
    code->SetDisplayLabel(QStringLiteral("Código"));
    TNField *name = QS_OPERADORA->AddField(QStringLiteral("TTES_NOME"), TNFieldType::String, 50);
    name->SetOrigin(QStringLiteral("TTES_OPERADORA_CARTAO.TTES_NOME"));
    name->SetDisplayLabel(QStringLiteral("Nome"));
    KP_OPERADORA = ManNamed(new TNKeyProvider(this), "KP_OPERADORA");
    KP_OPERADORA->SetQuery(QS_OPERADORA);
    // Two keys for the lookup: entry 0 is the code and entry 1 the name, both given as
    // table.column, the same form as the fields' origins.
    KP_OPERADORA->KeyList().Strings() = {
        QStringLiteral("0=TTES_OPERADORA_CARTAO.TTES_OPERADORA_CARTAO_PK"),
        QStringLiteral("1=TTES_OPERADORA_CARTAO.TTES_NOME")};
    KP_OPERADORA->SearchField = QStringLiteral("TTES_OPERADORA_CARTAO_PK");
    KP_OPERADORA->InfoField = QStringLiteral("TTES_NOME");
    KP_OPERADORA->Caption = QStringLiteral("Consulta de Operadoras");

    // Search panel.
    FSearchPanel->layout()->addWidget(
        ManLabel(FSearchPanel, "LBL_CONSULTA_OPERADORA", QStringLiteral("Informar Operadora")));
    EDT_CONSULTA_OPERADORA = ManNamed(new TNKeyEdit(FSearchPanel), "EDT_CONSULTA_OPERADORA");
    // Four characters together with the number filter limit the search to codes up to 9999.
    EDT_CONSULTA_OPERADORA->SetMaxLength(4);
    EDT_CONSULTA_OPERADORA->SetKeyProvider(KP_OPERADORA);
    EDT_CONSULTA_OPERADORA->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_CONSULTA_OPERADORA->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    EDT_CONSULTA_OPERADORA->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    FSearchPanel->layout()->addWidget(EDT_CONSULTA_OPERADORA);

    // Record panel.
    QWidget *record = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQM_, record);
    EDT_TTES_OPERADORA_CARTAO_PK = edits.Bind(new TNDBEdit, "EDT_TTES_OPERADORA_CARTAO_PK",
                                              "TTES_OPERADORA_CARTAO_PK", QStringLiteral("Código"));
    EDT_TTES_OPERADORA_CARTAO_PK->SetMaxLength(4);
    EDT_TTES_OPERADORA_CARTAO_PK->SetReadOnly(true);
    EDT_TTES_NOME = edits.Bind(new TNDBEdit, "EDT_TTES_NOME", "TTES_NOME", QStringLiteral("Nome"));
    EDT_TTES_NOME->SetMaxLength(50);
    EDT_TTES_NOME->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
}

void TManOperadoraCartao::NFormCreate()
{
    // Set before the base call so that the base's own creation code already sees the form as not
    // bound to a unit.
    Settings().UnitScoped = false;
    TTPLManSingleForm::NFormCreate();
}

void TManOperadoraCartao::ExecuteAction(quint8 action)
{
    // The deleted operator's code and name, for its audit entry.
    if (action == 4 && FQM_->Active()) {
        m_deletedCode = FQM_->FieldByName(QStringLiteral("TTES_OPERADORA_CARTAO_PK"))->AsString();
        m_deletedName = FQM_->FieldByName(QStringLiteral("TTES_NOME"))->AsString();
    }
    // The base call comes last, because once it has carried out the delete FQM_ can no longer be
    // relied on to hold the removed row.
    TTPLManSingleForm::ExecuteAction(action);
}

void TManOperadoraCartao::SearchRecord()
{
    TTPLManSingleForm::SearchRecord();
    TPLForceValidateEmpty(EDT_CONSULTA_OPERADORA);
    // Text that isn't a whole number leaves ok false, so the query isn't even tried. That case and
    // a failed open both end below, with FQM_ closed so that no earlier record stays on screen
    // beside the message.
    bool ok = false;
    const int code = EDT_CONSULTA_OPERADORA->Text().trimmed().toInt(&ok);
    if (ok && OpenQuery(*FQM_, code))
        return;
    FQM_->Close();
    RaiseValidationIf(SNaoAbriu, true, EDT_CONSULTA_OPERADORA);
}

void TManOperadoraCartao::UpdateButtons()
{
    TTPLManSingleForm::UpdateButtons();
    // Printing is switched off after the base has set its buttons; the other way round the base
    // could enable it again.
    FPrintButton->setEnabled(false);
}

void TManOperadoraCartao::BeforeApply(TNQuery *dataSet)
{
    TTPLManSingleForm::BeforeApply(dataSet);
    // The name is checked again when the record is applied, so the rule doesn't depend on the
    // edit's own OnValidate having run.
    TPLForceValidateEmpty(EDT_TTES_NOME);
}

// Builds the audit entry by kind. For code 7 named Alfa, kind 2 (the deletion) gives the text "
// dados referente a operadora de cartão 7 - : Alfa" and the old value "7 - Alfa", from the saved
// copies. Other kinds read FQM_, and kind 1 also stores "Alfa" as the new value. The texts begin
// with a space.
bool TManOperadoraCartao::FillAuditInfo(TArchLogInfo &info)
{
    info.Module = SModulo;
    info.Instance = windowTitle();
    info.Code.clear();
    if (info.Kind == 2) {
        info.ObjectText = QStringLiteral(" dados referente a operadora de cartão ") +
                          m_deletedCode + QStringLiteral(" - : ") + m_deletedName;
        info.OldValue = m_deletedCode + QStringLiteral(" - ") + m_deletedName;
        return true;
    }
    const QString name = FQM_->FieldByName(QStringLiteral("TTES_NOME"))->AsString();
    info.ObjectText = QStringLiteral(" dados da operadora de Cartão ") +
                      FQM_->FieldByName(QStringLiteral("TTES_OPERADORA_CARTAO_PK"))->AsString() +
                      QStringLiteral(" - ") + name;
    if (info.Kind == 1)
        info.NewValue = name;
    return true;
}
