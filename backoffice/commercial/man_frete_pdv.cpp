/*
 * Maintains the freight amounts used at the point of sale and the stores each one is linked to.
 * The record itself goes through FQM_ and the template, with edits checked on validation and again
 * in BeforeApply(). The store links are separate: FUnitLinks gets the store query, the link
 * statements and the parameter name once in the constructor, and the methods at the end only pass
 * calls on to it. The store list is reloaded whenever the record is opened or posted, and its
 * panel appears only while browsing. An amount is set on insertion, must be unique and is not
 * changed later.
 */
#include "commercial/man_frete_pdv.h"

#include "core/common/ncurrency.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_mark_grids.h"
#include "shell/templates/tpl_unit_links.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

namespace {

const QString SQL_FQM = QStringLiteral(
    "SELECT TBAS_CODIGO_PK, TBAS_DESCRICAO, TBAS_VALOR, TBAS_ATIVO FROM TBAS_FRETE_PDV "
    "WHERE TBAS_CODIGO_PK = :TBAS_CODIGO_PK");
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TBAS_FRETE_PDV (TBAS_CODIGO_PK, TBAS_DESCRICAO, TBAS_VALOR, TBAS_ATIVO) "
    "VALUES (:TBAS_CODIGO_PK, :TBAS_DESCRICAO, :TBAS_VALOR, :TBAS_ATIVO)");
// TBAS_VALOR is left out, so the amount is written only by the insert; UpdateButtons() locks its
// edit to match.
const QString SQL_MODIFY = QStringLiteral(
    "UPDATE TBAS_FRETE_PDV SET TBAS_DESCRICAO = :TBAS_DESCRICAO, TBAS_ATIVO = :TBAS_ATIVO "
    "WHERE TBAS_CODIGO_PK = :OLD_TBAS_CODIGO_PK");
// Turns the stored flag into a readable word for the lookup list. Anything but 'S', null included,
// shows as 'NÃO'.
const QString SQL_CONSULTA = QStringLiteral(
    "SELECT TBAS_CODIGO_PK, TBAS_DESCRICAO, TBAS_VALOR, "
    "CASE WHEN TBAS_ATIVO = 'S' THEN 'SIM' ELSE 'NÃO' END AS TBAS_ATIVO FROM TBAS_FRETE_PDV");
// COUNT without grouping always returns one row, so ValidateValor() can read the first field
// without testing for an empty result.
const QString SQL_VALIDA_VALOR =
    QStringLiteral("SELECT COUNT(*) AS QTD FROM TBAS_FRETE_PDV WHERE TBAS_VALOR = :TBAS_VALOR");
// Lists the stores that have a TLOJA_SAP row with ASSINATURA filled in, and marks those linked to
// the freight in :CODIGO. EXISTS does not multiply rows, however many links there are. The '[ X ]'
// text must stay identical to SMarcado.
const QString SQL_UNIDADES = QStringLiteral(
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM TLNK_FRETE_PDV_UNIDADE L "
    "WHERE L.TLNK_FRETE_PDV_FK_PK = :CODIGO AND L.TLNK_UNIDADE_FK_PK = U.TUND_UNIDADE_PK) "
    "THEN '[ X ]' ELSE '[   ]' END AS SEL, U.TUND_UNIDADE_PK AS COD, U.TUND_FANTASIA, "
    "U.TUND_CNPJ, S.LOJA_SAP_PK FROM TUND_UNIDADE U "
    "JOIN TLOJA_SAP S ON S.LOJA_ZEMORA_UK = U.TUND_UNIDADE_PK "
    "WHERE S.ASSINATURA IS NOT NULL ORDER BY U.TUND_UNIDADE_PK");
// "&Marcar Todos" skips a store already linked to this freight.
const QString SQL_PRE_INSERT =
    QStringLiteral("SELECT 1 FROM TLNK_FRETE_PDV_UNIDADE WHERE TLNK_FRETE_PDV_FK_PK = :CODIGO "
                   "AND TLNK_UNIDADE_FK_PK = :UNIDADE");

// Both statements take their values bound.
const QString SQL_LINK_INSERT =
    QStringLiteral("insert into TLNK_FRETE_PDV_UNIDADE(TLNK_FRETE_PDV_FK_PK, TLNK_UNIDADE_FK_PK) "
                   "values(:CODIGO, :UNIDADE)");
const QString SQL_LINK_DELETE =
    QStringLiteral("delete from TLNK_FRETE_PDV_UNIDADE where TLNK_FRETE_PDV_FK_PK = :CODIGO and "
                   "TLNK_UNIDADE_FK_PK = :UNIDADE");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção.");
const QString SValorCadastrado = QStringLiteral("O valor informado já está cadastrado.");
// Compared as text with the SEL column of SQL_UNIDADES, so the inner spaces matter.
const QString SMarcado = QStringLiteral("[ X ]");
const QString SDesmarcado = QStringLiteral("[   ]");

} // namespace

TManFretePDV::TManFretePDV(QWidget *owner) : TTPLManForm(owner)
{
    setObjectName(QStringLiteral("ManFretePDV"));
    setWindowTitle(QStringLiteral("Cadastro de Frete para o PDV"));

    FQM_->SetSQL(SQL_FQM);
    // Returns the field so that a caller can chain further settings, as the amount does with its
    // display format.
    auto add = [](TNQuery &q, const char *name, TNFieldType type, int size, const QString &label) {
        TNField *f = q.AddField(QLatin1String(name), type, size);
        f->SetOrigin(QStringLiteral("TBAS_FRETE_PDV.") + QLatin1String(name));
        f->SetDisplayLabel(label);
        return f;
    };
    add(*FQM_, "TBAS_CODIGO_PK", TNFieldType::Integer, 0, QStringLiteral("Código"));
    add(*FQM_, "TBAS_DESCRICAO", TNFieldType::String, 45, QStringLiteral("Descrição"));
    add(*FQM_, "TBAS_VALOR", TNFieldType::Currency, 0, QStringLiteral("Valor"))
        ->SetDisplayFormat(QStringLiteral(",0.00"));
    add(*FQM_, "TBAS_ATIVO", TNFieldType::String, 1, QStringLiteral("Ativo?"));
    // Only insert and modify statements are set, in line with the permission mask in
    // NFormCreate(), which allows new and edit.
    FUpdateQM.InsertSQL = SQL_INSERT;
    FUpdateQM.ModifySQL = SQL_MODIFY;
    FKeyInfo->KeyList().Strings() = {QStringLiteral("0=TBAS_FRETE_PDV.TBAS_CODIGO_PK")};

    QS_CONSULTA_FRETE_ = ManNamed(new TNQuery(nullptr, SQL_CONSULTA, this), "QS_CONSULTA_FRETE_");
    add(*QS_CONSULTA_FRETE_, "TBAS_CODIGO_PK", TNFieldType::Integer, 0, QStringLiteral("Código"));
    add(*QS_CONSULTA_FRETE_, "TBAS_DESCRICAO", TNFieldType::String, 45,
        QStringLiteral("Descrição"));
    add(*QS_CONSULTA_FRETE_, "TBAS_VALOR", TNFieldType::Currency, 0, QStringLiteral("Valor"))
        ->SetDisplayFormat(QStringLiteral(",0.00"));
    // Three characters here against one in the record query, because the lookup returns 'SIM' or
    // 'NÃO' instead of the stored letter.
    add(*QS_CONSULTA_FRETE_, "TBAS_ATIVO", TNFieldType::String, 3, QStringLiteral("Ativo?"));
    KP_CONSULTA_FRETE_ = ManNamed(new TNKeyProvider(this), "KP_CONSULTA_FRETE_");
    KP_CONSULTA_FRETE_->SetQuery(QS_CONSULTA_FRETE_);
    KP_CONSULTA_FRETE_->KeyList().Strings() = {QStringLiteral("0=TBAS_FRETE_PDV.TBAS_CODIGO_PK"),
                                               QStringLiteral("1=TBAS_FRETE_PDV.TBAS_DESCRICAO")};
    KP_CONSULTA_FRETE_->SearchField = QStringLiteral("TBAS_CODIGO_PK");
    KP_CONSULTA_FRETE_->InfoField = QStringLiteral("TBAS_DESCRICAO");
    KP_CONSULTA_FRETE_->Caption = QStringLiteral("Consulta de Valores de Frete");

    QRY_VALIDA_VALOR_ = ManNamed(new TNQuery(nullptr, SQL_VALIDA_VALOR, this), "QRY_VALIDA_VALOR_");
    QRY_PRE_INSERT_ = ManNamed(new TNQuery(nullptr, SQL_PRE_INSERT, this), "QRY_PRE_INSERT_");
    QRY_UNIDADES = TTPLUnitLinks::UnitsQuery(this, SQL_UNIDADES);
    // Adds the one column particular to this screen to the store query built by the shared helper.
    ManField(QRY_UNIDADES, "LOJA_SAP_PK", TNFieldType::Integer, 0, QStringLiteral("SAP"));

    // Search panel.
    EDT_CONSULTA_FRETE = ManSearchKeyEdit(*this, FSearchPanel, "LBL_CONSULTA_FRETE",
                                          QStringLiteral("Código do Frete"), "EDT_CONSULTA_FRETE",
                                          KP_CONSULTA_FRETE_);
    EDT_CONSULTA_FRETE->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };

    // Record panel.
    QWidget *record = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQM_, record);
    EDT_TBAS_CODIGO_PK = edits.Bind(new TNDBEdit(record), "EDT_TBAS_CODIGO_PK", "TBAS_CODIGO_PK",
                                    QStringLiteral("Código"));
    EDT_TBAS_DESCRICAO = edits.Bind(new TNDBEdit(record), "EDT_TBAS_DESCRICAO", "TBAS_DESCRICAO",
                                    QStringLiteral("Descrição"));
    EDT_TBAS_DESCRICAO->OnValidate = [this](QWidget *s) { TPLValidateEmpty(s); };
    EDT_TBAS_VALOR = edits.Bind(new TNFloatDBEdit(record), "EDT_TBAS_VALOR", "TBAS_VALOR",
                                QStringLiteral("Valor"));
    EDT_TBAS_VALOR->OnValidate = [this](QWidget *s) { ValidateValor(s); };
    EDT_TBAS_ATIVO = edits.Bind(new TNTagDBEdit(record), "EDT_TBAS_ATIVO", "TBAS_ATIVO",
                                QStringLiteral("Ativo"));
    // The tag module may not exist; the edit is then left without a provider instead of
    // dereferencing null.
    if (DM_TAG)
        EDT_TBAS_ATIVO->SetTagProvider(DM_TAG->TAG_SIM_NAO);
    EDT_TBAS_ATIVO->OnValidate = [this](QWidget *s) { TPLValidateTag(s); };
    EDT_TBAS_ATIVO->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
    EDT_TBAS_ATIVO->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };

    // Store panel (browse only).
    FUnitLinks = {this,
                  QRY_UNIDADES,
                  QRY_PRE_INSERT_,
                  SMarcado,
                  QStringLiteral("TBAS_CODIGO_PK"),
                  QStringLiteral("CODIGO"),
                  SQL_LINK_INSERT,
                  SQL_LINK_DELETE};
    PNL_SELECAO_UNIDADES =
        FUnitLinks.Build(FClientConteinerPanel, QStringLiteral("Seleção de Unidades"), GRD_UNIDADES,
                         BtnMarcarTodos, BtnDesmarcarTodos, true);
}

// UnitScoped is cleared before the template's creation so that it takes effect there, and the
// permission mask is set after it. The two handlers reload the stores when a record is opened and
// when one is posted, so a newly saved freight gets its own list.
void TManFretePDV::NFormCreate()
{
    Settings().UnitScoped = false;
    TTPLManForm::NFormCreate();
    Settings().PermissionMask = 3; // new and edit
    // After the template's handlers: the store list follows the record.
    for (auto event : {&TNQuery::AfterOpen, &TNQuery::AfterPost})
        FMan.After(event, FHandlers.Guard([this](TNQuery &) { LoadUnidades(); }));
}

void TManFretePDV::SearchRecord()
{
    TTPLManForm::SearchRecord();
    bool ok = false;
    const int code = EDT_CONSULTA_FRETE->Text().trimmed().toInt(&ok);
    // Text that is not an integer raises without running the query; a code that cannot be opened
    // raises the same message. In both cases the error points to the search edit.
    RaiseValidationIf(SNaoAbriu, !ok || !OpenQuery(*FQM_, code), EDT_CONSULTA_FRETE);
}

// Runs after the template's update so that these states are the final ones. Links need a stored
// freight code, so the store panel is hidden outside browsing.
void TManFretePDV::UpdateButtons()
{
    TTPLManForm::UpdateButtons();
    FPrintButton->setEnabled(false);
    PNL_SELECAO_UNIDADES->setVisible(GetState() == 1);
    // Open only for a new record, since the modify statement would not store a changed amount.
    EDT_TBAS_VALOR->setEnabled(FQM_->State() == TNDataSetState::Insert);
}

void TManFretePDV::ValidateValor(QWidget *edit)
{
    TPLForceValidateEmpty(edit);
    // An existing freight would count its own row and be refused, and its amount cannot change
    // anyway, so uniqueness is checked only on insert.
    if (FQM_->State() != TNDataSetState::Insert)
        return;
    const TCurrency amount = EDT_TBAS_VALOR->GetCurrencyValue();
    QRY_VALIDA_VALOR_->Close();
    QRY_VALIDA_VALOR_->SetParam(QStringLiteral("TBAS_VALOR"), QVariant::fromValue(amount));
    QRY_VALIDA_VALOR_->Open();
    const int count = QRY_VALIDA_VALOR_->Fields(0)->AsInteger();
    // Closed before the raise below, which would otherwise leave the query open. If 12.50 is
    // already registered, the count is 1 and the new record is refused.
    QRY_VALIDA_VALOR_->Close();
    RaiseValidationIf(SValorCadastrado, count > 0, edit);
}

// Repeats the edits' checks at save time, including the search for an equal amount, which another
// user may have stored since the edit was validated.
void TManFretePDV::BeforeApply(TNQuery *dataSet)
{
    TTPLManForm::BeforeApply(dataSet);
    TPLForceValidateEmpty(EDT_TBAS_DESCRICAO);
    ValidateValor(EDT_TBAS_VALOR);
    TPLForceValidateTag(EDT_TBAS_ATIVO);
}

// Returns true with the texts filled in; the window title serves as the instance.
bool TManFretePDV::FillAuditInfo(TArchLogInfo &info)
{
    info.ObjectText = QStringLiteral("Frete PDV");
    info.Module = QStringLiteral("Faturamento");
    info.Instance = windowTitle();
    return true;
}

// Called after the record is opened or posted, which keeps the marks in step with the current
// freight.
void TManFretePDV::LoadUnidades()
{
    FUnitLinks.Reload();
}

void TManFretePDV::ToggleUnidade()
{
    FUnitLinks.Toggle();
}

// Stores that QRY_PRE_INSERT_ finds already linked are skipped, so marking all does not insert the
// same link twice.
void TManFretePDV::BtnMarcarTodosClick()
{
    FUnitLinks.LinkAll();
}

void TManFretePDV::BtnDesmarcarTodosClick()
{
    FUnitLinks.UnlinkAll();
}
