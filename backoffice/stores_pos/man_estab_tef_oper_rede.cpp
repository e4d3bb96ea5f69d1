/*
 * Maintains the establishment identifier for each combination of unit, network and brand. The
 * marks of the three selection grids are rows of rbas_sel_manut_aliq under kinds 21, 22 and 23,
 * and that table feeds both the "[X]" columns and the filter of the result list. A toggle writes
 * or deletes one mark, reopens its own grid and reloads the list through LoadDados. Posting an
 * edited row in the result grid runs GravarIdentificador, which writes the link at once.
 * NFormCreate has to come first, since it installs that handler and empties the table of marks.
 */
#include "stores_pos/man_estab_tef_oper_rede.h"

#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_mark_grids.h"
#include "stores_pos/card_form_parts.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"
#include "ui/helpers/nprocsui.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// SEL is worked out from the stored marks each time the query opens. IS DISTINCT FROM keeps units
// whose type is null, which a plain <> would drop.
const QString SQL_UNIDADES = QStringLiteral(
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM rbas_sel_manut_aliq WHERE rbas_tipo_selecao = 21 "
    "AND rbas_valor_number = U.TUND_UNIDADE_PK) THEN '[X]' ELSE '[ ]' END AS SEL, "
    "U.TUND_UNIDADE_PK AS COD, U.TUND_FANTASIA FROM TUND_UNIDADE U "
    "WHERE U.TUND_TIPO_UNIDADE IS DISTINCT FROM 'D' ORDER BY U.TUND_UNIDADE_PK");
// Network codes are text, so their marks sit in rbas_valor_string, while units and brands use
// rbas_valor_number.
const QString SQL_REDES = QStringLiteral(
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM rbas_sel_manut_aliq WHERE rbas_tipo_selecao = 22 "
    "AND rbas_valor_string = R.TTES_REDE_CARTAO_PK) THEN '[X]' ELSE '[ ]' END AS SEL, "
    "R.TTES_REDE_CARTAO_PK AS COD, R.TTES_NOME FROM TTES_REDE_CARTAO R "
    "ORDER BY R.TTES_REDE_CARTAO_PK");
const QString SQL_OPERADORAS = QStringLiteral(
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM rbas_sel_manut_aliq WHERE rbas_tipo_selecao = 23 "
    "AND rbas_valor_number = O.TTES_OPERADORA_CARTAO_PK) THEN '[X]' ELSE '[ ]' END AS SEL, "
    "O.TTES_OPERADORA_CARTAO_PK AS COD, O.TTES_NOME FROM TTES_OPERADORA_CARTAO O "
    "ORDER BY O.TTES_OPERADORA_CARTAO_PK");
// A kind without rows means all; a brand only with the networks whose list accepts it.
const QString SQL_DADOS = QStringLiteral(
    "SELECT U.TUND_FANTASIA, R.TTES_NOME AS REDE, O.TTES_NOME AS OPERADORA, "
    "L.TLNK_IDENTIFICADOR_ESTAB, U.TUND_UNIDADE_PK AS UNIDADE, R.TTES_REDE_CARTAO_PK AS COD_REDE, "
    "O.TTES_OPERADORA_CARTAO_PK AS COD_OPERADORA FROM TUND_UNIDADE U "
    "CROSS JOIN TTES_REDE_CARTAO R JOIN TTES_OPERADORA_CARTAO O ON "
    "',' || R.TTES_OPERADORAS_ACEITAS || ',' LIKE '%,' || O.TTES_OPERADORA_CARTAO_PK || ',%' "
    "LEFT JOIN TLNK_UNID_OPERADORA_CARTAO L ON L.TLNK_UNIDADE_FK_PK = U.TUND_UNIDADE_PK "
    "AND L.TLNK_OPERADORA_CARTAO_FK_PK = O.TTES_OPERADORA_CARTAO_PK "
    "AND L.TLNK_REDE_AUTORIZ_FK_PK = R.TTES_REDE_CARTAO_PK "
    "WHERE U.TUND_TIPO_UNIDADE IS DISTINCT FROM 'D' "
    "AND (NOT EXISTS (SELECT 1 FROM rbas_sel_manut_aliq WHERE rbas_tipo_selecao = 21) OR "
    "U.TUND_UNIDADE_PK IN (SELECT rbas_valor_number FROM rbas_sel_manut_aliq "
    "WHERE rbas_tipo_selecao = 21)) "
    "AND (NOT EXISTS (SELECT 1 FROM rbas_sel_manut_aliq WHERE rbas_tipo_selecao = 22) OR "
    "R.TTES_REDE_CARTAO_PK IN (SELECT rbas_valor_string FROM rbas_sel_manut_aliq "
    "WHERE rbas_tipo_selecao = 22)) "
    "AND (NOT EXISTS (SELECT 1 FROM rbas_sel_manut_aliq WHERE rbas_tipo_selecao = 23) OR "
    "O.TTES_OPERADORA_CARTAO_PK IN (SELECT rbas_valor_number FROM rbas_sel_manut_aliq "
    "WHERE rbas_tipo_selecao = 23)) "
    "ORDER BY U.TUND_UNIDADE_PK, R.TTES_REDE_CARTAO_PK, O.TTES_OPERADORA_CARTAO_PK");
// Tells GravarIdentificador whether the link already exists. Its values are bound by position, in
// the order unit, operator, network.
const QString SQL_DADOS_ATUAIS = QStringLiteral(
    "SELECT TLNK_IDENTIFICADOR_ESTAB FROM TLNK_UNID_OPERADORA_CARTAO WHERE TLNK_UNIDADE_FK_PK = "
    ":unidade AND TLNK_OPERADORA_CARTAO_FK_PK = :Operadora AND TLNK_REDE_AUTORIZ_FK_PK = :rede");
// Every value is bound.
const QString SQL_DELETE = QStringLiteral(
    "delete from tlnk_unid_operadora_cartao where  TLNK_UNIDADE_FK_PK = :unidade and "
    "TLNK_OPERADORA_CARTAO_FK_PK = :operadora and TLNK_REDE_AUTORIZ_FK_PK = :rede");
const QString SQL_UPDATE = QStringLiteral(
    "update tlnk_unid_operadora_cartao set TLNK_IDENTIFICADOR_ESTAB = :identificador where  "
    "TLNK_UNIDADE_FK_PK = :unidade and TLNK_OPERADORA_CARTAO_FK_PK = :operadora and "
    "TLNK_REDE_AUTORIZ_FK_PK = :rede");
const QString SQL_INSERT = QStringLiteral(
    "Insert into tlnk_unid_operadora_cartao (TLNK_UNIDADE_FK_PK,TLNK_OPERADORA_CARTAO_FK_PK,"
    "TLNK_IDENTIFICADOR_ESTAB,TLNK_REDE_AUTORIZ_FK_PK) values (:unidade,:operadora,"
    ":identificador,:rede)");
// Numeric and text codes live in separate columns of the mark table, hence one pair of statements
// for each; toggle picks by kind.
const QString SQL_SEL_DELETE_NUMBER = QStringLiteral(
    "delete from rbas_sel_manut_aliq where rbas_tipo_selecao = :tipo and rbas_valor_number = "
    ":valor");
const QString SQL_SEL_DELETE_STRING = QStringLiteral(
    "delete from rbas_sel_manut_aliq where rbas_tipo_selecao = :tipo and rbas_valor_string = "
    ":valor");
const QString SQL_SEL_INSERT_NUMBER = QStringLiteral(
    "insert into rbas_sel_manut_aliq (rbas_tipo_selecao,rbas_valor_number) values (:tipo,:valor)");
const QString SQL_SEL_INSERT_STRING = QStringLiteral(
    "insert into rbas_sel_manut_aliq (rbas_tipo_selecao,rbas_valor_String) values (:tipo,:valor)");

// Must equal the text that the CASE expressions above produce, or toggle would take a marked row
// for an unmarked one.
const QString SMarcado = QStringLiteral("[X]");
const QString SConfirmaExclusao =
    QStringLiteral("Confirma exclusão da configuração do Estabelecimento?");

} // namespace

TManCadTEFOperadoraXAutorizadora::TManCadTEFOperadoraXAutorizadora(QWidget *owner)
    : TTPLModalDataForm(owner)
{
    setObjectName(QStringLiteral("ManCadTEFOperadoraXAutorizadora"));
    setWindowTitle(QStringLiteral("Manutenção dados TEF - Operadora X Autorizadora "));
    SetTopBarCaption(windowTitle());

    QRY_UNIDADES = ManQuery(this, "QRY_UNIDADES", SQL_UNIDADES);
    ManField(QRY_UNIDADES, "SEL", TNFieldType::String, 3, QStringLiteral("Sel."));
    ManField(QRY_UNIDADES, "COD", TNFieldType::Integer, 0, QStringLiteral("Unid."));
    ManField(QRY_UNIDADES, "TUND_FANTASIA", TNFieldType::String, 60, QStringLiteral("Fantasia"));
    QRY_REDES_AUT = ManQuery(this, "QRY_REDES_AUT", SQL_REDES);
    ManField(QRY_REDES_AUT, "SEL", TNFieldType::String, 3, QStringLiteral("Sel"));
    ManField(QRY_REDES_AUT, "COD", TNFieldType::String, 20, QStringLiteral("Cód."));
    ManField(QRY_REDES_AUT, "TTES_NOME", TNFieldType::String, 50, QStringLiteral("Descrição"));
    QRY_OPERADORAS = ManQuery(this, "QRY_OPERADORAS", SQL_OPERADORAS);
    ManField(QRY_OPERADORAS, "SEL", TNFieldType::String, 3, QStringLiteral("Sel."));
    ManField(QRY_OPERADORAS, "COD", TNFieldType::Integer, 0, QStringLiteral("Cód."));
    ManField(QRY_OPERADORAS, "TTES_NOME", TNFieldType::String, 50, QStringLiteral("Descrição"));
    // The accepted brands are matched inside a comma list wrapped in commas: '1,12' becomes
    // ',1,12,', where brand 12 finds ',12,' but brand 2 finds nothing. The left join keeps
    // combinations without a link, with a null identifier, so that one can be typed in.
    QRY_DADOS = ManQuery(this, "QRY_DADOS", SQL_DADOS);
    ManField(QRY_DADOS, "TUND_FANTASIA", TNFieldType::String, 60, QStringLiteral("Unidade"))
        ->SetReadOnly(true);
    ManField(QRY_DADOS, "REDE", TNFieldType::String, 50, QStringLiteral("Rede Autorizadora"))
        ->SetReadOnly(true);
    ManField(QRY_DADOS, "OPERADORA", TNFieldType::String, 50,
             QStringLiteral("Operadora (Bandeira)"))
        ->SetReadOnly(true);
    // The one field of this list left editable; the names around it are read-only.
    ManField(QRY_DADOS, "TLNK_IDENTIFICADOR_ESTAB", TNFieldType::String, 20,
             QStringLiteral("Ident. Estabelecimento"));
    // These fields carry the key of the link to GravarIdentificador without being shown. COD_REDE
    // is text of up to 20 characters, the other two are integers.
    for (const char *hidden : {"UNIDADE", "COD_REDE", "COD_OPERADORA"}) {
        TNField *f = ManField(QRY_DADOS, hidden,
                              hidden == QLatin1String("COD_REDE") ? TNFieldType::String
                                                                  : TNFieldType::Integer,
                              hidden == QLatin1String("COD_REDE") ? 20 : 0, QString());
        f->SetVisible(false);
        f->SetReadOnly(true);
    }
    // The list is a join, so a post goes no further than the cache. GravarIdentificador does the
    // real write and then accepts or drops the cached change.
    QRY_DADOS->SetCachedUpdates(true);
    QRY_DADOS_ATUAIS = ManQuery(this, "QRY_DADOS_ATUAIS", SQL_DADOS_ATUAIS);

    QVBoxLayout *root = AddCardClient(*this);
    QWidget *client = root->parentWidget();
    auto *selections = new QHBoxLayout;
    root->addLayout(selections, 1);
    // Builds one captioned grid and adds it to the row with equal stretch, so the three selections
    // share the width evenly.
    auto grid = [this, client, selections](const char *name, const QString &caption, TNQuery *q) {
        auto *box = new QVBoxLayout;
        box->addWidget(new QLabel(caption, client));
        auto *g = ManNamed(new TNDBGrid(client), name);
        g->SetDataSet(q);
        box->addWidget(g, 1);
        selections->addLayout(box, 1);
        return g;
    };
    GRD_UNIDADES = grid("GRD_UNIDADES", QStringLiteral("Unidade de Negócios"), QRY_UNIDADES);
    GRD_REDES_AUT = grid("GRD_REDES_AUT", QStringLiteral("Redes Autorizadoras"), QRY_REDES_AUT);
    GRD_OPERADORAS =
        grid("GRD_OPERADORAS", QStringLiteral("Operadoras(Bandeiras)"), QRY_OPERADORAS);
    // Any cell of the unit grid toggles; in the other two only the "Sel." column.
    connect(GRD_UNIDADES, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &) { toggle(GRD_UNIDADES, 21); });
    // The init-captures are needed because structured bindings cannot be captured by plain name
    // before C++20.
    for (auto [g, kind] : {std::pair{GRD_REDES_AUT, 22}, std::pair{GRD_OPERADORAS, 23}})
        OnMarkColumnClick(g, this, [this, g = g, kind = kind] { toggle(g, kind); });

    root->addWidget(new QLabel(QStringLiteral("Dados Filtrados"), client));
    LBL_DADOS_SELECIONADOS = ManLabel(client, "LBL_DADOS_SELECIONADOS", QString());
    root->addWidget(LBL_DADOS_SELECIONADOS);
    GRD_DADOS = ManNamed(new TNDBGrid(client), "GRD_DADOS");
    GRD_DADOS->SetDataSet(QRY_DADOS);
    GRD_DADOS->SetCellEditing(true);
    GRD_DADOS->SetSortByTitle(true);
    root->addWidget(GRD_DADOS, 2);
    BtnFechar = ManPushButton(root, client, "BtnFechar", QStringLiteral("Fechar"), this,
                              [this] { BtnFecharClick(); });
}

// The order matters: the marks are deleted before the selection queries open, so that these come
// up unmarked and LoadDados starts with an unfiltered list.
void TManCadTEFOperadoraXAutorizadora::NFormCreate()
{
    TTPLModalDataForm::NFormCreate();
    // Set before any row can be edited, because a post without the handler would change the cache
    // and not the table.
    QRY_DADOS->AfterPost = [this](TNQuery &q) { GravarIdentificador(q); };
    ExecuteSQL(*GetDatabase(), QStringLiteral("delete from rbas_sel_manut_aliq"));
    for (TNQuery *q : {QRY_UNIDADES, QRY_REDES_AUT, QRY_OPERADORAS})
        q->Open();
    LoadDados();
}

void TManCadTEFOperadoraXAutorizadora::LoadDados()
{
    // Read before closing and set again after opening, so that a sort chosen by a column title
    // survives the reload. When it is empty, the ORDER BY of the query stands.
    const QString order = QRY_DADOS->IndexFieldNames();
    QRY_DADOS->Close();
    QRY_DADOS->Open();
    if (!order.isEmpty())
        QRY_DADOS->SetIndexFieldNames(order);
    // Counts combinations, not stored links: 2 units with 3 networks that each accept 2 brands
    // give 12.
    LBL_DADOS_SELECIONADOS->setText(QStringLiteral("Dados Selecionados: ") +
                                    QString::number(QRY_DADOS->RecordCount()));
}

// Flips the mark of the current row in the database rather than in the grid. `kind` must belong to
// the grid passed in, since it selects both the rows of the mark table and the type of the code.
void TManCadTEFOperadoraXAutorizadora::toggle(TNDBGrid *grid, int kind)
{
    TNQuery *q = grid->DataSet();
    if (!q || !q->Active() || q->IsEmpty())
        return;
    const bool marked = q->FieldByName(QStringLiteral("SEL"))->AsString() == SMarcado;
    // Kind 22, the networks, is the one with text codes.
    const bool text = kind == 22;
    const QVariant value = text ? QVariant(q->FieldByName(QStringLiteral("COD"))->AsString())
                                : QVariant(q->FieldByName(QStringLiteral("COD"))->AsInteger());
    const QString sql = marked ? (text ? SQL_SEL_DELETE_STRING : SQL_SEL_DELETE_NUMBER)
                               : (text ? SQL_SEL_INSERT_STRING : SQL_SEL_INSERT_NUMBER);
    // For an unmarked unit 5 this inserts the pair 21 and 5; the next toggle finds "[X]" and
    // deletes that same pair.
    ExecuteSQL(*GetDatabase(), sql,
               {{QStringLiteral("tipo"), kind}, {QStringLiteral("valor"), value}});
    // SEL is computed by the query, so the new mark appears only after reopening; the key brings
    // the grid back to the same row.
    ReopenAtKey(*q, QStringLiteral("COD"));
    // The result list filters on the marks and has to follow each change.
    LoadDados();
}

namespace {

// Runs one write in its own committed transaction; a refused one is rolled back and its error
// shown, so that a lost identifier never goes unnoticed.
bool writeLink(TNSession &session, const QString &sql, const QVariantMap &params)
{
    try {
        TNTransaction transaction(session);
        session.ExecSQL(sql, params);
        transaction.commit();
        return true;
    } catch (const std::exception &e) {
        // By the time this runs the transaction object has already been destroyed, so it is not
        // held open while the dialog waits for the user.
        ShowDialog(QString::fromUtf8(e.what()), QStringLiteral("Atenção"), doOk, diStop, dbOk);
        return false;
    }
}

} // namespace

// Runs after each post in the result list. A blank identifier deletes the link once confirmed; any
// other text updates the link or inserts it if there is none yet.
void TManCadTEFOperadoraXAutorizadora::GravarIdentificador(TNQuery &row)
{
    const QString typed = row.FieldByName(QStringLiteral("TLNK_IDENTIFICADOR_ESTAB"))->AsString();
    const QVariantMap keys{
        {QStringLiteral("unidade"), row.FieldByName(QStringLiteral("UNIDADE"))->AsInteger()},
        {QStringLiteral("operadora"),
         row.FieldByName(QStringLiteral("COD_OPERADORA"))->AsInteger()},
        {QStringLiteral("rede"), row.FieldByName(QStringLiteral("COD_REDE"))->AsString()}};
    bool written = true;
    // Spaces alone count as blank. The trimming serves this test only, and the identifier is
    // stored just as it was typed.
    if (typed.trimmed().isEmpty()) {
        if (ShowDialog(SConfirmaExclusao, QStringLiteral("Atenção"), doYesNo, diQuestion, dbNo) !=
            drYes) {
            // A refused deletion writes nothing to the database, but the cached edit must still be
            // settled so that it does not stay pending.
            row.CommitUpdates(); // the empty cell stays until the list is reloaded
            return;
        }
        // If the combination had no link, the statement matches no rows and still counts as
        // written.
        written = writeLink(*GetDatabase(), SQL_DELETE, keys);
    } else {
        // The list follows the placeholders of SQL_DADOS_ATUAIS, so its order must not change. The
        // result chooses between update and insert below.
        const bool exists =
            OpenQuery(*QRY_DADOS_ATUAIS, QVariantList{keys.value(QStringLiteral("unidade")),
                                                      keys.value(QStringLiteral("operadora")),
                                                      keys.value(QStringLiteral("rede"))});
        QRY_DADOS_ATUAIS->Close();
        // The write statements bind by name, so the identifier can be added to the key values in
        // any order.
        QVariantMap params = keys;
        params.insert(QStringLiteral("identificador"), typed);
        written = writeLink(*GetDatabase(), exists ? SQL_UPDATE : SQL_INSERT, params);
    }
    // The cached change is accepted only once the database holds it, which keeps the grid from
    // showing an identifier that was refused.
    if (written)
        row.CommitUpdates();
    else
        row.CancelUpdates(); // the row shows its stored value again
}

void TManCadTEFOperadoraXAutorizadora::BtnFecharClick()
{
    // Sends the key instead of closing directly, so the button and the Escape key share the path
    // in keyPressEvent.
    SendEscape(this);
}

void TManCadTEFOperadoraXAutorizadora::keyPressEvent(QKeyEvent *event)
{
    // As a task of the main window the form is closed by its host, which then shows the task
    // before it.
    if (event->key() == Qt::Key_Escape) {
        CloseActiveChild();
        // Returns without calling the base class, so Escape gets no second handling there.
        return;
    }
    TTPLModalDataForm::keyPressEvent(event);
}
