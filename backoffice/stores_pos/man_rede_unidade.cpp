/*
 * Edits the request key of each card network per unit in a grid, and copies one key to the units
 * that have none for that network. The network edit drives the grid: its text filters the rows and
 * supplies the network of a new row. A row goes from insert through validateRow to the handler
 * that writes it, whether the post comes from the save button or from the grid itself. Replication
 * bypasses the grid, inserts straight into the table and then reopens the query. The query must be
 * open before the filter applies, and its handlers are set before it is opened.
 */
#include "stores_pos/man_rede_unidade.h"

#include "core/db/nsql.h"
#include "core/validation/ndbvalidtext.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_save_refusal.h"
#include "stores_pos/card_form_parts.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"
#include "ui/helpers/nprocsui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The three names are also the field names of the grid and the parameter names of the statements
// below, so they have to change together.
const QString SQL_CHAVES =
    QStringLiteral("SELECT TLNK_REDE_CARTAO_FK_PK, TLNK_UNIDADE_FK_PK, TLNK_CHAVE_REQUISICAO FROM "
                   "TLNK_REDE_UNIDADE");
const QString SQL_INSERT =
    QStringLiteral("INSERT INTO TLNK_REDE_UNIDADE (TLNK_REDE_CARTAO_FK_PK, TLNK_UNIDADE_FK_PK, "
                   "TLNK_CHAVE_REQUISICAO) VALUES ( :TLNK_REDE_CARTAO_FK_PK, :TLNK_UNIDADE_FK_PK, "
                   ":TLNK_CHAVE_REQUISICAO)");
// Network and unit together form the key, and both can be set here, so the row is found by its
// OLD_ values. Changing unit 3 to 5 sets 5 where the unit is still 3; with the new value in the
// WHERE clause no row would match.
const QString SQL_MODIFY = QStringLiteral(
    "UPDATE TLNK_REDE_UNIDADE SET TLNK_REDE_CARTAO_FK_PK = :TLNK_REDE_CARTAO_FK_PK, "
    "TLNK_UNIDADE_FK_PK = :TLNK_UNIDADE_FK_PK, TLNK_CHAVE_REQUISICAO = :TLNK_CHAVE_REQUISICAO "
    "WHERE TLNK_REDE_CARTAO_FK_PK = :OLD_TLNK_REDE_CARTAO_FK_PK AND TLNK_UNIDADE_FK_PK = "
    ":OLD_TLNK_UNIDADE_FK_PK");
const QString SQL_DELETE = QStringLiteral(
    "DELETE FROM TLNK_REDE_UNIDADE WHERE TLNK_REDE_CARTAO_FK_PK = :OLD_TLNK_REDE_CARTAO_FK_PK "
    "AND TLNK_UNIDADE_FK_PK = :OLD_TLNK_UNIDADE_FK_PK");
const QString SQL_QS_REDE =
    QStringLiteral("SELECT TTES_REDE_CARTAO_PK, TTES_NOME FROM TTES_REDE_CARTAO");
// The units without a key for a network.
const QString SQL_SEM_CHAVE = QStringLiteral(
    "SELECT TUND_UNIDADE_PK FROM TUND_UNIDADE WHERE NOT EXISTS (SELECT 1 FROM "
    "TLNK_REDE_UNIDADE WHERE TLNK_REDE_UNIDADE.TLNK_UNIDADE_FK_PK = TUND_UNIDADE.TUND_UNIDADE_PK "
    "AND TLNK_REDE_UNIDADE.TLNK_REDE_CARTAO_FK_PK = :REDE) ORDER BY TUND_UNIDADE_PK");

const QString SUnidade = QStringLiteral("Informe o código da Unidade.");
const QString SUnidadeNaoExiste =
    QStringLiteral("O código informado não existe. Informe uma Unidade válida.");
const QString SRede = QStringLiteral("Informe o código da Rede de Cartão Adquirente.");
const QString SRedeNaoExiste =
    QStringLiteral("O código informado não existe. Informe uma Rede de Cartão Adquirente válida.");
const QString SChave = QStringLiteral("Informe Chave de Requisição.");
const QString SJaAssociada =
    QStringLiteral("Esta Rede Adquirente já está associada a esta Unidade. Verifique novamente.");
const QString SGravarRede = QStringLiteral(
    "Informe o código da Rede de Cartão Adquirente e Pressione Enter para confimar.");
const QString SGravarUnidade =
    QStringLiteral("Informe o código da Unidade e Pressione Enter para confimar.");
const QString SGravarChave =
    QStringLiteral("Informe Chave de Requisição e Pressione Enter para confimar.");
const QString SReplicar =
    QStringLiteral("Deseja Replicar a Chave de Requisição Selecionada para as Unidades que não "
                   "possui uma Chave cadastrada ?");
const QString SExclusaoRecusada =
    QStringLiteral("Este registro já está sendo usado pelo sistema e não pode ser excluído.");
const QString SSelecione = QStringLiteral("Selecione uma Linha na Lista de Redes Adquirente.");

} // namespace

// Builds the query, the lookup and the layout, but opens nothing; NFormCreate attaches the row
// handlers and loads the data.
TManRedeUnidade::TManRedeUnidade(QWidget *owner) : TTPLDataForm(owner)
{
    setObjectName(QStringLiteral("ManRedeUnidade"));
    setWindowTitle(QStringLiteral("Associação de Rede na Unidade de Negócio"));
    SetTopBarCaption(windowTitle());

    QRY_CHAVES = ManNamed(new TNQuery(nullptr, SQL_CHAVES, this), "QRY_CHAVES");
    const struct
    {
        const char *name, *title;
        TNFieldType type;
        int size;
    } columns[] = {{"TLNK_REDE_CARTAO_FK_PK", "Rede Cartão / Adquirente", TNFieldType::String, 20},
                   {"TLNK_UNIDADE_FK_PK", "Unidade", TNFieldType::Integer, 0},
                   {"TLNK_CHAVE_REQUISICAO", "Chave de Requisição", TNFieldType::String, 100}};
    for (const auto &c : columns) {
        TNField *f = QRY_CHAVES->AddField(QLatin1String(c.name), c.type, c.size);
        f->SetDisplayLabel(QString::fromUtf8(c.title));
        f->SetOrigin(QStringLiteral("TLNK_REDE_UNIDADE.") + QLatin1String(c.name));
    }
    // The network is not typed in the grid: a new row receives it from EDT_REDE_CARTAO in the
    // AfterInsert handler.
    QRY_CHAVES->FieldByName(QStringLiteral("TLNK_REDE_CARTAO_FK_PK"))->SetReadOnly(true);
    FUpdate.InsertSQL = SQL_INSERT;
    FUpdate.ModifySQL = SQL_MODIFY;
    FUpdate.DeleteSQL = SQL_DELETE;
    // With cached updates a post stays in the dataset until it is applied, so the AfterPost and
    // AfterDelete handlers are needed to get each change into the table through FUpdate.
    QRY_CHAVES->SetCachedUpdates(true);
    QRY_CHAVES->SetUpdateObject(&FUpdate);

    QS_REDE = ManNamed(new TNQuery(nullptr, SQL_QS_REDE, this), "QS_REDE");
    QS_REDE->AddField(QStringLiteral("TTES_REDE_CARTAO_PK"), TNFieldType::String, 20)
        ->SetDisplayLabel(QStringLiteral("Código"));
    QS_REDE->AddField(QStringLiteral("TTES_NOME"), TNFieldType::String, 50)
        ->SetDisplayLabel(QStringLiteral("Nome"));
    for (const char *name : {"TTES_REDE_CARTAO_PK", "TTES_NOME"})
        QS_REDE->FieldByName(QLatin1String(name))
            ->SetOrigin(QStringLiteral("TTES_REDE_CARTAO.") + QLatin1String(name));
    KP_REDE = ManNamed(new TNKeyProvider(this), "KP_REDE");
    KP_REDE->SetQuery(QS_REDE);
    KP_REDE->KeyList().Strings() = {QStringLiteral("0=TTES_REDE_CARTAO.TTES_REDE_CARTAO_PK")};
    KP_REDE->SearchField = QStringLiteral("TTES_REDE_CARTAO_PK");
    KP_REDE->InfoField = QStringLiteral("TTES_NOME");
    KP_REDE->Caption = QStringLiteral("Consulta de Redes");

    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    root->addLayout(top);
    top->addWidget(ManLabel(this, "", QStringLiteral("Rede Cartão")));
    EDT_REDE_CARTAO = ManNamed(new TNKeyEdit(this), "EDT_REDE_CARTAO");
    // ApplyRedeFilter reads this limit to tell a whole code from a partly typed one, so changing
    // it also changes when the filter sets in.
    EDT_REDE_CARTAO->SetMaxLength(4);
    EDT_REDE_CARTAO->SetKeyProvider(KP_REDE);
    EDT_REDE_CARTAO->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_REDE_CARTAO->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    EDT_REDE_CARTAO->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    top->addWidget(EDT_REDE_CARTAO);
    EDT_UNIDADE = ManNamed(new TNKeyEdit(this), "EDT_UNIDADE");
    EDT_UNIDADE->setVisible(false);
    top->addStretch();

    // Has to come before the loop and the signals below, which rely on the buttons it sets up.
    QVBoxLayout *side = AddSaveReplicateGrid(*this, root, QRY_CHAVES);
    // A button that took the focus would pull it from the grid on a click, and BTN_REPLICARClick
    // would then never see the grid focused.
    for (TNSpeedButton *button : {BTN_GRAVAR, BTN_REPLICAR})
        button->setFocusPolicy(Qt::NoFocus);
    side->addStretch();

    // Runs at each keystroke, and also when a lookup or other code sets the text.
    connect(EDT_REDE_CARTAO, &QLineEdit::textChanged, this, [this] { ApplyRedeFilter(); });
    // Entering or leaving edit mode changes the dataset's state, which keeps the save button in
    // step without calls from each handler.
    connect(QRY_CHAVES, &TNQuery::stateChanged, this, [this] { UpdateScreen(); });
}

// The handlers go in before the query opens, so no row can be inserted or posted without them.
void TManRedeUnidade::NFormCreate()
{
    TTPLDataForm::NFormCreate();
    TNQuery &q = *QRY_CHAVES;
    // A new row belongs to the network of the network edit.
    q.BeforeInsert = [this](TNQuery &) { TPLForceValidateKeyExist(EDT_REDE_CARTAO); };
    q.AfterInsert = [this](TNQuery &d) {
        d.FieldByName(QStringLiteral("TLNK_REDE_CARTAO_FK_PK"))
            ->SetValue(EDT_REDE_CARTAO->Text().trimmed());
    };
    // Being on the dataset and not on the save button, the check also covers rows the grid posts
    // by itself, for instance when the user moves to another row.
    q.BeforePost = [this](TNQuery &d) { validateRow(d); };
    q.AfterPost = [this](TNQuery &d) { ApplyPostedRow(this, d, SAlertHeader); };
    q.AfterDelete = [this](TNQuery &d) { ApplyDeletedRow(d, SExclusaoRecusada, SAlertHeader); };

    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    // The hidden edit receives the unit of the current user.
    EDT_UNIDADE->SetText(QString::number(info.UnitID));
    OpenWithWait(*QRY_CHAVES, QStringLiteral("Carregando as chaves de requisição MFE"));
    UpdateScreen();
}

// Runs a counting query and returns its number. The SQL must name the result QTDE, as that is the
// field read here, and the map's keys must be its parameter names without the colon. COUNT without
// GROUP BY gives one row even when nothing matches, so no check for an empty result is needed.
int TManRedeUnidade::count(const QString &sql, const QVariantMap &params)
{
    TNQuery query(GetDatabase(), sql);
    query.AddField(QStringLiteral("QTDE"), TNFieldType::Integer);
    for (auto it = params.begin(); it != params.end(); ++it)
        query.SetParam(it.key(), it.value());
    query.Open();
    return query.FieldByName(QStringLiteral("QTDE"))->AsInteger();
}

// Narrows the grid to one network once its code is complete. With a limit of 4, "12" leaves all
// rows shown, "0012" is looked up and then filtered as '0012', and an empty or unknown code brings
// an alert. Before the query is open it does nothing, so text set early raises no alert.
void TManRedeUnidade::ApplyRedeFilter()
{
    if (!QRY_CHAVES->Active())
        return;
    // The old filter goes first, so that each early return below leaves the full list and not the
    // rows of the previous network.
    QRY_CHAVES->SetFiltered(false);
    const QString code = EDT_REDE_CARTAO->Text().trimmed();
    // Partly typed codes leave every row shown; an empty or whole code must be a network.
    if (!code.isEmpty() && code.size() < EDT_REDE_CARTAO->maxLength())
        return;
    if (code.isEmpty() || !KP_REDE->Locate(code)) {
        ShowAlertDialog(code.isEmpty() ? DBValidTexts().SNotEmpty : DBValidTexts().SNotExist,
                        SAlertHeader, 0, EDT_REDE_CARTAO);
        return;
    }
    QRY_CHAVES->SetFilter(QStringLiteral("TLNK_REDE_CARTAO_FK_PK =  ") + QuoteSQL(code));
    QRY_CHAVES->SetFiltered(true);
}

// Checks a row before it is posted; the first failed check raises and stops the post. The order
// matters: each value is tested for presence before it is looked up, so a missing unit is not
// searched for as a number.
void TManRedeUnidade::validateRow(TNQuery &q)
{
    TNField *network = q.FieldByName(QStringLiteral("TLNK_REDE_CARTAO_FK_PK"));
    TNField *unit = q.FieldByName(QStringLiteral("TLNK_UNIDADE_FK_PK"));
    TNField *key = q.FieldByName(QStringLiteral("TLNK_CHAVE_REQUISICAO"));
    // Done before the lookups, so that they compare the same capitals that will be stored. A null
    // is left alone, so it is not turned into an empty string.
    for (TNField *f : {network, key})
        if (!f->IsNull())
            f->SetValue(f->AsString().toUpper());
    RaiseValidationIf(SUnidade, unit->IsNull(), FGRD);
    RaiseValidationIf(SUnidadeNaoExiste,
                      count(QStringLiteral("SELECT COUNT(*) AS QTDE FROM TUND_UNIDADE WHERE "
                                           "TUND_UNIDADE_PK = :UNIDADE"),
                            {{QStringLiteral("UNIDADE"), unit->AsInteger()}}) == 0,
                      FGRD);
    RaiseValidationIf(SRede, network->AsString().trimmed().isEmpty(), FGRD);
    RaiseValidationIf(SRedeNaoExiste,
                      count(QStringLiteral("SELECT COUNT(*) AS QTDE FROM TTES_REDE_CARTAO WHERE "
                                           "TTES_REDE_CARTAO_PK = :REDE"),
                            {{QStringLiteral("REDE"), network->AsString()}}) == 0,
                      FGRD);
    RaiseValidationIf(SChave, key->AsString().trimmed().isEmpty(), FGRD);
    // A row under edit is already in the table and would count itself as a duplicate, so the pair
    // of network and unit is looked up for new rows only.
    if (q.State() == TNDataSetState::Insert)
        RaiseValidationIf(
            SJaAssociada,
            count(QStringLiteral("SELECT COUNT(*) AS QTDE FROM TLNK_REDE_UNIDADE WHERE "
                                 "TLNK_REDE_CARTAO_FK_PK = :REDE AND TLNK_UNIDADE_FK_PK = "
                                 ":UNIDADE"),
                  {{QStringLiteral("REDE"), network->AsString()},
                   {QStringLiteral("UNIDADE"), unit->AsInteger()}}) != 0,
            FGRD);
}

// Saving makes sense only with a row being inserted or edited; Active is tested first because the
// state signal also arrives when the query closes.
void TManRedeUnidade::UpdateScreen()
{
    BTN_GRAVAR->setEnabled(QRY_CHAVES->Active() && QRY_CHAVES->IsEditing());
}

// Posts the row being edited. The checks here only look for empty cells and tell the user how to
// complete them; whether the codes exist is left to validateRow, which Post triggers.
void TManRedeUnidade::BTN_GRAVARClick()
{
    if (!QRY_CHAVES->Active() || !QRY_CHAVES->IsEditing())
        return;
    // The cell being typed into goes into its field first.
    FGRD->setFocus();
    RaiseValidationIf(
        SGravarRede,
        QRY_CHAVES->FieldByName(QStringLiteral("TLNK_REDE_CARTAO_FK_PK"))->AsString().isEmpty(),
        FGRD);
    RaiseValidationIf(SGravarUnidade,
                      QRY_CHAVES->FieldByName(QStringLiteral("TLNK_UNIDADE_FK_PK"))->IsNull(),
                      FGRD);
    RaiseValidationIf(SGravarChave,
                      QRY_CHAVES->FieldByName(QStringLiteral("TLNK_CHAVE_REQUISICAO"))
                          ->AsString()
                          .trimmed()
                          .isEmpty(),
                      FGRD);
    QRY_CHAVES->Post();
}

// The query must be open again before the filter is applied, since ApplyRedeFilter returns at once
// on a closed one. Reopening also brings in rows written straight to the table.
void TManRedeUnidade::Reload()
{
    QRY_CHAVES->Close();
    QRY_CHAVES->Open();
    ApplyRedeFilter();
}

// Copies the selected row's key to each unit that lacks one for the same network; keys already
// there are not touched. If units 1, 2 and 3 exist and only 1 has a key for the network, rows are
// inserted for 2 and 3.
void TManRedeUnidade::BTN_REPLICARClick()
{
    // Whether a grid row was chosen, as it was when the button was pressed.
    const bool gridFocused = FGRD->hasFocus();
    if (ShowDialog(SReplicar, QStringLiteral("Atenção"), doYesNo, diQuestion, dbYes) != drYes)
        return;
    // An empty grid has no current row to copy from, so it is refused as well, even when it has
    // the focus.
    RaiseValidationIf(SSelecione, !gridFocused || QRY_CHAVES->IsEmpty(), FGRD);
    // The current row's network and key, for the units without a key for that same network.
    const QString network =
        QRY_CHAVES->FieldByName(QStringLiteral("TLNK_REDE_CARTAO_FK_PK"))->AsString();
    const QString key =
        QRY_CHAVES->FieldByName(QStringLiteral("TLNK_CHAVE_REQUISICAO"))->AsString();
    Wait.Show(QStringLiteral("Replicando redes de cartão"), false);
    try {
        TNQuery units(GetDatabase(), SQL_SEM_CHAVE);
        units.AddField(QStringLiteral("TUND_UNIDADE_PK"), TNFieldType::Integer);
        units.SetParam(QStringLiteral("REDE"), network);
        units.Open();
        // The unit codes are gathered first and the query closed, so that no insert runs while a
        // result that depends on the same table is still being read.
        QList<int> codes;
        for (units.First(); !units.Eof(); units.Next())
            codes << units.FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsInteger();
        units.Close();
        // The first insert that fails ends the loop with an exception naming the unit.
        for (int unit : codes)
            if (!ExecuteSQL(*GetDatabase(), SQL_INSERT,
                            {{QStringLiteral("TLNK_REDE_CARTAO_FK_PK"), network},
                             {QStringLiteral("TLNK_UNIDADE_FK_PK"), unit},
                             {QStringLiteral("TLNK_CHAVE_REQUISICAO"), key}}))
                throw std::runtime_error("TLNK_REDE_UNIDADE: unidade " + std::to_string(unit));
    } catch (...) {
        // A failure must also remove the wait window and reload the grid, so that it shows what
        // the table now holds; the error is then passed on to the caller.
        Wait.Hide();
        Reload();
        throw;
    }
    Wait.Hide();
    Reload();
}

// Closing during an edit cancels only the edit and keeps the form open; a second close then goes
// through. The base is asked first, and the query is closed only if the form really may close,
// since otherwise the grid would be left empty.
void TManRedeUnidade::QueryClose(QObject *sender, bool &canClose)
{
    TTPLDataForm::QueryClose(sender, canClose);
    if (QRY_CHAVES->Active() && QRY_CHAVES->IsEditing()) {
        QRY_CHAVES->Cancel();
        canClose = false;
        return;
    }
    if (canClose)
        QRY_CHAVES->Close();
}
