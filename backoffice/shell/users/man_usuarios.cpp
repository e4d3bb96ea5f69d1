/*
 * Maintains user records: finds one by unit and code, edits it, and opens the forms for its units,
 * rights and special accesses. The free functions take the form or widgets they work on, so they
 * are not tied to this class. NFormCreate reads once who is logged in and what that user may do,
 * and the buttons, modes and openers rely on those flags. The password edits are not bound to the
 * record: SetMode loads them, ValidatePage checks them and BeforeApply writes the value back.
 * BeforeApply and BeforeDelete also queue the statements that keep dependent tables in step.
 */
#include "shell/users/man_usuarios.h"

#include "shell/main/man_usuarios_acesso.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_main_form.h"
#include "shell/users/man_senhas.h"
#include "shell/users/man_usuarios_especiais.h"
#include "shell/users/man_usuarios_unidades.h"

#include "core/common/ni18n.h"
#include "core/db/ncolumns.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/session/nsysconnection.h"
#include "core/silentabort.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/utils/zemorautils.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/helpers/nprocsui.h"

#include <QDateTime>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QTimer>

namespace {

// One list feeds the select, the field definitions and the update statements in SetUpUserRecord.
// Types are derived from the names there, so a new text column longer than one character also
// needs its size added in that function.
const char *const Columns[] = {"TSYS_USUARIO_PK",
                               "TSYS_NOME",
                               "TSYS_SENHA",
                               "TSYS_SENHA_EXPIRA",
                               "TSYS_DATA_SENHA_EXPIRA",
                               "TSYS_ALTERAR_SENHA",
                               "TSYS_DATA_CAD",
                               "TSYS_ENVIA_MENSAGEM",
                               "TSYS_PARAM_DEFAULT",
                               "TSYS_PROPRIETARIO_FK",
                               "TSYS_ADMIN",
                               "TSYS_SETOR_FK",
                               "TSYS_SPOOL",
                               "TSYS_CONECTADO",
                               "TSYS_TIPO_BLOQUEIO",
                               "TSYS_LIBERA_SETOR",
                               "TSYS_ACESSA_WEB",
                               "TSYS_NUM_DOCUMENTO"};

const QString SectorSQL =
    QStringLiteral("SELECT TBAS_SETOR.TBAS_SETOR_PK, TBAS_SETOR.TBAS_NOME FROM TBAS_SETOR");
// The three listed codes are left out so that they do not push the maximum up: with users 1, 2, 57
// and 999 the result is 58. NVL turns the null maximum of an empty set into 0, which gives 1.
const QString SuggestionSQL =
    QStringLiteral("SELECT NVL(MAX(TSYS_USUARIO.TSYS_USUARIO_PK), 0) + 1 AS NOVO FROM "
                   "TSYS_USUARIO WHERE TSYS_USUARIO.TSYS_USUARIO_PK NOT IN(999,98765,98766)");
// Unqualified column lists: PostgreSQL refuses a table-qualified INSERT column or SET target.
const QString InsertUnitSQL = QStringLiteral(
    "INSERT INTO TLNK_USUARIO_UNIDADE (TLNK_UNIDADE_FK, TLNK_USUARIO_FK) VALUES (%1, %2)");
const QString UpdateSectorSQL = QStringLiteral(
    "UPDATE TSYS_USUARIO SET TSYS_SETOR_FK = %1 WHERE TSYS_USUARIO.TSYS_PROPRIETARIO_FK = %2");
// BeforeDelete queues these in this order with the user's code for %1. A further table that refers
// to a user belongs in this list.
const QString CleanUpSQL[] = {
    QStringLiteral("DELETE FROM TLNK_USUARIO_UNIDADE WHERE TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK "
                   "= %1"),
    QStringLiteral("DELETE FROM TSYS_TELEOPERADOR WHERE TSYS_TELEOPERADOR.TSYS_USUARIO_FK_PK = "
                   "%1"),
    QStringLiteral("DELETE FROM TSYS_USUARIO_ACESSO WHERE TSYS_USUARIO_ACESSO.TSYS_USUARIO_FK_PK "
                   "= %1"),
    QStringLiteral("DELETE FROM TSYS_USUARIO_ESPECIAL WHERE "
                   "TSYS_USUARIO_ESPECIAL.TSYS_USUARIO_FK_PK = %1"),
    QStringLiteral("delete from TWMS_LNK_USUARIO_LOCAL where TWMS_USUARIO_FK_PK = %1")};

template <class T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A user code the login takes: a positive number of at most UserCodeDigits digits.
bool FitsUserCode(qint64 id)
{
    // Counting digits keeps the limit tied to UserCodeDigits: were it 5, 99999 would pass and
    // 100000 would fail. The 64-bit parameter lets an overlong value be tested before it is
    // narrowed to int.
    return id > 0 && QString::number(id).size() <= UserCodeDigits;
}

} // namespace

// Gives the form its record query, typed fields, update statements and search key. With
// withDocument false, TSYS_NUM_DOCUMENTO is still selected and has a field, but is left out of the
// columns handed to the updates.
void SetUpUserRecord(TTPLManPageForm &form, bool withDocument)
{
    QStringList columns;
    for (const char *c : Columns)
        columns << QString::fromLatin1(c);
    // The join means that a user opens only through a unit he is linked to. The unit parameter
    // comes before the user, the order in which SearchRecord passes its values. The prefix and the
    // separator together qualify each column, giving "TSYS_USUARIO.TSYS_USUARIO_PK,
    // TSYS_USUARIO.TSYS_NOME" and so on.
    form.FQM_->SetSQL(QStringLiteral("SELECT %1 FROM TLNK_USUARIO_UNIDADE, TSYS_USUARIO WHERE "
                                     "TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK = :TLNK_UNIDADE_FK AND "
                                     "TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = :TLNK_USUARIO_FK AND "
                                     "TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = "
                                     "TSYS_USUARIO.TSYS_USUARIO_PK")
                          .arg(QStringLiteral("TSYS_USUARIO.") +
                               columns.join(QStringLiteral(", TSYS_USUARIO."))));
    for (const QString &c : std::as_const(columns)) {
        // The type follows from the name: TSYS_SETOR_FK becomes an integer by its ending,
        // TSYS_DATA_CAD a date and time by its beginning, and TSYS_ADMIN falls through to a text
        // of one character.
        TNFieldType type = TNFieldType::String;
        int size = 1;
        if (c.endsWith(QLatin1String("_PK")) || c.endsWith(QLatin1String("_FK")))
            type = TNFieldType::Integer;
        else if (c.startsWith(QLatin1String("TSYS_DATA")))
            type = TNFieldType::DateTime;
        else if (c == QLatin1String("TSYS_NOME"))
            size = 30;
        else if (c == QLatin1String("TSYS_SENHA"))
            size = 10;
        else if (c == QLatin1String("TSYS_NUM_DOCUMENTO"))
            size = 15;
        form.FQM_->AddField(c, type, type == TNFieldType::String ? size : 0)
            ->SetOrigin(QStringLiteral("TSYS_USUARIO.") + c);
    }
    // Removed only now, after the select and the fields have been built from the full list.
    if (!withDocument)
        columns.removeAll(QStringLiteral("TSYS_NUM_DOCUMENTO"));
    form.FUpdateQM =
        ColumnUpdates(QStringLiteral("TSYS_USUARIO"), columns, {QStringLiteral("TSYS_USUARIO_PK")});
    form.FKM->KeyList().Strings() = {QStringLiteral("0=TSYS_USUARIO.TSYS_USUARIO_PK")};
}

// Builds the sector search by code or name. The query is handed back through the reference as
// well, so the caller can keep it in a member of its own.
TNKeyProvider *NewSectorLookup(QObject *owner, TNQuery *&query)
{
    query = named(new TNQuery(nullptr, SectorSQL, owner), "QRY_SETOR");
    query->AddField(QStringLiteral("TBAS_SETOR_PK"), TNFieldType::Integer)
        ->SetOrigin(QStringLiteral("TBAS_SETOR.TBAS_SETOR_PK"));
    query->AddField(QStringLiteral("TBAS_NOME"), TNFieldType::String, 30)
        ->SetOrigin(QStringLiteral("TBAS_SETOR.TBAS_NOME"));
    return ManLookup(
        owner, "KP_SETOR", query,
        {QStringLiteral("0=TBAS_SETOR.TBAS_SETOR_PK"), QStringLiteral("1=TBAS_SETOR.TBAS_NOME")},
        QStringLiteral("TBAS_SETOR_PK"), QStringLiteral("TBAS_NOME"),
        QStringLiteral("Consulta de Setores"));
}

// Builds the search over the users linked to one unit. The same user can be linked to several
// units, so the unit parameter decides which users are offered.
TNKeyProvider *NewUserSearch(TTPLManPageForm &form, TNQuery *&query)
{
    query = named(
        new TNQuery(nullptr,
                    QStringLiteral("SELECT DISTINCT TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK, "
                                   "TSYS_USUARIO.TSYS_USUARIO_PK, TSYS_USUARIO.TSYS_NOME FROM "
                                   "TLNK_USUARIO_UNIDADE, TSYS_USUARIO WHERE "
                                   "(TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK = :TLNK_UNIDADE_FK) AND "
                                   "(TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = "
                                   "TSYS_USUARIO.TSYS_USUARIO_PK)"),
                    &form),
        "QRY_USUARIO");
    query->AddField(QStringLiteral("TLNK_UNIDADE_FK"), TNFieldType::Integer)
        ->SetOrigin(QStringLiteral("TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK"));
    query->AddField(QStringLiteral("TSYS_USUARIO_PK"), TNFieldType::Integer)
        ->SetOrigin(QStringLiteral("TSYS_USUARIO.TSYS_USUARIO_PK"));
    query->AddField(QStringLiteral("TSYS_NOME"), TNFieldType::String, 30)
        ->SetOrigin(QStringLiteral("TSYS_USUARIO.TSYS_NOME"));
    auto *keys = named(new TNKeyProvider(&form), "KP_USUARIO");
    keys->SetQuery(query);
    keys->KeyList().Strings() = {QStringLiteral("0=TSYS_USUARIO.TSYS_USUARIO_PK"),
                                 QStringLiteral("1=TSYS_USUARIO.TSYS_NOME")};
    keys->SearchField = QStringLiteral("TSYS_USUARIO_PK");
    keys->InfoField = QStringLiteral("TSYS_NOME");
    keys->Caption = QStringLiteral("Consulta de Usuários");
    // The unit is read from the form when the parameters are requested, so a changed unit takes
    // effect at the next search. The lambda holds a reference to the form and must not outlive it;
    // the provider is created with the form as its owner.
    keys->OnSetParams = [&form](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("TLNK_UNIDADE_FK"), form.FEditUnit->Text().toInt());
    };

    return keys;
}

// Checks the password in steps: filled, at least six characters, confirmed. When a user's password
// is changed while the confirmation is hidden, the panel is shown and the empty confirmation is
// refused; the next attempt finds it visible and compares the two. The length test precedes the
// comparison with the stored value, so an unchanged password of fewer than six characters is
// refused too.
void ValidateUserPassword(TTPLDataForm &form, TNEdit *password, TNPanel *confirmPanel,
                          TNEdit *confirm, bool inserting, const QString &stored)
{
    const Ti18n texts(QStringLiteral("MAN_USUARIOS"));
    form.ValidateEmpty(password);
    RaiseValidationIf(texts.Get(QStringLiteral("SMinPassword")), password->Text().size() < 6,
                      password);
    // The stored password kept while the confirmation is collapsed needs none; a new one shows
    // the confirmation and asks for it.
    if (HiddenByForm(confirm)) {
        // Returning here skips the confirmation altogether. An insert never takes this way out,
        // because a new user has no earlier password to keep.
        if (!inserting && password->Text() == stored)
            return;
        ShowPasswordConfirmation(confirmPanel, true);
    }
    if (inserting || confirm->Text().isEmpty())
        form.ValidateEmpty(confirm);
    RaiseValidationIf(texts.Get(QStringLiteral("SConfirmMismatch")),
                      confirm->Text() != password->Text(), confirm);
}

// Leads the user from the password to its confirmation while a record is being edited (state 2) or
// inserted (state 3). Leaving with the Up key means going back, and a closing form must not have
// its focus pulled elsewhere, so both are let through.
void UserPasswordExit(TTPLCustomForm &form, int state, TNPanel *panel, TNEdit *confirm)
{
    if ((state != 2 && state != 3) || form.LastKey() == Qt::Key_Up || !form.IsNotClosing())
        return;
    // The panel has to be shown and enabled first, since a hidden or disabled edit cannot take the
    // focus.
    ShowPasswordConfirmation(panel, true);
    confirm->setFocus();
    // The key that left the edit may still move the focus on (Tab's next widget): focus again
    // once it has.
    QTimer::singleShot(0, confirm, [confirm] { confirm->setFocus(); });
}

// Hides the panel's children rather than the panel itself, so the row keeps its place and the
// fields below do not move when the confirmation appears.
void ShowPasswordConfirmation(TNPanel *panel, bool shown)
{
    const QList<QWidget *> children = panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        // Without this policy the layout would give the space of a hidden child to the others.
        QSizePolicy policy = child->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        child->setSizePolicy(policy);
        child->setVisible(shown);
    }
    // A panel its form collapsed takes its height back: the focus goes into it.
    if (shown)
        RestorePanels({panel});
    // Disabling the panel also disables its children, which keeps the focus out of the
    // confirmation while it is not in use.
    panel->setEnabled(shown);
}

TManUsuarios::TManUsuarios(QWidget *owner) : TTPLManPageForm(owner)
{
    setObjectName(QStringLiteral("ManUsuarios"));
    setWindowTitle(QStringLiteral("Cadastro de Usuário/Acesso"));

    // Defines the record's fields before the edits further down are attached to them by name.
    SetUpUserRecord(*this, true);

    // Lookups.
    KP_USUARIO = NewUserSearch(*this, QRY_USUARIO);

    KP_SETOR = NewSectorLookup(this, QRY_SETOR);

    QRY_USUARIO_SUGESTAO = named(new TNQuery(nullptr, SuggestionSQL, this), "QRY_USUARIO_SUGESTAO");
    // Looks the code up in TSYS_USUARIO without regard to units. The record query sees one unit at
    // a time and would miss a code already used by a user of another unit.
    QS_LOCALIZA_CHAVE = named(new TNQuery(nullptr,
                                          QStringLiteral("SELECT TSYS_USUARIO.TSYS_USUARIO_PK "
                                                         "FROM TSYS_USUARIO WHERE "
                                                         "TSYS_USUARIO.TSYS_USUARIO_PK = "
                                                         ":TSYS_USUARIO_PK"),
                                          this),
                              "QS_LOCALIZA_CHAVE");
    // Only tells whether a user has any special access at all; NFormCreate runs it for the logged
    // user and keeps the answer in FSpecial.
    QS_USU_ESPECIAL =
        named(new TNQuery(nullptr,
                          QStringLiteral("SELECT TSYS_USUARIO_ESPECIAL.TSYS_USUARIO_FK_PK FROM "
                                         "TSYS_USUARIO_ESPECIAL WHERE "
                                         "TSYS_USUARIO_ESPECIAL.TSYS_USUARIO_FK_PK = "
                                         ":TSYS_USUARIO_FK_PK"),
                          this),
              "QS_USU_ESPECIAL");

    // Search strip.
    EDT_CONSULTA_USUARIO = named(new TNKeyEdit(FSearchPanel), "EDT_CONSULTA_USUARIO");
    EDT_CONSULTA_USUARIO->SetMaxLength(UserCodeDigits);
    EDT_CONSULTA_USUARIO->SetKeyProvider(KP_USUARIO);
    EDT_CONSULTA_USUARIO->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    FSearchPanel->layout()->addWidget(new QLabel(QStringLiteral("Informar Usuário"), FSearchPanel));
    FSearchPanel->layout()->addWidget(EDT_CONSULTA_USUARIO);

    // Record page.
    QWidget *client = FScrollBox0->widget();
    TTPLEditBuilder edits(*this, FQM_);
    // A row of the record page: a caption and its control, in a panel of that name.
    auto row = [client](const char *name, const QString &caption, QWidget *control) {
        return TTPLEditBuilder::Row(ManPanel(client, name), caption, control, 260);
    };
    // The Sim/Não fields: checked on applying (and against their list on leaving).
    auto tagEdit = [this, &edits](const char *name, const char *field) {
        // DM_TAG may be null, and the edit is then created without its list of values.
        auto *e = edits.Tag(edits.Field(new TNTagDBEdit, QLatin1String(name), QLatin1String(field)),
                            DM_TAG ? DM_TAG->TAG_SIM_NAO : nullptr, TTPLTagCheck::None);
        connect(e, &QLineEdit::textChanged, this, [this, e] { TPLControlChange(e); });
        return e;
    };
    EDT_TSYS_USUARIO_PK = edits.Field(new TNDBEdit, "EDT_TSYS_USUARIO_PK", "TSYS_USUARIO_PK");
    // No longer than the login takes.
    EDT_TSYS_USUARIO_PK->SetMaxLength(UserCodeDigits);
    row("PNL_TSYS_USUARIO_PK", QStringLiteral("Código"), EDT_TSYS_USUARIO_PK);
    EDT_TSYS_NOME = edits.Field(new TNDBEdit, "EDT_TSYS_NOME", "TSYS_NOME");
    row("PNL_TSYS_NOME", QStringLiteral("Nome"), EDT_TSYS_NOME);
    // A plain edit, not one bound to FQM_: typing here does not change the row until BeforeApply
    // copies the text into it.
    EDT_TSYS_SENHA = named(new TNEdit, "EDT_TSYS_SENHA");
    EDT_TSYS_SENHA->setEchoMode(QLineEdit::Password);
    // The same limit as the size SetUpUserRecord gives TSYS_SENHA; the confirmation must allow
    // equally long text or the two could not match.
    EDT_TSYS_SENHA->SetMaxLength(10);
    EDT_TSYS_SENHA->OnExit = [this](QWidget *) { passwordExit(); };
    row("PNL_TSYS_SENHA", QStringLiteral("Senha"), EDT_TSYS_SENHA);
    EDT_CONFIRMA_SENHA = named(new TNEdit, "EDT_CONFIRMA_SENHA");
    EDT_CONFIRMA_SENHA->setEchoMode(QLineEdit::Password);
    EDT_CONFIRMA_SENHA->SetMaxLength(10);
    PNL_CONFIRMA_SENHA =
        row("PNL_CONFIRMA_SENHA", QStringLiteral("Confirme a Senha"), EDT_CONFIRMA_SENHA);
    // The confirmation starts hidden. It appears when the password edit is left or when a changed
    // password is validated.
    ShowPasswordConfirmation(PNL_CONFIRMA_SENHA, false);
    EDT_TSYS_SENHA_EXPIRA = tagEdit("EDT_TSYS_SENHA_EXPIRA", "TSYS_SENHA_EXPIRA");
    row("PNL_TSYS_SENHA_EXPIRA", QStringLiteral("A Senha Expira?"), EDT_TSYS_SENHA_EXPIRA);
    EDT_TSYS_DATA_SENHA_EXPIRA = named(new TNDateDBEdit, "EDT_TSYS_DATA_SENHA_EXPIRA");
    EDT_TSYS_DATA_SENHA_EXPIRA->SetDataSet(FQM_);
    EDT_TSYS_DATA_SENHA_EXPIRA->SetDataField(QStringLiteral("TSYS_DATA_SENHA_EXPIRA"));
    PNL_DATA_EXPIRA =
        row("PNL_DATA_EXPIRA", QStringLiteral("Data de Expiração"), EDT_TSYS_DATA_SENHA_EXPIRA);
    EDT_TSYS_ALTERAR_SENHA = tagEdit("EDT_TSYS_ALTERAR_SENHA", "TSYS_ALTERAR_SENHA");
    row("PNL_TSYS_ALTERAR_SENHA", QStringLiteral("Alterar Senha"), EDT_TSYS_ALTERAR_SENHA);
    EDT_TSYS_ENVIA_MENSAGEM = tagEdit("EDT_TSYS_ENVIA_MENSAGEM", "TSYS_ENVIA_MENSAGEM");
    row("PNL_TSYS_ENVIA_MENSAGEM", QStringLiteral("Envia Mensagem?"), EDT_TSYS_ENVIA_MENSAGEM);
    EDT_TSYS_PARAM_DEFAULT = tagEdit("EDT_TSYS_PARAM_DEFAULT", "TSYS_PARAM_DEFAULT");
    row("PNL_TSYS_PARAM_DEFAULT", QStringLiteral("Acessa Parâmetros Customizados?"),
        EDT_TSYS_PARAM_DEFAULT);
    EDT_TSYS_ADMIN = tagEdit("EDT_TSYS_ADMIN", "TSYS_ADMIN");
    row("PNL_TSYS_ADMIN", QStringLiteral("Possui Privilégios de  Administrador?"), EDT_TSYS_ADMIN);
    EDT_TSYS_LIBERA_SETOR = tagEdit("EDT_TSYS_LIBERA_SETOR", "TSYS_LIBERA_SETOR");
    PNL_LIBERA_SETOR =
        row("PNL_LIBERA_SETOR", QStringLiteral("Permite Liberar Usuários do Mesmo Nível?"),
            EDT_TSYS_LIBERA_SETOR);
    EDT_TSYS_ACESSA_WEB = tagEdit("EDT_TSYS_ACESSA_WEB", "TSYS_ACESSA_WEB");
    row("PNL_TSYS_ACESSA_WEB", QStringLiteral("Usa Browser Web"), EDT_TSYS_ACESSA_WEB);
    EDT_TSYS_SETOR_FK = named(new TNKeyDBEdit, "EDT_TSYS_SETOR_FK");
    EDT_TSYS_SETOR_FK->SetDataSet(FQM_);
    EDT_TSYS_SETOR_FK->SetDataField(QStringLiteral("TSYS_SETOR_FK"));
    EDT_TSYS_SETOR_FK->SetKeyProvider(KP_SETOR);
    EDT_TSYS_SETOR_FK->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    EDT_TSYS_SETOR_FK->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    row("PNL_TSYS_SETOR_FK", QStringLiteral("Setor"), EDT_TSYS_SETOR_FK);
    EDT_TSYS_NUM_DOCUMENTO =
        edits.Field(new TNDBEdit, "EDT_TSYS_NUM_DOCUMENTO", "TSYS_NUM_DOCUMENTO");
    row("PNL_TSYS_NUM_DOCUMENTO", QStringLiteral("Identificação Funcionário"),
        EDT_TSYS_NUM_DOCUMENTO);
    // The record holds just the owner's code, so the name is fetched separately by showOwnerName
    // and this edit has no field behind it.
    EDT_NOME_PROPRIETARIO = named(new TNEdit, "EDT_NOME_PROPRIETARIO");
    EDT_NOME_PROPRIETARIO->setReadOnly(true);
    PNL_NOME_PROPRIETARIO =
        row("PNL_NOME_PROPRIETARIO", QStringLiteral("Proprietário"), EDT_NOME_PROPRIETARIO);

    BtnUnidades = ManButton(FDetailButtonsPanel, "BtnUnidades", QStringLiteral("Uni&dades"),
                            [this] { OpenUnits(); });
    BtnAcessoUsuario = ManButton(FDetailButtonsPanel, "BtnAcessoUsuario",
                                 QStringLiteral("Ace&ssos"), [this] { OpenAccess(); });
    btnUsuarioEspecial = ManButton(FDetailButtonsPanel, "btnUsuarioEspecial",
                                   QStringLiteral("Es&pecial"), [this] { OpenSpecial(); });
    connect(FPrintButton, &QAbstractButton::clicked, this, [this] { OpenListing(); });
    BtnDesbloquearTodos = ManButton(FDetailButtonsPanel, "BtnDesbloquearTodos",
                                    QStringLiteral("Liberar &Todos"), [this] { ReleaseAll(); });
    btnSugestao = ManButton(FDetailButtonsPanel, "btnSugestao", QStringLiteral("Sugerir Código"),
                            [this] { SuggestId(); });

    const Ti18n texts(QStringLiteral("MAN_USUARIOS"));
    SCannotOpen = texts.Get(QStringLiteral("SCannotOpen"));
    SMinPassword = texts.Get(QStringLiteral("SMinPassword"));
    SConfirmMismatch = texts.Get(QStringLiteral("SConfirmMismatch"));
    SInvalidCPF = texts.Get(QStringLiteral("SInvalidCPF"));
    SOwnerOfGroup = texts.Get(QStringLiteral("SOwnerOfGroup"));
    SUserConnected = texts.Get(QStringLiteral("SUserConnected"));
    SAttention = texts.Get(QStringLiteral("SAttention"));
    SReleaseQuestion = texts.Get(QStringLiteral("SReleaseQuestion"));
    SReleaseNote = texts.Get(QStringLiteral("SReleaseNote"));
    SReleased = texts.Get(QStringLiteral("SReleased"));
    SNotReleased = texts.Get(QStringLiteral("SNotReleased"));
    SInformation = texts.Get(QStringLiteral("SInformation"));
}

// Reads the logged user's rights, connects the record events and sets the initial buttons. The
// flags are taken once, so a right changed in the database while the form is open is not noticed
// here.
void TManUsuarios::NFormCreate()
{
    Settings().UnitScoped = true;
    TTPLManPageForm::NFormCreate();
    if (TNSysConnection *c = GetConnection()) {
        FCurrentUser = c->UserID;
        FSuper = c->IsSuperUser(FCurrentUser);
        FAdmin = c->IsAdmin(FCurrentUser);
        FSectorFree = c->IsSectorFree(FCurrentUser);
        TUserInfo info;
        if (c->GetUserInfo(FCurrentUser, info))
            FCurrentSector = info.TSYS_SETOR_FK;
        // The queries were constructed without a session, so they have to be bound before the
        // first of them is opened on the next line.
        BindSessionQueries(this, *GetDatabase());
        FSpecial = OpenQuery(*QS_USU_ESPECIAL, FCurrentUser);
        // Closed at once, since only the existence of a row mattered.
        QS_USU_ESPECIAL->Close();
    }
    FManUnitPanel->hide();
    TInstanceUserInfo instance;
    GetInstanceUserInfo(instance);
    // With a single unit the units button stays off while browsing, and BeforeApply links a new
    // user to the unit by itself.
    FMan.SingleUnit = instance.SingleUnit;
    Settings().AutoKeyMode = 0;
    // Creates the units detail up front: BeforeApply asks it whether a new user has been given any
    // unit.
    CreateDetail(FUnidades);
    FQM_->BeforeDelete = FHandlers.Guard([this](TNQuery &) { BeforeDelete(); });
    // Fills the columns a new user starts with; the logged user becomes the owner. Anyone but the
    // super user creates users in his own sector and without administrator rights, and cannot
    // change the sector.
    FMan.After(&TNQuery::AfterInsert, FHandlers.Guard([this](TNQuery &q) {
        q.FieldByName(QStringLiteral("TSYS_DATA_CAD"))->SetValue(QDateTime::currentDateTime());
        q.FieldByName(QStringLiteral("TSYS_PROPRIETARIO_FK"))->SetValue(FCurrentUser);
        q.FieldByName(QStringLiteral("TSYS_SPOOL"))->SetValue(QStringLiteral("S"));
        q.FieldByName(QStringLiteral("TSYS_CONECTADO"))->SetValue(QStringLiteral("N"));
        q.FieldByName(QStringLiteral("TSYS_TIPO_BLOQUEIO"))->SetValue(QStringLiteral("N"));
        if (!FSuper) {
            q.FieldByName(QStringLiteral("TSYS_SETOR_FK"))->SetValue(FCurrentSector);
            q.FieldByName(QStringLiteral("TSYS_ADMIN"))->SetValue(QStringLiteral("N"));
        }
        EDT_TSYS_SETOR_FK->setEnabled(FSuper);
    }));
    // A cancelled insert gives the password edits back the text they had.
    FMan.Before(&TNQuery::BeforeCancel,
                FHandlers.Guard([this](TNQuery &q) { FCancellingInsert = IsPendingInsert(q); }));
    // Whether the row was a pending insert can only be asked before the cancel, as the row is gone
    // afterwards. The handler above therefore keeps the answer in FCancellingInsert, and this one
    // uses it and clears it.
    FMan.After(&TNQuery::AfterCancel, FHandlers.Guard([this](TNQuery &) {
        if (FCancellingInsert) {
            EDT_TSYS_SENHA->SetText(FRememberedPassword);
            EDT_CONFIRMA_SENHA->SetText(FRememberedPassword);
        }
        FCancellingInsert = false;
    }));
    TakeKeys([this](int key, Qt::KeyboardModifiers shift) {
        // Ctrl, Alt and Shift must all be held together with S. Masking ignores further modifiers,
        // such as the keypad one, and returning false leaves every other key to the rest of the
        // form.
        const auto all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
        if (key != Qt::Key_S || (shift & all) != all)
            return false;
        OpenPasswordKinds();
        return true;
    });
    UpdateButtons();
    // UpdateButtons does not touch this button in state 0, so its starting condition is set here.
    BtnDesbloquearTodos->setEnabled(FSuper);
}

// Returns 0 when the query is closed or holds no row, so callers need no check of their own before
// asking.
int TManUsuarios::ShownUserID() const
{
    return FQM_->Active() && !FQM_->IsEmpty()
               ? FQM_->FieldByName(QStringLiteral("TSYS_USUARIO_PK"))->Value().toInt()
               : 0;
}

// Administrators and super users may manage other users but not themselves, which keeps them from
// altering their own rights.
bool TManUsuarios::MayManage() const
{
    return (FSuper || FAdmin) && ShownUserID() != FCurrentUser;
}

void TManUsuarios::SearchRecord()
{
    TTPLManPageForm::SearchRecord();
    // The values go to the parameters by position, unit first and then user. Text that is not a
    // number becomes 0.
    const bool found = OpenQuery(
        *FQM_, QVariantList{FEditUnit->Text().toInt(), EDT_CONSULTA_USUARIO->Text().toInt()});
    // Finding no user is not an error at this point; only a query that could not be opened raises
    // the message.
    RaiseValidationIf(SCannotOpen, !FQM_->Active(), EDT_CONSULTA_USUARIO);
    Q_UNUSED(found);
}

// Narrows what the base class has allowed by the rights of the logged user. The states are 0 with
// no record shown, 1 browsing, 2 editing and 3 inserting.
void TManUsuarios::UpdateButtons()
{
    TTPLManPageForm::UpdateButtons();
    // Tests one button on behalf of all those the constructor creates, which must exist before
    // they can be set.
    if (!BtnUnidades)
        return;
    switch (GetState()) {
    case 0:
        // Combined with the present state, so a button the base class has switched off is not
        // switched on again.
        FNewButton->setEnabled(FNewButton->isEnabled() && (FSuper || FAdmin));
        break;
    case 1: {
        const bool manage = MayManage();
        FEditButton->setEnabled(FEditButton->isEnabled() && manage);
        FDeleteButton->setEnabled(FDeleteButton->isEnabled() && manage);
        BtnAcessoUsuario->setEnabled(manage);
        // A user with FSectorFree may release others without being an administrator, but the shown
        // user must still be someone else. MayManage covers that for administrators; the second
        // test covers it for the rest.
        BtnDesbloquearTodos->setEnabled((manage || FSectorFree) && ShownUserID() != FCurrentUser);
        // Does not depend on the shown user, unlike the access button: a logged user with special
        // accesses of his own may open it too.
        btnUsuarioEspecial->setEnabled(FSuper || FAdmin || FSpecial);
        BtnUnidades->setEnabled(!FMan.SingleUnit);
        btnSugestao->setEnabled(false);
        break;
    }
    case 2:
        BtnDesbloquearTodos->setEnabled(false);
        BtnAcessoUsuario->setEnabled(false);
        btnSugestao->setEnabled(false);
        break;
    // A user not yet saved has no record for accesses to hang on, so those buttons are off. This
    // is the one state in which a code can be suggested.
    case 3:
        BtnDesbloquearTodos->setEnabled(false);
        BtnAcessoUsuario->setEnabled(false);
        BtnUnidades->setEnabled(false);
        btnUsuarioEspecial->setEnabled(false);
        btnSugestao->setEnabled(true);
        break;
    default:
        break;
    }
}

// Shows an empty name when there is no current record, which also clears the name left by the
// previous one.
void TManUsuarios::showOwnerName()
{
    QString name;
    if (FQM_->Active() && !FQM_->IsEmpty())
        name = SelectValue(
            *GetDatabase(), QStringLiteral("TSYS_USUARIO"), QStringLiteral("TSYS_NOME"),
            QStringLiteral("TSYS_USUARIO_PK = %1")
                .arg(FQM_->FieldByName(QStringLiteral("TSYS_PROPRIETARIO_FK"))->Value().toInt()));
    EDT_NOME_PROPRIETARIO->SetText(name);
}

// Prepares the controls for inserting (0), viewing (2) or editing (3). These numbers are not those
// of GetState, where 2 is editing and 3 is inserting, so the two must not be mixed.
void TManUsuarios::SetMode(quint8 mode)
{
    TTPLManPageForm::SetMode(mode);
    // The field is read only while the query is active; otherwise the stored password counts as
    // empty.
    const QString stored =
        FQM_->Active() ? FQM_->FieldByName(QStringLiteral("TSYS_SENHA"))->AsString() : QString();
    switch (mode) {
    case 0:
        // The owner of a new user is the logged user, so there is nothing to show.
        CollapsePanels({PNL_NOME_PROPRIETARIO});
        EDT_TSYS_SENHA->setReadOnly(false);
        // A new row starts with empty password edits; an insert the database refused comes back
        // with the password it was applied with, and keeps what was typed.
        if (stored.isEmpty()) {
            // Kept so that cancelling the insert can restore what the edits showed before; the
            // AfterCancel handler reads it.
            FRememberedPassword = EDT_TSYS_SENHA->Text();
            EDT_TSYS_SENHA->SetText(QString());
            EDT_CONFIRMA_SENHA->SetText(QString());
        }
        // Only the super user makes administrators.
        EDT_TSYS_ADMIN->setEnabled(FSuper);
        break;
    case 2:
        EDT_TSYS_SENHA->setReadOnly(true);
        // The edit has no data binding, so moving to another record needs this line to replace the
        // previous user's text.
        EDT_TSYS_SENHA->SetText(stored);
        ShowPasswordConfirmation(PNL_CONFIRMA_SENHA, false);
        ExpandPanels({PNL_NOME_PROPRIETARIO}, true, false);
        showOwnerName();
        EDT_TSYS_ADMIN->setEnabled(true);
        break;
    case 3: {
        // The owner is shown for other users; on his own record the user sees no owner panel.
        const bool other = ShownUserID() != FCurrentUser;
        ExpandPanels({PNL_NOME_PROPRIETARIO}, other, false);
        if (other)
            showOwnerName();
        EDT_TSYS_SENHA->setReadOnly(false);
        // Starts from the stored value, so ValidateUserPassword recognises an untouched password
        // and asks for no confirmation.
        EDT_TSYS_SENHA->SetText(stored);
        ShowPasswordConfirmation(PNL_CONFIRMA_SENHA, false);
        const bool owns = GetConnection()->CountOwnedUsers(ShownUserID()) > 0;
        // Only the super user changes it, and not for a user who owns others.
        EDT_TSYS_ADMIN->setEnabled(FSuper && !owns);
        EDT_TSYS_SETOR_FK->setEnabled(FSuper);
        break;
    }
    default:
        break;
    }
}

void TManUsuarios::passwordExit()
{
    UserPasswordExit(*this, GetState(), PNL_CONFIRMA_SENHA, EDT_CONFIRMA_SENHA);
}

// Reacts to two of the Sim/Não edits. Changes to the record are made only while it is being edited
// or inserted, because the same event also arises when a record is merely displayed.
void TManUsuarios::ControlChanged(QObject *sender)
{
    const int state = GetState();
    const bool changing = state == 2 || state == 3;
    // "S" brings up the date, which ValidatePage then requires. "N" empties it, so that no old
    // date is saved for a password that does not expire.
    if (sender == EDT_TSYS_SENHA_EXPIRA) {
        const QString v = EDT_TSYS_SENHA_EXPIRA->Text();
        if (v == QLatin1String("S"))
            ExpandPanels({PNL_DATA_EXPIRA}, true, false);
        else if (v == QLatin1String("N") && changing)
            EDT_TSYS_DATA_SENHA_EXPIRA->SetText(QString());
    } else if (sender == EDT_TSYS_ADMIN) {
        // For an administrator the question about releasing users of the same level is hidden and
        // its field set to "S". The field is compared first, so a row that already holds "S" is
        // not modified again.
        const bool admin = EDT_TSYS_ADMIN->Text() == QLatin1String("S");
        PNL_LIBERA_SETOR->setVisible(!admin);
        if (admin && changing &&
            FQM_->FieldByName(QStringLiteral("TSYS_LIBERA_SETOR"))->AsString() !=
                QLatin1String("S"))
            FQM_->FieldByName(QStringLiteral("TSYS_LIBERA_SETOR"))->SetValue(QStringLiteral("S"));
    }
}

// Proposes the next free code for a new user. The number is not reserved, so ValidatePage looks it
// up once more when the record is applied.
void TManUsuarios::SuggestId()
{
    if (GetState() != 3)
        return;
    const bool ok = OpenQuery(*QRY_USUARIO_SUGESTAO);
    // An open that yields no row is treated like a failure, since NOVO could not be read.
    RaiseValidationIf(SCannotOpen, !ok, EDT_TSYS_USUARIO_PK);
    int id = QRY_USUARIO_SUGESTAO->FieldByName(QStringLiteral("NOVO"))->Value().toInt();
    // Closed after reading, so the next request computes the maximum again.
    QRY_USUARIO_SUGESTAO->Close();
    TNSysConnection *c = GetConnection();
    // A number the connection knows as an internal or super user is passed over in favour of the
    // one after it.
    if (c->IsInternalUser(id) || c->IsSuperUser(id))
        ++id;
    TNField *code = FQM_->FieldByName(QStringLiteral("TSYS_USUARIO_PK"));
    // Once the maximum has used up the permitted digits the suggestion is refused, so a code too
    // long for the login is not put into the row.
    RaiseValidationIf(FieldOverflowMessage(*code, EDT_TSYS_USUARIO_PK), !FitsUserCode(id),
                      EDT_TSYS_USUARIO_PK);
    code->SetValue(id);
}

// The rules below belong to page 0, and other pages get only the checks of the base class. Each
// failed check raises at its own control, so the user meets one error at a time, in the order of
// these calls.
void TManUsuarios::ValidatePage(TNQuery *dataSet, int pageIndex)
{
    TTPLManPageForm::ValidatePage(dataSet, pageIndex);
    if (pageIndex != 0)
        return;
    const int state = GetState();
    const bool inserting = state == 3;
    if (inserting) {
        ValidateEmpty(EDT_TSYS_USUARIO_PK);
        TNField *code = FQM_->FieldByName(QStringLiteral("TSYS_USUARIO_PK"));
        // The field is read as a 64-bit number here, so a value too large for int is judged by its
        // real length.
        RaiseValidationIf(FieldOverflowMessage(*code, EDT_TSYS_USUARIO_PK),
                          !FitsUserCode(code->Value().toLongLong()), EDT_TSYS_USUARIO_PK);
        // Asked only for an insert; while editing, the user's own row would be found.
        const bool exists = OpenQuery(*QS_LOCALIZA_CHAVE, EDT_TSYS_USUARIO_PK->Text().toInt());
        QS_LOCALIZA_CHAVE->Close();
        RaiseValidationIf(DBValidTexts().SUnique, exists, EDT_TSYS_USUARIO_PK);
    }
    ValidateEmpty(EDT_TSYS_NOME);
    if (state == 2 || inserting) {
        ValidateUserPassword(*this, EDT_TSYS_SENHA, PNL_CONFIRMA_SENHA, EDT_CONFIRMA_SENHA,
                             inserting,
                             FQM_->FieldByName(QStringLiteral("TSYS_SENHA"))->AsString());
        // An expiring password needs its date.
        if (EDT_TSYS_SENHA_EXPIRA->Text() == QLatin1String("S")) {
            ValidateEmpty(EDT_TSYS_DATA_SENHA_EXPIRA);
            ValidateDate(EDT_TSYS_DATA_SENHA_EXPIRA);
        }
    }
    // These four must be filled as well as hold a listed value. The two validated further down are
    // not required here.
    for (QWidget *tag :
         {static_cast<QWidget *>(EDT_TSYS_SENHA_EXPIRA),
          static_cast<QWidget *>(EDT_TSYS_ENVIA_MENSAGEM),
          static_cast<QWidget *>(EDT_TSYS_PARAM_DEFAULT), static_cast<QWidget *>(EDT_TSYS_ADMIN)}) {
        ValidateEmpty(tag);
        ValidateTag(tag);
    }
    ValidateEmpty(EDT_TSYS_SETOR_FK);
    ValidateKeyExist(EDT_TSYS_SETOR_FK);
    ValidateTag(EDT_TSYS_LIBERA_SETOR);
    ValidateTag(EDT_TSYS_ACESSA_WEB);
    // The document is optional, and blanks count as empty. If one is given, it must pass the CPF
    // check.
    const QString document = EDT_TSYS_NUM_DOCUMENTO->Text().trimmed();
    RaiseValidationIf(SInvalidCPF, !document.isEmpty() && !IsValidCPF(document),
                      EDT_TSYS_NUM_DOCUMENTO);
}

// Last step before the row is written: it takes over the password from the edits and queues the
// statements that belong to the change.
void TManUsuarios::BeforeApply(TNQuery *dataSet)
{
    TTPLManPageForm::BeforeApply(dataSet);
    FQM_->FieldByName(QStringLiteral("TSYS_SENHA"))->SetValue(EDT_TSYS_SENHA->Text());
    const int id = FQM_->FieldByName(QStringLiteral("TSYS_USUARIO_PK"))->Value().toInt();
    if (GetState() == 3) {
        // Drops statements queued by an earlier attempt, for instance one the database refused, so
        // that they are not run twice.
        ClearSQLLists();
        // The record query joins the unit links, so a user without one could not be found again.
        // With a single unit the link is queued here; otherwise the units detail must already hold
        // a row.
        if (FMan.SingleUnit) {
            PostSQL() << InsertUnitSQL.arg(QString::number(GetConnection()->UnitID),
                                           QString::number(id));
        } else if (FUnidades && FUnidades->IsEmpty()) {
            // A user of several units: no new user without links; the detail opens instead.
            OpenUnits();
            ScrollTopAndFocus(true);
            throw SilentAbort();
        }
    } else if (GetState() == 2 && FSuper) {
        ClearSQLLists();
        // The old value is used because the flag may have been changed in this same edit: what
        // counts is whether the user was an administrator until now.
        const QVariant storedAdmin = FQM_->FieldByName(QStringLiteral("TSYS_ADMIN"))->OldValue();
        // The sector is passed on to the users this one owns. With sector 4 and user 12, the
        // queued update sets 4 on the rows whose TSYS_PROPRIETARIO_FK is 12.
        const int sector = FQM_->FieldByName(QStringLiteral("TSYS_SETOR_FK"))->Value().toInt();
        if (storedAdmin.toString() == QLatin1String("S") && sector != FCurrentSector)
            PostSQL() << UpdateSectorSQL.arg(QString::number(sector), QString::number(id));
    }
}

// Refuses to delete a user who owns others or is connected. Each refusal shows its own message and
// then aborts silently, so the deletion stops without a second message.
void TManUsuarios::BeforeDelete()
{
    TNSysConnection *c = GetConnection();
    const int id = ShownUserID();
    if (c->CountOwnedUsers(id) > 0) {
        // The text is copied first because replace changes the string in place, and the
        // placeholder is needed again for the next user.
        ShowDialog(QString(SOwnerOfGroup)
                       .replace(QStringLiteral("%s"),
                                FQM_->FieldByName(QStringLiteral("TSYS_NOME"))->AsString()),
                   SAttention, doOk, diQuestion, dbOk);
        throw SilentAbort();
    }
    if (c->IsUserConnected(id)) {
        ShowDialog(SUserConnected, SAttention, doOk, diQuestion, dbOk);
        throw SilentAbort();
    }
    // Emptied before queuing, so that clean-up statements for a user from an earlier attempt are
    // not carried along.
    ClearSQLLists();
    for (const QString &sql : CleanUpSQL)
        PreSQL() << sql.arg(id);
}

// Opens the units of the current user. It is called by the button and also by BeforeApply during
// an insert, so it must cope with a row that has not been saved yet.
void TManUsuarios::OpenUnits()
{
    if (!FUnidades || !FQM_->Active())
        return;
    auto field = [this](const char *name) { return FQM_->FieldByName(QLatin1String(name)); };
    auto nameOf = [this](int user) {
        return SelectValue(*GetDatabase(), QStringLiteral("TSYS_USUARIO"),
                           QStringLiteral("TSYS_NOME"),
                           QStringLiteral("TSYS_USUARIO_PK = %1").arg(user));
    };
    const bool record = !FQM_->IsEmpty() && GetState() != 3;
    int owner = field("TSYS_PROPRIETARIO_FK")->Value().toInt();
    // For an unsaved row the owner shown is that of the logged user, or 0 if his data cannot be
    // read.
    if (!record) {
        TUserInfo info;
        owner = GetConnection()->GetUserInfo(FCurrentUser, info) ? info.TSYS_PROPRIETARIO_FK : 0;
    }
    const int sector = field("TSYS_SETOR_FK")->Value().toInt();
    const QVariant user = field("TSYS_USUARIO_PK")->Value();
    // The detail receives the user's code as its key, followed by the texts for its heading in a
    // fixed order: code, name, sector name and owner name.
    FUnidades->OpenDetail(user, {user.toString(), field("TSYS_NOME")->AsString(),
                                 SelectValue(*GetDatabase(), QStringLiteral("TBAS_SETOR"),
                                             QStringLiteral("TBAS_NOME"),
                                             QStringLiteral("TBAS_SETOR_PK = %1").arg(sector)),
                                 nameOf(owner)});
}

// Checks state and rights again instead of relying on the button being disabled, so a call from
// elsewhere is held to the same rule.
void TManUsuarios::OpenAccess()
{
    if (GetState() != 1 || !MayManage())
        return;
    CreateModalForm(FAcesso);
    if (FAcesso)
        FAcesso->ShowForUser(ShownUserID());
}

// Here the button itself carries the permission: UpdateButtons sets it in state 1, the state this
// method requires, so the rule is kept in one place.
void TManUsuarios::OpenSpecial()
{
    if (GetState() != 1 || !btnUsuarioEspecial->isEnabled())
        return;
    CreateModalForm(FEspeciais);
    if (!FEspeciais)
        return;
    const int user = ShownUserID();
    const int sector = FQM_->FieldByName(QStringLiteral("TSYS_SETOR_FK"))->Value().toInt();
    FEspeciais->OpenDetail(
        user,
        {QString::number(user), FQM_->FieldByName(QStringLiteral("TSYS_NOME"))->AsString(),
         SelectValue(*GetDatabase(), QStringLiteral("TBAS_SETOR"), QStringLiteral("TBAS_NOME"),
                     QStringLiteral("TBAS_SETOR_PK = %1").arg(sector))});
}

// The listing is opened by name through the main form. If this form does not belong to one, the
// print button does nothing.
void TManUsuarios::OpenListing()
{
    if (TTPLMainForm *main = MainFormOf(this))
        main->OpenForm(QStringLiteral("TRelCnfUsuarios"), this);
}

// Reached by the key combination set in NFormCreate, which has no visible control, so the right is
// checked here; for other users nothing happens.
void TManUsuarios::OpenPasswordKinds()
{
    if (!FSuper)
        return;
    CreateModalForm(FSenhas);
    if (FSenhas)
        FSenhas->ShowModal();
}

bool TManUsuarios::FillAuditInfo(TArchLogInfo &info)
{
    info.ObjectText = QStringLiteral("USUARIO");
    info.Module = QStringLiteral("Controle");
    return true;
}

// Logs users out through the procedure after a question whose default answer is No. The unit comes
// from the edit, with 0 for an empty one.
void TManUsuarios::ReleaseAll()
{
    if (ShowDialog(SReleaseQuestion + QStringLiteral("\n\n") + SReleaseNote, SAttention, doYesNo,
                   diQuestion, dbNo) != drYes)
        return;
    // Declared outside the try block so that it is still empty if the call fails. An exception is
    // therefore not reported by itself but ends in the same "not released" message as a refusal by
    // the procedure.
    QString result;
    try {
        TNTransaction transaction(*GetDatabase());
        const QVariantMap out =
            CallStoredProc(*GetDatabase(), QStringLiteral("PSYS_USER_LOGOUT_CUSTOM"),
                           {{QStringLiteral("PI_USER"), FCurrentUser},
                            {QStringLiteral("PI_UNIT"), FEditUnit->Text().toInt()},
                            {QStringLiteral("PI_LIST"), QString()}});
        result = out.value(QStringLiteral("PO_RESULT")).toString();
        // Reached only when the call did not throw. The commit does not depend on the result text.
        transaction.commit();
    } catch (const std::exception &) {
    }
    // Only the exact answer "T" counts as success.
    ShowDialog(result == QLatin1String("T") ? SReleased : SNotReleased, SInformation, doOk,
               diInformation, dbOk);
}
