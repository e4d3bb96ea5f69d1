/*
 * Maintains the rows that pair one goods group with its credit cards, as a detail form working
 * under a group chosen elsewhere. The group code comes in from outside: InitNewRecord writes it
 * into a new row and SetMasterKeys shows it in the header, while the card code is the field the
 * user edits. The card edit uses KP_CARTAO to look its code up in VEDI_CARTAO_CREDITO. On apply,
 * BeforeApply runs the base checks, then the card's existence check, then the duplicate search,
 * and a duplicate stops the write.
 */
#include "commercial/man_grupo_parcelamento.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace {

const QString SQL_FQD =
    QStringLiteral("SELECT TLNK_GRUPO_MERCADORIA_FK_PK, TLNK_CARTAO_CREDITO_FK_PK "
                   "FROM TLNK_CARTAO_GRUPO_MERCADORIA WHERE TLNK_GRUPO_MERCADORIA_FK_PK = "
                   ":TLNK_GRUPO_MERCADORIA_FK_PK ORDER BY TLNK_CARTAO_CREDITO_FK_PK");
const QString SQL_INSERT =
    QStringLiteral("INSERT INTO TLNK_CARTAO_GRUPO_MERCADORIA (TLNK_GRUPO_MERCADORIA_FK_PK, "
                   "TLNK_CARTAO_CREDITO_FK_PK) VALUES (:TLNK_GRUPO_MERCADORIA_FK_PK, "
                   ":TLNK_CARTAO_CREDITO_FK_PK)");
// The card is part of the key and can itself be edited, so the row is found by its OLD_ values:
// changing card 5 to 7 sets 7 where the stored card is still 5. The group is absent from the SET
// list, so an edit cannot move a row to another group.
const QString SQL_MODIFY =
    QStringLiteral("UPDATE TLNK_CARTAO_GRUPO_MERCADORIA SET TLNK_CARTAO_CREDITO_FK_PK = "
                   ":TLNK_CARTAO_CREDITO_FK_PK WHERE TLNK_GRUPO_MERCADORIA_FK_PK = "
                   ":OLD_TLNK_GRUPO_MERCADORIA_FK_PK AND TLNK_CARTAO_CREDITO_FK_PK = "
                   ":OLD_TLNK_CARTAO_CREDITO_FK_PK");
const QString SQL_DELETE =
    QStringLiteral("DELETE FROM TLNK_CARTAO_GRUPO_MERCADORIA WHERE TLNK_GRUPO_MERCADORIA_FK_PK = "
                   ":OLD_TLNK_GRUPO_MERCADORIA_FK_PK AND TLNK_CARTAO_CREDITO_FK_PK = "
                   ":OLD_TLNK_CARTAO_CREDITO_FK_PK");
// Placeholders stand in the order group, card; BeforeApply lists its values in that same order.
const QString SQL_QS_EXISTE = QStringLiteral(
    "SELECT TLNK_CARTAO_CREDITO_FK_PK FROM TLNK_CARTAO_GRUPO_MERCADORIA WHERE "
    "TLNK_GRUPO_MERCADORIA_FK_PK = :TLNK_GRUPO_MERCADORIA_FK_PK AND TLNK_CARTAO_CREDITO_FK_PK = "
    ":TLNK_CARTAO_CREDITO_FK_PK");
// The condition 1 = 1 is true for every row. It lets SQL_CARTAO_DIGITADO, which begins with AND,
// follow directly, and the statement is also complete without that addition.
const QString SQL_QRY_CARTAO =
    QStringLiteral("SELECT TTES_CARTAO_CREDITO_PK, TTES_NOME FROM VEDI_CARTAO_CREDITO WHERE 1 = 1");
// The typed card narrows the lookup as a bound number (the text was pasted into the SQL).
const QString SQL_CARTAO_DIGITADO =
    QStringLiteral(" AND VEDI_CARTAO_CREDITO.TTES_CARTAO_CREDITO_PK = :CARTAO_DIGITADO");

const QString SCartaoInformado = QStringLiteral("Cartão já informado.");

} // namespace

TManGrupoParcelamento::TManGrupoParcelamento(QWidget *owner) : TTPLDetailFixedForm(owner)
{
    setObjectName(QStringLiteral("ManGrupoParcelamento"));
    setWindowTitle(QStringLiteral("Associação do Grupo Com o Parcelamento (Cartão)"));

    FQD_->SetSQL(SQL_FQD);
    TNField *group =
        FQD_->AddField(QStringLiteral("TLNK_GRUPO_MERCADORIA_FK_PK"), TNFieldType::String, 3);
    group->SetOrigin(QStringLiteral("TLNK_CARTAO_GRUPO_MERCADORIA.TLNK_GRUPO_MERCADORIA_FK_PK"));
    group->SetDisplayLabel(QStringLiteral("Grupo Merc."));
    TNField *card =
        FQD_->AddField(QStringLiteral("TLNK_CARTAO_CREDITO_FK_PK"), TNFieldType::Integer);
    card->SetOrigin(QStringLiteral("TLNK_CARTAO_GRUPO_MERCADORIA.TLNK_CARTAO_CREDITO_FK_PK"));
    card->SetDisplayLabel(QStringLiteral("Cód. Cartão"));
    FUpdateQD.InsertSQL = SQL_INSERT;
    FUpdateQD.ModifySQL = SQL_MODIFY;
    FUpdateQD.DeleteSQL = SQL_DELETE;
    // The colon joins both columns into one key, since neither is enough alone: a group can have
    // several cards and a card can belong to several groups.
    FKD_->KeyList().Strings() = {
        QStringLiteral("0=TLNK_CARTAO_GRUPO_MERCADORIA.TLNK_GRUPO_MERCADORIA_FK_PK:"
                       "TLNK_CARTAO_GRUPO_MERCADORIA.TLNK_CARTAO_CREDITO_FK_PK")};
    QS_EXISTE_ = ManNamed(new TNQuery(nullptr, SQL_QS_EXISTE, this), "QS_EXISTE_");

    QRY_CARTAO_ = ManNamed(new TNQuery(nullptr, SQL_QRY_CARTAO, this), "QRY_CARTAO_");
    QRY_CARTAO_->AddField(QStringLiteral("TTES_CARTAO_CREDITO_PK"), TNFieldType::Integer)
        ->SetOrigin(QStringLiteral("VEDI_CARTAO_CREDITO.TTES_CARTAO_CREDITO_PK"));
    QRY_CARTAO_->AddField(QStringLiteral("TTES_NOME"), TNFieldType::String, 20)
        ->SetOrigin(QStringLiteral("VEDI_CARTAO_CREDITO.TTES_NOME"));
    KP_CARTAO = ManNamed(new TNKeyProvider(this), "KP_CARTAO");
    KP_CARTAO->SetQuery(QRY_CARTAO_);
    KP_CARTAO->KeyList().Strings() = {
        QStringLiteral("0=VEDI_CARTAO_CREDITO.TTES_CARTAO_CREDITO_PK"),
        QStringLiteral("1=VEDI_CARTAO_CREDITO.TTES_NOME")};
    KP_CARTAO->SearchField = QStringLiteral("TTES_CARTAO_CREDITO_PK");
    KP_CARTAO->InfoField = QStringLiteral("TTES_NOME");
    KP_CARTAO->Caption = QStringLiteral("Consulta de Cartões de Crédito");
    // Both handlers reach the card edit through this when they run, not when they are set. The
    // edit is created further down, so the provider must not be used before that. With a blank
    // edit sql stays as it came and the lookup is not narrowed.
    KP_CARTAO->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        if (!EDT_TLNK_CARTAO_CREDITO_FK_PK->Text().trimmed().isEmpty())
            sql = SQL_CARTAO_DIGITADO;
    };
    KP_CARTAO->OnSetParams = [this](TNKeyProvider &, TNQuery &params) {
        // The parameter belongs to the added condition, so a lookup with a blank edit has nothing
        // to bind.
        if (!params.HasParam(QStringLiteral("CARTAO_DIGITADO")))
            return;
        bool ok = false;
        // Text that is not a whole number is bound as null, and an equality test against null
        // matches no row: "12" looks for card 12, while "12A" finds nothing.
        const qlonglong code = EDT_TLNK_CARTAO_CREDITO_FK_PK->Text().trimmed().toLongLong(&ok);
        params.SetParam(QStringLiteral("CARTAO_DIGITADO"), ok ? QVariant(code) : QVariant());
    };

    QWidget *record = FManScrollBox->widget();
    record->layout()->addWidget(ManLabel(record, "", QStringLiteral("Código Cartão")));
    EDT_TLNK_CARTAO_CREDITO_FK_PK =
        ManNamed(new TNKeyDBEdit(record), "EDT_TLNK_CARTAO_CREDITO_FK_PK");
    EDT_TLNK_CARTAO_CREDITO_FK_PK->SetDataSet(FQD_);
    EDT_TLNK_CARTAO_CREDITO_FK_PK->SetDataField(QStringLiteral("TLNK_CARTAO_CREDITO_FK_PK"));
    EDT_TLNK_CARTAO_CREDITO_FK_PK->SetKeyProvider(KP_CARTAO);
    EDT_TLNK_CARTAO_CREDITO_FK_PK->OnBeforeExit = [this](QWidget *s, bool &v) {
        TPLBeforeExit(s, v);
    };
    EDT_TLNK_CARTAO_CREDITO_FK_PK->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    EDT_TLNK_CARTAO_CREDITO_FK_PK->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    record->layout()->addWidget(EDT_TLNK_CARTAO_CREDITO_FK_PK);

    LBL_CODIGO =
        ManHeaderLine(FHeaderInfoPanel, FHeaderValuePanel, QStringLiteral("Código"), "LBL_CODIGO");
    LBL_DESCRICAO = ManHeaderLine(FHeaderInfoPanel, FHeaderValuePanel, QStringLiteral("Descrição"),
                                  "LBL_DESCRICAO");
    resize(560, 420);
}

void TManGrupoParcelamento::NFormCreate()
{
    // UnitScoped is in place while the base create runs. The settings below are assigned after it,
    // so they hold whatever the base create may have put there.
    Settings().UnitScoped = false;
    TTPLDetailFixedForm::NFormCreate();
    Settings().AutoKeyMode = 0;
    Settings().ConfirmApply = false;
    ContinuousInsert = true;
}

// Fills the header labels only and leaves the dataset alone. Position 0 is the code and 1 the
// description; value() returns an empty string for a missing position, so a short list gives a
// blank label.
void TManGrupoParcelamento::SetMasterKeys(const QStringList &values)
{
    LBL_CODIGO->setText(values.value(0));
    LBL_DESCRICAO->setText(values.value(1));
}

// The group has no edit on this form, so its half of the key must be set here before the new row
// is applied.
void TManGrupoParcelamento::InitNewRecord(const QVariant &masterKey)
{
    FQD_->FieldByName(QStringLiteral("TLNK_GRUPO_MERCADORIA_FK_PK"))->SetValue(masterKey);
}

void TManGrupoParcelamento::UpdateButtons()
{
    // The base call comes first, because it could otherwise enable the print button again.
    TTPLDetailFixedForm::UpdateButtons();
    FPrintButton->setEnabled(false);
}

// Checks the row before it is written. The card must exist before it is worth asking whether the
// group already has it.
void TManGrupoParcelamento::BeforeApply(TNQuery *dataSet)
{
    TTPLDetailFixedForm::BeforeApply(dataSet);
    TPLForceValidateKeyExist(EDT_TLNK_CARTAO_CREDITO_FK_PK);
    TNField *card = FQD_->FieldByName(QStringLiteral("TLNK_CARTAO_CREDITO_FK_PK"));
    const QVariantList params{
        FQD_->FieldByName(QStringLiteral("TLNK_GRUPO_MERCADORIA_FK_PK"))->Value(), card->Value()};
    // The result says whether the pair is already stored. The query is closed at once, before the
    // check below can raise and leave this method.
    const bool exists = OpenQuery(*QS_EXISTE_, params);
    QS_EXISTE_->Close();
    // A stored pair is not always a duplicate, because an edited row also finds itself. Card 5
    // left at 5 passes, as value and old value are equal; 5 changed to a stored 7 is refused, and
    // so is a new row with a stored card.
    RaiseValidationIf(
        SCartaoInformado,
        exists && (FQD_->State() == TNDataSetState::Insert || card->Value() != card->OldValue()),
        EDT_TLNK_CARTAO_CREDITO_FK_PK);
}

// Returns false with info untouched, so this form supplies no audit data of its own.
bool TManGrupoParcelamento::FillAuditInfo(TArchLogInfo &info)
{
    Q_UNUSED(info);
    return false;
}
