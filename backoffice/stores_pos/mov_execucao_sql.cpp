/*
 * Runs an SQL command picked from a list and shows its rows in a grid, where columns can be
 * sorted, formatted, aligned and exported. LoadCommand fills the read-only memo; FConfirmClick
 * screens the text, asks for its parameters and opens the rows through openRows, which shows a
 * wait window and lets the user cancel. FRunSQL and FRunValues keep what was last run, so the
 * wizard export can repeat it even if another command has been loaded since. Each run gets a new
 * FExecute, while the text export walks the one already open.
 */
#include "stores_pos/mov_execucao_sql.h"

#include "core/common/nencoding.h"
#include "core/common/nfiles.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsqltext.h"
#include "shell/modules/dm_system.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_modal_form_holder.h"
#include "stores_pos/mov_execucao_sql_params.h"
#include "stores_pos/mov_execucao_sql_selecao.h"
#include "stores_pos/readonly_runner.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/forms/modalpresenter.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"
#include "ui/wizard/nqueryexportwizard.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

const QString STituloInicial = QStringLiteral("<<Título>>");
const QString SRecuperando = QStringLiteral("Recuperando os dados");
const QString STotal = QStringLiteral("Total de registros recuperados: ");
// %1 takes the number of rows actually fetched, since the run can also stop at a limit on bytes.
const QString SLimite = QStringLiteral(" (limite de %1 registros atingido: há mais registros)");
const QString SCriandoIndices = QStringLiteral("Criando indices para ordenação");
const QString SIndexando = QStringLiteral("Indexando registros");
const QString SNaoFormatou = QStringLiteral("Não foi possível formatar.");
const QString SNaoRemoveu = QStringLiteral("Não foi possível remover formatação.");
const QString SExportou = QStringLiteral("Exportação executada com sucesso!");
const QString SErroExportacao = QStringLiteral("Erro na exportação de texto");
const QString SExibirSQL = QStringLiteral("Exibir &SQL");
const QString SInibirSQL = QStringLiteral("Inibir &SQL");
const QString SUsuarios =
    QStringLiteral("Não é possível executar este comando na tabela de cadastro de usuários.");
// Height of the grid in pixels while the SQL memo is shown.
const int kResultHeight = 250;

bool isNumeric(const TNField &field)
{
    return IsIntegerType(field.DataType()) || IsFloatType(field.DataType()) ||
           field.DataType() == TNFieldType::Currency;
}

} // namespace

// Returns the message that refuses the text, or an empty string to let it go on. Words are looked
// for anywhere and without regard to case, so a column called LAST_UPDATE is refused just like an
// UPDATE. They are tried in the listed order: a text with both INSERT and DELETE is reported for
// DELETE.
QString ScreenCommand(const QString &sql)
{
    const QString upper = sql.toUpper();
    for (const char *word : {"DELETE", "UPDATE", "CREATE", "INSERT"})
        if (upper.contains(QLatin1String(word)))
            return QStringLiteral("Não é possível executar o comando %1.").arg(QLatin1String(word));
    if (upper.contains(QLatin1String("TSYS_SENHA")))
        return SUsuarios;
    // The asterisk counts wherever it stands, so COUNT(*) on this table is refused as well as
    // SELECT *.
    if (upper.contains(QLatin1Char('*')) && upper.contains(QLatin1String("TSYS_USUARIO")))
        return SUsuarios;
    return QString();
}

TMovExecucaoSQL::TMovExecucaoSQL(QWidget *owner) : TTPLModalCustomForm(owner)
{
    setObjectName(QStringLiteral("MovExecucaoSQL"));
    setWindowTitle(QStringLiteral("Execução de Comandos em Linguagem SQL"));
    SetTopBarCaption(windowTitle());
    // The cast relies on the base form giving this panel a QVBoxLayout. Widgets appear from top to
    // bottom in the order they are added below.
    auto *client = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());

    TNPanel *top = ManButtonsPanel(FClientConteinerPanel);
    top->setObjectName(QStringLiteral("PNL_BOTOES"));
    FConfirm =
        ManButton(top, "FConfirm", QStringLiteral("Executar (F8)"), [this] { FConfirmClick(); });
    FLoad = ManButton(top, "FLoad", QStringLiteral("Ca&rregar..."), [this] { FLoadClick(); });
    FHelp = ManButton(top, "FHelp", QStringLiteral("&Formato de Dados"), [this] { FHelpClick(); });
    FSQL = ManButton(top, "FSQL", SExibirSQL, [this] { FSQLClick(); });
    static_cast<QHBoxLayout *>(top->layout())->addStretch();
    client->addWidget(top);

    FTitle = ManLabel(FClientConteinerPanel, "FTitle", STituloInicial);
    FTitle->setAlignment(Qt::AlignCenter);
    client->addWidget(FTitle);
    client->addWidget(ManLabel(FClientConteinerPanel, "", QStringLiteral("Observação")));
    EDT_OBSERVACAO = ManNamed(new TNMemo(FClientConteinerPanel), "EDT_OBSERVACAO");
    EDT_OBSERVACAO->setReadOnly(true);
    EDT_OBSERVACAO->setMaximumHeight(60);
    client->addWidget(EDT_OBSERVACAO);

    // The data formats, shown by "&Formato de Dados" and hidden by its "X".
    PNL_FORMATO = ManPanel(FClientConteinerPanel, "PNL_FORMATO");
    auto *formats = new QVBoxLayout(PNL_FORMATO);
    auto *head = new QHBoxLayout;
    head->addWidget(ManLabel(PNL_FORMATO, "", QStringLiteral("Formato de Dados")), 1);
    auto *close = ManNamed(new TNSpeedButton(PNL_FORMATO), "BTN_FECHAR_FORMATO");
    close->setText(QStringLiteral("X"));
    connect(close, &QAbstractButton::clicked, PNL_FORMATO, &QWidget::hide);
    head->addWidget(close);
    formats->addLayout(head);
    for (const QString &line :
         {QStringLiteral("Formato de Data: dd/mm/aaaa (31/01/2015)"),
          QStringLiteral("Formato Numérico Monetário: 1000.05"),
          QStringLiteral("Formato Lista: 1,2,3,4"), QStringLiteral("Formato Texto: texto")})
        formats->addWidget(ManLabel(PNL_FORMATO, "", line));
    PNL_FORMATO->hide();
    client->addWidget(PNL_FORMATO);

    MemoSQL = ManNamed(new TNMemo(FClientConteinerPanel), "MemoSQL");
    MemoSQL->setReadOnly(true);
    // The memo and the grid both send their key presses to eventFilter, which makes F8 work from
    // either of them.
    MemoSQL->installEventFilter(this);
    MemoSQL->hide();
    client->addWidget(MemoSQL, 1);

    gridResult = ManNamed(new TNDBGrid(FClientConteinerPanel), "gridResult");
    gridResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridResult->installEventFilter(this);
    gridResult->OnTitleClick = [this](TNCustomDBGrid &, int column) { ShowColumnMenu(column); };
    client->addWidget(gridResult, 1);

    TNPanel *bottom = ManButtonsPanel(FClientConteinerPanel);
    bottom->setObjectName(QStringLiteral("PNL_EXPORTAR"));
    FExportExcel = ManButton(bottom, "FExportExcel", QStringLiteral("Exportar"),
                             [this] { FExportExcelClick(); });
    FExportTexto = ManButton(bottom, "FExportTexto", QStringLiteral("Exportar"),
                             [this] { FExportTextoClick(); });
    static_cast<QHBoxLayout *>(bottom->layout())->addStretch();
    client->addWidget(bottom);
    FStatusPanel = ManLabel(FClientConteinerPanel, "FStatusPanel", QString());
    client->addWidget(FStatusPanel);

    // One menu serves all columns. Its actions read FMenuColumn when they are chosen, so
    // ShowColumnMenu must set it before the menu opens.
    FColumnMenu = ManNamed(new QMenu(this), "FColumnMenu");
    FColumnMenu->addAction(QStringLiteral("Ordenar"), this, [this] { SortColumn(FMenuColumn); });
    QMenu *format = FColumnMenu->addMenu(QStringLiteral("Formatar"));
    const struct
    {
        const char *caption, *format;
    } formatItems[] = {{"Número (,0.00)", ",0.00"},
                       {"Número (,0.000)", ",0.000"},
                       {"Data (dd/mm/yy)", "dd/mm/yy"},
                       {"Data (dd/mm/yyyy)", "dd/mm/yyyy"}};
    for (const auto &item : formatItems) {
        // Captured by value, because the action runs long after this loop has ended. The caption
        // goes through fromUtf8 for its accented letters; the format is plain ASCII.
        const QString f = QLatin1String(item.format);
        format->addAction(QString::fromUtf8(item.caption), this,
                          [this, f] { FormatColumn(FMenuColumn, f, false); });
    }
    format->addAction(QStringLiteral("Remover máscara"), this,
                      [this] { FormatColumn(FMenuColumn, QString(), true); });
    QMenu *align = FColumnMenu->addMenu(QStringLiteral("Alinhar"));
    align->addAction(QStringLiteral("Esquerda"), this,
                     [this] { AlignColumn(FMenuColumn, Qt::AlignLeft); });
    align->addAction(QStringLiteral("Centro"), this,
                     [this] { AlignColumn(FMenuColumn, Qt::AlignHCenter); });
    align->addAction(QStringLiteral("Direita"), this,
                     [this] { AlignColumn(FMenuColumn, Qt::AlignRight); });

    QEXP_EXECUT = new TNQueryExportWizard(this);
    QEXP_EXECUT->setObjectName(QStringLiteral("QEXP_EXECUT"));
    FExecuteSQL = ManNamed(new TNQuery(this), "FExecuteSQL");
    // Comes after the grid has been created, because newResult attaches the new query to it.
    // FExecute has to be null at this first call, as newResult deletes whatever it held before.
    newResult();
}

// Defined here, where TReadOnlyRunner is a complete type; destroying a unique_ptr to it needs
// that.
TMovExecucaoSQL::~TMovExecucaoSQL() = default;

void TMovExecucaoSQL::NFormShow()
{
    TTPLModalCustomForm::NFormShow();
    updateConfirm();
}

// Creates the runner on first use and keeps it for later runs. If reading the configuration
// throws, FRunner stays null and the next call tries again. It is called inside the try block of
// openRows, so such a failure reaches the user as an error text.
TReadOnlyRunner &TMovExecucaoSQL::runner()
{
    // The tool's own role, as the installation configures it; asked again until it is there.
    if (!FRunner) {
        const QString folder =
            QFileInfo(DM_SYSTEM->Kernel.RemoteConfig().FileName()).absolutePath();
        FRunner = std::make_unique<TReadOnlyRunner>(
            TConsultaConfig::Params(GetDatabase()->Params(), folder));
    }
    return *FRunner;
}

// Runs FRunSQL with FRunValues into the target, so both must be set beforehand. There are three
// outcomes: true when the rows are open, false with a text in error when something failed, and
// false with error still empty when the user cancelled. Callers tell the last two apart by that
// text.
bool TMovExecucaoSQL::openRows(TNQuery &target, QString &error)
{
    // The form takes no input while it waits, but keeps painting; Cancel stops the statement.
    FClientConteinerPanel->setEnabled(false);
    Wait.Show(SRecuperando, true);
    QMetaObject::Connection cancel;
    bool opened = false;
    try {
        TReadOnlyRunner &r = runner();
        // The button exists only once the wait window is shown, hence the connection after Show.
        // It captures the runner by reference and is cut again below, so that a later use of the
        // window does not cancel through it.
        if (TWaitDialog *window = Wait.Window())
            cancel =
                connect(window->btnCancel, &QAbstractButton::clicked, this, [&r] { r.Cancel(); });
        opened = r.Open(FRunSQL, FRunValues, target);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // Reached after success and after a caught error alike, so the window is hidden and the panel
    // enabled again in both cases. If no connection was made, disconnect simply returns false.
    disconnect(cancel);
    Wait.Hide();
    FClientConteinerPanel->setEnabled(true);
    return opened;
}

void TMovExecucaoSQL::newResult()
{
    // Fields are built anew at each run: formats and alignments last until the next one.
    TNQuery *previous = FExecute;
    FExecute = ManNamed(new TNQuery(this), "FExecute");
    gridResult->SetDataSet(FExecute);
    delete previous;
}

// Text made only of blanks counts as no command.
void TMovExecucaoSQL::updateConfirm()
{
    FConfirm->setEnabled(!MemoSQL->Text().trimmed().isEmpty());
}

// The names depend on the number of fields, so they are only good for one result and go before the
// next run. The query's order is reset only while it is open.
void TMovExecucaoSQL::dropSortIndexes()
{
    FSortIndexes.clear();
    FCurrentIndex.clear();
    if (FExecute->Active())
        FExecute->SetIndexFieldNames(QString());
}

void TMovExecucaoSQL::FConfirmClick()
{
    // F8 calls this method directly, without the button, so the disabled state has to be tested
    // here. The second test keeps a new run from starting while one is still waiting for the
    // server.
    if (!FConfirm->isEnabled() || (FRunner && FRunner->Running()))
        return;
    // The old result goes before the new text is checked. A refused command or a cancelled
    // parameter dialog therefore leaves an empty grid, not rows that belong to another command.
    dropSortIndexes();
    FExecute->Close();
    FStatusPanel->clear();
    const QString text = MemoSQL->Text();
    const QString refusal = ScreenCommand(text);
    RaiseValidationIf(refusal, !refusal.isEmpty(), MemoSQL);

    QHash<QString, QString> values;
    const QStringList names = TNSqlText::parse(text).names;
    if (!names.isEmpty()) {
        auto *dialog = new TMovExecucaoSQLParams(this, FBlock);
        QStringList pairs;
        const bool confirmed = dialog->Execute(names, pairs);
        dialog->deleteLater();
        if (!confirmed)
            return;
        for (const QString &pair : pairs) {
            // Only the first equals sign separates name from value: "FILTRO=a=b" gives the name
            // FILTRO and the value "a=b". Names are stored in upper case.
            const qsizetype equals = pair.indexOf(QLatin1Char('='));
            values.insert(AsciiUpper(pair.left(equals)), pair.mid(equals + 1));
        }
    }

    newResult();
    // Stored only after the screening and the dialog have passed, as openRows and the later wizard
    // export both read these two.
    FRunSQL = text;
    FRunValues = values;
    QString error;
    const bool opened = openRows(*FExecute, error);
    if (!opened) {
        FExecute->Close();
        // Raises only when there is an error text; with an empty one the method goes on to the
        // plain return.
        RaiseValidationIf(error, !error.isEmpty(), MemoSQL);
        return; // cancelled
    }
    FExecute->First();
    QString status = STotal + QString::number(FExecute->RecordCount());
    // FRunner is set by now, since openRows returned true. With 500 rows fetched and more left,
    // the panel shows the total 500 followed by the note on the limit of 500.
    if (FRunner->Truncated())
        status += SLimite.arg(FExecute->RecordCount()); // the rows or the bytes bound
    FStatusPanel->setText(status);
}

// Loads the command without running it; rows of an earlier run stay in the grid. The block is kept
// for the parameter dialog of the next run. Focus goes to the grid, where F8 is caught, because
// the memo is usually hidden.
void TMovExecucaoSQL::LoadCommand(const QString &sql, const QString &title,
                                  const QString &observation, const QString &block)
{
    MemoSQL->SetText(sql);
    FTitle->setText(QStringLiteral("<< ") + title + QStringLiteral(" >>"));
    EDT_OBSERVACAO->SetText(observation);
    FBlock = block;
    updateConfirm();
    gridResult->setFocus();
}

void TMovExecucaoSQL::FLoadClick()
{
    TComandoEscolhido chosen;
    bool found = false;
    {
        // The inner braces end the picker's life before LoadCommand changes this form and moves
        // the focus.
        const TModalFormHolder<TMovExecucaoSQLSelecao> picker(this);
        found = picker->Execute(chosen);
    }
    if (found)
        LoadCommand(chosen.SQL, chosen.Title, chosen.Observation, chosen.Block);
}

void TMovExecucaoSQL::FHelpClick()
{
    PNL_FORMATO->setVisible(!PNL_FORMATO->isVisible());
}

void TMovExecucaoSQL::FSQLClick()
{
    // isHidden tells whether the memo itself was hidden, whatever the state of its parents, so the
    // toggle does not depend on the form being on screen.
    const bool show = MemoSQL->isHidden();
    MemoSQL->setVisible(show);
    if (show)
        gridResult->setFixedHeight(kResultHeight);
    else {
        // setFixedHeight sets both the minimum and the maximum, so both have to be released for
        // the grid to take the free space again.
        gridResult->setMinimumHeight(0);
        gridResult->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    FSQL->setText(show ? SInibirSQL : SExibirSQL);
}

void TMovExecucaoSQL::ShowColumnMenu(int column)
{
    if (!FExecute->Active() || FExecute->IsEmpty() || !gridResult->ColumnField(column))
        return;
    // popup returns at once and the action comes later, so the column is remembered here.
    FMenuColumn = column;
    FColumnMenu->popup(QCursor::pos());
}

// Sorts ascending on the first click and changes direction when the same column is chosen again.
// With 3 fields, column 1 goes from "ix_1" to "ix_4" (3 + 1), and the third click finds a name
// other than "ix_1" and goes back to ascending. Choosing another column starts ascending.
void TMovExecucaoSQL::SortColumn(int column)
{
    TNField *field = gridResult->ColumnField(column);
    if (!field || !FExecute->Active())
        return;
    const int n = FExecute->FieldCount();
    if (FSortIndexes.isEmpty()) {
        Wait.Show(SCriandoIndices, false);
        for (int i = 0; i < 2 * n; ++i)
            FSortIndexes << QStringLiteral("ix_") + QString::number(i);
        Wait.Hide();
    }
    // "ix_" + i: column i ascending, without regard to case; "ix_" + (n + i): descending.
    Wait.Show(SIndexando, false);
    // The field's own index is used rather than the grid column, as the names are counted by
    // field.
    const int i = field->Index();
    const bool descending = FCurrentIndex == QStringLiteral("ix_") + QString::number(i);
    FCurrentIndex = QStringLiteral("ix_") + QString::number(descending ? n + i : i);
    try {
        if (descending)
            FExecute->SetIndexFieldNames(field->FieldName() + QStringLiteral(" DESC"));
        else
            FExecute->SetIndexFieldNames(field->FieldName(), true);
    } catch (...) {
        // The wait window is closed before the error travels on; otherwise it would stay open over
        // the form.
        Wait.Hide();
        throw;
    }
    Wait.Hide();
}

// A format that starts with "dd" is for dates and any other for numbers: ",0.00" on a date column
// is refused, and so is "dd/mm/yy" on a number. With remove set, the format is ignored and the
// mask is cleared on either kind of column.
void TMovExecucaoSQL::FormatColumn(int column, const QString &format, bool remove)
{
    TNField *field = gridResult->ColumnField(column);
    if (!field)
        return;
    const bool numeric = isNumeric(*field);
    const bool date = IsDateType(field->DataType());
    if (remove) {
        RaiseValidationIf(SNaoRemoveu, !numeric && !date, nullptr);
        field->SetDisplayFormat(QString());
    } else {
        const bool wantsDate = format.startsWith(QLatin1String("dd"));
        RaiseValidationIf(SNaoFormatou, wantsDate ? !date : !numeric, nullptr);
        field->SetDisplayFormat(format);
    }
    // A new format changes no data, so the grid is asked to repaint itself.
    gridResult->viewport()->update();
}

void TMovExecucaoSQL::AlignColumn(int column, Qt::Alignment alignment)
{
    TNField *field = gridResult->ColumnField(column);
    if (!field)
        return;
    // Whatever is neither right nor centre becomes left.
    field->SetAlignment(alignment == Qt::AlignRight     ? TNAlignment::Right
                        : alignment == Qt::AlignHCenter ? TNAlignment::Center
                                                        : TNAlignment::Left);
    gridResult->viewport()->update();
}

void TMovExecucaoSQL::FExportExcelClick()
{
    // An open result with rows is required, as it shows that FRunSQL and FRunValues hold a command
    // that has run.
    if (!FExecute->Active() || FExecute->IsEmpty() || (FRunner && FRunner->Running()))
        return;
    // The same text and values again, on the tool's connection, for the wizard.
    QString error;
    // The rows go into a query of their own, so the grid keeps its result, order and position
    // while the wizard works.
    if (!openRows(*FExecuteSQL, error)) {
        RaiseValidationIf(error, !error.isEmpty(), MemoSQL);
        return;
    }
    QEXP_EXECUT->ExportQuery(FExecuteSQL);
}

// Writes one line per row, without a line of column names. An open result without rows is accepted
// too and gives empty content. The values come from FExecute as it stands, with no new run on the
// server.
void TMovExecucaoSQL::FExportTextoClick()
{
    if (!FExecute->Active())
        return;
    QString folder = Zemora::getExistingDirectory(this, QStringLiteral("Selecione o destino:"));
    if (folder.isEmpty())
        return;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The file is put in place whole or not at all; a value holding the separator, a quote or a
    // line break is quoted, so that every line keeps its columns.
    bool ok = false;
    QString error;
    // The loop below moves the query's current row; with controls disabled the grid does not
    // follow each step.
    FExecute->DisableControls();
    try {
        // Marks the user's row, which is selected again once the last row has been read.
        const TNBookmark mark = FExecute->GetBookmark();
        QByteArray bytes;
        FExecute->First();
        while (!FExecute->Eof()) {
            QStringList line;
            for (TNField *field : FExecute->FieldList())
                line << DelimitedValue(field->AsString(), QLatin1Char(';'));
            bytes += ToWindows1252(line.join(QLatin1Char(';'))) + "\r\n";
            FExecute->Next();
        }
        if (FExecute->BookmarkValid(mark))
            FExecute->GotoBookmark(mark);
        ok = WriteWholeFile(folder + QStringLiteral("ExportTxt.txt"), bytes, &error);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // Stands after the catch so that the grid is connected again after a failure too.
    FExecute->EnableControls();
    // Puts the cause on a line of its own below the general message; without a cause only that
    // message is shown.
    if (!ok && !error.isEmpty())
        error.prepend(QLatin1Char('\n'));
    ShowDialog(ok ? SExportou : SErroExportacao + error, QString(), doOk, diInformation, dbOk);
}

void TMovExecucaoSQL::closeEvent(QCloseEvent *event)
{
    // A run waiting for the server is cancelled first: the form closes once it has ended.
    if (FRunner && FRunner->Running()) {
        FRunner->Cancel();
        event->ignore();
        return;
    }
    TTPLModalCustomForm::closeEvent(event);
}

// Returning true consumes the key, so neither the memo nor the grid handles F8 itself. Other keys
// and other objects go on to the base class.
bool TMovExecucaoSQL::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == MemoSQL || watched == gridResult) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_F8) {
        FConfirmClick();
        return true;
    }
    return TTPLModalCustomForm::eventFilter(watched, event);
}
