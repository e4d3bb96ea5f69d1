/*
 * Builds and runs the detail form for one user's special accesses, stored as TSYS_USUARIO_ESPECIAL
 * rows keyed by user and unit. The constructor derives the dataset fields, the SELECT and the
 * update statements from one column table, then builds the edits bound to them. SetMasterKeys
 * fills the header, while FMasterKey supplies the user to the queries, to new rows and to the
 * permission checks. A change in the cashier, supervisor or unit edit leads through ControlChanged
 * to updatePanels, which decides the visible rows. On applying, ValidatePage checks the values and
 * may queue SQL that moves a supervisor card from another user.
 */
#include "shell/users/man_usuarios_especiais.h"

#include "core/common/ni18n.h"
#include "core/db/ncolumns.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/session/nsysconnection.h"
#include "core/silentabort.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/modules/dm_usrlog.h"
#include "shell/templates/tpl_edit_builder.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/helpers/nprocsui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The names also choose the field types in the constructor: a suffix _PK or _UK gives an integer,
// two named ceilings give currency and float, and the rest become one-character strings. A new
// column that fits none of these needs its own case there. The order here is the order of the
// SELECT list.
const char *const Columns[] = {"TSYS_UNIDADE_FK_PK",
                               "TSYS_USUARIO_FK_PK",
                               "TSYS_CAIXA",
                               "TSYS_SUPERVISOR_CAIXA",
                               "TSYS_ABERTURA_CAIXA",
                               "TSYS_FECHAMENTO_CAIXA",
                               "TSYS_SANGRIA_CAIXA",
                               "TSYS_TETO_DESCONTO_SUP_CAIXA",
                               "TSYS_COD_CARTAO_SUP_UK",
                               "TSYS_LIBERA_CREDITO",
                               "TSYS_ALTERA_CREDITO",
                               "TSYS_TETO_LIMITE_CREDITO",
                               "TSYS_VENDA_INTERNA_VAREJO",
                               "TSYS_VENDA_BALCAO_ATACADO",
                               "TSYS_PERMITE_CUPOM_FISCAL",
                               "TSYS_PAD_IMP_DOCUMENTO_EVENDA",
                               "TSYS_LIB_PRECO_OUTRO_USUARIO"};

// The value of each column on a new row (the unit and the user are set apart).
const char *const Defaults[][2] = {
    {"TSYS_CAIXA", "N"},
    {"TSYS_SUPERVISOR_CAIXA", "N"},
    {"TSYS_ABERTURA_CAIXA", "N"},
    {"TSYS_FECHAMENTO_CAIXA", "N"},
    {"TSYS_SANGRIA_CAIXA", "N"},
    {"TSYS_TETO_DESCONTO_SUP_CAIXA", "0"},
    {"TSYS_LIBERA_CREDITO", "N"},
    {"TSYS_ALTERA_CREDITO", "N"},
    {"TSYS_TETO_LIMITE_CREDITO", "0"},
    {"TSYS_VENDA_INTERNA_VAREJO", "N"},
    {"TSYS_VENDA_BALCAO_ATACADO", "N"},
    {"TSYS_PERMITE_CUPOM_FISCAL", "B"},
    {"TSYS_PAD_IMP_DOCUMENTO_EVENDA", "C"},
    {"TSYS_LIB_PRECO_OUTRO_USUARIO", "N"},
};

// Returns the same pointer with its own static type, so a widget or query can be created, named
// and passed on in one expression.
template <class T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

// Fields come first, then the statements that use the same column list, then the helper queries,
// the unit edit and the data rows. The header labels come last, and UpdateButtons tests the first
// of them before it does its own work.
TManUsuariosEspeciais::TManUsuariosEspeciais(QWidget *owner) : TTPLDetailFixedPageForm(owner)
{
    setObjectName(QStringLiteral("ManUsuariosEspeciais"));
    setWindowTitle(QStringLiteral("Acessos Especiais do Usuário"));
    const Ti18n texts(QStringLiteral("MAN_USUARIOS"));
    SUnitInUse = texts.Get(QStringLiteral("SUnitInUse"));
    STransferQuestion = texts.Get(QStringLiteral("STransferQuestion"));
    STransferQuestion2 = texts.Get(QStringLiteral("STransferQuestion2"));
    SAttention = texts.Get(QStringLiteral("SAttentionSpecial"));

    QStringList columns;
    for (const char *c : Columns) {
        const QString name = QString::fromLatin1(c);
        columns << name;
        TNFieldType type = TNFieldType::String;
        if (name.endsWith(QLatin1String("_PK")) || name.endsWith(QLatin1String("_UK")))
            type = TNFieldType::Integer;
        else if (name == QLatin1String("TSYS_TETO_LIMITE_CREDITO"))
            type = TNFieldType::Currency; // an amount
        else if (name == QLatin1String("TSYS_TETO_DESCONTO_SUP_CAIXA"))
            type = TNFieldType::Float; // a percentage
        // Strings get size 1 because these columns hold a single letter such as S, N or B; the
        // other types pass size 0. The origin ties the field to its table column.
        FQD_->AddField(name, type, type == TNFieldType::String ? 1 : 0)
            ->SetOrigin(QStringLiteral("TSYS_USUARIO_ESPECIAL.") + name);
    }
    // The join separator carries the table name, and the prefix in front covers the first column,
    // so A and B become "TSYS_USUARIO_ESPECIAL.A, TSYS_USUARIO_ESPECIAL.B". The condition names
    // the user alone, so the rows of all units of that user are selected.
    FQD_->SetSQL(QStringLiteral("SELECT %1 FROM TSYS_USUARIO_ESPECIAL WHERE "
                                "TSYS_USUARIO_ESPECIAL.TSYS_USUARIO_FK_PK = :TSYS_USUARIO_FK_PK")
                     .arg(QStringLiteral("TSYS_USUARIO_ESPECIAL.") +
                          columns.join(QStringLiteral(", TSYS_USUARIO_ESPECIAL."))));
    // The modify writes every column, the keys too.
    FUpdateQD =
        ColumnUpdates(QStringLiteral("TSYS_USUARIO_ESPECIAL"), columns,
                      {QStringLiteral("TSYS_UNIDADE_FK_PK"), QStringLiteral("TSYS_USUARIO_FK_PK")},
                      [](const QString &) { return true; });
    // User and unit together identify a row; the user alone does not, since one user may have rows
    // in several units.
    FKD_->KeyList().Strings() = {QStringLiteral("0=TSYS_USUARIO_ESPECIAL.TSYS_USUARIO_FK_PK:"
                                                "TSYS_USUARIO_ESPECIAL.TSYS_UNIDADE_FK_PK")};

    // An aggregate without GROUP BY returns exactly one row, so validateUnit can read QTDE without
    // testing for an empty result. No database is given here; the query belongs to the form and is
    // opened through OpenQuery.
    FQueryValidadeUnit_ = named(
        new TNQuery(nullptr,
                    QStringLiteral("SELECT COUNT(TSYS_USUARIO_ESPECIAL.TSYS_UNIDADE_FK_PK) AS QTDE "
                                   "FROM TSYS_USUARIO_ESPECIAL WHERE TSYS_UNIDADE_FK_PK = :UNIDADE "
                                   "AND TSYS_USUARIO_FK_PK = :USUARIO"),
                    this),
        "FQueryValidadeUnit_");
    // Finds who holds a card code. The join adds the holder's name, which ValidatePage puts in its
    // transfer question.
    qry_userCard =
        named(new TNQuery(nullptr,
                          QStringLiteral("SELECT T.TSYS_UNIDADE_FK_PK, T.TSYS_USUARIO_FK_PK, "
                                         "T.TSYS_COD_CARTAO_SUP_UK, U.TSYS_NOME FROM "
                                         "TSYS_USUARIO_ESPECIAL T INNER JOIN TSYS_USUARIO U ON "
                                         "T.TSYS_USUARIO_FK_PK = U.TSYS_USUARIO_PK WHERE "
                                         "T.TSYS_COD_CARTAO_SUP_UK = :TSYS_COD_CARTAO_SUP_UK"),
                          this),
              "qry_userCard");

    TAG_INFORMA_EMITE_CUPOM = named(new TNTagProvider(this), "TAG_INFORMA_EMITE_CUPOM");
    TAG_INFORMA_EMITE_CUPOM->SetCaption(QStringLiteral("Pergunta sobre Emissão de Cupom Fiscal"));
    TAG_INFORMA_EMITE_CUPOM->TagList().Strings() = {
        QStringLiteral("A - Acesso a pergunta de Emissão de Cupom com valor inicial igual a "
                       "S-Sim."),
        QStringLiteral("B - Acesso a pergunta de Emissão de Cupom com valor inicial igual a "
                       "N-Não."),
        QStringLiteral("C - Sem Acesso a pergunta de Emissão de Cupom com o valor fixo igual a "
                       "N-Não."),
        QStringLiteral("D - Sem Acesso a pergunta de Emissão de Cupom com o valor fixo igual a "
                       "S-Sim.")};
    TAG_APENAS_IMPRESSAO = named(new TNTagProvider(this), "TAG_APENAS_IMPRESSAO");
    TAG_APENAS_IMPRESSAO->SetCaption(QStringLiteral("Padrão para Apenas Impressão"));
    TAG_APENAS_IMPRESSAO->TagList().Strings() = {
        QStringLiteral("A - Valor 'S' - Este usuário sempre fara apenas a impressão da Nota "
                       "Extra Venda"),
        QStringLiteral("B - Valor 'N' - Este usuário nunca fara apenas a impressão da Nota Extra "
                       "Venda"),
        QStringLiteral("C - Valor 'N' - Este usuário pode ou não fazer apenas a impressão da "
                       "Nota Extra Venda")};

    // The unit: only the shown user's units are offered.
    FManEditUnit_->SetDataSet(FQD_);
    FManEditUnit_->SetDataField(QStringLiteral("TSYS_UNIDADE_FK_PK"));
    FManEditUnit_->setToolTip(QStringLiteral("Unidade"));
    FManEditUnit_->OnValidate = [this](QWidget *) { validateUnit(); };
    // The card row depends on the unit as well, so changes in this edit are passed on like those
    // of the tag edits.
    connect(FManEditUnit_, &QLineEdit::textChanged, this,
            [this] { TPLControlChange(FManEditUnit_); });
    // FMasterKey is read when the lookup runs, not when the form is built, so the list follows the
    // user shown at that moment. The test lets a query without this parameter pass through
    // unchanged.
    FKeyUnit->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        if (q.HasParam(QStringLiteral("TLNK_USUARIO_FK")))
            q.SetParam(QStringLiteral("TLNK_USUARIO_FK"), FMasterKey.toInt());
    };

    QWidget *client = FScrollBox0->widget();
    TTPLEditBuilder edits(*this, FQD_);
    // This helper holds the builder by reference and is used only inside the constructor. The
    // handler it connects outlives the constructor, so that one captures the edit pointer by
    // value.
    auto tagEdit = [this, &edits](const char *name, const char *field) {
        auto *e = edits.Field(new TNTagDBEdit, name, field);
        // Without the tag module the edits are still created and bound, but get no yes/no list
        // from here.
        if (DM_TAG)
            e->SetTagProvider(DM_TAG->TAG_SIM_NAO);
        connect(e, &QLineEdit::textChanged, this, [this, e] { TPLControlChange(e); });
        return e;
    };
    EDT_TSYS_CAIXA = tagEdit("EDT_TSYS_CAIXA", "TSYS_CAIXA");
    // The panels of this row and the next are not kept in members, because updatePanels never
    // collapses them: their values decide which of the others are shown.
    edits.Row(named(new TNPanel(client), "PNL_CAIXA"), QStringLiteral("É Caixa?"), EDT_TSYS_CAIXA,
              280);
    EDT_TSYS_SUPERVISOR_CAIXA = tagEdit("EDT_TSYS_SUPERVISOR_CAIXA", "TSYS_SUPERVISOR_CAIXA");
    edits.Row(named(new TNPanel(client), "PNL_SUPERVISOR_CAIXA"),
              QStringLiteral("É Supervisor de Caixa?"), EDT_TSYS_SUPERVISOR_CAIXA, 280);
    EDT_TSYS_ABERTURA_CAIXA = tagEdit("EDT_TSYS_ABERTURA_CAIXA", "TSYS_ABERTURA_CAIXA");
    // Kept in a member, like the panels below, so that updatePanels can show or collapse the row.
    PNL_ABERTURA_CAIXA =
        edits.Row(named(new TNPanel(client), "PNL_ABERTURA_CAIXA"),
                  QStringLiteral("Executa Abertura do Caixa ?"), EDT_TSYS_ABERTURA_CAIXA, 280);
    EDT_TSYS_FECHAMENTO_CAIXA = tagEdit("EDT_TSYS_FECHAMENTO_CAIXA", "TSYS_FECHAMENTO_CAIXA");
    PNL_FECHAMENTO_CAIXA =
        edits.Row(named(new TNPanel(client), "PNL_FECHAMENTO_CAIXA"),
                  QStringLiteral("Executa Fechamento do Caixa ?"), EDT_TSYS_FECHAMENTO_CAIXA, 280);
    EDT_TSYS_SANGRIA_CAIXA = tagEdit("EDT_TSYS_SANGRIA_CAIXA", "TSYS_SANGRIA_CAIXA");
    PNL_SANGRIA_CAIXA =
        edits.Row(named(new TNPanel(client), "PNL_SANGRIA_CAIXA"),
                  QStringLiteral("Executa Sangria no Caixa ?"), EDT_TSYS_SANGRIA_CAIXA, 280);
    EDT_TSYS_TETO_DESCONTO_SUP_CAIXA = edits.Field(new TNDBEdit, "EDT_TSYS_TETO_DESCONTO_SUP_CAIXA",
                                                   "TSYS_TETO_DESCONTO_SUP_CAIXA");
    PNL_DESCONTO = edits.Row(named(new TNPanel(client), "PNL_DESCONTO"),
                             QStringLiteral("Percentual máximo de desconto  no caixa"),
                             EDT_TSYS_TETO_DESCONTO_SUP_CAIXA, 280);
    EDT_TSYS_COD_CARTAO_SUP =
        edits.Field(new TNDBEdit, "EDT_TSYS_COD_CARTAO_SUP", "TSYS_COD_CARTAO_SUP_UK");
    EDT_TSYS_COD_CARTAO_SUP->SetMaxLength(6);
    PNL_COD_CARTAO = edits.Row(named(new TNPanel(client), "PNL_COD_CARTAO"),
                               QStringLiteral("Código do Cartão de Acesso Supervisor"),
                               EDT_TSYS_COD_CARTAO_SUP, 280);

    auto header = [this](const QString &caption, const char *name) {
        return ManHeaderLine(FHeaderInfoPanel, FHeaderValuePanel, caption, name);
    };
    LBL_USUARIO_CODIGO = header(QStringLiteral("Usuário:"), "LBL_USUARIO_CODIGO");
    LBL_USUARIO_NOME = header(QStringLiteral("Nome:"), "LBL_USUARIO_NOME");
    LBL_USUARIO_SETOR = header(QStringLiteral("Setor:"), "LBL_USUARIO_SETOR");
    resize(640, 520);
}

// UnitScoped is set before the inherited call so that the template already finds it there; the
// screen fit and the key mode are set after it, so these values are the ones that stay.
void TManUsuariosEspeciais::NFormCreate()
{
    Settings().UnitScoped = true;
    TTPLDetailFixedPageForm::NFormCreate();
    FFitToScreen = false;
    Settings().AutoKeyMode = 0; // the key is the master's user and the typed unit
    if (TNSysConnection *c = GetConnection()) {
        FCurrentUser = c->UserID;
        FSuper = c->IsSuperUser(FCurrentUser);
    }
    FEdited = false;
    // Run again because MayManage depends on the current user and the super flag, which have just
    // been read.
    UpdateButtons();
}

// Expects code, name and sector in that order. A shorter list is accepted: value(i) gives an empty
// string past the end, so {"12"} shows code 12 and blanks the name and sector. FMasterKey is not
// set here. The edit mark is cleared so that the audit kind starts afresh for the new user.
void TManUsuariosEspeciais::SetMasterKeys(const QStringList &values)
{
    QLabel *labels[] = {LBL_USUARIO_CODIGO, LBL_USUARIO_NOME, LBL_USUARIO_SETOR};
    for (int i = 0; i < 3; ++i)
        labels[i]->setText(values.value(i));
    FEdited = false;
}

// A super user passes before any lookup, even with no user shown. Anyone else is refused for an
// unset key, which converts to 0, and for their own record, and otherwise must be the owner. With
// current user 7 and shown user 12, the result is true when TSYS_PROPRIETARIO_FK of user 12 reads
// "7". The lookup needs an open database pointer, so callers must not get this far without one.
bool TManUsuariosEspeciais::MayManage() const
{
    const int shown = FMasterKey.toInt();
    if (FSuper)
        return true;
    if (shown == 0 || shown == FCurrentUser)
        return false;
    const QString owner = SelectValue(*GetDatabase(), QStringLiteral("TSYS_USUARIO"),
                                      QStringLiteral("TSYS_PROPRIETARIO_FK"),
                                      QStringLiteral("TSYS_USUARIO_PK = %1").arg(shown));
    return owner == QString::number(FCurrentUser);
}

void TManUsuariosEspeciais::UpdateButtons()
{
    TTPLDetailFixedPageForm::UpdateButtons();
    // The rights checks below dereference the database, so they must not run before the form is
    // complete or while there is no database.
    if (!LBL_USUARIO_CODIGO || !GetDatabase())
        return;
    // Combined with the inherited state, so this can only take the button away and never enables
    // one that the template has disabled.
    FNewButton->setEnabled(FNewButton->isEnabled() && MayAdd());
    // Deleting needs the right to manage the user, but not the single-unit and linked-unit
    // conditions that MayAdd puts on new rows.
    if (!FMasterKey.isValid() || !MayManage())
        FDeleteButton->setEnabled(false);
}

// The cheap tests stand first, so the unit count and the owner lookup run only for a valid user
// outside single-unit mode. A user linked to no unit is refused because the unit edit would have
// nothing to offer. A connection must exist once the first two tests pass.
bool TManUsuariosEspeciais::MayAdd() const
{
    return FMasterKey.isValid() && !FMan.SingleUnit &&
           GetConnection()->CountUserUnits(FMasterKey.toInt()) > 0 && MayManage();
}

// The unit the row belongs to for the card rules: the typed one, or the session's unit while the
// edit is blank. " 3 " gives 3; text that is not a number gives 0, as does a blank edit without a
// connection.
int TManUsuariosEspeciais::rowUnit() const
{
    const QString typed = FManEditUnit_->Text().trimmed();
    if (!typed.isEmpty())
        return typed.toInt();
    TNSysConnection *c = GetConnection();
    return c ? c->UnitID : 0;
}

// A unit with no row in TPAR_FATURAMENTO_ATACADO counts 0 and so is treated as not using cards.
bool TManUsuariosEspeciais::UnitUsesCards(int unit) const
{
    return SelectCount(*GetDatabase(), QStringLiteral("TPAR_FATURAMENTO_ATACADO"),
                       QStringLiteral("TPAR_USA_CARTAO_SENHA_SUP = 'S' AND TPAR_UNIDADE_FK_PK = ") +
                           SQLNumber(QString::number(unit))) > 0;
}

// Shows the rows that fit the two main flags, where anything but "S", a blank included, counts as
// no. Cashier S with supervisor N shows opening, closing and withdrawal but hides discount and
// card; supervisor S alone shows all four of those rows, and the card row too if the unit uses
// cards.
void TManUsuariosEspeciais::updatePanels()
{
    const bool supervisor = EDT_TSYS_SUPERVISOR_CAIXA->Text() == QLatin1String("S");
    const bool cashier = EDT_TSYS_CAIXA->Text() == QLatin1String("S");
    ExpandPanels({PNL_ABERTURA_CAIXA, PNL_FECHAMENTO_CAIXA, PNL_SANGRIA_CAIXA},
                 cashier || supervisor, false);
    ExpandPanels({PNL_DESCONTO}, supervisor, false);
    // The tests run left to right, so the parameter table is queried only for a supervisor and
    // only when a database is present.
    const bool card = supervisor && GetDatabase() && UnitUsesCards(rowUnit());
    ExpandPanels({PNL_COD_CARTAO}, card, false);
    TNField *code = FQD_->FindField(QStringLiteral("TSYS_COD_CARTAO_SUP_UK"));
    // A code hidden from the user must not be saved with the row, so it is emptied along with the
    // collapsed panel. This happens only during an edit, because browsing must not change data,
    // and a field that is already null is left alone.
    if (!card && code && FQD_->IsEditing() && !code->IsNull())
        code->Clear();
}

// These are the three inputs that updatePanels reads; changes in other edits do not affect which
// rows are visible.
void TManUsuariosEspeciais::ControlChanged(QObject *sender)
{
    if (sender == EDT_TSYS_CAIXA || sender == EDT_TSYS_SUPERVISOR_CAIXA || sender == FManEditUnit_)
        updatePanels();
}

// The checks for a blank or unknown unit apply in any state; the search for an existing row of
// this user and unit runs only while the dataset is being edited.
void TManUsuariosEspeciais::validateUnit()
{
    ValidateEmpty(FManEditUnit_);
    ValidateKeyExist(FManEditUnit_);
    if (!FQD_->IsEditing())
        return;
    FQueryValidadeUnit_->SetParam(QStringLiteral("UNIDADE"), FManEditUnit_->Text().toInt());
    FQueryValidadeUnit_->SetParam(QStringLiteral("USUARIO"), FMasterKey.toInt());
    OpenQuery(*FQueryValidadeUnit_);
    const int count = FQueryValidadeUnit_->FieldByName(QStringLiteral("QTDE"))->AsInteger();
    // The count is already copied, and the query is closed before the check below, which may leave
    // the method by raising.
    FQueryValidadeUnit_->Close();
    RaiseValidationIf(SUnitInUse, count > 0, FManEditUnit_);
}

// Column names must match those in the Columns table. The card code has no default, so nothing is
// written to it here. The user comes from the master key and the unit starts as the session's own,
// which can be replaced in the unit edit; without a connection the unit is left unset.
void TManUsuariosEspeciais::InitNewRecord(const QVariant &masterKey)
{
    for (const auto &d : Defaults)
        FQD_->FieldByName(QLatin1String(d[0]))->SetAsString(QString::fromLatin1(d[1]));
    FQD_->FieldByName(QStringLiteral("TSYS_USUARIO_FK_PK"))->SetValue(masterKey);
    if (TNSysConnection *c = GetConnection())
        FQD_->FieldByName(QStringLiteral("TSYS_UNIDADE_FK_PK"))->SetValue(c->UnitID);
}

void TManUsuariosEspeciais::ExecuteAction(quint8 action)
{
    // Opening a user without rows starts a new one only for whom "&Novo" is.
    if (action == 0 && !MayAdd())
        return;
    // Marks the entry as an edit for FillAuditInfo; the mark stays until SetMasterKeys or
    // NFormCreate clears it.
    if (action == 2)
        FEdited = true;
    // Drops a card transfer queued by an earlier validation, so it cannot run with a later apply.
    if (action == 3)
        ClearSQLLists();
    TTPLDetailFixedPageForm::ExecuteAction(action);
    // Once the template has finished the action, a user left without rows has nothing to show, so
    // the form closes. The state test keeps it open while a row is being inserted or edited.
    if (action == 3 && FQD_->Active() && FQD_->IsEmpty() && FQD_->State() == TNDataSetState::Browse)
        close();
}

// After the inherited checks, works on page 0 only: first the unit, then the flags, then the
// supervisor's discount, and last the card, since that step may ask a question and queue SQL.
void TManUsuariosEspeciais::ValidatePage(TNQuery *dataSet, int pageIndex)
{
    TTPLDetailFixedPageForm::ValidatePage(dataSet, pageIndex);
    if (pageIndex != 0)
        return;
    if (FManUnitPanel_->isVisible())
        ValidateKeyExist(FManEditUnit_);
    // All five flags are checked, even those in collapsed rows, so hidden ones need a valid letter
    // too; new rows get N from Defaults.
    for (QWidget *tag :
         {static_cast<QWidget *>(EDT_TSYS_CAIXA), static_cast<QWidget *>(EDT_TSYS_SUPERVISOR_CAIXA),
          static_cast<QWidget *>(EDT_TSYS_ABERTURA_CAIXA),
          static_cast<QWidget *>(EDT_TSYS_FECHAMENTO_CAIXA),
          static_cast<QWidget *>(EDT_TSYS_SANGRIA_CAIXA)}) {
        ValidateEmpty(tag);
        ValidateTag(tag);
    }
    const bool supervisor = EDT_TSYS_SUPERVISOR_CAIXA->Text() == QLatin1String("S");
    // The discount row is visible to supervisors alone, so its value is required and tested for a
    // negative only for them.
    if (supervisor) {
        ValidateEmpty(EDT_TSYS_TETO_DESCONTO_SUP_CAIXA);
        ValidateNegative(EDT_TSYS_TETO_DESCONTO_SUP_CAIXA);
    }
    // Validation can run again after a failed or refused apply; clearing first prevents the same
    // transfer from being queued twice.
    ClearSQLLists();
    const QString card = EDT_TSYS_COD_CARTAO_SUP->Text().trimmed();
    if (card.isEmpty() || !supervisor || !UnitUsesCards(rowUnit()))
        return;
    const QString user = QString::number(FMasterKey.toInt());
    // Rows of the same user are left out, so reusing one's own card in another unit raises no
    // question.
    TNQuery count(GetDatabase(),
                  QStringLiteral("SELECT COUNT(*) AS NUMERO FROM TSYS_USUARIO_ESPECIAL  WHERE "
                                 "TSYS_COD_CARTAO_SUP_UK = ") +
                      QuoteSQL(card) + QStringLiteral(" AND TSYS_USUARIO_FK_PK <> ") +
                      QuoteSQL(user));
    count.Open();
    // Nobody else holds the card, so the ordinary write of the record is enough.
    if (count.FieldByName(QStringLiteral("NUMERO"))->AsInteger() == 0)
        return;
    // The card moves to this row in the apply's own transaction: a failed apply leaves it with
    // its holder.
    qry_userCard->SetParam(QStringLiteral("TSYS_COD_CARTAO_SUP_UK"), SQLNumber(card).toLongLong());
    OpenQuery(*qry_userCard);
    const QString holder = qry_userCard->FieldByName(QStringLiteral("TSYS_NOME"))->AsString();
    const QString holderId =
        qry_userCard->FieldByName(QStringLiteral("TSYS_USUARIO_FK_PK"))->AsString();
    qry_userCard->Close();
    // No is the preselected button, and any answer but yes stops the validation before a transfer
    // statement is queued.
    if (ShowDialog(STransferQuestion + holder + QStringLiteral(" - Código ") + holderId +
                       QStringLiteral(".\r") + STransferQuestion2,
                   SAttention, doYesNo, diQuestion, dbNo) != drYes)
        throw SilentAbort();
    const QString code = SQLNumber(card);
    // The order matters: the first statement takes the code off all rows that hold it, and the
    // reverse order would erase the new assignment as well. For card 123456 moving to user 7 in
    // unit 3, it is first set to NULL everywhere, then written to row (7, 3). The second statement
    // changes nothing if that row is not stored yet. The arg call fills only the second text.
    PreSQL() << QStringLiteral("UPDATE TSYS_USUARIO_ESPECIAL SET TSYS_COD_CARTAO_SUP_UK = NULL "
                               "WHERE TSYS_USUARIO_ESPECIAL.TSYS_COD_CARTAO_SUP_UK = ") +
                    code
             << QStringLiteral("UPDATE TSYS_USUARIO_ESPECIAL SET TSYS_COD_CARTAO_SUP_UK = %1 "
                               "WHERE TSYS_USUARIO_ESPECIAL.TSYS_USUARIO_FK_PK = %2 AND "
                               "TSYS_USUARIO_ESPECIAL.TSYS_UNIDADE_FK_PK = %3")
                    .arg(code, user, SQLNumber(QString::number(rowUnit())));
}

// Declines kind 2 and otherwise replaces the incoming kind with 1 after an edit action or 0
// without one. The values come from the edits, so they are the texts on screen at the time of the
// call.
bool TManUsuariosEspeciais::FillAuditInfo(TArchLogInfo &info)
{
    if (info.Kind == 2)
        return false; // the entry follows a post only
    info.Kind = FEdited ? 1 : 0;
    info.Module = QStringLiteral("Controle");
    info.Instance = QStringLiteral("Acessos Especiais");
    info.ObjectText = QStringLiteral("/Editou o usuário: ") + QString::number(FMasterKey.toInt());
    // A cashier who may open and close but not withdraw gives "Cx?= S;Sup?= N;Abre CX?=
    // S;Ex.Fech?= S;Ex.Sang?=N;Desc.= 0". The unit and the card code are not part of the text.
    info.NewValue =
        QStringLiteral("Cx?= ") + EDT_TSYS_CAIXA->Text() + QStringLiteral(";") +
        QStringLiteral("Sup?") + QStringLiteral("= ") + EDT_TSYS_SUPERVISOR_CAIXA->Text() +
        QStringLiteral(";") + QStringLiteral("Abre CX?") + QStringLiteral("= ") +
        EDT_TSYS_ABERTURA_CAIXA->Text() + QStringLiteral(";") + QStringLiteral("Ex.Fech?") +
        QStringLiteral("= ") + EDT_TSYS_FECHAMENTO_CAIXA->Text() + QStringLiteral(";") +
        QStringLiteral("Ex.Sang?") + QStringLiteral("=") + EDT_TSYS_SANGRIA_CAIXA->Text() +
        QStringLiteral(";") + QStringLiteral("Desc.") + QStringLiteral("= ") +
        EDT_TSYS_TETO_DESCONTO_SUP_CAIXA->Text();
    return true;
}
