// The client beside bare Qt, under the program's application class and defaults (offscreen
// unless QT_QPA_PLATFORM names another platform), in the back-office tests' shell with the
// program's own wiring.
//
// The key lookup over 100,000 goods as a goods edit makes it: a key provider over the goods
// (code and name keys, a typed code looked up in the code, the name shown beside the edit).
// The first lookup of a new provider (as a form just opened has it) opens the query and locates
// a code near the end, later lookups search the rows already loaded, and the browse dialog of the
// edit's button reopens the query and finds a typed code. Beside each a bare Qt floor on the same
// connection: a QSqlQuery fetch with a linear search, and a QSqlQueryModel in a QTableView searched
// with the model's match().
//
// Opening a form from the main menu: the menu item's action triggered (through the event loop,
// as a click delivers it) until the form is shown in the main window and the event queue is
// empty. Beside it a bare Qt floor: a widget with as many labelled edits as the form has,
// filled after one executed query on the form's table, shown until the queue is empty. The
// form is closed with Esc between iterations, untimed. Counters: the form's edits, and the
// first open of the form in this process.
#include "app/startup.h"
#include "app/tests/menuwalk.h"
#include "core/db/ndataset.h"
#include "core/db/nfield.h"
#include "core/db/nsession.h"
#include "core/validation/nkeyprovider.h"
#include "shell/main/menutable.h"
#include "shell/modules/dm_system.h"
#include "testsupport/benchrun.h"
#include "testsupport/testenv.h"
#include "ui/browse/nbrowse.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/forms/modalpresenter.h"
#include "ui/zemoraui.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStringList>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

// The client's main window: the shell on this process's own central database (test catalogue
// loaded), the forms registered by the program's start-up, user 701 of units 1 and 2 holding
// every menu item, logged in at unit 1. Opened once per process.
class ClientBench : public MenuWalkFixture
{
public:
    void TestBody() override {}

    static ClientBench &open()
    {
        if (!bench) {
            bench = std::make_unique<ClientBench>();
            bench->SetUp();
        }
        return *bench;
    }

    // Closes the window and the shell while the application object is alive.
    static void close()
    {
        if (!bench)
            return;
        bench->TearDown();
        bench.reset();
    }

    TNSession &session() const { return DM_SYSTEM->DBSession; }
    QSqlDatabase database() const { return session().database(); }
    TMainForm &mainWindow() const { return *window; }
    // Activates the main window when a closed dialog left no window active (no window manager
    // hands the activation back).
    void activate() const
    {
        if (!QApplication::activeWindow())
            showActive(*window);
    }
    // Whether an exception reached the application's boundary or an error report was shown.
    bool failed() const { return !exceptions.isEmpty() || !errorReports(0).isEmpty(); }

    using MenuWalkFixture::letEventsRun;

protected:
    void SetUp() override
    {
        BusinessFixture::SetUp();
        QStringList rights;
        for (const TMenuEntry &e : MainMenuTable())
            rights << e.Key;
        MakeShellUser(701, QStringLiteral("senha"), {1, 2}, rights);
        if (!LoginAs(701, 1))
            throw std::runtime_error("benchmark user 701 could not log in");
        ShowMainWindow();
        letEventsRun();
    }

private:
    static inline std::unique_ptr<ClientBench> bench;
};

} // namespace

// --- key lookup ---------------------------------------------------------------------------------

namespace {

constexpr int kGoods = 100000;
// Goods 1,099,990 of 1,000,001 to 1,100,000 (secondary code 1): near the end in physical and in
// code order.
const QString kCodeNearEnd = QStringLiteral("1099990.00001");
const QString kTypedNearEnd = QStringLiteral("1099990");
const QString kGoodsSql =
    QStringLiteral("SELECT TMER_MERCADORIA.TMER_CODIGO_CALC, TMER_MERCADORIA.TMER_NOME, "
                   "TMER_MERCADORIA.TMER_REFERENCIA FROM TMER_MERCADORIA");
const QString kGoodsByCodeSql = kGoodsSql + QStringLiteral(" ORDER BY TMER_CODIGO_CALC");

// The shell with 100,000 goods beside the catalogue's, loaded once.
ClientBench &withGoods()
{
    ClientBench &bench = ClientBench::open();
    static bool loaded = false;
    if (!loaded) {
        ShellSql(QStringLiteral(
                     "DELETE FROM tmer_mercadoria WHERE tmer_codigo_pri_pk > 1000000;"
                     "INSERT INTO tmer_mercadoria (tmer_codigo_pri_pk, tmer_codigo_sec_pk, "
                     "tmer_nome, tmer_referencia) SELECT 1000000 + g, 1, "
                     "(ARRAY['AÇÚCAR CRISTAL ', 'PÃO DE QUEIJO ', 'FEIJÃO CARIOCA '])[1 + g % 3] "
                     "|| g, 'REF-' || g FROM generate_series(1, %1) g;"
                     "ANALYZE tmer_mercadoria;")
                     .arg(kGoods));
        loaded = true;
    }
    return bench;
}

// The goods lookup as the goods forms declare it.
struct GoodsLookup
{
    GoodsLookup(TNSession &session, bool liveSearch)
        : query(std::make_unique<TNQuery>(&session, kGoodsSql)),
          provider(std::make_unique<TNKeyProvider>())
    {
        const auto field = [this](const char *name, const QString &caption, int size) {
            TNField *f = query->AddField(QLatin1String(name), TNFieldType::String, size);
            f->SetOrigin(QStringLiteral("TMER_MERCADORIA.") + QLatin1String(name));
            f->SetDisplayLabel(caption);
        };
        field("TMER_CODIGO_CALC", QStringLiteral("Código"), 13);
        field("TMER_NOME", QStringLiteral("Descrição"), 45);
        field("TMER_REFERENCIA", QStringLiteral("Referência"), 20);
        provider->setObjectName(QStringLiteral("KP_MERCADORIA"));
        provider->SetQuery(query.get());
        provider->KeyList().Strings() = {QStringLiteral("0=TMER_MERCADORIA.TMER_CODIGO_CALC"),
                                         QStringLiteral("1=TMER_MERCADORIA.TMER_NOME")};
        provider->SearchField = QStringLiteral("TMER_CODIGO_CALC");
        provider->InfoField = QStringLiteral("TMER_NOME");
        provider->Caption = QStringLiteral("Consulta de Mercadorias");
        provider->LiveSearch = liveSearch;
    }

    std::unique_ptr<TNQuery> query;
    std::unique_ptr<TNKeyProvider> provider;
};

// The bare floor of a lookup: the code searched row by row in a fetched result.
bool bareLocate(QSqlQuery &query, const QString &code, QString &info)
{
    query.seek(-1);
    while (query.next()) {
        if (query.value(0).toString() == code) {
            info = query.value(1).toString();
            return true;
        }
    }
    return false;
}

// Once the modal window `isTarget` accepts is the active one: its first paint done, `text` typed
// into its filter edit key by key, then its OK button clicked. Polls from the modal loop; when
// no such window shows within 60 s, closes the modal window in its place (a message box), so
// that the run fails instead of hanging.
void answerModal(const std::function<bool(QWidget *)> &isTarget, const QString &filterName,
                 const QString &okName, const QString &text)
{
    auto *poll = new QTimer;
    auto *waited = new QElapsedTimer;
    waited->start();
    QObject::connect(poll, &QTimer::timeout, [=] {
        QWidget *modal = QApplication::activeModalWidget();
        const bool target = modal && modal->isVisible() && isTarget(modal);
        if (!target && waited->elapsed() < 60000)
            return;
        poll->stop();
        poll->deleteLater();
        delete waited;
        if (!target) {
            if (modal)
                modal->close();
            return;
        }
        ClientBench::letEventsRun();
        QTest::keyClicks(modal->findChild<QLineEdit *>(filterName), text);
        ClientBench::letEventsRun();
        QTest::mouseClick(modal->findChild<QPushButton *>(okName), Qt::LeftButton);
    });
    poll->start(0);
}

// The wall time of a run's first iteration as the counter "first_ms": the process's first
// lookup or browse also pays for the memory its rows take for the first time.
class FirstIteration
{
public:
    void start()
    {
        if (!m_done)
            m_timer.start();
    }
    void stop(benchmark::State &state)
    {
        if (m_done)
            return;
        state.counters["first_ms"] = double(m_timer.nsecsElapsed()) / 1e6;
        m_done = true;
    }

private:
    QElapsedTimer m_timer;
    bool m_done = false;
};

} // namespace

static void BM_KeyLookupFirst_Layer(benchmark::State &state)
{
    ClientBench &bench = withGoods();
    int rows = 0;
    FirstIteration first;
    for (auto _ : state) {
        first.start();
        auto goods = std::make_unique<GoodsLookup>(bench.session(), true);
        if (!goods->provider->Locate(kCodeNearEnd))
            state.SkipWithError("code not found");
        benchmark::DoNotOptimize(goods->provider->GetInfoText());
        rows = goods->query->RecordCount();
        first.stop(state);
        state.PauseTiming();
        goods.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_KeyLookupFirst_Layer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

static void BM_KeyLookupFirst_Bare(benchmark::State &state)
{
    ClientBench &bench = withGoods();
    int rows = 0;
    FirstIteration first;
    for (auto _ : state) {
        first.start();
        auto query = std::make_unique<QSqlQuery>(bench.database());
        QString info;
        if (!query->exec(kGoodsSql) || !bareLocate(*query, kCodeNearEnd, info))
            state.SkipWithError("code not found");
        benchmark::DoNotOptimize(info);
        rows = query->size();
        first.stop(state);
        state.PauseTiming();
        query.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_KeyLookupFirst_Bare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

static void BM_KeyLookupLater_Layer(benchmark::State &state)
{
    ClientBench &bench = withGoods();
    GoodsLookup goods(bench.session(), false);
    goods.provider->SetActive(true);
    for (auto _ : state) {
        if (!goods.provider->Locate(kCodeNearEnd))
            state.SkipWithError("code not found");
        benchmark::DoNotOptimize(goods.provider->GetInfoText());
    }
    state.counters["rows"] = goods.query->RecordCount();
}
BENCHMARK(BM_KeyLookupLater_Layer)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_KeyLookupLater_Bare(benchmark::State &state)
{
    ClientBench &bench = withGoods();
    QSqlQuery query(bench.database());
    query.exec(kGoodsByCodeSql);
    for (auto _ : state) {
        QString info;
        if (!bareLocate(query, kCodeNearEnd, info))
            state.SkipWithError("code not found");
        benchmark::DoNotOptimize(info);
    }
    state.counters["rows"] = query.size();
}
BENCHMARK(BM_KeyLookupLater_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();

// The edit's button: the browse dialog over the reopened query (its wait window while the rows
// are read), the code typed into its filter, "&Ok".
static void BM_KeyBrowse_Layer(benchmark::State &state)
{
    ClientBench &bench = withGoods();
    GoodsLookup goods(bench.session(), true);
    // The program's own modal loop, not the tests' scripted one.
    Zemora::ModalPresenter *scripted = Zemora::setPresenter(nullptr);
    FirstIteration first;
    for (auto _ : state) {
        first.start();
        answerModal([](QWidget *w) { return dynamic_cast<TNFBrowse *>(w) != nullptr; },
                    QStringLiteral("edtValues"), QStringLiteral("btnOk"), kTypedNearEnd);
        QVariant value;
        if (!BrowseKeyProvider(goods.provider.get(), value, true) || value != kCodeNearEnd)
            state.SkipWithError("the browse dialog did not answer the typed code");
        ClientBench::letEventsRun();
        first.stop(state);
    }
    Zemora::setPresenter(scripted);
    state.counters["rows"] = goods.query->RecordCount();
    if (bench.failed())
        state.SkipWithError("an error reached the application's handler");
}
BENCHMARK(BM_KeyBrowse_Layer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// A dialog with a filter edit over a QTableView of a QSqlQueryModel (every row fetched), the row
// whose first column starts with the filter made current; "&Ok" reads its code.
static void BM_KeyBrowse_Bare(benchmark::State &state)
{
    ClientBench &bench = withGoods();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    int rows = 0;
    FirstIteration first;
    for (auto _ : state) {
        first.start();
        QDialog dialog;
        dialog.setObjectName(QStringLiteral("BareBrowse"));
        auto *filter = new QLineEdit(&dialog);
        filter->setObjectName(QStringLiteral("filter"));
        auto *view = new QTableView(&dialog);
        auto *ok = new QPushButton(QStringLiteral("&Ok"), &dialog);
        ok->setObjectName(QStringLiteral("ok"));
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(filter);
        layout->addWidget(view, 1);
        layout->addWidget(ok);
        QSqlQueryModel model;
        QSqlQuery query(bench.database());
        query.exec(kGoodsByCodeSql);
        model.setQuery(std::move(query));
        while (model.canFetchMore())
            model.fetchMore();
        view->setModel(&model);
        QObject::connect(filter, &QLineEdit::textChanged, &dialog, [&](const QString &text) {
            const QModelIndexList found =
                model.match(model.index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchStartsWith);
            if (!found.isEmpty())
                view->setCurrentIndex(found.first());
        });
        QString value;
        QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
            value = model.index(view->currentIndex().row(), 0).data().toString();
            dialog.accept();
        });
        dialog.resize(screen.width() - 100, screen.height() - 100);
        filter->setFocus();
        answerModal([&dialog](QWidget *w) { return w == &dialog; }, QStringLiteral("filter"),
                    QStringLiteral("ok"), kTypedNearEnd);
        if (dialog.exec() != QDialog::Accepted || value != kCodeNearEnd)
            state.SkipWithError("the bare dialog did not answer the typed code");
        ClientBench::letEventsRun();
        first.stop(state);
        rows = model.rowCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_KeyBrowse_Bare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// --- form opening -------------------------------------------------------------------------------

namespace {

// A user's edits: line edits that are not part of a combo or spin box.
int countEdits(const QWidget &form)
{
    int edits = 0;
    for (const QLineEdit *e : form.findChildren<QLineEdit *>()) {
        const QWidget *parent = e->parentWidget();
        if (!qobject_cast<const QComboBox *>(parent) &&
            !qobject_cast<const QAbstractSpinBox *>(parent))
            ++edits;
    }
    return edits;
}

// The form of `className` opened through its menu item; nullptr when it did not open.
TNForm *openThroughMenu(ClientBench &bench, const QString &className)
{
    const TMenuEntry *entry = MenuEntryOf(className);
    QAction *item = entry ? bench.mainWindow().MenuItem(entry->Key) : nullptr;
    if (!item || !item->isEnabled())
        return nullptr;
    QMetaObject::invokeMethod(item, &QAction::trigger, Qt::QueuedConnection);
    ClientBench::letEventsRun();
    TNForm *form = bench.mainWindow().FormOf(className);
    return form && form->isVisible() ? form : nullptr;
}

// Esc where the focus is, as a user closes the task (a parameter panel takes a first Esc);
// false when the form stayed open.
bool closeWithEscape(ClientBench &bench, const QString &className)
{
    for (int i = 0; i < 3 && bench.mainWindow().FormOf(className); ++i) {
        bench.activate();
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : &bench.mainWindow(), Qt::Key_Escape);
        ClientBench::letEventsRun();
    }
    return !bench.mainWindow().FormOf(className);
}

struct FormShape
{
    int edits = 0;
    QSize size;
};

// The form's edits and size, from one untimed open.
FormShape shapeOf(ClientBench &bench, const QString &className)
{
    FormShape shape;
    if (TNForm *form = openThroughMenu(bench, className)) {
        shape.edits = countEdits(*form);
        shape.size = form->size();
        closeWithEscape(bench, className);
    }
    return shape;
}

// A bare widget of the form's shape, its edits filled from one query on `sql`, shown until
// the queue is empty; nullptr when the query failed. Not inlined, so that a profile can
// collect this alone.
[[gnu::noinline]] QWidget *showBareForm(ClientBench &bench, const FormShape &shape,
                                        const QString &sql)
{
    auto *widget = new QWidget;
    auto *layout = new QFormLayout(widget);
    QList<QLineEdit *> edits;
    for (int i = 0; i < shape.edits; ++i) {
        edits << new QLineEdit(widget);
        layout->addRow(QStringLiteral("Campo %1").arg(i + 1), edits.last());
    }
    QSqlQuery query(bench.database());
    if (!query.exec(sql)) {
        delete widget;
        return nullptr;
    }
    if (query.next())
        for (int i = 0; i < edits.size(); ++i)
            edits[i]->setText(query.value(i % query.record().count()).toString());
    widget->resize(shape.size);
    widget->show();
    ClientBench::letEventsRun();
    return widget;
}

} // namespace

static void BM_FormOpen_Layer(benchmark::State &state, const char *formClass)
{
    ClientBench &bench = ClientBench::open();
    const QString className = QLatin1String(formClass);
    int edits = 0;
    bench.activate();
    QElapsedTimer first;
    first.start();
    if (TNForm *form = openThroughMenu(bench, className)) {
        state.counters["first_open_ms"] = double(first.nsecsElapsed()) / 1e6;
        edits = countEdits(*form);
    }
    if (!closeWithEscape(bench, className) || edits == 0) {
        state.SkipWithError("the form did not open and close through its menu item");
        return;
    }
    for (auto _ : state) {
        if (!openThroughMenu(bench, className)) {
            state.SkipWithError("the form did not open");
            break;
        }
        state.PauseTiming();
        if (!closeWithEscape(bench, className))
            state.SkipWithError("the form did not close with Esc");
        state.ResumeTiming();
    }
    state.counters["edits"] = edits;
    if (bench.failed())
        state.SkipWithError("an error reached the application's handler");
}
BENCHMARK_CAPTURE(BM_FormOpen_Layer, TManFornecedor, "TManFornecedor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FormOpen_Layer, TManRegistro60M, "TManRegistro60M")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void BM_FormOpen_Bare(benchmark::State &state, const char *formClass, const char *table)
{
    ClientBench &bench = ClientBench::open();
    bench.activate();
    const FormShape shape = shapeOf(bench, QLatin1String(formClass));
    if (shape.edits == 0) {
        state.SkipWithError("the form did not open through its menu item");
        return;
    }
    const QString sql = QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(QLatin1String(table));
    for (auto _ : state) {
        QWidget *widget = showBareForm(bench, shape, sql);
        if (!widget) {
            state.SkipWithError("the query failed");
            break;
        }
        state.PauseTiming();
        delete widget;
        ClientBench::letEventsRun();
        state.ResumeTiming();
    }
    state.counters["edits"] = shape.edits;
}
BENCHMARK_CAPTURE(BM_FormOpen_Bare, TManFornecedor, "TManFornecedor", "tfor_fornecedor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FormOpen_Bare, TManRegistro60M, "TManRegistro60M", "tfis_registro60m")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ZemoraApplication app(argc, argv);
    ZemoraUi::applyApplicationDefaults(app);
    return RunBenchmarks(argc, argv, [] { ClientBench::close(); });
}
