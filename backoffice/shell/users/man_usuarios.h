#pragma once

#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_page_form.h"

#include <QString>

class TNDateDBEdit;
class TNDBEdit;
class TNEdit;
class TNKeyDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNPanel;
class TNQuery;
class TNSpeedButton;
class TNTagDBEdit;
class TManSenhas;
class TManUsuariosAcesso;
class TManUsuariosEspeciais;
class TManUsuariosUnidades;

class TTPLDataForm;

// Shared by the user forms: the record query and update statements of TSYS_USUARIO (the update
// statements with or without TSYS_NUM_DOCUMENTO), the key list; the search list of the users of
// the unit typed in FEditUnit (KP_USUARIO over `query`).
void SetUpUserRecord(TTPLManPageForm &form, bool withDocument);
TNKeyProvider *NewUserSearch(TTPLManPageForm &form, TNQuery *&query);
// The sector lookup KP_SETOR over its query QRY_SETOR (`query`), both owned by `owner`.
TNKeyProvider *NewSectorLookup(QObject *owner, TNQuery *&query);
// The password rules: at least 6 characters; the confirmation required in insert (and when typed
// in edit) and equal to the password. With the confirmation collapsed, an edit that keeps the
// `stored` password needs none; otherwise the confirmation is shown and checked.
void ValidateUserPassword(TTPLDataForm &form, TNEdit *password, TNPanel *confirmPanel,
                          TNEdit *confirm, bool inserting, const QString &stored);
// Leaving the password edit forward while editing or inserting opens the confirmation panel.
void UserPasswordExit(TTPLCustomForm &form, int state, TNPanel *panel, TNEdit *confirm);
// Shows or hides the password confirmation row; hidden, it keeps its room, so the rows below it
// stay where they are.
void ShowPasswordConfirmation(TNPanel *panel, bool shown);

// The user register: one user of the unit typed in FEditUnit, its password (typed twice), flags,
// sector and owner; new users are linked to the current unit, deleted ones lose their links,
// rights and special accesses in the same transaction.
class TManUsuarios : public TTPLManPageForm
{
public:
    explicit TManUsuarios(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void SetMode(quint8 mode) override;
    void ValidatePage(TNQuery *dataSet, int pageIndex) override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;
    void ControlChanged(QObject *sender) override;

    // "Sugerir Código": a free id into EDT_TSYS_USUARIO_PK (insert only).
    void SuggestId();
    // "Liberar &Todos": ends every other session of the unit after the question.
    void ReleaseAll();
    // Refusals and clean-ups before the template deletes the shown user.
    void BeforeDelete();
    // "Uni&dades": the unit-link detail of the shown (or new) user.
    void OpenUnits();
    // "Ace&ssos": the menu rights of the shown user.
    void OpenAccess();
    // "Es&pecial": the special accesses of the shown user.
    void OpenSpecial();
    // The print button: the user listing, as a task of the main window.
    void OpenListing();
    // Ctrl+Alt+Shift+S, super user only: the password kinds.
    void OpenPasswordKinds();

    // Whether the current user may manage the shown user.
    bool MayManage() const;
    int ShownUserID() const;

    TNKeyEdit *EDT_CONSULTA_USUARIO;
    TNKeyProvider *KP_USUARIO, *KP_SETOR;
    TNQuery *QRY_USUARIO, *QRY_SETOR, *QRY_USUARIO_SUGESTAO, *QS_LOCALIZA_CHAVE, *QS_USU_ESPECIAL;
    TNDBEdit *EDT_TSYS_USUARIO_PK, *EDT_TSYS_NOME, *EDT_TSYS_NUM_DOCUMENTO;
    TNEdit *EDT_TSYS_SENHA, *EDT_CONFIRMA_SENHA, *EDT_NOME_PROPRIETARIO;
    TNPanel *PNL_CONFIRMA_SENHA, *PNL_DATA_EXPIRA, *PNL_LIBERA_SETOR, *PNL_NOME_PROPRIETARIO;
    TNTagDBEdit *EDT_TSYS_SENHA_EXPIRA, *EDT_TSYS_ALTERAR_SENHA, *EDT_TSYS_ENVIA_MENSAGEM,
        *EDT_TSYS_PARAM_DEFAULT, *EDT_TSYS_ADMIN, *EDT_TSYS_LIBERA_SETOR, *EDT_TSYS_ACESSA_WEB;
    TNDateDBEdit *EDT_TSYS_DATA_SENHA_EXPIRA;
    TNKeyDBEdit *EDT_TSYS_SETOR_FK;
    TManUsuariosUnidades *FUnidades = nullptr;
    TManUsuariosAcesso *FAcesso = nullptr;
    TManSenhas *FSenhas = nullptr;
    TManUsuariosEspeciais *FEspeciais = nullptr;
    TNSpeedButton *BtnUnidades, *BtnAcessoUsuario, *btnUsuarioEspecial, *BtnDesbloquearTodos,
        *btnSugestao;

    QString SCannotOpen, SMinPassword, SConfirmMismatch, SInvalidCPF, SOwnerOfGroup, SUserConnected,
        SAttention, SReleaseQuestion, SReleaseNote, SReleased, SNotReleased, SInformation;

private:
    void showOwnerName();
    void passwordExit();

    int FCurrentUser = 0;
    bool FSuper = false, FAdmin = false, FSectorFree = false, FSpecial = false;
    int FCurrentSector = 0;
    QString FRememberedPassword;
    bool FCancellingInsert = false;
    // Last: the record query's handlers of this form end before its other members.
    TTPLHandlerScope FHandlers;
};
