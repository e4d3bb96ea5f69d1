/*
 * Maintains card terminals in TPOS_POS together with the card networks linked to each one in
 * TLNK_POS_REDE_CARTAO. The terminal is an ordinary record bound to edits, while its networks live
 * in a separate selection list that LoadRedes fills from the database. Nothing is written as the
 * user changes that list: when the terminal is posted, a handler turns the list into SQL that
 * replaces all its links. The list must therefore match the terminal on screen before a post,
 * which is why searches, inserts and action 5 clear or reload it.
 */
#include "stores_pos/man_maquineta_pos.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_edit_builder.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbselection.h"
#include "ui/helpers/nprocsui.h"

#include <QLabel>
#include <QLayout>

namespace {

const QString SQL_FQM =
    QStringLiteral("SELECT TPOS_POS_PK, TPOS_NOME, TPOS_SERIAL, TPOS_UNIDADE_FK FROM TPOS_POS "
                   "WHERE TPOS_POS_PK = :TPOS_POS_PK");
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TPOS_POS (TPOS_POS_PK, TPOS_NOME, TPOS_SERIAL, TPOS_UNIDADE_FK) VALUES "
    "(:TPOS_POS_PK, :TPOS_NOME, :TPOS_SERIAL, :TPOS_UNIDADE_FK)");
// The code is not among the columns set, so an edit cannot renumber a terminal. ValidateCodigo
// relies on this when it checks the code only on insert.
const QString SQL_MODIFY = QStringLiteral(
    "UPDATE TPOS_POS SET TPOS_UNIDADE_FK = :TPOS_UNIDADE_FK, TPOS_SERIAL = :TPOS_SERIAL, "
    "TPOS_NOME = :TPOS_NOME WHERE TPOS_POS_PK = :OLD_TPOS_POS_PK");
const QString SQL_DELETE =
    QStringLiteral("DELETE FROM TPOS_POS WHERE TPOS_POS_PK = :OLD_TPOS_POS_PK");
// Lists the terminals of a single unit. The parameter is named TPOS_POS_UNIDADE_FK, unlike the
// column TPOS_UNIDADE_FK, and the OnSetParams handler must use exactly that name.
const QString SQL_QS_MAQUINETA =
    QStringLiteral("SELECT TPOS_POS_PK, TPOS_NOME, TPOS_SERIAL FROM TPOS_POS WHERE "
                   "TPOS_UNIDADE_FK = :TPOS_POS_UNIDADE_FK");
const QString SQL_QS_REDE =
    QStringLiteral("SELECT TTES_REDE_CARTAO_PK, TTES_NOME FROM TTES_REDE_CARTAO");
// The inner join supplies the network name for the list and leaves out links whose network has no
// row in TTES_REDE_CARTAO.
const QString SQL_REDES_POS = QStringLiteral(
    "select TLNK_REDE_CARTAO_FK_PK, TTES_NOME   from TLNK_POS_REDE_CARTAO        inner join "
    "TTES_REDE_CARTAO                on TTES_REDE_CARTAO.TTES_REDE_CARTAO_PK = "
    "TLNK_POS_REDE_CARTAO.TLNK_REDE_CARTAO_FK_PK where TLNK_POS_REDE_CARTAO.TLNK_POS_FK_PK = "
    ":CODIGO");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");
const QString SCodigoExiste = QStringLiteral("O código informado já existe. Informe outro.");

} // namespace

TManMaquinetaPos::TManMaquinetaPos(QWidget *owner) : TTPLManSingleForm(owner)
{
    setObjectName(QStringLiteral("ManMaquinetaPos"));
    setWindowTitle(QStringLiteral("Cadastro de Maquineta de Cartão (POS)"));

    FQM_->SetSQL(SQL_FQM);
    const struct
    {
        const char *name;
        TNFieldType type;
        int size;
    } fields[] = {{"TPOS_POS_PK", TNFieldType::Integer, 0},
                  {"TPOS_NOME", TNFieldType::String, 100},
                  {"TPOS_SERIAL", TNFieldType::String, 100},
                  {"TPOS_UNIDADE_FK", TNFieldType::Integer, 0}};
    // Each field gets its table-qualified origin, for example TPOS_POS.TPOS_NOME.
    for (const auto &f : fields)
        FQM_->AddField(QLatin1String(f.name), f.type, f.size)
            ->SetOrigin(QStringLiteral("TPOS_POS.") + QLatin1String(f.name));
    FUpdateQM.InsertSQL = SQL_INSERT;
    FUpdateQM.ModifySQL = SQL_MODIFY;
    FUpdateQM.DeleteSQL = SQL_DELETE;
    FKeyInfo->KeyList().Strings() = {QStringLiteral("0=TPOS_POS.TPOS_POS_PK")};

    // Builds a lookup query and its key provider from a list of columns and labels. The first
    // column of the list is the key: it alone takes keyType, and its name becomes the search
    // field. For the terminals this gives the key entry "0=TPOS_POS.TPOS_POS_PK". The other
    // columns become strings of size 100. The query and provider are passed by reference because
    // the form's own pointers are filled here.
    auto lookup = [this](TNQuery *&query, TNKeyProvider *&provider, const char *queryName,
                         const char *providerName, const QString &sql, const QString &table,
                         std::initializer_list<std::pair<const char *, const char *>> list,
                         TNFieldType keyType, const QString &caption) {
        query = ManNamed(new TNQuery(nullptr, sql, this), queryName);
        bool first = true;
        for (const auto &[name, label] : list) {
            TNField *f = query->AddField(QLatin1String(name), first ? keyType : TNFieldType::String,
                                         first ? 20 : 100);
            f->SetDisplayLabel(QString::fromUtf8(label));
            f->SetOrigin(table + QLatin1Char('.') + QLatin1String(name));
            first = false;
        }
        const QString key = QLatin1String(list.begin()->first);
        provider = ManNamed(new TNKeyProvider(this), providerName);
        provider->SetQuery(query);
        provider->KeyList().Strings() = {QStringLiteral("0=") + table + QLatin1Char('.') + key};
        provider->SearchField = key;
        provider->InfoField = QStringLiteral("TTES_NOME");
        provider->Caption = caption;
    };
    lookup(QS_MAQUINETA, KP_MAQUINETA, "QS_MAQUINETA", "KP_MAQUINETA", SQL_QS_MAQUINETA,
           QStringLiteral("TPOS_POS"),
           {{"TPOS_POS_PK", "Código"}, {"TPOS_NOME", "Nome"}, {"TPOS_SERIAL", "Serial"}},
           TNFieldType::Integer, QStringLiteral("Consulta de Maquinetas"));
    // Replaces the TTES_NOME that lookup sets for both providers, since the terminal query has no
    // such column.
    KP_MAQUINETA->InfoField = QStringLiteral("TPOS_NOME");
    // Reads the unit when the provider asks for its parameters, so the list follows the unit now
    // in the search panel. Text that is not a number becomes 0.
    KP_MAQUINETA->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("TPOS_POS_UNIDADE_FK"), FEditUnit->Text().trimmed().toInt());
    };
    // The network key is handled as a string here, and the link rows are written with it quoted.
    lookup(QS_REDE, KP_REDE, "QS_REDE", "KP_REDE", SQL_QS_REDE, QStringLiteral("TTES_REDE_CARTAO"),
           {{"TTES_REDE_CARTAO_PK", "Código"}, {"TTES_NOME", "Nome"}}, TNFieldType::String,
           QStringLiteral("Consulta de Redes"));

    // Search panel.
    FEditUnit->SetMaxLength(4);
    FSearchPanel->layout()->addWidget(
        ManLabel(FSearchPanel, "LBL_CONSULTA_POS", QStringLiteral("Pesquisar Maquineta")));
    EDT_CONSULTA_POS = ManNamed(new TNKeyEdit(FSearchPanel), "EDT_CONSULTA_POS");
    // Five digits at most, the same limit as the code edit in the record panel, so any code typed
    // there can be searched for here.
    EDT_CONSULTA_POS->SetMaxLength(5);
    EDT_CONSULTA_POS->SetKeyProvider(KP_MAQUINETA);
    EDT_CONSULTA_POS->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_CONSULTA_POS->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    EDT_CONSULTA_POS->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    FSearchPanel->layout()->addWidget(EDT_CONSULTA_POS);

    // Record panel.
    QWidget *record = FManScrollBox->widget();
    FManEditUnit->SetDataSet(FQM_);
    FManEditUnit->SetDataField(QStringLiteral("TPOS_UNIDADE_FK"));
    FManUnitLabel->setText(QStringLiteral("Unidade"));
    TTPLEditBuilder edits(*this, FQM_, record);
    EDT_TPOS_POS_PK =
        edits.Bind(new TNDBEdit, "EDT_TPOS_POS_PK", "TPOS_POS_PK", QStringLiteral("Código"));
    EDT_TPOS_POS_PK->SetMaxLength(5);
    EDT_TPOS_POS_PK->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    // Runs the duplicate check when the edit is validated. BeforeApply repeats it at save time.
    EDT_TPOS_POS_PK->OnValidate = [this](QWidget *) { ValidateCodigo(); };
    EDT_TPOS_NOME = edits.Bind(new TNDBEdit, "EDT_TPOS_NOME", "TPOS_NOME", QStringLiteral("Nome"));
    EDT_TPOS_NOME->SetMaxLength(100);
    EDT_TPOS_NOME->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
    EDT_TPOS_SERIAL =
        edits.Bind(new TNDBEdit, "EDT_TPOS_SERIAL", "TPOS_SERIAL", QStringLiteral("Serial"));
    EDT_TPOS_SERIAL->SetMaxLength(100);
    EDT_TPOS_SERIAL->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
    record->layout()->addWidget(
        ManLabel(record, "LBL_ADQUIRENTE", QStringLiteral("Rede(s) Adquirente(s)")));
    EDT_ADQUIRENTE = ManNamed(new TNKeyEdit(record), "EDT_ADQUIRENTE");
    EDT_ADQUIRENTE->SetMaxLength(4);
    EDT_ADQUIRENTE->SetKeyProvider(KP_REDE);
    EDT_ADQUIRENTE->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_ADQUIRENTE->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    // This edit only picks networks for the list and is bound to no column, so leaving it empty is
    // allowed. Otherwise the network must exist before it is added. DBS_ADQUIRENTE is created
    // further down, which works because the handler runs only on user input, after the
    // constructor.
    EDT_ADQUIRENTE->OnValidate = [this](QWidget *s) {
        if (EDT_ADQUIRENTE->Text().trimmed().isEmpty())
            return;
        TPLForceValidateKeyExist(s);
        DBS_ADQUIRENTE->AddKey(EDT_ADQUIRENTE);
    };
    EDT_ADQUIRENTE->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    EDT_ADQUIRENTE->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    record->layout()->addWidget(EDT_ADQUIRENTE);
    DBS_ADQUIRENTE = ManNamed(new TNDBSelection(record), "DBS_ADQUIRENTE");
    DBS_ADQUIRENTE->SetKeyProvider(KP_REDE);
    DBS_ADQUIRENTE->SetQuoteValue(true);
    DBS_ADQUIRENTE->setMinimumHeight(100);
    record->layout()->addWidget(DBS_ADQUIRENTE);
}

// Sets up the form and hooks the link statements into the record query. UnitScoped must be set
// before the base call to be in force during it, while AutoKeyMode is set after it so that 0
// stays. The handlers go through FHandlers, which ties them to the lifetime of this form.
void TManMaquinetaPos::NFormCreate()
{
    Settings().UnitScoped = true;
    TTPLManSingleForm::NFormCreate();
    Settings().AutoKeyMode = 0;
    DBS_ADQUIRENTE->Initialize();
    // The network links go with the terminal, in its transaction.
    FMan.After(&TNQuery::BeforePost, FHandlers.Guard([this](TNQuery &q) {
        // Read at post time, so a new terminal uses the code the user finally entered.
        const QString code = SQLNumber(q.FieldByName(QStringLiteral("TPOS_POS_PK"))->AsString());
        // Statements left from an earlier post would otherwise be sent again with this one.
        PostSQL().clear();
        // All links are deleted and then written anew, so removed networks need no tracking.
        // Terminal 12 with networks 3 and 7 gives a delete for 12 followed by an insert of (12 ,
        // '3'), (12 , '7').
        PostSQL() << QStringLiteral(" DELETE FROM TLNK_POS_REDE_CARTAO WHERE TLNK_POS_FK_PK = ") +
                         code;
        TNQuery *networks = DBS_ADQUIRENTE->Selection();
        // With no networks chosen only the delete remains, because an INSERT with an empty VALUES
        // list is not valid SQL. The terminal then ends up with no links.
        if (networks && networks->Active() && !networks->IsEmpty()) {
            QStringList rows;
            for (int row = 0; row < networks->RecordCount(); ++row)
                rows << QStringLiteral("(") + code + QStringLiteral(" , ") +
                            QuoteSQL(networks->RowValue(row, 0).toString()) + QStringLiteral(")");
            PostSQL() << QStringLiteral(" INSERT INTO TLNK_POS_REDE_CARTAO (TLNK_POS_FK_PK, "
                                        "TLNK_REDE_CARTAO_FK_PK) VALUES ") +
                             rows.join(QStringLiteral(", "));
        }
    }));
    // A deleted terminal takes its links with it. The list on screen plays no part here; the code
    // comes from the record.
    FMan.After(&TNQuery::BeforeDelete, FHandlers.Guard([this](TNQuery &q) {
        PostSQL().clear();
        PostSQL() << QStringLiteral(" DELETE FROM TLNK_POS_REDE_CARTAO WHERE TLNK_POS_FK_PK = ") +
                         SQLNumber(q.FieldByName(QStringLiteral("TPOS_POS_PK"))->AsString());
    }));
}

// Refills the network list from the database for the code in the search box. The list is cleared
// first, so it stays empty when that text is not a number, and unsaved changes to it are lost.
void TManMaquinetaPos::LoadRedes()
{
    DBS_ADQUIRENTE->Clear();
    bool ok = false;
    const int code = EDT_CONSULTA_POS->Text().trimmed().toInt(&ok);
    if (!ok)
        return;
    // A local query on the form's database, gone when the method returns; the list keeps its own
    // rows.
    TNQuery networks(GetDatabase(), SQL_REDES_POS);
    networks.AddField(QStringLiteral("TLNK_REDE_CARTAO_FK_PK"), TNFieldType::String, 20);
    networks.AddField(QStringLiteral("TTES_NOME"), TNFieldType::String, 50);
    networks.SetParam(QStringLiteral("CODIGO"), code);
    networks.Open();
    for (networks.First(); !networks.Eof(); networks.Next())
        DBS_ADQUIRENTE->AddValues({networks.Fields(0)->AsString(), networks.Fields(1)->AsString()});
}

void TManMaquinetaPos::ExecuteAction(quint8 action)
{
    // Cleared before the base class acts, so a new terminal does not start with the networks of
    // the one shown before. The post handler would save them as its own.
    if (action == 0)
        DBS_ADQUIRENTE->Clear();
    TTPLManSingleForm::ExecuteAction(action);
    // The network list is not part of the record query, so the base class does not restore it.
    // Reloading brings back the saved links if a record is still open.
    if (action == 5 && FQM_->Active())
        LoadRedes();
}

// Opens the terminal typed in the search box, then its networks. An empty box is refused first,
// and any later failure closes the record and raises one common message.
void TManMaquinetaPos::SearchRecord()
{
    TTPLManSingleForm::SearchRecord();
    TPLForceValidateEmpty(EDT_CONSULTA_POS);
    bool ok = false;
    const int code = EDT_CONSULTA_POS->Text().trimmed().toInt(&ok);
    // SQL_FQM selects by code alone, so the Locate in the unit's own list is what keeps terminals
    // of other units out. It must come before OpenQuery, and text that is not a number stops the
    // chain before either runs.
    const bool found = ok && KP_MAQUINETA->Locate(code) && OpenQuery(*FQM_, code);
    if (!found) {
        // Keeps the previous terminal from staying open after a failed search.
        FQM_->Close();
        RaiseValidationIf(SNaoAbriu, true, EDT_CONSULTA_POS);
    }
    LoadRedes();
}

// Printing is switched off after the base class has set the buttons, so that it stays off. The
// network controls follow the state of the record, because their changes reach the database only
// through its post.
void TManMaquinetaPos::UpdateButtons()
{
    TTPLManSingleForm::UpdateButtons();
    FPrintButton->setEnabled(false);
    // The networks change only while the terminal is being edited or inserted.
    const bool editing = FQM_->IsEditing();
    EDT_ADQUIRENTE->setEnabled(editing);
    DBS_ADQUIRENTE->setEnabled(editing);
}

// Refuses a code already used in the unit of the search panel. It does nothing outside Insert
// state, where the terminal's own row would be counted as a duplicate.
void TManMaquinetaPos::ValidateCodigo()
{
    if (FQM_->State() != TNDataSetState::Insert)
        return;
    TPLForceValidateEmpty(EDT_TPOS_POS_PK);
    const int used =
        SelectCount(*GetDatabase(), QStringLiteral("TPOS_POS"),
                    QStringLiteral(" TPOS_POS_PK = ") + SQLNumber(EDT_TPOS_POS_PK->Text()) +
                        QStringLiteral(" AND TPOS_UNIDADE_FK = ") + SQLNumber(FEditUnit->Text()));
    RaiseValidationIf(SCodigoExiste, used != 0, EDT_TPOS_POS_PK);
}

// Checks the record before it is saved. When the query is not being edited, as in a delete, the
// required fields are not checked.
void TManMaquinetaPos::BeforeApply(TNQuery *dataSet)
{
    TTPLManSingleForm::BeforeApply(dataSet);
    if (!FQM_->IsEditing())
        return;
    TPLForceValidateEmpty(EDT_TPOS_NOME);
    if (FQM_->State() == TNDataSetState::Insert) {
        // Checked again at save time, since another user may have taken the code after the edit
        // was left.
        ValidateCodigo();
        TPLForceValidateEmpty(FManEditUnit);
    }
    TPLForceValidateEmpty(EDT_TPOS_SERIAL);
}
