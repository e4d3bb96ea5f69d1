/*
 * Edits which users are linked to one stored command, as rows of TLNK_COMANDO_USUARIO. The command
 * is fixed by whoever opens the form: SetMasterKeys shows its code and title in the header, and
 * InitNewRecord writes its code into each new row, which leaves only the user to be entered. The
 * user lookup offers the users of the current unit, and BeforeApply refuses a pair of command and
 * user that is already stored.
 */
#include "stores_pos/man_comando_sql_acesso.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/utils/zemorautils.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace {

const QString SQL_FQD =
    QStringLiteral("SELECT TLNK_COMANDO_FK_PK, TLNK_USUARIO_FK_PK FROM TLNK_COMANDO_USUARIO "
                   "WHERE TLNK_COMANDO_FK_PK = :TLNK_COMANDO_FK_PK ORDER BY TLNK_USUARIO_FK_PK");
const QString SQL_INSERT =
    QStringLiteral("INSERT INTO TLNK_COMANDO_USUARIO (TLNK_COMANDO_FK_PK, TLNK_USUARIO_FK_PK) "
                   "VALUES (:TLNK_COMANDO_FK_PK, :TLNK_USUARIO_FK_PK)");
// Both columns together identify a row, so the old pair finds it and only the user is replaced.
// Changing user 7 to 9 on command 12 sets 9 where the command is 12 and the user was 7.
const QString SQL_MODIFY =
    QStringLiteral("UPDATE TLNK_COMANDO_USUARIO SET TLNK_USUARIO_FK_PK = :TLNK_USUARIO_FK_PK WHERE "
                   "TLNK_COMANDO_FK_PK = :OLD_TLNK_COMANDO_FK_PK AND TLNK_USUARIO_FK_PK = "
                   ":OLD_TLNK_USUARIO_FK_PK");
const QString SQL_DELETE = QStringLiteral(
    "DELETE FROM TLNK_COMANDO_USUARIO WHERE TLNK_COMANDO_FK_PK = :OLD_TLNK_COMANDO_FK_PK AND "
    "TLNK_USUARIO_FK_PK = :OLD_TLNK_USUARIO_FK_PK");
// The join limits the lookup to users linked to one unit; someone linked only to other units does
// not appear. The unit is supplied by the OnSetParams handler of KP_USUARIOS_.
const QString SQL_QS_USUARIOS = QStringLiteral(
    "SELECT TSYS_USUARIO.TSYS_USUARIO_PK, TSYS_USUARIO.TSYS_NOME FROM TSYS_USUARIO "
    "JOIN TLNK_USUARIO_UNIDADE ON TSYS_USUARIO.TSYS_USUARIO_PK = "
    "TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK WHERE TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK = :UNIDADE");
// Looks for one exact pair; BeforeApply takes any row as a duplicate.
const QString SQL_QS_VALIDA =
    QStringLiteral("SELECT TLNK_COMANDO_FK_PK FROM TLNK_COMANDO_USUARIO WHERE TLNK_COMANDO_FK_PK = "
                   ":TLNK_COMANDO_FK_PK AND TLNK_USUARIO_FK_PK = :TLNK_USUARIO_FK_PK");

const QString SUsuarioCadastrado = QStringLiteral("Usuário já cadastrado!");

} // namespace

// Sets up the link query, then the user lookup, then the header and the editors, which need both
// of them.
TManComandoSQLAcesso::TManComandoSQLAcesso(QWidget *owner) : TTPLDetailFixedForm(owner)
{
    setObjectName(QStringLiteral("ManComandoSQLAcesso"));
    setWindowTitle(QStringLiteral("Manutenção de Acesso"));

    FQD_->SetSQL(SQL_FQD);
    for (const char *name : {"TLNK_COMANDO_FK_PK", "TLNK_USUARIO_FK_PK"})
        FQD_->AddField(QLatin1String(name), TNFieldType::Integer)
            ->SetOrigin(QStringLiteral("TLNK_COMANDO_USUARIO.") + QLatin1String(name));
    FQD_->FieldByName(QStringLiteral("TLNK_COMANDO_FK_PK"))
        ->SetDisplayLabel(QStringLiteral("Código"));
    FQD_->FieldByName(QStringLiteral("TLNK_USUARIO_FK_PK"))
        ->SetDisplayLabel(QStringLiteral("Usuário"));
    FUpdateQD.InsertSQL = SQL_INSERT;
    FUpdateQD.ModifySQL = SQL_MODIFY;
    FUpdateQD.DeleteSQL = SQL_DELETE;
    FKD_->KeyList().Strings() = {QStringLiteral("0=TLNK_COMANDO_USUARIO.TLNK_COMANDO_FK_PK")};

    QS_USUARIOS_ = ManNamed(new TNQuery(nullptr, SQL_QS_USUARIOS, this), "QS_USUARIOS_");
    for (const char *name : {"TSYS_USUARIO_PK", "TSYS_NOME"}) {
        const QString field = QLatin1String(name);
        // The name is a string of size 30, the code an integer with size 0. The same test on
        // TSYS_NOME picks the label, so a third column in this loop would be treated as a code.
        TNField *f = QS_USUARIOS_->AddField(
            field, field == QLatin1String("TSYS_NOME") ? TNFieldType::String : TNFieldType::Integer,
            field == QLatin1String("TSYS_NOME") ? 30 : 0);
        f->SetOrigin(QStringLiteral("TSYS_USUARIO.") + field);
        f->SetDisplayLabel(field == QLatin1String("TSYS_NOME") ? QStringLiteral("Nome")
                                                               : QStringLiteral("Código"));
    }
    KP_USUARIOS_ = ManNamed(new TNKeyProvider(this), "KP_USUARIOS_");
    KP_USUARIOS_->SetQuery(QS_USUARIOS_);
    KP_USUARIOS_->KeyList().Strings() = {QStringLiteral("0=TSYS_USUARIO.TSYS_USUARIO_PK"),
                                         QStringLiteral("1=TSYS_USUARIO.TSYS_NOME")};
    KP_USUARIOS_->SearchField = QStringLiteral("TSYS_USUARIO_PK");
    KP_USUARIOS_->InfoField = QStringLiteral("TSYS_NOME");
    KP_USUARIOS_->Caption = QStringLiteral("Consulta de Usuários");
    // The unit is asked for at each lookup and not stored here, because the form is created once
    // and then opened many times; the list follows the unit that is current at that moment.
    KP_USUARIOS_->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        TInstanceUserInfo info;
        GetInstanceUserInfo(info);
        q.SetParam(QStringLiteral("UNIDADE"), info.UnitID);
    };
    QS_VALIDA_ = ManNamed(new TNQuery(nullptr, SQL_QS_VALIDA, this), "QS_VALIDA_");

    // Header: the command's code and title.
    LBL_CODIGO =
        ManHeaderLine(FHeaderInfoPanel, FHeaderValuePanel, QStringLiteral("Código"), "LBL_CODIGO");
    LBL_TITULO =
        ManHeaderLine(FHeaderInfoPanel, FHeaderValuePanel, QStringLiteral("Título"), "LBL_TITULO");

    QWidget *record = FManScrollBox->widget();
    record->layout()->addWidget(ManLabel(record, "", QStringLiteral("Código")));
    // Shows the command's code only: the value comes from InitNewRecord, and SetMode keeps the
    // editor disabled.
    EDT_TLNK_COMANDO_FK_PK = ManNamed(new TNDBEdit(record), "EDT_TLNK_COMANDO_FK_PK");
    EDT_TLNK_COMANDO_FK_PK->SetDataSet(FQD_);
    EDT_TLNK_COMANDO_FK_PK->SetDataField(QStringLiteral("TLNK_COMANDO_FK_PK"));
    record->layout()->addWidget(EDT_TLNK_COMANDO_FK_PK);
    record->layout()->addWidget(ManLabel(record, "", QStringLiteral("Usuário")));
    EDT_TLNK_USUARIO_FK_PK = ManNamed(new TNKeyDBEdit(record), "EDT_TLNK_USUARIO_FK_PK");
    EDT_TLNK_USUARIO_FK_PK->SetDataSet(FQD_);
    EDT_TLNK_USUARIO_FK_PK->SetDataField(QStringLiteral("TLNK_USUARIO_FK_PK"));
    EDT_TLNK_USUARIO_FK_PK->SetMaxLength(5);
    EDT_TLNK_USUARIO_FK_PK->SetKeyProvider(KP_USUARIOS_);
    EDT_TLNK_USUARIO_FK_PK->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_TLNK_USUARIO_FK_PK->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    // The user must be found through KP_USUARIOS_, so a typed code is held to the same unit as the
    // browse list.
    EDT_TLNK_USUARIO_FK_PK->OnValidate = [this](QWidget *s) { TPLForceValidateKeyExist(s); };
    EDT_TLNK_USUARIO_FK_PK->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    EDT_TLNK_USUARIO_FK_PK->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    record->layout()->addWidget(EDT_TLNK_USUARIO_FK_PK);
}

// UnitScoped is cleared before the base method so that it already holds there. The unit panel is
// hidden and AutoKeyMode set to 0 after it, so that these values stand at the end: both key
// columns are supplied, one by the master and one by the user.
void TManComandoSQLAcesso::NFormCreate()
{
    Settings().UnitScoped = false;
    TTPLDetailFixedForm::NFormCreate();
    FManUnitPanel->setVisible(false);
    Settings().AutoKeyMode = 0;
    ContinuousInsert = true;
}

// Expects the code first and the title second, as BtnAcessosClick sends them. QStringList::value
// returns an empty string for a missing position, so a shorter list blanks the label and does not
// fail.
void TManComandoSQLAcesso::SetMasterKeys(const QStringList &values)
{
    LBL_CODIGO->setText(values.value(0));
    LBL_TITULO->setText(values.value(1));
}

// The INSERT writes this column and the user cannot type it, so a new row without this step would
// belong to no command.
void TManComandoSQLAcesso::InitNewRecord(const QVariant &masterKey)
{
    FQD_->FieldByName(QStringLiteral("TLNK_COMANDO_FK_PK"))->SetValue(masterKey);
}

// The command is taken from the record and the user from the editor, so the test uses the code
// just typed.
void TManComandoSQLAcesso::BeforeApply(TNQuery *dataSet)
{
    TTPLDetailFixedForm::BeforeApply(dataSet);
    // Comes before the duplicate test, so an empty or unknown user gets its own message and is not
    // turned into a number first.
    TPLForceValidateKeyExist(EDT_TLNK_USUARIO_FK_PK);
    // Also in edit: a row saved with its user unchanged is refused, as its user is linked.
    const QVariantList key{dataSet->FieldByName(QStringLiteral("TLNK_COMANDO_FK_PK"))->Value(),
                           EDT_TLNK_USUARIO_FK_PK->Text().trimmed().toInt()};
    // A row found is the error here, unlike in a search. The key lists command, then user, in the
    // order of the parameters in SQL_QS_VALIDA: 12 and 7 are refused if user 7 is already linked
    // to command 12.
    RaiseValidationIf(SUsuarioCadastrado, OpenQuery(*QS_VALIDA_, key), EDT_TLNK_USUARIO_FK_PK);
}

// Disabled after the base method and in every mode, so whatever that does to the editors, the code
// cannot be changed and the row cannot move to another command.
void TManComandoSQLAcesso::SetMode(quint8 mode)
{
    TTPLDetailFixedForm::SetMode(mode);
    EDT_TLNK_COMANDO_FK_PK->setEnabled(false);
}
