/*
 * Maintains the rows of TBAS_MOTIVO_CANCELAMENTO, one record at a time. The search panel's code
 * opens the record query, the edits are bound to that query's fields, and BeforeApply checks them
 * before the insert or update statement writes them. The type decides whether the maximum discount
 * panel is open, so ShowDesconto runs on each change of the type's text and whenever the buttons
 * are refreshed. The groups button hands the current record's key, code and text to a modal detail
 * form, which NFormCreate must have created first.
 */
#include "stores_pos/man_motivo_operacoes.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_edit_builder.h"
#include "stores_pos/man_motivo_operacoes_grupo.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/helpers/nprocsui.h"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace {

const QString SQL_FQM =
    QStringLiteral("SELECT TBAS_PK, TBAS_TEXTO, TBAS_TIPO, TBAS_ATIVO, TBAS_DESC_MAX_ITEM FROM "
                   "TBAS_MOTIVO_CANCELAMENTO WHERE TBAS_PK = :TBAS_PK");
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TBAS_MOTIVO_CANCELAMENTO (TBAS_PK, TBAS_TEXTO, TBAS_TIPO, TBAS_ATIVO, "
    "TBAS_DESC_MAX_ITEM) VALUES (:TBAS_PK, :TBAS_TEXTO, :TBAS_TIPO, :TBAS_ATIVO, "
    ":TBAS_DESC_MAX_ITEM)");
// The key is not among the columns set: a record keeps its TBAS_PK for life, and the row is found
// by the OLD_ value of the key.
const QString SQL_MODIFY = QStringLiteral(
    "UPDATE TBAS_MOTIVO_CANCELAMENTO SET TBAS_TEXTO = :TBAS_TEXTO, TBAS_TIPO = :TBAS_TIPO, "
    "TBAS_ATIVO = :TBAS_ATIVO, TBAS_DESC_MAX_ITEM = :TBAS_DESC_MAX_ITEM WHERE TBAS_PK = "
    ":OLD_TBAS_PK");
const QString SQL_DELETE =
    QStringLiteral("DELETE FROM TBAS_MOTIVO_CANCELAMENTO WHERE TBAS_PK = :OLD_TBAS_PK");
const QString SQL_QS_MOTIVO = QStringLiteral(
    "SELECT TBAS_PK, TBAS_TEXTO, TBAS_TIPO, TBAS_ATIVO FROM TBAS_MOTIVO_CANCELAMENTO");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");

} // namespace

TManMotivoOperacoes::TManMotivoOperacoes(QWidget *owner) : TTPLManSingleForm(owner)
{
    setObjectName(QStringLiteral("ManMotivoOperacoes"));
    setWindowTitle(QStringLiteral("Cadastro de Motivo de Operações no PDV"));

    FQM_->SetSQL(SQL_FQM);
    // The names must match the columns of SQL_FQM and the parameters of the insert and update
    // statements; the sizes count characters and are 0 for the numeric fields.
    const struct
    {
        const char *name;
        TNFieldType type;
        int size;
    } fields[] = {{"TBAS_PK", TNFieldType::Integer, 0},
                  {"TBAS_TEXTO", TNFieldType::String, 50},
                  {"TBAS_TIPO", TNFieldType::String, 1},
                  {"TBAS_ATIVO", TNFieldType::String, 1},
                  {"TBAS_DESC_MAX_ITEM", TNFieldType::Float, 0}};
    for (const auto &f : fields)
        FQM_->AddField(QLatin1String(f.name), f.type, f.size)
            ->SetOrigin(QStringLiteral("TBAS_MOTIVO_CANCELAMENTO.") + QLatin1String(f.name));
    FQM_->FieldByName(QStringLiteral("TBAS_DESC_MAX_ITEM"))
        ->SetDisplayFormat(QStringLiteral(",0.00"));
    FUpdateQM.InsertSQL = SQL_INSERT;
    FUpdateQM.ModifySQL = SQL_MODIFY;
    FUpdateQM.DeleteSQL = SQL_DELETE;
    FKeyInfo->KeyList().Strings() = {QStringLiteral("0=TBAS_MOTIVO_CANCELAMENTO.TBAS_PK")};

    // The letters are what TBAS_TIPO stores. ShowDesconto tests for D, so that letter cannot be
    // changed here alone.
    TAG_TIPO_CANCELAMENTO = ManNamed(new TNTagProvider(this), "TAG_TIPO_CANCELAMENTO");
    TAG_TIPO_CANCELAMENTO->SetCaption(QStringLiteral("Seleção do Tipo de Operação para o PDV"));
    TAG_TIPO_CANCELAMENTO->TagList().Strings() = {
        QStringLiteral("A - Cancelamento de Cupom"), QStringLiteral("B - Cancelamento de Item"),
        QStringLiteral("C - Ambos"), QStringLiteral("D - Desconto")};

    // A separate query for the code lookup, so that browsing the reasons does not move the record
    // query. It leaves out the maximum discount, which the lookup does not show.
    QS_MOTIVO = ManNamed(new TNQuery(nullptr, SQL_QS_MOTIVO, this), "QS_MOTIVO");
    const struct
    {
        const char *name, *label;
        TNFieldType type;
    } lookup[] = {{"TBAS_PK", "Código", TNFieldType::Integer},
                  {"TBAS_TEXTO", "Texto", TNFieldType::String},
                  {"TBAS_TIPO", "Tipo", TNFieldType::String},
                  {"TBAS_ATIVO", "Ativo", TNFieldType::String}};
    for (const auto &l : lookup) {
        // The strings share one width of 50, enough for TBAS_TEXTO, the longest of them; the
        // numeric code takes 0.
        TNField *f = QS_MOTIVO->AddField(QLatin1String(l.name), l.type,
                                         l.type == TNFieldType::String ? 50 : 0);
        f->SetDisplayLabel(QString::fromUtf8(l.label));
        f->SetOrigin(QStringLiteral("TBAS_MOTIVO_CANCELAMENTO.") + QLatin1String(l.name));
    }
    KP_MOTIVO = ManNamed(new TNKeyProvider(this), "KP_MOTIVO");
    KP_MOTIVO->SetQuery(QS_MOTIVO);
    KP_MOTIVO->KeyList().Strings() = {QStringLiteral("0=TBAS_MOTIVO_CANCELAMENTO.TBAS_PK"),
                                      QStringLiteral("1=TBAS_MOTIVO_CANCELAMENTO.TBAS_TEXTO")};
    // The code is the value searched for and the text is what is shown beside it.
    KP_MOTIVO->SearchField = QStringLiteral("TBAS_PK");
    KP_MOTIVO->InfoField = QStringLiteral("TBAS_TEXTO");
    KP_MOTIVO->Caption = QStringLiteral("Consulta de Motivos de Operação no PDV");

    // Search panel.
    EDT_PESQUISA_MOTIVO =
        ManSearchKeyEdit(*this, FSearchPanel, "LBL_PESQUISA_MOTIVO",
                         QStringLiteral("Pesquisar Código"), "EDT_PESQUISA_MOTIVO", KP_MOTIVO);
    // Ten digits can exceed a 32-bit integer, as 9999999999 does, which is why SearchRecord parses
    // the code into 64 bits.
    EDT_PESQUISA_MOTIVO->SetMaxLength(10);
    EDT_PESQUISA_MOTIVO->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };

    // Record panel.
    QWidget *record = FManScrollBox->widget();
    // The builder is needed only while the edits are made; it ties them to the fields of the
    // record query.
    TTPLEditBuilder edits(*this, FQM_);
    EDT_TBAS_PK =
        edits.Bind(record, new TNDBEdit, "EDT_TBAS_PK", "TBAS_PK", QStringLiteral("Código"));
    EDT_TBAS_TEXTO =
        edits.Bind(record, new TNDBEdit, "EDT_TBAS_TEXTO", "TBAS_TEXTO", QStringLiteral("Texto"));
    // Same limit as the TBAS_TEXTO field, so typed text cannot outgrow it.
    EDT_TBAS_TEXTO->SetMaxLength(50);
    EDT_TBAS_TEXTO->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TBAS_TEXTO->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
    EDT_TBAS_TIPO =
        edits.Bind(record, new TNTagDBEdit, "EDT_TBAS_TIPO", "TBAS_TIPO", QStringLiteral("Tipo"));
    edits.Tag(EDT_TBAS_TIPO, TAG_TIPO_CANCELAMENTO, TTPLTagCheck::Force, 1);
    // ShowDesconto reads the type edit and works on PNL_DESC_MAX_ITEM, which is created a few
    // lines below, so the type's text must not change before that.
    connect(EDT_TBAS_TIPO, &QLineEdit::textChanged, this, [this] { ShowDesconto(); });
    EDT_TBAS_ATIVO = edits.Bind(record, new TNTagDBEdit, "EDT_TBAS_ATIVO", "TBAS_ATIVO",
                                QStringLiteral("Ativo"));
    // Without DM_TAG the edit is set up with no list of codes.
    edits.Tag(EDT_TBAS_ATIVO, DM_TAG ? DM_TAG->TAG_SIM_NAO : nullptr, TTPLTagCheck::Force, 1);
    // The discount edit gets a panel of its own so that it can be collapsed together with its
    // label. The zero margins keep it in line with the other edits.
    PNL_DESC_MAX_ITEM = ManPanel(record, "PNL_DESC_MAX_ITEM");
    PNL_DESC_MAX_ITEM->setLayout(new QVBoxLayout);
    PNL_DESC_MAX_ITEM->layout()->setContentsMargins(0, 0, 0, 0);
    record->layout()->addWidget(PNL_DESC_MAX_ITEM);
    EDT_TBAS_DESC_MAX_ITEM =
        edits.Bind(PNL_DESC_MAX_ITEM, new TNFloatDBEdit, "EDT_TBAS_DESC_MAX_ITEM",
                   "TBAS_DESC_MAX_ITEM", QStringLiteral("Desc. Máximo Item"));
    EDT_TBAS_DESC_MAX_ITEM->SetBaseSize(13);
    EDT_TBAS_DESC_MAX_ITEM->SetDecimalSize(2);
    EDT_TBAS_DESC_MAX_ITEM->SetNegative(true);
    EDT_TBAS_DESC_MAX_ITEM->OnValidate = [this](QWidget *s) { TPLValidateNegative(s); };

    BtnGrupos = ManNamed(new TNSpeedButton(FStatusPanel), "BtnGrupos");
    BtnGrupos->setText(QStringLiteral("&Grupos"));
    // A click on the button leaves the keyboard focus in the current edit, so pressing it does not
    // by itself make the user leave a field.
    BtnGrupos->setFocusPolicy(Qt::NoFocus);
    FStatusPanel->layout()->addWidget(BtnGrupos);
    connect(BtnGrupos, &QAbstractButton::clicked, this, [this] { BtnGruposClick(); });
}

// UnitScoped is set before the base call so that the base already finds it; the table has no unit
// column. ShowDesconto closes the step because no change of the type's text may have been
// signalled yet.
void TManMotivoOperacoes::NFormCreate()
{
    Settings().UnitScoped = false;
    TTPLManSingleForm::NFormCreate();
    CreateModalForm(FGrupos);
    ShowDesconto();
}

// Opens the record whose code is typed in the search panel. Blank or non-numeric text leaves ok
// false, and the && then skips the query. Both that case and a code without a record end in the
// same message.
void TManMotivoOperacoes::SearchRecord()
{
    TTPLManSingleForm::SearchRecord();
    bool ok = false;
    const qlonglong code = EDT_PESQUISA_MOTIVO->Text().trimmed().toLongLong(&ok);
    if (ok && OpenQuery(*FQM_, code))
        return;
    // Must come before the validation error, which leaves the method; otherwise a record opened
    // earlier would stay behind a failed search.
    FQM_->Close();
    RaiseValidationIf(SNaoAbriu, true, EDT_PESQUISA_MOTIVO);
}

// The base runs first so that the button states set here are the ones that stand. The groups
// button follows the same state test as BtnGruposClick.
void TManMotivoOperacoes::UpdateButtons()
{
    TTPLManSingleForm::UpdateButtons();
    FPrintButton->setEnabled(false);
    BtnGrupos->setEnabled(GetState() == 1);
    ShowDesconto();
}

// Opens the panel for type D and closes it for the others, blank included. This method does not
// write TBAS_DESC_MAX_ITEM, so it is no place to rely on for clearing the value when the type
// changes.
void TManMotivoOperacoes::ShowDesconto()
{
    ExpandPanels({PNL_DESC_MAX_ITEM}, EDT_TBAS_TIPO->Text().trimmed() == QLatin1String("D"), false);
}

// Repeats the edits' own checks at saving time, because a field the user never left has not been
// through its OnValidate.
void TManMotivoOperacoes::BeforeApply(TNQuery *dataSet)
{
    TTPLManSingleForm::BeforeApply(dataSet);
    TPLForceValidateEmpty(EDT_TBAS_TEXTO);
    TPLForceValidateTag(EDT_TBAS_TIPO);
    TPLValidateNegative(EDT_TBAS_DESC_MAX_ITEM);
    TPLForceValidateTag(EDT_TBAS_ATIVO);
}

// Instance takes the window title, so rewording the title also changes what is passed on here.
bool TManMotivoOperacoes::FillAuditInfo(TArchLogInfo &info)
{
    info.ObjectText = QStringLiteral("MOTIVO_OPERACAO_PDV");
    info.Module = QStringLiteral("FATURAMENTO");
    info.Instance = windowTitle();
    return true;
}

// FGrupos stays null until NFormCreate has run, hence the second test. The list holds the code
// first and the text second, the order in which the detail form's SetMasterKeys reads them.
void TManMotivoOperacoes::BtnGruposClick()
{
    if (GetState() != 1 || !FGrupos)
        return;
    FGrupos->OpenDetail(FQM_->FieldByName(QStringLiteral("TBAS_PK"))->Value(),
                        {FQM_->FieldByName(QStringLiteral("TBAS_PK"))->AsString(),
                         FQM_->FieldByName(QStringLiteral("TBAS_TEXTO"))->AsString()});
}
