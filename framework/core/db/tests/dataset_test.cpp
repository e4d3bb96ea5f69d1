/*
 * Exercises TNQuery as an in-memory dataset, with no server behind it, and the helpers that turn a
 * column table into SQL text. Most tests take rows from people(), drive the dataset through edit,
 * post, navigation, sort or filter calls, and compare state, row order and field values after each
 * step. Where a TNDataSetModel is attached, the same change is read back through the model, so the
 * dataset and its item view have to agree. Steps inside a test build on the state left by the step
 * before, so their order matters.
 */
#include "core/db/ncolumns.h"
#include "core/db/ndataset.h"
#include "core/db/ndatasetmodel.h"
#include "core/db/nsession.h"
#include "core/db/tests/locatecase.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {
// An in-memory dataset of (ID, NOME, RAIZ) rows.
std::unique_ptr<TNQuery> people(const QList<std::tuple<int, QString, int>> &rows)
{
    // The third field is added as "raiz" but filled below as "RAIZ", so building the rows already
    // relies on field names being found without regard to case.
    auto ds = std::make_unique<TNQuery>();
    ds->AddField(QStringLiteral("ID"), TNFieldType::Integer);
    ds->AddField(QStringLiteral("NOME"), TNFieldType::String, 30);
    ds->AddField(QStringLiteral("raiz"), TNFieldType::Integer);
    // The fields have to be defined before this call, which opens the dataset; Append needs it
    // open.
    ds->CreateDataSet();
    for (const auto &[id, nome, raiz] : rows) {
        ds->Append();
        ds->FieldByName(QStringLiteral("ID"))->SetValue(id);
        ds->FieldByName(QStringLiteral("NOME"))->SetValue(nome);
        ds->FieldByName(QStringLiteral("RAIZ"))->SetValue(raiz);
        ds->Post();
    }
    // The dataset is handed over open, in browse state, with the cursor on the last row appended.
    // Tests that need another row move there first.
    return ds;
}

// Records the events of a dataset by name.
struct EventLog
{
    // The handlers below hold this object's address, so the log has to stay in place, neither
    // copied nor moved, while the dataset can still raise events.
    QStringList events;
    explicit EventLog(TNQuery &ds)
    {
        // Builds one handler per event. Only the pointer to the name is captured, which works
        // because the names passed in are string literals and last as long as the program.
        const auto rec = [this](const char *name) {
            return [this, name](TNQuery &) { events << QString::fromLatin1(name); };
        };
        ds.BeforeOpen = rec("BeforeOpen");
        ds.AfterOpen = rec("AfterOpen");
        ds.BeforeClose = rec("BeforeClose");
        ds.AfterClose = rec("AfterClose");
        ds.BeforeInsert = rec("BeforeInsert");
        ds.AfterInsert = rec("AfterInsert");
        ds.BeforeEdit = rec("BeforeEdit");
        ds.AfterEdit = rec("AfterEdit");
        ds.BeforePost = rec("BeforePost");
        ds.AfterPost = rec("AfterPost");
        ds.BeforeCancel = rec("BeforeCancel");
        ds.AfterCancel = rec("AfterCancel");
        ds.BeforeDelete = rec("BeforeDelete");
        ds.AfterDelete = rec("AfterDelete");
        ds.BeforeScroll = rec("BeforeScroll");
        ds.AfterScroll = rec("AfterScroll");
        ds.OnNewRecord = rec("OnNewRecord");
    }
    // Hands the list over and leaves an empty one behind, so the next case sees only its own
    // events.
    QStringList take() { return std::exchange(events, {}); }
};

// Turns an expected list written as one text into the form the log has: "BeforeOpen AfterOpen"
// gives two entries.
QStringList names(const QString &joined)
{
    return joined.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
} // namespace

// Runs one operation after another on the same dataset. A case relies on the state the previous
// one left: "post" needs the insert begun by "append", and "cancel" needs the edit begun by
// "edit". Moving or removing a case therefore changes what the later ones test.
TEST(DataSet, EventsRunInThePlatformOrder)
{
    auto ds = people({{1, QStringLiteral("Ana"), 0}, {2, QStringLiteral("Bia"), 1}});
    // Closed before the log is attached, so the events of building the rows are not recorded and
    // the first case starts from a closed dataset.
    ds->Close();
    EventLog log(*ds);
    struct Case
    {
        const char *operation;
        std::function<void(TNQuery &)> run;
        const char *expected;
    };
    const Case cases[] = {
        {"open", [](TNQuery &q) { q.CreateDataSet(); }, "BeforeOpen AfterOpen"},
        {"append", [](TNQuery &q) { q.Append(); },
         "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll"},
        {"post",
         [](TNQuery &q) {
             // Writing a field raises none of the recorded events; the expected list holds just
             // the pair that Post raises.
             q.FieldByName(QStringLiteral("ID"))->SetValue(9);
             q.Post();
         },
         "BeforePost AfterPost"},
        {"edit", [](TNQuery &q) { q.Edit(); }, "BeforeEdit AfterEdit"},
        {"cancel", [](TNQuery &q) { q.Cancel(); }, "BeforeCancel AfterCancel"},
        {"insert", [](TNQuery &q) { q.Insert(); },
         "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll"},
        {"cancel insert", [](TNQuery &q) { q.Cancel(); }, "BeforeCancel AfterCancel"},
        {"delete", [](TNQuery &q) { q.Delete(); },
         "BeforeDelete BeforeScroll AfterDelete AfterScroll"},
        {"next",
         [](TNQuery &q) {
             // Both moves share one expected list. It has two BeforeScroll but one AfterScroll, so
             // a move that is announced but has no row to go to ends without AfterScroll.
             q.First();
             q.Next();
         },
         "BeforeScroll AfterScroll BeforeScroll"},
        {"close", [](TNQuery &q) { q.Close(); }, "BeforeClose AfterClose"},
    };
    for (const Case &c : cases) {
        // The log is emptied by take() on each pass, so a missing or extra event is reported
        // against the operation that caused it and does not spill into the next case.
        c.run(*ds);
        EXPECT_EQ(log.take(), names(QString::fromLatin1(c.expected))) << c.operation;
    }
}

// A handler vetoes an operation by throwing: the exception leaves Post or Delete, and the dataset
// stays as it was before the call.
TEST(DataSet, ExceptionInBeforeEventCancelsTheOperation)
{
    auto ds = people({{1, QStringLiteral("Ana"), 0}});
    ds->BeforePost = [](TNQuery &q) {
        // A field set to NULL by Clear reads as an empty text, so this test catches NULL as well
        // as an empty name.
        if (q.FieldByName(QStringLiteral("NOME"))->AsString().isEmpty())
            throw std::runtime_error("nome vazio");
    };
    ds->Edit();
    ds->FieldByName(QStringLiteral("NOME"))->Clear();
    EXPECT_THROW(ds->Post(), std::runtime_error);
    // Still in edit state with the buffer intact, so the value can be corrected and posted again
    // without a new Edit, as the next lines do.
    EXPECT_EQ(ds->State(), TNDataSetState::Edit);
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("NOME"))->IsNull()) << "the typed value stays";
    ds->FieldByName(QStringLiteral("NOME"))->SetValue(QStringLiteral("Eva"));
    ds->Post();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("Eva"));

    // The exception comes before the row is removed, hence the count of 1 afterwards.
    ds->BeforeDelete = [](TNQuery &) { throw std::runtime_error("não"); };
    EXPECT_THROW(ds->Delete(), std::runtime_error);
    EXPECT_EQ(ds->RecordCount(), 1);
}

// The templates apply in AfterPost and go back to edit when the apply fails.
TEST(DataSet, EditAfterAnAfterPostThatRaised)
{
    auto ds = people({{1, QStringLiteral("Ana"), 0}});
    // With cached updates the row remembers its values from before the change even after a post.
    // OldValue at the end of the test depends on this.
    ds->SetCachedUpdates(true);
    // By the time this handler runs the row is already posted. Its exception still reaches the
    // caller of Post, but the state is Browse and not Edit, unlike a throw in BeforePost.
    ds->AfterPost = [](TNQuery &) { throw std::runtime_error("apply failed"); };
    ds->Edit();
    ds->FieldByName(QStringLiteral("NOME"))->SetValue(QStringLiteral("Ana Maria"));
    EXPECT_THROW(ds->Post(), std::runtime_error);
    EXPECT_EQ(ds->State(), TNDataSetState::Browse);
    // The new edit starts from the posted "Ana Maria", while OldValue goes back to "Ana", the
    // value before the first edit, not to the value before this one.
    ds->Edit();
    EXPECT_EQ(ds->State(), TNDataSetState::Edit);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("Ana Maria"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NOME"))->OldValue().toString(),
              QStringLiteral("Ana"));
}

// A control may hold typed text that the field has not received yet. CheckBrowseMode asks for it
// before it decides between posting and cancelling.
TEST(DataSet, CheckBrowseModePostsTextPendingInAControl)
{
    auto ds = people({{1, QStringLiteral("Ana"), 0}});
    QString pending = QStringLiteral("Ana Maria");
    // The lambda plays the control. It writes its text once, since the exchange empties the
    // pending text, so the second CheckBrowseMode finds nothing to write.
    QObject::connect(ds.get(), &TNQuery::updateRecordRequested, [&] {
        if (!pending.isEmpty())
            ds->FieldByName(QStringLiteral("NOME"))->SetValue(std::exchange(pending, QString()));
    });
    ds->Edit();
    // The value arrives during this call and makes the row modified, so the edit is posted and not
    // dropped.
    ds->CheckBrowseMode();
    EXPECT_EQ(ds->State(), TNDataSetState::Browse);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("Ana Maria"));
    ds->Edit(); // nothing pending: the edit is cancelled
    ds->CheckBrowseMode();
    EXPECT_EQ(ds->State(), TNDataSetState::Browse);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("Ana Maria"));
}

// Walks three rows, then searches them from a bookmarked row, and finally deletes that row to see
// what becomes of its bookmark.
TEST(DataSet, NavigationBookmarksAndLocate)
{
    auto ds = people({{1, QStringLiteral("Ana"), 0},
                      {2, QStringLiteral("Bárbara"), 1},
                      {3, QStringLiteral("Carla"), 1}});
    ds->First();
    EXPECT_TRUE(ds->Bof());
    EXPECT_FALSE(ds->Eof());
    QList<int> walked;
    // Eof turns true only when Next finds no further row, not on arrival at the last one. The loop
    // body therefore still runs for row 3, and the cursor stays on it, which is why RecNo is 3
    // afterwards.
    while (!ds->Eof()) {
        walked << ds->FieldByName(QStringLiteral("id"))->AsInteger();
        ds->Next();
    }
    EXPECT_EQ(walked, (QList<int>{1, 2, 3}));
    EXPECT_EQ(ds->RecNo(), 3);
    // Goes to row 2 and not back to row 3: running into the end did not move the cursor past the
    // last row.
    ds->Prior();
    EXPECT_EQ(ds->RecNo(), 2);
    const TNBookmark mark = ds->GetBookmark();
    // Last sets Eof at once, unlike a Next that arrives on the last row.
    ds->Last();
    EXPECT_TRUE(ds->Eof());
    ds->GotoBookmark(mark);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("Bárbara"));

    // An expectedId of 0 means no match. "BÁR" finds "Bárbara" only with both options: one folds
    // the letters, the other accepts a beginning. Several fields are joined by a semicolon and
    // take a list of values in the same order, and the text "1" matches the integer ID 1.
    const LocateCase cases[] = {
        {"NOME", QStringLiteral("carla"), loCaseInsensitive, 3},
        {"NOME", QStringLiteral("carla"), 0, 0},
        {"nome", QStringLiteral("BÁR"), loCaseInsensitive | loPartialKey, 2},
        {"NOME", QStringLiteral("Bár"), 0, 0},
        {"RAIZ;NOME", QVariantList{1, QStringLiteral("Carla")}, 0, 3},
        {"ID", QStringLiteral("1"), 0, 1},
    };
    for (const LocateCase &c : cases) {
        // Every search starts on ID 2. Finding ID 1 from there shows that rows before the current
        // one are searched too, and a failed search has to leave the cursor on ID 2.
        ds->GotoBookmark(mark);
        const bool found = ds->Locate(QString::fromLatin1(c.fields), c.values, c.options);
        EXPECT_EQ(found, c.expectedId != 0) << c.fields << " " << c.values.toString().toStdString();
        EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), found ? c.expectedId : 2);
    }

    ds->GotoBookmark(mark);
    // The deleted row's bookmark no longer holds. Going to it throws and leaves the cursor where
    // the delete put it, on ID 3.
    ds->Delete();
    EXPECT_FALSE(ds->BookmarkValid(mark));
    EXPECT_THROW(ds->GotoBookmark(mark), EDatabaseError);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 3) << "the next row follows";
}

TEST(DataSet, InMemoryFilterSortAndModel)
{
    // The rows are in neither ID nor name order, so the order they were added in can be told apart
    // from a sorted one.
    auto ds = people({{5, QStringLiteral("Eva"), 0},
                      {3, QStringLiteral("Caio"), 7},
                      {4, QStringLiteral("Davi"), 2},
                      {1, QStringLiteral("Ana"), 7},
                      {2, QStringLiteral("Bia"), 0}});
    TNDataSetModel model(ds.get());
    // Checks the model's signals and indexes on each change it reports; in Fatal mode an
    // inconsistency aborts the run instead of being logged.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("NOME"));

    // Reads the cells through the model, so the expectations below cover both the dataset's view
    // and the model's notice of the change.
    const auto column = [&](int col) {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.index(r, col).data().toString();
        return out;
    };
    // Drops just Davi, whose RAIZ is 2. The other four keep the order they were added in, and a
    // value in parentheses counts like a bare one.
    ds->SetFilter(QStringLiteral("RAIZ = 0 OR RAIZ = (7)"));
    ds->SetFiltered(true);
    EXPECT_EQ(column(1), (QStringList{QStringLiteral("Eva"), QStringLiteral("Caio"),
                                      QStringLiteral("Ana"), QStringLiteral("Bia")}));
    // Sorts the filtered rows: RAIZ 0 gives Bia, Eva and RAIZ 7 gives Ana, Caio.
    ds->SetIndexFieldNames(QStringLiteral("RAIZ;NOME"));
    EXPECT_EQ(column(1), (QStringList{QStringLiteral("Bia"), QStringLiteral("Eva"),
                                      QStringLiteral("Ana"), QStringLiteral("Caio")}));
    // Replaces the filter while it is active, and the view follows at once. The negated comparison
    // keeps Ana and Caio, and the name condition then drops Ana.
    ds->SetFilter(QStringLiteral("NOT (RAIZ <> 7) AND NOME >= 'B'"));
    EXPECT_EQ(column(1), QStringList{QStringLiteral("Caio")});

    // A posted row that fails the filter leaves the view; the model follows.
    ds->Append();
    // With RAIZ 7 and a name after 'B' this row meets the filter, so it stays visible and sorts
    // after Caio.
    ds->FieldByName(QStringLiteral("ID"))->SetValue(6);
    ds->FieldByName(QStringLiteral("NOME"))->SetValue(QStringLiteral("Fábio"));
    ds->FieldByName(QStringLiteral("RAIZ"))->SetValue(7);
    ds->Post();
    EXPECT_EQ(column(1), (QStringList{QStringLiteral("Caio"), QStringLiteral("Fábio")}));
    // Turning the filter off brings back all six rows but keeps the sort: Bia, with RAIZ 0 and ID
    // 2, comes first.
    ds->SetFiltered(false);
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_EQ(column(0).first(), QStringLiteral("2"));

    // The text is parsed when it is set, even while filtering is off. The refused text is not
    // kept, so the next line turns the earlier filter on again.
    EXPECT_THROW(ds->SetFilter(QStringLiteral("RAIZ = ")), EDatabaseError);
    ds->SetFiltered(true);
    EXPECT_THROW(ds->SetFilter(QStringLiteral("NADA = 1")), EDatabaseError);
    EXPECT_THROW(ds->SetIndexFieldNames(QStringLiteral("NADA")), EDatabaseError);
    EXPECT_EQ(column(1), (QStringList{QStringLiteral("Caio"), QStringLiteral("Fábio")}))
        << "a refused filter or sort leaves the rows as they were";
}

// Sort texts with a direction after each name: ascending unless " DESC", blanks ignored, ties in
// the fetched order; the case-insensitive option folds letters, and a posted row takes
// its sorted place.
TEST(DataSet, SortDirectionsPerFieldAndCaseInsensitiveOption)
{
    // "Ana" and "ana" differ only in case, which makes them a tie under the case-insensitive
    // option and far apart without it.
    auto ds = people({{1, QStringLiteral("bia"), 7},
                      {2, QStringLiteral("Ana"), 0},
                      {3, QStringLiteral("Caio"), 7},
                      {4, QStringLiteral("ana"), 2},
                      {5, QStringLiteral("Bruno"), 0}});
    // Reads column 0 by row position, without moving the cursor, so the check of the current row
    // further down is not disturbed.
    const auto ids = [&] {
        QStringList out;
        for (int r = 0; r < ds->RecordCount(); ++r)
            out << ds->RowValue(r, 0).toString();
        return out.join(QLatin1Char(','));
    };
    // Without the option capitals sort before small letters: Ana, Bruno, Caio, ana, bia is
    // 2,5,3,4,1. With it the order is 2,4,1,5,3. Under "NOME DESC" with the option the tied rows
    // stay 2,4: a descending sort does not reverse ties.
    const struct
    {
        const char *names;
        bool noCase;
        const char *order;
    } cases[] = {
        {"NOME", false, "2,5,3,4,1"},          {"NOME DESC", false, "1,4,3,5,2"},
        {"  nome asc ", false, "2,5,3,4,1"},   {"NOME", true, "2,4,1,5,3"},
        {"NOME DESC", true, "3,5,1,2,4"},      {"RAIZ DESC; NOME ASC", false, "3,1,4,2,5"},
        {"RAIZ desc;NOME", true, "1,3,4,2,5"}, {"RAIZ;ID DESC", false, "5,2,4,3,1"},
    };
    for (const auto &c : cases) {
        ds->SetIndexFieldNames(QString::fromLatin1(c.names), c.noCase);
        EXPECT_EQ(ids(), QString::fromLatin1(c.order)) << c.names << " noCase " << c.noCase;
    }

    // Caio, Bruno, bia, BETO, Ana, ana is the folded descending order, so the new row lands
    // fourth. The cursor goes with it, and the current ID is 6.
    ds->SetIndexFieldNames(QStringLiteral("NOME DESC"), true);
    ds->Append();
    ds->FieldByName(QStringLiteral("ID"))->SetValue(6);
    ds->FieldByName(QStringLiteral("NOME"))->SetValue(QStringLiteral("BETO"));
    ds->Post();
    EXPECT_EQ(ids(), QStringLiteral("3,5,1,6,2,4"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 6);

    // "DOWN" is not a direction. This call also leaves out the case argument, and the check after
    // it shows that the option in force survives a refused sort too.
    EXPECT_THROW(ds->SetIndexFieldNames(QStringLiteral("NOME DOWN")), EDatabaseError);
    EXPECT_EQ(ids(), QStringLiteral("3,5,1,6,2,4")) << "a refused sort keeps the order";
    EXPECT_TRUE(ds->IndexCaseInsensitive());
}

// A moved field changes the column order of the list and of item models; every value stays with
// its field.
TEST(DataSet, MovedFieldTakesItsColumnWithItsValues)
{
    auto ds = people({{1, QStringLiteral("Ana"), 7}, {2, QStringLiteral("Bia"), 0}});
    TNDataSetModel model(ds.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Lists the field names in column order, which is what MoveField changes.
    const auto names = [&] {
        QStringList out;
        for (const TNField *f : ds->FieldList())
            out << f->FieldName();
        return out;
    };
    TNField *nome = ds->FieldByName(QStringLiteral("NOME"));
    // The remaining fields close up behind the moved one. The field object itself is kept, so the
    // pointer taken before the move can still be used.
    ds->MoveField(nome, 0);
    EXPECT_EQ(names(),
              (QStringList{QStringLiteral("NOME"), QStringLiteral("ID"), QStringLiteral("RAIZ")}));
    EXPECT_EQ(ds->Fields(0), nome);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("NOME"));
    // Row 1 is Bia. Her name is now read from column 0 while RAIZ stays in column 2, so values
    // have to be looked up by field and not by their former position.
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("Bia"));
    EXPECT_EQ(model.index(1, 2).data().toInt(), 0);

    ds->MoveField(ds->FieldByName(QStringLiteral("ID")), 99); // clamped to the last column
    EXPECT_EQ(names(),
              (QStringList{QStringLiteral("NOME"), QStringLiteral("RAIZ"), QStringLiteral("ID")}));
    // An edit after two moves has to write to the right column: only the name may change, while ID
    // 2 and RAIZ 0 keep their values in their new places.
    ds->Last();
    ds->Edit();
    nome->SetValue(QStringLiteral("Beatriz"));
    ds->Post();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("RAIZ"))->AsInteger(), 0);
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("Beatriz"));
    EXPECT_EQ(model.index(1, 2).data().toInt(), 2);

    // A field of another dataset is refused, even though the target position would be valid.
    TNQuery other;
    TNField *stranger = other.AddField(QStringLiteral("X"), TNFieldType::Integer);
    EXPECT_THROW(ds->MoveField(stranger, 0), EDatabaseError);
}

TEST(DataSet, CalculatedFieldsAndDisplayFormats)
{
    TNQuery ds;
    ds.AddField(QStringLiteral("QTD"), TNFieldType::Integer);
    // The format affects DisplayText alone; AsString keeps the plain number.
    ds.AddField(QStringLiteral("PRECO"), TNFieldType::Float)
        ->SetDisplayFormat(QStringLiteral("#,##0.00"));
    ds.AddField(QStringLiteral("DATA"), TNFieldType::Date);
    TNField *total =
        ds.AddField(QStringLiteral("TOTAL"), TNFieldType::Float, 0, TNFieldKind::Calculated);
    // The calculated field is written from inside this handler. It runs again when a source field
    // changes, so TOTAL is current before the row is posted.
    ds.OnCalcFields = [](TNQuery &q) {
        q.FieldByName(QStringLiteral("TOTAL"))
            ->SetValue(q.FieldByName(QStringLiteral("QTD"))->AsInteger() *
                       q.FieldByName(QStringLiteral("PRECO"))->AsFloat());
    };
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName(QStringLiteral("QTD"))->SetValue(3);
    // Text input uses a decimal comma and day-first dates: "1234,5" is 1234.5, and 3 times that is
    // 3703.5; "05/04/2026" is 5 April.
    ds.FieldByName(QStringLiteral("PRECO"))->SetAsString(QStringLiteral("1234,5"));
    ds.FieldByName(QStringLiteral("DATA"))->SetAsString(QStringLiteral("05/04/2026"));
    EXPECT_DOUBLE_EQ(total->AsFloat(), 3703.5) << "recalculated while editing";
    ds.Post();
    EXPECT_EQ(total->AsString(), QStringLiteral("3703,5"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("PRECO"))->DisplayText(), QStringLiteral("1.234,50"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("DATA"))->AsDate(), QDate(2026, 4, 5));
    // Post has returned the dataset to browse state, where a write needs Edit first.
    EXPECT_THROW(ds.FieldByName(QStringLiteral("QTD"))->SetValue(1), EDatabaseError)
        << "browse state refuses writes";
    // Edit comes first so that the refusal below is due to the date, 31 February, and not to the
    // browse state.
    ds.Edit();
    EXPECT_THROW(ds.FieldByName(QStringLiteral("DATA"))->SetAsString(QStringLiteral("31/02/2026")),
                 EDatabaseError);
}

// Controls follow the state; while disabled they hear nothing until EnableControls.
TEST(DataSet, StateSignalAndDisabledControls)
{
    auto ds = people({{1, QStringLiteral("Ana"), 0}});
    QList<TNDataSetState> states;
    int rowSignals = 0;
    // The state is read when the signal arrives, so the list shows what a control would see at
    // that moment.
    QObject::connect(ds.get(), &TNQuery::stateChanged, [&] { states << ds->State(); });
    QObject::connect(ds.get(), &TNQuery::rowsChanged, [&] { ++rowSignals; });
    ds->Edit();
    ds->Cancel();
    EXPECT_EQ(states, (QList<TNDataSetState>{TNDataSetState::Edit, TNDataSetState::Browse}));
    // Cleared so that the checks below count only what is signalled from DisableControls on.
    states.clear();
    rowSignals = 0;
    ds->DisableControls();
    // The dataset passes through insert, browse and edit here, and none of it is signalled.
    ds->Append();
    ds->FieldByName(QStringLiteral("ID"))->SetValue(2);
    ds->Post();
    ds->Edit();
    EXPECT_TRUE(states.isEmpty());
    EXPECT_EQ(rowSignals, 0);
    // Makes up for the silence with one signal of each kind. Listeners learn the final state,
    // Edit, and not the states in between.
    ds->EnableControls();
    EXPECT_EQ(states, QList<TNDataSetState>{TNDataSetState::Edit});
    EXPECT_EQ(rowSignals, 1);
}

TEST(DataSet, ColumnListsAndFieldsOfATable)
{
    const TNColumnDef columns[] = {{"T_PK", TNFieldType::Integer, 0},
                                   {"T_NOME", TNFieldType::String, 30},
                                   {"T_VALOR", TNFieldType::Currency, 0}};
    // Picks the columns to keep by name; here it leaves out those ending in "_PK".
    const auto notKey = [](const QString &name) { return !name.endsWith(QLatin1String("_PK")); };
    EXPECT_EQ(ColumnNames(columns), QStringLiteral("T_PK, T_NOME, T_VALOR"));
    // The prefix goes before each name, which turns a column list into a list of statement
    // parameters.
    EXPECT_EQ(ColumnNames(columns, QStringLiteral(":"), notKey),
              QStringLiteral(":T_NOME, :T_VALOR"));
    EXPECT_EQ(ColumnAssignments(columns, notKey),
              QStringLiteral("T_NOME = :T_NOME, T_VALOR = :T_VALOR"));
    TNQuery q;
    // Creates one field per column with its size and type, and sets the origin to table and
    // column, as in "TT.T_PK".
    AddColumnFields(q, QStringLiteral("TT"), columns);
    EXPECT_EQ(q.FieldByName(QStringLiteral("T_NOME"))->Size(), 30);
    EXPECT_EQ(q.FieldByName(QStringLiteral("T_VALOR"))->DataType(), TNFieldType::Currency);
    EXPECT_EQ(q.FieldByName(QStringLiteral("T_PK"))->Origin(), QStringLiteral("TT.T_PK"));

    const TNColumnDef linked[] = {{"T_UNIDADE_FK", TNFieldType::Integer, 0},
                                  {"T_PK", TNFieldType::Integer, 0},
                                  {"T_NOME", TNFieldType::String, 30}};
    // Two columns form the key. The insert names all columns, while the update leaves the key out
    // of SET. The WHERE clauses use OLD_ parameters, so a row is found by the key it had before
    // the edit.
    TNUpdateSQL update = ColumnUpdates(QStringLiteral("TT"), linked,
                                       {QStringLiteral("T_UNIDADE_FK"), QStringLiteral("T_PK")});
    EXPECT_EQ(update.InsertSQL, QStringLiteral("INSERT INTO TT (T_UNIDADE_FK, T_PK, T_NOME) "
                                               "VALUES (:T_UNIDADE_FK, :T_PK, :T_NOME)"));
    EXPECT_EQ(update.ModifySQL, QStringLiteral("UPDATE TT SET T_NOME = :T_NOME WHERE T_UNIDADE_FK "
                                               "= :OLD_T_UNIDADE_FK AND T_PK = :OLD_T_PK"));
    EXPECT_EQ(update.DeleteSQL, QStringLiteral("DELETE FROM TT WHERE T_UNIDADE_FK = "
                                               ":OLD_T_UNIDADE_FK AND T_PK = :OLD_T_PK"));
    // A predicate that accepts every column puts the key into SET as well. The row is still found
    // by :OLD_T_PK while :T_PK carries the new value, so a key can be changed.
    update = ColumnUpdates(QStringLiteral("TT"), columns, {QStringLiteral("T_PK")},
                           [](const QString &) { return true; });
    EXPECT_EQ(update.ModifySQL, QStringLiteral("UPDATE TT SET T_PK = :T_PK, T_NOME = :T_NOME, "
                                               "T_VALOR = :T_VALOR WHERE T_PK = :OLD_T_PK"));
}
