/*
 * Maintains the stored commands of TSYS_COMANDO_SQL and opens, for the current one, the users
 * linked to it. The constructor sets up the record query, the lookup and the editors; SearchRecord
 * loads a command by its numeric code, and BeforeApply checks the required texts before a save. A
 * delete depends on two handlers that share PreSQL(): one puts the removal of the user links
 * there, the other empties it afterwards. The links are edited in FAcesso, created once in
 * NFormCreate and used again at each click.
 */
#include "stores_pos/man_comando_sql.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/utils/zemorautils.h"
#include "stores_pos/man_comando_sql_acesso.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QLabel>
#include <QLayout>

namespace {

// Reads the whole record, command text included. The lookup query further down leaves TSYS_COMANDO
// out, which is why addFields takes a switch for it.
const QString SQL_FQM = QStringLiteral(
    "SELECT TSYS_COMANDO_PK, TSYS_TITULO, TSYS_CHAVE_UK, TSYS_OBSERVACAO, TSYS_COMANDO "
    "FROM TSYS_COMANDO_SQL WHERE TSYS_COMANDO_PK = :TSYS_COMANDO_PK");
// The command is a text column: written directly with the other columns.
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TSYS_COMANDO_SQL (TSYS_COMANDO_PK, TSYS_TITULO, TSYS_CHAVE_UK, TSYS_OBSERVACAO, "
    "TSYS_COMANDO) VALUES (:TSYS_COMANDO_PK, :TSYS_TITULO, :TSYS_CHAVE_UK, :TSYS_OBSERVACAO, "
    ":TSYS_COMANDO)");
// The code is not in the SET list, so an edit keeps the number that the rows of
// TLNK_COMANDO_USUARIO refer to.
const QString SQL_MODIFY =
    QStringLiteral("UPDATE TSYS_COMANDO_SQL SET TSYS_TITULO = :TSYS_TITULO, "
                   "TSYS_CHAVE_UK = :TSYS_CHAVE_UK, TSYS_OBSERVACAO = :TSYS_OBSERVACAO, "
                   "TSYS_COMANDO = :TSYS_COMANDO WHERE TSYS_COMANDO_PK = :OLD_TSYS_COMANDO_PK");
const QString SQL_DELETE =
    QStringLiteral("DELETE FROM TSYS_COMANDO_SQL WHERE TSYS_COMANDO_PK = :OLD_TSYS_COMANDO_PK");
// Left open after the equals sign: the BeforeDelete handler appends the code as text, because
// PreSQL() receives finished statements without parameters. For command 12 the text ends in
// "TLNK_COMANDO_FK_PK = 12".
const QString SQL_DELETE_LINKS =
    QStringLiteral("DELETE FROM TLNK_COMANDO_USUARIO WHERE TLNK_COMANDO_FK_PK = ");
const QString SQL_QS_COMANDO = QStringLiteral(
    "SELECT TSYS_COMANDO_PK, TSYS_TITULO, TSYS_CHAVE_UK, TSYS_OBSERVACAO FROM TSYS_COMANDO_SQL");
// Any row means that the key is taken; the code it returns is not used.
const QString SQL_QS_VALIDA_CHAVE = QStringLiteral(
    "SELECT TSYS_COMANDO_PK FROM TSYS_COMANDO_SQL WHERE TSYS_CHAVE_UK = :TSYS_CHAVE_UK");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");
const QString SChaveCadastrada = QStringLiteral("Chave única já cadastrada em outra consulta.");

// Declares the same columns, sizes and labels for the record query and for the lookup, so the two
// cannot drift apart. Pass true for command only if the query selects TSYS_COMANDO, as SQL_FQM
// does and SQL_QS_COMANDO does not.
void addFields(TNQuery &q, bool command)
{
    auto add = [&q](const char *name, TNFieldType type, int size, const QString &label) {
        TNField *f = q.AddField(QLatin1String(name), type, size);
        f->SetOrigin(QStringLiteral("TSYS_COMANDO_SQL.") + QLatin1String(name));
        f->SetDisplayLabel(label);
    };
    add("TSYS_COMANDO_PK", TNFieldType::Integer, 0, QStringLiteral("Código"));
    add("TSYS_TITULO", TNFieldType::String, 150, QStringLiteral("Título"));
    add("TSYS_CHAVE_UK", TNFieldType::String, 15, QStringLiteral("Identificador"));
    add("TSYS_OBSERVACAO", TNFieldType::String, 200, QStringLiteral("Observação"));
    if (command)
        add("TSYS_COMANDO", TNFieldType::Memo, 0, QStringLiteral("Comando"));
}

} // namespace

// The lookup has to exist before the search edit that uses it, and the record query needs its
// fields before the editors are bound to them by name.
TManComandoSQL::TManComandoSQL(QWidget *owner) : TTPLManForm(owner)
{
    setObjectName(QStringLiteral("ManComandoSQL"));
    setWindowTitle(QStringLiteral("Manutenção de Comando SQL"));

    FQM_->SetSQL(SQL_FQM);
    addFields(*FQM_, true);
    FUpdateQM.InsertSQL = SQL_INSERT;
    FUpdateQM.ModifySQL = SQL_MODIFY;
    FUpdateQM.DeleteSQL = SQL_DELETE;
    FKeyInfo->KeyList().Strings() = {QStringLiteral("0=TSYS_COMANDO_SQL.TSYS_COMANDO_PK")};

    QS_COMANDO_ = ManNamed(new TNQuery(nullptr, SQL_QS_COMANDO, this), "QS_COMANDO_");
    addFields(*QS_COMANDO_, false);
    KP_COMANDO_ = ManNamed(new TNKeyProvider(this), "KP_COMANDO_");
    KP_COMANDO_->SetQuery(QS_COMANDO_);
    // The names after the equals signs repeat the origins that addFields gives the fields, so a
    // renamed column must change in both places.
    KP_COMANDO_->KeyList().Strings() = {QStringLiteral("0=TSYS_COMANDO_SQL.TSYS_COMANDO_PK"),
                                        QStringLiteral("1=TSYS_COMANDO_SQL.TSYS_OBSERVACAO"),
                                        QStringLiteral("2=TSYS_COMANDO_SQL.TSYS_TITULO"),
                                        QStringLiteral("3=TSYS_COMANDO_SQL.TSYS_CHAVE_UK")};
    KP_COMANDO_->SearchField = QStringLiteral("TSYS_COMANDO_PK");
    KP_COMANDO_->InfoField = QStringLiteral("TSYS_TITULO");
    KP_COMANDO_->Caption = QStringLiteral("Consulta Comando SQL");
    QS_VALIDA_CHAVE_ =
        ManNamed(new TNQuery(nullptr, SQL_QS_VALIDA_CHAVE, this), "QS_VALIDA_CHAVE_");

    // Search panel.
    FSearchPanel->layout()->addWidget(
        ManLabel(FSearchPanel, "LBL_CONSULTA_COMANDO", QStringLiteral("Consultar SQL")));
    EDT_CONSULTA_COMANDO = ManNamed(new TNKeyEdit(FSearchPanel), "EDT_CONSULTA_COMANDO");
    EDT_CONSULTA_COMANDO->SetMaxLength(10);
    EDT_CONSULTA_COMANDO->SetKeyProvider(KP_COMANDO_);
    EDT_CONSULTA_COMANDO->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_CONSULTA_COMANDO->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    EDT_CONSULTA_COMANDO->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    EDT_CONSULTA_COMANDO->OnValidate = [this](QWidget *s) { TPLForceValidateKeyExist(s); };
    FSearchPanel->layout()->addWidget(EDT_CONSULTA_COMANDO);

    // Record panel.
    QWidget *record = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQM_, record);
    // Generic over the editor type, so that edits and memos share the set-up and come back as
    // their own type for the typed members. The validation handler captures only this: it outlives
    // the constructor, while the builder held by reference does not.
    auto described = [this, &edits](auto *edit, const char *name, const char *field,
                                    const QString &caption, const QString &hint, bool required) {
        edits.Bind(edit, name, field, caption)->setToolTip(hint);
        if (required)
            edit->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
        return edit;
    };
    EDT_TSYS_COMANDO_PK = described(
        new TNDBEdit(record), "EDT_TSYS_COMANDO_PK", "TSYS_COMANDO_PK", QStringLiteral("Código"),
        QStringLiteral("Código de identificação do comando sql"), false);
    // The code is shown but cannot be typed; that is also why it is the one editor here without
    // the required check.
    EDT_TSYS_COMANDO_PK->SetReadOnly(true);
    EDT_TSYS_TITULO =
        described(new TNDBEdit(record), "EDT_TSYS_TITULO", "TSYS_TITULO", QStringLiteral("Título"),
                  QStringLiteral("Título para consulta do comando sql"), true);
    // Same 150 as the field size in addFields; the 15 of TSYS_CHAVE_UK below pairs in the same
    // way.
    EDT_TSYS_TITULO->SetMaxLength(150);
    EDT_TSYS_OBSERVACAO = described(new TNDBMemo(record), "EDT_TSYS_OBSERVACAO", "TSYS_OBSERVACAO",
                                    QStringLiteral("Observação"),
                                    QStringLiteral("Observação sobre o comando sql"), true);
    EDT_TSYS_COMANDO = described(
        new TNDBMemo(record), "EDT_TSYS_COMANDO", "TSYS_COMANDO", QStringLiteral("Comando"),
        QStringLiteral(
            "Comando sql que será executado. Para criar comentários para os parametros inicie o "
            "bloco com { e termine com }. Entre  as chaves deverá  informar [parametro= "
            "informação do parâmetro]. Para criar parâmetros para os filtros, deverá inserir : ou "
            "& a frente de um identificador que informará o que deverá ser aquele termo. Ex: :UND "
            "ou &&UND, que significa um termo simplificado para informar unidade de negócio."),
        true);
    EDT_TSYS_CHAVE_UK = described(
        new TNDBEdit(record), "EDT_TSYS_CHAVE_UK", "TSYS_CHAVE_UK",
        QStringLiteral("Identificador para Pesquisa"),
        QStringLiteral(
            "Chave única para ser utilizada como pesquisa. Este campo é uma identificação "
            "exclusiva."),
        true);
    EDT_TSYS_CHAVE_UK->SetMaxLength(15);

    BtnAcessos = ManNamed(new TNSpeedButton(FStatusPanel), "BtnAcessos");
    BtnAcessos->setText(QStringLiteral("Aces&sos"));
    // Without a focus policy a click leaves the focus in the current editor.
    BtnAcessos->setFocusPolicy(Qt::NoFocus);
    FStatusPanel->layout()->addWidget(BtnAcessos);
    connect(BtnAcessos, &QAbstractButton::clicked, this, [this] { BtnAcessosClick(); });

    // A delete removes the command's user links in the same transaction.
    FMan.Before(&TNQuery::BeforeDelete, FHandlers.Guard([this](TNQuery &q) {
        // Assigned and not appended, so the list holds just this statement. The code is read
        // before the delete, while the record is still the current row.
        PreSQL() = {SQL_DELETE_LINKS +
                    SQLNumber(QString::number(
                        q.FieldByName(QStringLiteral("TSYS_COMANDO_PK"))->AsLargeInt()))};
    }));
}

// UnitScoped has to be off before the base method runs. The handler chained at the end also runs
// when the delete throws; otherwise the statement would stay in PreSQL() and still be there at the
// next save, for a command the user may have kept.
void TManComandoSQL::NFormCreate()
{
    Settings().UnitScoped = false;
    TTPLManForm::NFormCreate();
    CreateModalForm(FAcesso);
    // The link removal belongs to this delete only, applied or not.
    FHandlers.Chain(FQM_->AfterDelete, TTPLHandlerScope::TRun::AfterEvenIfThrown,
                    [this](TNQuery &) { PreSQL().clear(); });
}

// Text that is no int fails before the query is tried: an empty edit, or 9999999999, which fits
// the ten characters allowed but exceeds 2147483647. Such input and an unknown code give the same
// message.
void TManComandoSQL::SearchRecord()
{
    TTPLManForm::SearchRecord();
    bool ok = false;
    const int code = EDT_CONSULTA_COMANDO->Text().trimmed().toInt(&ok);
    RaiseValidationIf(SNaoAbriu, !ok || !OpenQuery(*FQM_, code), EDT_CONSULTA_COMANDO);
}

// Repeats the required checks of the editors, since a save need not have left each of them. The
// key is tested for being empty before it is looked up.
void TManComandoSQL::BeforeApply(TNQuery *dataSet)
{
    TTPLManForm::BeforeApply(dataSet);
    TPLForceValidateEmpty(EDT_TSYS_TITULO);
    TPLForceValidateEmpty(EDT_TSYS_CHAVE_UK);
    // A new record has no stored row yet, so any row found belongs to another command. During an
    // edit the same query would find the record itself when its key is unchanged.
    if (FQM_->State() == TNDataSetState::Insert)
        RaiseValidationIf(SChaveCadastrada,
                          OpenQuery(*QS_VALIDA_CHAVE_, EDT_TSYS_CHAVE_UK->Text().trimmed()),
                          EDT_TSYS_CHAVE_UK);
    TPLForceValidateEmpty(EDT_TSYS_OBSERVACAO);
    TPLForceValidateEmpty(EDT_TSYS_COMANDO);
}

// The base method runs between the two settings, so the print button is disabled last and stays
// off whatever the base did with it. The access button is open in state 1 only, the same condition
// that BtnAcessosClick tests.
void TManComandoSQL::UpdateButtons()
{
    BtnAcessos->setEnabled(GetState() == 1);
    TTPLManForm::UpdateButtons();
    FPrintButton->setEnabled(false);
}

// Does not call the base: info stays as received and the answer is false for every record.
bool TManComandoSQL::FillAuditInfo(TArchLogInfo &info)
{
    Q_UNUSED(info);
    return false;
}

// Tests the state itself, so it does not depend on the button being disabled in time, and does
// nothing if the access form was not created. The key goes over as a value for the link rows; the
// two texts are for the header and must stay in the order code, title, because SetMasterKeys reads
// them by position.
void TManComandoSQL::BtnAcessosClick()
{
    if (GetState() != 1 || !FAcesso)
        return;
    const QString code = FQM_->FieldByName(QStringLiteral("TSYS_COMANDO_PK"))->AsString();
    FAcesso->OpenDetail(FQM_->FieldByName(QStringLiteral("TSYS_COMANDO_PK"))->Value(),
                        {code, FQM_->FieldByName(QStringLiteral("TSYS_TITULO"))->AsString()});
}
