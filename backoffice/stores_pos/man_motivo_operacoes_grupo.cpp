/*
 * Links one reason to goods groups, as rows of TLNK_MOTIVO_GRUPO_MERCADORIA under a master key
 * given by the calling form. SetMasterKeys shows the reason in the header and InitNewRecord writes
 * its key into each new row, so the user enters only the group. SetMode remembers the group a row
 * had before editing, and BeforeApply uses it to tell an unchanged link from a duplicate.
 */
#include "stores_pos/man_motivo_operacoes_grupo.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace {

const QString SQL_FQD = QStringLiteral(
    "SELECT TLNK_MOTIVO_FK_PK, TLNK_GRUPO_MERCADORIA_FK_PK FROM TLNK_MOTIVO_GRUPO_MERCADORIA "
    "WHERE TLNK_MOTIVO_FK_PK = :TLNK_MOTIVO_FK_PK ORDER BY TLNK_GRUPO_MERCADORIA_FK_PK");
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TLNK_MOTIVO_GRUPO_MERCADORIA (TLNK_MOTIVO_FK_PK, TLNK_GRUPO_MERCADORIA_FK_PK) "
    "VALUES (:TLNK_MOTIVO_FK_PK, :TLNK_GRUPO_MERCADORIA_FK_PK)");
// Both key columns are matched by their old values. Moving reason 5 from group 010 to 020 looks
// for the pair 5 and 010 and writes 020; the reason itself is not changed.
const QString SQL_MODIFY = QStringLiteral(
    "UPDATE TLNK_MOTIVO_GRUPO_MERCADORIA SET TLNK_GRUPO_MERCADORIA_FK_PK = "
    ":TLNK_GRUPO_MERCADORIA_FK_PK WHERE TLNK_MOTIVO_FK_PK = :OLD_TLNK_MOTIVO_FK_PK AND "
    "TLNK_GRUPO_MERCADORIA_FK_PK = :OLD_TLNK_GRUPO_MERCADORIA_FK_PK");
const QString SQL_DELETE = QStringLiteral(
    "DELETE FROM TLNK_MOTIVO_GRUPO_MERCADORIA WHERE TLNK_MOTIVO_FK_PK = :OLD_TLNK_MOTIVO_FK_PK "
    "AND TLNK_GRUPO_MERCADORIA_FK_PK = :OLD_TLNK_GRUPO_MERCADORIA_FK_PK");
// Groups with at least one primary goods item of origin 'S'.
const QString SQL_QS_GRUPO_MER = QStringLiteral(
    "SELECT TMER_GRUPO_MERCADORIA.TMER_GRUPO_MERCADORIA_PK, TMER_GRUPO_MERCADORIA.TMER_DESCRICAO "
    "FROM TMER_GRUPO_MERCADORIA WHERE EXISTS (SELECT 1 FROM TMER_MERCADORIA M WHERE "
    "M.TMER_GRUPO_MERCADORIA_FK = TMER_GRUPO_MERCADORIA.TMER_GRUPO_MERCADORIA_PK AND "
    "M.TMER_CODIGO_SEC_PK = 0 AND M.TMER_ORIGEM_MERCADORIA = 'S')");
// Only the existence of a row matters here; the selected column is not read.
const QString SQL_QS_VALIDA = QStringLiteral(
    "SELECT TLNK_MOTIVO_FK_PK FROM TLNK_MOTIVO_GRUPO_MERCADORIA WHERE TLNK_MOTIVO_FK_PK = "
    ":TLNK_MOTIVO_FK_PK AND TLNK_GRUPO_MERCADORIA_FK_PK = :TLNK_GRUPO_MERCADORIA_FK_PK");

const QString SGrupoInformado = QStringLiteral("Grupo já informado.");

} // namespace

TManMotivoOperacoesGrupo::TManMotivoOperacoesGrupo(QWidget *owner) : TTPLDetailFixedForm(owner)
{
    setObjectName(QStringLiteral("ManMotivoOperacoesGrupo"));
    setWindowTitle(QStringLiteral("Cadastro Motivo Cancelamento x Grupo"));

    FQD_->SetSQL(SQL_FQD);
    FQD_->AddField(QStringLiteral("TLNK_MOTIVO_FK_PK"), TNFieldType::Integer)
        ->SetOrigin(QStringLiteral("TLNK_MOTIVO_GRUPO_MERCADORIA.TLNK_MOTIVO_FK_PK"));
    // Three characters, the same limit as the edit's SetMaxLength below.
    FQD_->AddField(QStringLiteral("TLNK_GRUPO_MERCADORIA_FK_PK"), TNFieldType::String, 3)
        ->SetOrigin(QStringLiteral("TLNK_MOTIVO_GRUPO_MERCADORIA.TLNK_GRUPO_MERCADORIA_FK_PK"));
    FQD_->FieldByName(QStringLiteral("TLNK_MOTIVO_FK_PK"))
        ->SetDisplayLabel(QStringLiteral("Código"));
    FQD_->FieldByName(QStringLiteral("TLNK_GRUPO_MERCADORIA_FK_PK"))
        ->SetDisplayLabel(QStringLiteral("Grupo de Mercadoria"));
    FUpdateQD.InsertSQL = SQL_INSERT;
    FUpdateQD.ModifySQL = SQL_MODIFY;
    FUpdateQD.DeleteSQL = SQL_DELETE;
    // The group stays editable on edit: the update moves the link by its old pair.
    FKD_->KeyList().Strings() = {
        QStringLiteral("0=TLNK_MOTIVO_GRUPO_MERCADORIA.TLNK_MOTIVO_FK_PK")};

    // The query tests for goods with EXISTS instead of a join, so a group is listed once however
    // many of its goods match.
    QS_GRUPO_MER_ = ManNamed(new TNQuery(nullptr, SQL_QS_GRUPO_MER, this), "QS_GRUPO_MER_");
    const struct
    {
        const char *name, *label;
    } lookup[] = {{"TMER_GRUPO_MERCADORIA_PK", "Código"}, {"TMER_DESCRICAO", "Descrição"}};
    for (const auto &l : lookup) {
        TNField *f = QS_GRUPO_MER_->AddField(QLatin1String(l.name), TNFieldType::String, 40);
        f->SetDisplayLabel(QString::fromUtf8(l.label));
        f->SetOrigin(QStringLiteral("TMER_GRUPO_MERCADORIA.") + QLatin1String(l.name));
    }
    KP_GRUPO_MER_ = ManNamed(new TNKeyProvider(this), "KP_GRUPO_MER_");
    KP_GRUPO_MER_->SetQuery(QS_GRUPO_MER_);
    KP_GRUPO_MER_->KeyList().Strings() = {
        QStringLiteral("0=TMER_GRUPO_MERCADORIA.TMER_GRUPO_MERCADORIA_PK"),
        QStringLiteral("1=TMER_GRUPO_MERCADORIA.TMER_DESCRICAO")};
    // The group's code is the value searched for and its description is what is shown beside it.
    KP_GRUPO_MER_->SearchField = QStringLiteral("TMER_GRUPO_MERCADORIA_PK");
    KP_GRUPO_MER_->InfoField = QStringLiteral("TMER_DESCRICAO");
    KP_GRUPO_MER_->Caption = QStringLiteral("Consulta de Grupos de Mercadorias");
    // Kept apart from FQD_ so that the duplicate check in BeforeApply does not disturb the row
    // being edited.
    QS_VALIDA_ = ManNamed(new TNQuery(nullptr, SQL_QS_VALIDA, this), "QS_VALIDA_");

    // Header: the reason's code and text.
    LBL_CODIGO =
        ManHeaderLine(FHeaderInfoPanel, FHeaderValuePanel, QStringLiteral("Código"), "LBL_CODIGO");
    LBL_DESCRICAO = ManHeaderLine(FHeaderInfoPanel, FHeaderValuePanel, QStringLiteral("Descrição"),
                                  "LBL_DESCRICAO");

    QWidget *record = FManScrollBox->widget();
    record->layout()->addWidget(ManLabel(record, "", QStringLiteral("Grupo de Mercadoria")));
    EDT_TLNK_GRUPO_MERCADORIA_FK_PK =
        ManNamed(new TNKeyDBEdit(record), "EDT_TLNK_GRUPO_MERCADORIA_FK_PK");
    EDT_TLNK_GRUPO_MERCADORIA_FK_PK->SetDataSet(FQD_);
    EDT_TLNK_GRUPO_MERCADORIA_FK_PK->SetDataField(QStringLiteral("TLNK_GRUPO_MERCADORIA_FK_PK"));
    EDT_TLNK_GRUPO_MERCADORIA_FK_PK->SetMaxLength(3);
    EDT_TLNK_GRUPO_MERCADORIA_FK_PK->SetKeyProvider(KP_GRUPO_MER_);
    EDT_TLNK_GRUPO_MERCADORIA_FK_PK->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TLNK_GRUPO_MERCADORIA_FK_PK->OnBeforeExit = [this](QWidget *s, bool &v) {
        TPLBeforeExit(s, v);
    };
    // The group is half of the link's key, so it is checked on leaving the edit and once more in
    // BeforeApply.
    EDT_TLNK_GRUPO_MERCADORIA_FK_PK->OnValidate = [this](QWidget *s) {
        TPLForceValidateKeyExist(s);
    };
    EDT_TLNK_GRUPO_MERCADORIA_FK_PK->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    EDT_TLNK_GRUPO_MERCADORIA_FK_PK->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    record->layout()->addWidget(EDT_TLNK_GRUPO_MERCADORIA_FK_PK);
}

// UnitScoped is set before the base call so that the base already finds it. The panel, the print
// button and AutoKeyMode are set after it, so that what the base does to them does not stand.
void TManMotivoOperacoesGrupo::NFormCreate()
{
    Settings().UnitScoped = false;
    TTPLDetailFixedForm::NFormCreate();
    FManUnitPanel->setVisible(false);
    FPrintButton->setVisible(false);
    Settings().AutoKeyMode = 0;
}

// Expects the code at position 0 and the text at position 1, as BtnGruposClick in the reason form
// passes them. QStringList::value gives an empty string for a missing position, so a short list
// blanks the label instead of failing.
void TManMotivoOperacoesGrupo::SetMasterKeys(const QStringList &values)
{
    LBL_CODIGO->setText(values.value(0));
    LBL_DESCRICAO->setText(values.value(1));
}

// The record panel has no edit for the reason, so without this the new link would be saved with no
// reason key.
void TManMotivoOperacoesGrupo::InitNewRecord(const QVariant &masterKey)
{
    FQD_->FieldByName(QStringLiteral("TLNK_MOTIVO_FK_PK"))->SetValue(masterKey);
}

// Refuses a group already linked to the same reason. The group is checked first, then the pair is
// looked up with the key values in the order of the query's parameters.
void TManMotivoOperacoesGrupo::BeforeApply(TNQuery *dataSet)
{
    TTPLDetailFixedForm::BeforeApply(dataSet);
    TPLForceValidateKeyExist(EDT_TLNK_GRUPO_MERCADORIA_FK_PK);
    const QString group = EDT_TLNK_GRUPO_MERCADORIA_FK_PK->Text().trimmed();
    const QVariantList key{MasterKey(), group};
    // Saving a row from group 010 with 010 unchanged skips the lookup, which would find that very
    // row and report it as a duplicate. Changed to 020, the pair is looked up and refused if it
    // exists. For a new row the stored group is blank, so a filled group is looked up.
    RaiseValidationIf(SGrupoInformado, group != FStoredGroup && OpenQuery(*QS_VALIDA_, key),
                      EDT_TLNK_GRUPO_MERCADORIA_FK_PK);
}

// Mode 2 takes the group from the row before the user can change it, mode 0 forgets it, and other
// modes leave it as it was. This happens before the base call, while the field still holds the
// value from before the switch. The value is trimmed like the edit's text in BeforeApply, so that
// padding cannot make equal groups differ.
void TManMotivoOperacoesGrupo::SetMode(quint8 mode)
{
    if (mode == 2)
        FStoredGroup =
            FQD_->FieldByName(QStringLiteral("TLNK_GRUPO_MERCADORIA_FK_PK"))->AsString().trimmed();
    else if (mode == 0)
        FStoredGroup.clear();
    TTPLDetailFixedForm::SetMode(mode);
}
