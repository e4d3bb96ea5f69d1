/*
 * Lets the user pick one of the SQL commands granted to them and splits its stored text into
 * runnable SQL and comment block. Execute runs the filter once, shows the form and returns what
 * Choose left in FResult. btnFiltrarClick rebuilds the query from the ticked boxes, with the code
 * search excluding the other three. A double click or Enter in the grid leads to Choose, which
 * passes the text through SplitCommandText and ends the modal run.
 */
#include "stores_pos/mov_execucao_sql_selecao.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndbctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The join with TLNK_COMANDO_USUARIO limits the list to commands linked to the user; the
// conditions below are appended to this WHERE, which is why each starts with " AND".
const QString SQL_BASE = QStringLiteral(
    "SELECT TSYS_COMANDO_SQL.TSYS_COMANDO_PK, TSYS_COMANDO_SQL.TSYS_CHAVE_UK, "
    "TSYS_COMANDO_SQL.TSYS_TITULO, TSYS_COMANDO_SQL.TSYS_OBSERVACAO, "
    "TSYS_COMANDO_SQL.TSYS_COMANDO FROM TSYS_COMANDO_SQL JOIN TLNK_COMANDO_USUARIO ON "
    "TSYS_COMANDO_SQL.TSYS_COMANDO_PK = TLNK_COMANDO_USUARIO.TLNK_COMANDO_FK_PK WHERE "
    "TLNK_COMANDO_USUARIO.TLNK_USUARIO_FK_PK = :TLNK_USUARIO_FK_PK");
// The search text is a bound value (the code a bound number).
const QString SQL_CODIGO = QStringLiteral(" AND TSYS_COMANDO_SQL.TSYS_COMANDO_PK = :CODIGO");
// COALESCE turns a null search into an empty one. Without it the whole pattern would be null and
// no row would match; with it the pattern is "%%", which matches every title that is not null.
const QString SQL_TITULO =
    QStringLiteral(" AND TSYS_COMANDO_SQL.TSYS_TITULO LIKE '%' || COALESCE(:PESQUISA, '') || '%' ");
const QString SQL_CHAVE = QStringLiteral(
    " AND TSYS_COMANDO_SQL.TSYS_CHAVE_UK LIKE '%' || COALESCE(:PESQUISA, '') || '%' ");
const QString SQL_COMANDO = QStringLiteral(
    " AND TSYS_COMANDO_SQL.TSYS_COMANDO LIKE '%' || COALESCE(:PESQUISA, '') || '%' ");
const QString SQL_ORDER = QStringLiteral(" ORDER BY TSYS_COMANDO_SQL.TSYS_COMANDO_PK");
const QString SMascaraCodigo = QStringLiteral("0000000000;0; ");

} // namespace

TComandoEscolhido SplitCommandText(const QString &text)
{
    TComandoEscolhido c;
    // Everything after the first "}" is the SQL. A text without "}" is all SQL and its block stays
    // empty.
    const qsizetype close = text.indexOf(QLatin1Char('}'));
    QString sql = close < 0 ? text : text.mid(close + 1);
    // Variables are stored as "&NAME" and run as ":NAME". An "&" is converted only after a space
    // or one of the listed operators and the opening bracket; elsewhere it stays. "{x} SELECT A
    // FROM T WHERE B=&COD" becomes "SELECT A FROM T WHERE B=:COD " with one space at the end.
    sql.replace(QStringLiteral(" &"), QStringLiteral(" :"));
    sql = sql.trimmed() + QLatin1Char(' ');
    const char *const pairs[][2] = {{"=&", "=:"}, {">=&", ">=:"}, {"<=&", "<=:"}, {"<>&", "<>:"},
                                    {"<&", "<:"}, {">&", ">:"},   {"(&", "(:"}};
    for (const auto &p : pairs)
        sql.replace(QLatin1String(p[0]), QLatin1String(p[1]));
    c.SQL = sql;
    // From the first "{", as many characters as the position of the first "}".
    if (close >= 0)
        c.Block = text.mid(qMax<qsizetype>(text.indexOf(QLatin1Char('{')), 0), close + 1);
    return c;
}

TMovExecucaoSQLSelecao::TMovExecucaoSQLSelecao(QWidget *owner) : TTPLCustomForm(owner)
{
    setObjectName(QStringLiteral("MovExecucaoSQLSelecao"));
    setWindowTitle(QStringLiteral("Seleção dos comandos em SQL"));
    SetTopBarCaption(windowTitle());

    QRY_COMANDOS = ManNamed(new TNQuery(this), "QRY_COMANDOS");
    auto add = [this](const char *name, TNFieldType type, int size, const QString &label,
                      bool visible) {
        TNField *f = QRY_COMANDOS->AddField(QLatin1String(name), type, size);
        f->SetDisplayLabel(label);
        f->SetVisible(visible);
    };
    add("TSYS_COMANDO_PK", TNFieldType::Integer, 0, QStringLiteral("Código"), true);
    add("TSYS_CHAVE_UK", TNFieldType::String, 15, QStringLiteral("Chave Única"), true);
    add("TSYS_TITULO", TNFieldType::String, 150, QStringLiteral("Título"), true);
    add("TSYS_OBSERVACAO", TNFieldType::String, 200, QStringLiteral("Observação"), false);
    add("TSYS_COMANDO", TNFieldType::Memo, 0, QStringLiteral("Comando"), false);

    // The cast relies on the client panel having a QVBoxLayout; the search group, grid and memo
    // are stacked in it in that order.
    auto *client = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());
    auto *group = new QGroupBox(QStringLiteral("Pesquisa"), FClientConteinerPanel);
    group->setObjectName(QStringLiteral("GRP_PESQUISA"));
    auto *row = new QHBoxLayout(group);
    EDT_PESQUISA = ManNamed(new TNLineEdit(group), "EDT_PESQUISA");
    EDT_PESQUISA->setToolTip(QStringLiteral("A pesquisa é efetuada de forma única para o código"));
    EDT_PESQUISA->installEventFilter(this);
    row->addWidget(EDT_PESQUISA, 1);
    auto box = [group, row](const char *name, const QString &caption) {
        auto *b = ManNamed(new QCheckBox(caption, group), name);
        row->addWidget(b);
        return b;
    };
    CHK_CODIGO = box("CHK_CODIGO", QStringLiteral("Código"));
    CHK_TITULO = box("CHK_TITULO", QStringLiteral("Título"));
    CHK_IDENTIFICADOR = box("CHK_IDENTIFICADOR", QStringLiteral("Identificador"));
    CHK_COMANDO = box("CHK_COMANDO", QStringLiteral("Comando"));
    btnFiltrar = ManNamed(new QPushButton(QStringLiteral("Filtrar"), group), "btnFiltrar");
    btnFiltrar->setAutoDefault(false);
    row->addWidget(btnFiltrar);
    client->addWidget(group);
    // `clicked` is emitted for the user's clicks and not by setChecked, so the handlers can change
    // each other's boxes without calling one another.
    connect(CHK_CODIGO, &QCheckBox::clicked, this, [this] { CodigoClick(); });
    for (QCheckBox *b : {CHK_TITULO, CHK_IDENTIFICADOR, CHK_COMANDO})
        connect(b, &QCheckBox::clicked, this, [this, b] { OtherBoxClick(b); });
    connect(btnFiltrar, &QPushButton::clicked, this, [this] { btnFiltrarClick(); });

    gridSQL = ManNamed(new TNDBGrid(FClientConteinerPanel), "gridSQL");
    gridSQL->SetDataSet(QRY_COMANDOS);
    gridSQL->installEventFilter(this);
    connect(gridSQL, &QAbstractItemView::doubleClicked, this, [this] { Choose(); });
    client->addWidget(gridSQL, 1);
    MEM_OBSERVACAO = ManNamed(new TNDBMemo(FClientConteinerPanel), "MEM_OBSERVACAO");
    MEM_OBSERVACAO->SetDataSet(QRY_COMANDOS);
    MEM_OBSERVACAO->SetDataField(QStringLiteral("TSYS_OBSERVACAO"));
    MEM_OBSERVACAO->SetReadOnly(true);
    MEM_OBSERVACAO->setMaximumHeight(80);
    client->addWidget(MEM_OBSERVACAO);
}

bool TMovExecucaoSQLSelecao::Execute(TComandoEscolhido &chosen)
{
    // Reset first, so a choice from an earlier run does not count when this one is closed without
    // choosing.
    FChosen = false;
    btnFiltrarClick();
    ShowModal();
    if (FChosen)
        chosen = FResult;
    return FChosen;
}

void TMovExecucaoSQLSelecao::btnFiltrarClick()
{
    QString sql = SQL_BASE;
    const QString text = EDT_PESQUISA->Text().trimmed();
    // The ticked conditions are joined by AND: with title and command ticked, a row needs the text
    // in both. With no box ticked the search text is not used and all granted commands are listed.
    if (CHK_CODIGO->isChecked())
        sql += SQL_CODIGO;
    if (CHK_TITULO->isChecked())
        sql += SQL_TITULO;
    if (CHK_IDENTIFICADOR->isChecked())
        sql += SQL_CHAVE;
    if (CHK_COMANDO->isChecked())
        sql += SQL_COMANDO;
    sql += SQL_ORDER;
    QRY_COMANDOS->Close();
    QRY_COMANDOS->SetSession(GetDatabase());
    QRY_COMANDOS->SetSQL(sql);
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    QRY_COMANDOS->SetParam(QStringLiteral("TLNK_USUARIO_FK_PK"), info.UserID);
    if (QRY_COMANDOS->HasParam(QStringLiteral("CODIGO"))) {
        // A text that is not a number, an empty one included, binds null. "= NULL" is never true
        // in SQL, so the list comes out empty instead of failing.
        bool ok = false;
        const qlonglong code = text.toLongLong(&ok);
        QRY_COMANDOS->SetParam(QStringLiteral("CODIGO"), ok ? QVariant(code) : QVariant());
    }
    // The parameter exists only when a text condition was added, hence the test. The text is bound
    // as typed, untrimmed, unlike the code.
    if (QRY_COMANDOS->HasParam(QStringLiteral("PESQUISA")))
        QRY_COMANDOS->SetParam(QStringLiteral("PESQUISA"), EDT_PESQUISA->Text());
    QRY_COMANDOS->Open();
    QRY_COMANDOS->First();
}

void TMovExecucaoSQLSelecao::Choose()
{
    // A double click or Enter can come with no row to take; the form then stays open.
    if (!QRY_COMANDOS->Active() || QRY_COMANDOS->IsEmpty())
        return;
    FResult =
        SplitCommandText(QRY_COMANDOS->FieldByName(QStringLiteral("TSYS_COMANDO"))->AsString());
    FResult.Title = QRY_COMANDOS->FieldByName(QStringLiteral("TSYS_TITULO"))->AsString();
    FResult.Observation = QRY_COMANDOS->FieldByName(QStringLiteral("TSYS_OBSERVACAO"))->AsString();
    // The result is complete before the form is closed, because Execute copies FResult as soon as
    // ShowModal returns.
    FChosen = true;
    SetModalResult(1);
}

void TMovExecucaoSQLSelecao::CodigoClick()
{
    for (QCheckBox *b : {CHK_TITULO, CHK_IDENTIFICADOR, CHK_COMANDO})
        b->setChecked(false);
    // The old text is cleared before the mask is set, so nothing typed for a title stays under the
    // code mask.
    EDT_PESQUISA->SetText(QString());
    EDT_PESQUISA->SetEditMask(SMascaraCodigo);
}

void TMovExecucaoSQLSelecao::OtherBoxClick(QCheckBox *box)
{
    // The click has already ticked the box when this runs, so it is unticked again while the code
    // search is on.
    if (CHK_CODIGO->isChecked())
        box->setChecked(false);
    EDT_PESQUISA->SetEditMask(QString());
}

bool TMovExecucaoSQLSelecao::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == EDT_PESQUISA) {
                // Enter goes through the button, so it takes the same path as a mouse click;
                // returning true keeps the key from the form.
                btnFiltrar->click();
                return true;
            }
            if (watched == gridSQL) {
                Choose();
                return true;
            }
        }
    }
    return TTPLCustomForm::eventFilter(watched, event);
}
