/*
 * Lets an operator look up one user of a unit and change that user's password. SearchRecord opens
 * FQM_ for the typed unit and user, UpdateButtons then leaves editing as the one possible change,
 * and SetMode loads the password edits each time the form changes mode. Those edits are not bound
 * to the dataset, so ValidatePage checks their text against the record and BeforeApply carries it
 * into the row. FillAuditInfo names the user concerned for the log.
 */
#include "shell/users/man_usuarios_senha.h"

#include "core/common/ni18n.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/session/nsysconnection.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_usrlog.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/users/man_usuarios.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/helpers/nprocsui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>

TManUsuariosSenha::TManUsuariosSenha(QWidget *owner) : TTPLManPageForm(owner)
{
    setObjectName(QStringLiteral("ManUsuariosSenha"));
    setWindowTitle(QStringLiteral("Alteração de Senha do Usuário"));
    SetUpUserRecord(*this, false);
    KP_USUARIO = NewUserSearch(*this, QRY_USUARIO);

    EDT_CONSULTA_USUARIO = new TNKeyEdit(FSearchPanel);
    EDT_CONSULTA_USUARIO->SetMaxLength(UserCodeDigits);
    EDT_CONSULTA_USUARIO->setObjectName(QStringLiteral("EDT_CONSULTA_USUARIO"));
    EDT_CONSULTA_USUARIO->SetKeyProvider(KP_USUARIO);
    FSearchPanel->layout()->addWidget(new QLabel(QStringLiteral("Informar Usuário"), FSearchPanel));
    FSearchPanel->layout()->addWidget(EDT_CONSULTA_USUARIO);

    QWidget *client = FScrollBox0->widget();
    TTPLEditBuilder edits(*this, FQM_);
    // Both password edits come from this lambda, so they share the masking and the limit of 10
    // characters: a password that fits the first also fits its confirmation.
    auto password = [](const char *name) {
        auto *e = new TNEdit;
        e->setObjectName(QLatin1String(name));
        e->setEchoMode(QLineEdit::Password);
        e->SetMaxLength(10);
        return e;
    };
    EDT_TSYS_USUARIO_PK = edits.Field(new TNDBEdit, "EDT_TSYS_USUARIO_PK", "TSYS_USUARIO_PK");
    edits.Row(ManPanel(client, "PNL_TSYS_USUARIO_PK"), QStringLiteral("Código"),
              EDT_TSYS_USUARIO_PK, 160);
    EDT_TSYS_NOME = edits.Field(new TNDBEdit, "EDT_TSYS_NOME", "TSYS_NOME");
    edits.Row(ManPanel(client, "PNL_TSYS_NOME"), QStringLiteral("Nome"), EDT_TSYS_NOME, 160);
    EDT_TSYS_SENHA = password("EDT_TSYS_SENHA");
    // Leaving the password edit hands the form's state and the confirmation controls to the shared
    // user code; the confirmation panel itself starts hidden.
    EDT_TSYS_SENHA->OnExit = [this](QWidget *) {
        UserPasswordExit(*this, GetState(), PNL_CONFIRMA_SENHA, EDT_CONFIRMA_SENHA);
    };
    edits.Row(ManPanel(client, "PNL_TSYS_SENHA"), QStringLiteral("Senha"), EDT_TSYS_SENHA, 160);
    EDT_CONFIRMA_SENHA = password("EDT_CONFIRMA_SENHA");
    PNL_CONFIRMA_SENHA = edits.Row(ManPanel(client, "PNL_CONFIRMA_SENHA"),
                                   QStringLiteral("Confirme a Senha"), EDT_CONFIRMA_SENHA, 160);
    ShowPasswordConfirmation(PNL_CONFIRMA_SENHA, false);
    resize(560, 360);
}

void TManUsuariosSenha::NFormCreate()
{
    // UnitScoped is set before the base creates the form, so the base already finds it;
    // AutoKeyMode is set afterwards, so nothing the base does during creation can replace it.
    Settings().UnitScoped = true;
    TTPLManPageForm::NFormCreate();
    Settings().AutoKeyMode = 0;
    FManUnitPanel->hide();
    FFitToScreen = false;
    UpdateButtons();
}

void TManUsuariosSenha::SearchRecord()
{
    TTPLManPageForm::SearchRecord();
    // The values are positional, unit first and user second. Text that is empty or not a number
    // becomes 0 through toInt.
    OpenQuery(*FQM_, QVariantList{FEditUnit->Text().toInt(), EDT_CONSULTA_USUARIO->Text().toInt()});
    RaiseValidationIf(Ti18n(QStringLiteral("MAN_USUARIOS")).Get(QStringLiteral("SCannotOpen")),
                      !FQM_->Active(), EDT_CONSULTA_USUARIO);
}

void TManUsuariosSenha::UpdateButtons()
{
    TTPLManPageForm::UpdateButtons();
    FNewButton->setEnabled(false);
    FDeleteButton->setEnabled(false);
    // The base has just decided this button, so its answer is only narrowed: Edit stays enabled if
    // the base allowed it and the state is 1.
    FEditButton->setEnabled(FEditButton->isEnabled() && GetState() == 1);
}

void TManUsuariosSenha::SetMode(quint8 mode)
{
    TTPLManPageForm::SetMode(mode);
    if (mode != 2 && mode != 3)
        return;
    EDT_TSYS_SENHA->setReadOnly(mode == 2);
    EDT_TSYS_SENHA->SetText(
        FQM_->Active() ? FQM_->FieldByName(QStringLiteral("TSYS_SENHA"))->AsString() : QString());
    // The confirmation starts empty and hidden on each change to mode 2 or 3, so one typed for an
    // earlier record is not carried over.
    EDT_CONFIRMA_SENHA->SetText(QString());
    ShowPasswordConfirmation(PNL_CONFIRMA_SENHA, false);
}

void TManUsuariosSenha::ValidatePage(TNQuery *dataSet, int pageIndex)
{
    TTPLManPageForm::ValidatePage(dataSet, pageIndex);
    if (pageIndex != 0)
        return;
    const bool inserting = GetState() == 3;
    if (inserting)
        ValidateEmpty(EDT_TSYS_USUARIO_PK);
    ValidateEmpty(EDT_TSYS_NOME);
    ValidateUserPassword(*this, EDT_TSYS_SENHA, PNL_CONFIRMA_SENHA, EDT_CONFIRMA_SENHA, inserting,
                         FQM_->FieldByName(QStringLiteral("TSYS_SENHA"))->AsString());
}

void TManUsuariosSenha::BeforeApply(TNQuery *dataSet)
{
    TTPLManPageForm::BeforeApply(dataSet);
    // No data binding writes this edit back, so without this line the row would be applied with
    // its old password.
    FQM_->FieldByName(QStringLiteral("TSYS_SENHA"))->SetValue(EDT_TSYS_SENHA->Text());
}

bool TManUsuariosSenha::FillAuditInfo(TArchLogInfo &info)
{
    const QString text = QStringLiteral(" a Senha do usuário ") +
                         FQM_->FieldByName(QStringLiteral("TSYS_USUARIO_PK"))->AsString() +
                         QStringLiteral(" - ") +
                         FQM_->FieldByName(QStringLiteral("TSYS_NOME"))->AsString();
    // The trim drops the leading blank of the literal: user 7 named ANA gives "a Senha do usuário
    // 7 - ANA".
    info.ObjectText = text.trimmed();
    info.Module = QStringLiteral("Controle do Sistema");
    return true;
}
