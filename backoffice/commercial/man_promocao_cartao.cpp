/*
 * Edits the credit cards linked to one promotion, in a detail grid whose rows are made of a
 * promotion, a store and a card. The constructor wires queries, lookups and edits, and NFormCreate
 * then narrows the row query to the user's stores. When OpenDetail opens the rows itself, it first
 * keeps the promotion's values through SetMasterKeys, and the store lookup takes its store from
 * them. The card lookup depends in turn on the store held in the row, so the store has to be
 * settled before the card, both on input and in BeforeApply.
 */
#include "commercial/man_promocao_cartao.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A card is matched by code and store together, so a link to a card its store no longer has drops
// out of the grid. The join with TLNK_USUARIO_UNIDADE hides rows of stores the user is not linked
// to. The text must end inside the WHERE clause, because NFormCreate appends another AND condition
// to it.
const QString SQL_FQD = QStringLiteral(
    "SELECT TLNK_PROMOCAO_CARTAO.TLNK_PROMOCAO_FK_PK, TLNK_PROMOCAO_CARTAO.TLNK_UNIDADE_FK_PK, "
    "TLNK_PROMOCAO_CARTAO.TLNK_CARTAO_CREDITO_FK_PK FROM TLNK_PROMOCAO_CARTAO, "
    "TTES_CARTAO_CREDITO, TLNK_USUARIO_UNIDADE WHERE TLNK_PROMOCAO_CARTAO.TLNK_PROMOCAO_FK_PK = "
    ":TLNK_PROMOCAO_FK_PK AND TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = :TLNK_USUARIO_FK AND "
    "TTES_CARTAO_CREDITO.TTES_CARTAO_CREDITO_PK = TLNK_PROMOCAO_CARTAO.TLNK_CARTAO_CREDITO_FK_PK "
    "AND TTES_CARTAO_CREDITO.TTES_UNIDADE_FK_PK = TLNK_PROMOCAO_CARTAO.TLNK_UNIDADE_FK_PK AND "
    "TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK = TLNK_PROMOCAO_CARTAO.TLNK_UNIDADE_FK_PK");
const QString SQL_QS_CARTAO =
    QStringLiteral("SELECT TTES_CARTAO_CREDITO_PK, TTES_NOME FROM TTES_CARTAO_CREDITO WHERE "
                   "TTES_UNIDADE_FK_PK = :UNIDADE");

} // namespace

TManPromocaoCartao::TManPromocaoCartao(QWidget *owner) : TTPLDetailGridForm(owner)
{
    setObjectName(QStringLiteral("ManPromocaoCartao"));
    setWindowTitle(QStringLiteral("Cartões de Crédito para a Promoção"));

    FQD_->SetSQL(SQL_FQD);
    // The origin is the table-qualified column name, spelled as in the key list of FKD below, so a
    // renamed column has to change in both places.
    auto field = [this](const char *name, const QString &caption) {
        TNField *f = FQD_->AddField(QLatin1String(name), TNFieldType::Integer);
        f->SetOrigin(QStringLiteral("TLNK_PROMOCAO_CARTAO.") + QLatin1String(name));
        f->SetDisplayLabel(caption);
    };
    field("TLNK_PROMOCAO_FK_PK", QStringLiteral("Promoção"));
    field("TLNK_UNIDADE_FK_PK", QStringLiteral("Unidade"));
    field("TLNK_CARTAO_CREDITO_FK_PK", QStringLiteral("Cartão"));
    FUpdateQD.InsertSQL = QStringLiteral(
        "INSERT INTO TLNK_PROMOCAO_CARTAO (TLNK_PROMOCAO_FK_PK, TLNK_UNIDADE_FK_PK, "
        "TLNK_CARTAO_CREDITO_FK_PK) VALUES (:TLNK_PROMOCAO_FK_PK, :TLNK_UNIDADE_FK_PK, "
        ":TLNK_CARTAO_CREDITO_FK_PK)");
    // The three columns are both the data and the key, so the WHERE clause needs the OLD_ values:
    // the new ones would look for a row that does not exist yet.
    FUpdateQD.ModifySQL = QStringLiteral(
        "UPDATE TLNK_PROMOCAO_CARTAO SET TLNK_PROMOCAO_FK_PK = :TLNK_PROMOCAO_FK_PK, "
        "TLNK_UNIDADE_FK_PK = :TLNK_UNIDADE_FK_PK, TLNK_CARTAO_CREDITO_FK_PK = "
        ":TLNK_CARTAO_CREDITO_FK_PK WHERE TLNK_PROMOCAO_FK_PK = :OLD_TLNK_PROMOCAO_FK_PK AND "
        "TLNK_UNIDADE_FK_PK = :OLD_TLNK_UNIDADE_FK_PK AND TLNK_CARTAO_CREDITO_FK_PK = "
        ":OLD_TLNK_CARTAO_CREDITO_FK_PK");
    FUpdateQD.DeleteSQL = QStringLiteral(
        "DELETE FROM TLNK_PROMOCAO_CARTAO WHERE TLNK_PROMOCAO_FK_PK = :OLD_TLNK_PROMOCAO_FK_PK "
        "AND TLNK_UNIDADE_FK_PK = :OLD_TLNK_UNIDADE_FK_PK AND TLNK_CARTAO_CREDITO_FK_PK = "
        ":OLD_TLNK_CARTAO_CREDITO_FK_PK");
    // Key 0: the promotion (copied from the master), the store and the card.
    FKD->KeyList().Strings() = {
        QStringLiteral("0=TLNK_PROMOCAO_CARTAO.TLNK_PROMOCAO_FK_PK:TLNK_PROMOCAO_CARTAO."
                       "TLNK_UNIDADE_FK_PK:TLNK_PROMOCAO_CARTAO.TLNK_CARTAO_CREDITO_FK_PK")};

    // This query has an unbound :UNIDADE, which the OnSetParams handler below fills in from the
    // store edit.
    QS_CARTAO = ManNamed(new TNQuery(nullptr, SQL_QS_CARTAO, this), "QS_CARTAO");
    TNField *card =
        QS_CARTAO->AddField(QStringLiteral("TTES_CARTAO_CREDITO_PK"), TNFieldType::Integer);
    card->SetOrigin(QStringLiteral("TTES_CARTAO_CREDITO.TTES_CARTAO_CREDITO_PK"));
    card->SetDisplayLabel(QStringLiteral("Código"));
    TNField *name = QS_CARTAO->AddField(QStringLiteral("TTES_NOME"), TNFieldType::String, 20);
    name->SetOrigin(QStringLiteral("TTES_CARTAO_CREDITO.TTES_NOME"));
    name->SetDisplayLabel(QStringLiteral("Nome"));
    KP_CARTAO = ManNamed(new TNKeyProvider(this), "KP_CARTAO");
    KP_CARTAO->SetQuery(QS_CARTAO);
    KP_CARTAO->KeyList().Strings() = {
        QStringLiteral("0=TTES_CARTAO_CREDITO.TTES_CARTAO_CREDITO_PK"),
        QStringLiteral("1=TTES_CARTAO_CREDITO.TTES_NOME")};
    KP_CARTAO->SearchField = QStringLiteral("TTES_CARTAO_CREDITO_PK");
    KP_CARTAO->InfoField = QStringLiteral("TTES_NOME");
    KP_CARTAO->Caption = QStringLiteral("Cartões de Credito");
    // The store is read from the edit when the parameters are set, so a store changed in the row
    // is picked up by the next lookup. For example \" 12 \" gives 12, while an empty text gives 0.
    KP_CARTAO->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("UNIDADE"), FManEditUnit->Text().trimmed().toInt());
    };

    // The row's store is the promotion's store.
    FManUnitLabel->setText(QStringLiteral("Unidade de Negócios"));
    FManEditUnit->SetDataSet(FQD_);
    FManEditUnit->SetDataField(QStringLiteral("TLNK_UNIDADE_FK_PK"));
    // ManKeyUnitSQL runs first because the condition is appended to the text it leaves in sql.
    // With store \"3\" the addition is \" AND TUND_UNIDADE_PK IN (3)\". A store that is empty or
    // not a number gives IN (NULL), which is true for no row, so the lookup finds nothing instead
    // of offering other stores.
    FKeyUnit->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        ManKeyUnitSQL(*this, sql);
        bool ok = false;
        const int unit = PromotionUnit().toInt(&ok);
        sql += QStringLiteral(" AND TUND_UNIDADE_PK IN (") +
               (ok ? QString::number(unit) : QStringLiteral("NULL")) + QLatin1Char(')');
    };

    // The card label and edit go into the layout the base form already made for the record, after
    // what it holds.
    QWidget *record = FManScrollBox->widget();
    record->layout()->addWidget(new QLabel(QStringLiteral("Cartão"), record));
    EDT_TLNK_CARTAO_CREDITO_FK_PK =
        ManNamed(new TNKeyDBEdit(record), "EDT_TLNK_CARTAO_CREDITO_FK_PK");
    EDT_TLNK_CARTAO_CREDITO_FK_PK->SetDataSet(FQD_);
    EDT_TLNK_CARTAO_CREDITO_FK_PK->SetDataField(QStringLiteral("TLNK_CARTAO_CREDITO_FK_PK"));
    EDT_TLNK_CARTAO_CREDITO_FK_PK->SetKeyProvider(KP_CARTAO);
    EDT_TLNK_CARTAO_CREDITO_FK_PK->SetMaxLength(4);
    // The edit's events are passed on to the template's shared handlers, so key filtering, the
    // existence check and the display of the card's name follow the same code as other forms built
    // on it.
    EDT_TLNK_CARTAO_CREDITO_FK_PK->OnKeyPress = [this](QWidget *s, QChar &k) {
        TPLKeyFilterNumber(s, k);
    };
    EDT_TLNK_CARTAO_CREDITO_FK_PK->OnBeforeExit = [this](QWidget *s, bool &v) {
        TPLBeforeExit(s, v);
    };
    EDT_TLNK_CARTAO_CREDITO_FK_PK->OnValidate = [this](QWidget *s) { TPLValidateKeyExist(s); };
    EDT_TLNK_CARTAO_CREDITO_FK_PK->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    EDT_TLNK_CARTAO_CREDITO_FK_PK->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    record->layout()->addWidget(EDT_TLNK_CARTAO_CREDITO_FK_PK);

    // Each call adds one caption and value pair to the header and returns the value label, which
    // SetMasterKeys fills later.
    auto header = [this](const QString &caption, const char *name) {
        return ManHeaderLine(FHeaderInfoPanel, FHeaderValuePanel, caption, name);
    };
    LBL_CODIGO_PROMOCAO = header(QStringLiteral("Código Promoção"), "LBL_CODIGO_PROMOCAO");
    LBL_NOME_PROMOCAO = header(QStringLiteral("Nome Promoção"), "LBL_NOME_PROMOCAO");

    // The button goes through ExecuteAction, so closing passes the same override as the other
    // actions.
    BtnFechar = ManButton(FButtonsPanel, "BtnFechar", QStringLiteral("&Fechar"),
                          [this] { ExecuteAction(6); });
    resize(640, 480);
}

void TManPromocaoCartao::NFormCreate()
{
    // The base runs first, so that the settings below are the ones that remain.
    TTPLDetailGridForm::NFormCreate();
    Settings.DuplicateCheck = true;
    Settings.DuplicateMessage =
        QStringLiteral("O cartão de crédito que você está tentando inserir já foi informado.");
    Settings.ContinuousInsert = true;
    Settings.ConfirmApply = false;
    QString units;
    GetUserUnitList(units);
    // This replaces the statement set in the constructor. The list is appended without adding
    // parentheses, so units must bring its own, as in \"(1,2)\". For a user with no stores
    // \"(NULL)\" keeps the statement valid and makes it return no rows.
    FQD_->SetSQL(SQL_FQD + QStringLiteral(" AND TLNK_PROMOCAO_CARTAO.TLNK_UNIDADE_FK_PK IN ") +
                 (units.isEmpty() ? QStringLiteral("(NULL)") : units));
    FFitToScreen = false;
    UpdateButtons();
}

void TManPromocaoCartao::UpdateButtons()
{
    // The base decides the state of the buttons first; the edit button is then switched off
    // whatever it decided.
    TTPLDetailGridForm::UpdateButtons();
    FEditButton->setEnabled(false);
}

void TManPromocaoCartao::ExecuteAction(quint8 action)
{
    // The check stands here as well as on the button, so a call that does not come from the button
    // is stopped too.
    if (action == 2)
        return; // a card row is added or deleted, never changed
    TTPLDetailGridForm::ExecuteAction(action);
}

void TManPromocaoCartao::BeforeApply(TNQuery *dataSet)
{
    // Both keys are checked again just before writing, even if the user never left the edits. The
    // store goes before the card because the card lookup filters by the store's text.
    TTPLDetailGridForm::BeforeApply(dataSet);
    TPLForceValidateKeyExist(FManEditUnit);
    TPLForceValidateKeyExist(EDT_TLNK_CARTAO_CREDITO_FK_PK);
}

void TManPromocaoCartao::SetMasterKeys(const QStringList &values)
{
    // The whole list is kept, since PromotionUnit reads position 2 from it. QStringList::value
    // returns an empty string for a missing position, so a short list blanks the labels rather
    // than failing.
    FValues = values;
    LBL_CODIGO_PROMOCAO->setText(values.value(0));
    LBL_NOME_PROMOCAO->setText(values.value(1));
}

void TManPromocaoCartao::OpenDetail(const QVariant &masterKey, const QStringList &values)
{
    TTPLManPageForm *master = GetMaster();
    // The base handles two cases where reopening the query would be wrong: a promotion still being
    // inserted with no card rows yet, and an open query with unsaved changes, which a fresh read
    // would discard.
    if ((master && master->GetState() == int(TNDataSetState::Insert) && IsEmpty()) ||
        (FQD_->Active() && FQD_->UpdatesPending())) {
        TTPLDetailGridForm::OpenDetail(masterKey, values);
        return;
    }
    // The values are set before the query opens and before action 0 can run, so that PromotionUnit
    // already answers for this promotion when the store lookup builds its SQL.
    SetMasterKeys(values);
    if (!OpenQuery(*FQD_, masterKey, RaiseOpenError))
        ExecuteAction(0);
    ShowDetail();
}
