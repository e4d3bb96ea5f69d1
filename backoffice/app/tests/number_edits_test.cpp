// Every number and code edit of every form a user opens from the menu, as the demo's super user
// over the demo set (its lists give the other fields of a record values they take): a
// data-aware edit bound to a number column takes the column's limit plus one typed through
// keys, then Tab; what the edit takes whole is refused in the field (the message naming it, the
// focus kept, the field unchanged) and a save then claims nothing; what it cuts while typed
// stays inside the column. The search and filter edits take a number past every column, then
// Return and Tab. Nowhere an unexpected error.
#include "app/tests/demofixture.h"
#include "core/db/ndataset.h"
#include "core/db/nfield.h"
#include "core/validation/nkeyprovider.h"
#include "ui/browse/nbrowse.h"
#include "ui/browse/nselect.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/nmaskedit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>
#include <limits>
#include <string>

namespace {

// A data-aware edit and the field it writes.
struct NumberEdit
{
    QLineEdit *edit;
    TNField *field;
};

bool IsNumberField(const TNField *field)
{
    return field && (IsIntegerType(field->DataType()) || IsFloatType(field->DataType()));
}

// The data-aware edits of `form` bound to a number column.
QList<NumberEdit> NumberEditsOf(QWidget &form)
{
    QList<NumberEdit> edits;
    for (TNCustomDBEdit *e : form.findChildren<TNCustomDBEdit *>())
        if (!e->IsMasked() && IsNumberField(e->Field()))
            edits << NumberEdit{e, e->Field()};
    for (TNFloatDBEdit *e : form.findChildren<TNFloatDBEdit *>())
        if (IsNumberField(e->Field()))
            edits << NumberEdit{e, e->Field()};
    return edits;
}

// Whether `edit` is one of the data-aware kinds (bound or not to a field now).
bool IsDataAware(QLineEdit *edit)
{
    return dynamic_cast<TNCustomDBEdit *>(edit) || dynamic_cast<TNFloatDBEdit *>(edit);
}

// The values one past what `field`'s column holds: the integer type's or the precision's limit
// plus one; a column with decimals also one decimal more than it keeps.
QStringList PastTheColumn(const TNField &field)
{
    if (IsIntegerType(field.DataType())) {
        // The largest candidate the field holds whose successor it does not.
        QList<qint64> limits{std::numeric_limits<qint16>::max(),
                             std::numeric_limits<qint32>::max()};
        for (qint64 p = 10; p <= qint64(1e18); p *= 10)
            limits << p - 1;
        for (qint64 limit : std::as_const(limits))
            if (field.Holds(QVariant(limit)) && !field.Holds(QVariant(limit + 1)))
                return {QString::number(limit + 1)};
        return {QStringLiteral("9223372036854775808")};
    }
    if (field.Precision() <= 0)
        return {}; // a numeric column of no declared precision
    const int scale = std::max(field.Scale(), 0);
    QStringList values{u'1' + QString(field.Precision() - scale, u'0')};
    if (scale > 0)
        values << QStringLiteral("1,") + QString(scale, u'0') + u'1';
    return values;
}

// The digits and comma of a number's text (thousands dots dropped).
QString Plain(const QString &text)
{
    return QString(text).remove(u'.').trimmed();
}

class NumberEditsTest : public DemoFixture, public ::testing::WithParamInterface<std::string>
{
protected:
    QAbstractButton *button(QWidget &form, const char *name) const
    {
        auto *b = form.findChild<QAbstractButton *>(QLatin1String(name));
        return b && b->isVisible() && b->isEnabled() ? b : nullptr;
    }
    void click(QWidget *w)
    {
        if (!QApplication::activeWindow())
            showActive(*window);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
        letEventsRun();
    }
    // The texts of the windows shown since `from` holding `part`.
    QStringList shownWith(qsizetype from, const QString &part) const
    {
        QStringList texts;
        for (const QString &w : windowsShown(from))
            if (w.contains(part))
                texts << w;
        return texts;
    }
    // What went wrong since `from`: exceptions and error reports (then forgotten).
    void noUnexpectedError(qsizetype from, const QString &where)
    {
        if (!exceptions.isEmpty())
            faults << where + QStringLiteral(": exception ") + exceptions.join(u'|');
        for (const QString &r : errorReports(from))
            faults << where + QStringLiteral(": ") + r;
        exceptions.clear();
    }

    // Clicks `target`; while the control left refuses its exit (an empty required field, a code
    // not found), gives that control a value it takes (its list's first row, today, ones, a
    // folder) and clicks again. False, noted in `skipped`, when the focus does not reach `target`.
    bool enter(QLineEdit *target, const QString &where)
    {
        qsizetype from = presenter->records().size();
        for (int attempt = 0; attempt < 4; ++attempt) {
            from = presenter->records().size();
            if (!QApplication::focusWidget())
                showActive(*window); // the keyboard back after a message closed
            click(target);
            if (QApplication::focusWidget() == target)
                return true;
            auto *held = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            if (held == target)
                break;
            if (held)
                fill(held, attempt);
        }
        QWidget *focus = QApplication::focusWidget();
        auto *held = qobject_cast<QLineEdit *>(focus);
        skipped << where + QStringLiteral(": the focus stays on ") +
                       (focus ? focus->objectName() : QStringLiteral("nothing")) +
                       (held ? QStringLiteral(" \"%1\"").arg(held->text()) : QString()) +
                       QStringLiteral(" (") + windowsShown(from).join(u'|') + u')';
        return false;
    }
    void fill(QLineEdit *edit, int attempt)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        const bool date = dynamic_cast<TNDateDBEdit *>(edit) || dynamic_cast<TNDateEdit *>(edit);
        auto *list = edit->findChild<QAbstractButton *>(QStringLiteral("Button"));
        if (list && list->isVisible() && list->isEnabled() && !date) {
            presenter->push([](QWidget &w) {
                if (auto *browse = dynamic_cast<TNFBrowse *>(&w);
                    browse && browse->grdBrowse->model()->rowCount() > 0) {
                    browse->grdBrowse->selectRow(0);
                    QTest::mouseClick(browse->btnOk, Qt::LeftButton);
                } else if (auto *select = dynamic_cast<TNFSelect *>(&w);
                           select && select->lstItems->count() > 0) {
                    select->lstItems->setCurrentRow(0);
                    QTest::keyClick(select->lstItems, Qt::Key_Return);
                }
            });
            QTest::mouseClick(list, Qt::LeftButton);
            letEventsRun();
            if (!edit->text().trimmed().isEmpty())
                return;
        }
        if (date) {
            QTest::keyClick(edit, Qt::Key_Home);
            QTest::keyClicks(edit, QDate::currentDate().toString(u"ddMMyyyy"));
            return;
        }
        edit->selectAll();
        // Ones, else (a folder's name) a folder that exists.
        const int length = edit->maxLength() > 0 ? std::min(edit->maxLength(), 8) : 8;
        QTest::keyClicks(edit, attempt == 0 ? QString(length, u'1') : QDir::tempPath());
    }

    // Types each value past its column into every number edit the record shows; `mode` names
    // the record's state in the faults.
    void walkRecord(QWidget &form, const QString &mode)
    {
        // Edits whose dataset is closed: their column is unknown until a record is open.
        for (TNCustomDBEdit *e : form.findChildren<TNCustomDBEdit *>())
            if (e->DataSet() && !e->Field())
                skipped << QStringLiteral("%1 %2: closed").arg(mode, e->objectName());
        for (TNFloatDBEdit *e : form.findChildren<TNFloatDBEdit *>())
            if (e->DataSet() && !e->Field())
                skipped << QStringLiteral("%1 %2: closed").arg(mode, e->objectName());
        for (const NumberEdit &n : NumberEditsOf(form)) {
            const QString where =
                QStringLiteral("%1 %2 (%3)").arg(mode, n.edit->objectName(), n.field->FieldName());
            if (!Reach(n.edit)) {
                skipped << where + (!n.edit->isVisible()   ? QStringLiteral(": hidden")
                                    : !n.edit->isEnabled() ? QStringLiteral(": disabled")
                                                           : QStringLiteral(": read-only"));
                continue;
            }
            const QStringList values = PastTheColumn(*n.field);
            if (values.isEmpty())
                skipped << where + QStringLiteral(": no declared precision");
            for (const QString &value : values)
                if (!typePast(form, n, value, where + QStringLiteral(" ") + value))
                    break;
        }
    }

    // One value past the column into `n`, then Tab; false when the edit could not be entered.
    bool typePast(QWidget &form, const NumberEdit &n, const QString &value, const QString &where)
    {
        if (!enter(n.edit, where))
            return false;
        const QVariant before = n.field->Value();
        n.edit->selectAll();
        QTest::keyClicks(n.edit, value);
        const QString typedText = n.edit->text();
        const bool whole = Plain(typedText) == value;
        const qsizetype from = presenter->records().size();
        QTest::keyClick(n.edit, Qt::Key_Tab);
        letEventsRun();
        ++typed;
        noUnexpectedError(from, where);
        if (!n.field->Holds(n.field->Value()))
            faults << where + QStringLiteral(": the field holds ") + n.field->AsString();
        if (!whole) {
            ++cut;
            kept << QStringLiteral("%1 %2: %3").arg(n.edit->objectName(), value, typedText);
            if (QApplication::focusWidget() == n.edit)
                QTest::keyClick(n.edit, Qt::Key_Escape); // the field's value back
            return true;
        }
        // Taken whole: refused in the field.
        if (shownWith(from, QStringLiteral("é maior do que o campo comporta")).isEmpty())
            faults << where + QStringLiteral(": not refused; shown: ") +
                          windowsShown(from).join(u'|');
        if (QApplication::focusWidget() != n.edit)
            faults << where + QStringLiteral(": the focus left the edit");
        if (n.field->Value() != before)
            faults << where + QStringLiteral(": the field took ") + n.field->AsString();
        ++refused;
        // A save with the value still typed stores nothing and says nothing was saved.
        if (QAbstractButton *apply = button(form, "FApplyButton")) {
            const qsizetype saving = presenter->records().size();
            presenter->answer(QStringLiteral("Sim"));
            click(apply);
            noUnexpectedError(saving, where + QStringLiteral(" on saving"));
            for (const QString &w : shownWith(saving, QStringLiteral("sucesso")))
                faults << where + QStringLiteral(" on saving: ") + w;
            ++saves;
        }
        if (QApplication::focusWidget() == n.edit)
            QTest::keyClick(n.edit, Qt::Key_Escape); // the field's value back
        letEventsRun();
        return true;
    }

    // Every search or filter edit the form shows (no data-aware, date or masked edit) takes a
    // number past every column, then Return and Tab.
    void walkSearch(QWidget &form)
    {
        const QString huge(25, u'9');
        for (QLineEdit *edit : form.findChildren<QLineEdit *>()) {
            if (IsDataAware(edit) || dynamic_cast<TNDateEdit *>(edit) ||
                qobject_cast<QComboBox *>(edit->parentWidget()) ||
                dynamic_cast<TNMaskEdit *>(edit) || !edit->isVisible() || !edit->isEnabled() ||
                edit->isReadOnly() || edit->echoMode() != QLineEdit::Normal ||
                edit->window() != form.window())
                continue;
            const QString where = QStringLiteral("search %1").arg(edit->objectName());
            if (!enter(edit, where))
                continue;
            const qsizetype from = presenter->records().size();
            edit->selectAll();
            QTest::keyClicks(edit, huge.left(std::min<qsizetype>(edit->maxLength(), 25)));
            QTest::keyClick(edit, Qt::Key_Return);
            letEventsRun();
            if (edit->isVisible() && edit->isEnabled() && QApplication::focusWidget() == edit) {
                QTest::keyClick(edit, Qt::Key_Tab);
                letEventsRun();
            }
            ++searched;
            noUnexpectedError(from, where);
            // Emptied again for the next one.
            if (QApplication::focusWidget() == edit) {
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
            }
        }
        letEventsRun();
    }

    QStringList faults, skipped, kept;
    int typed = 0, refused = 0, cut = 0, saves = 0, searched = 0;
};

TEST_P(NumberEditsTest, RefuseInTheFieldWhatTheirColumnCannotHold)
{
    const QString className = QString::fromStdString(GetParam());
    const TMenuEntry *entry = MenuEntryOf(className);
    if (entry && (entry->Flags & mfModal))
        GTEST_SKIP() << "run modally";
    openAsUser(className, entry);
    if (HasFatalFailure())
        return;
    TNForm *task = window->FormOf(className);
    ASSERT_NE(task, nullptr);

    // A new record; the first demo record the search shows, edited; else the record the form
    // shows (a form of settings edits at once). Then the search, back from the record shown.
    const auto cancel = [&] {
        if (QAbstractButton *cancelButton = button(*task, "FCancelButton")) {
            presenter->answer(QStringLiteral("Sim"));
            click(cancelButton);
        }
    };
    bool walked = false;
    if (QAbstractButton *newButton = button(*task, "FNewButton")) {
        click(newButton);
        walkRecord(*task, QStringLiteral("new"));
        cancel();
        walked = true;
    }
    auto *panel = task->findChild<QWidget *>(QStringLiteral("FSearchPanel"));
    auto *editButton = task->findChild<QAbstractButton *>(QStringLiteral("FEditButton"));
    if (panel && panel->isVisible() && editButton && !searchEdits(*panel).isEmpty()) {
        QStringList key;
        QString failure;
        if (searchFirstRecord(*panel, editButton, key, failure) && button(*task, "FEditButton")) {
            click(editButton);
            walkRecord(*task, QStringLiteral("edit"));
            cancel();
            walked = true;
        } else {
            skipped << QStringLiteral("edit: ") +
                           (failure.isEmpty() ? QStringLiteral("no record shown") : failure);
        }
    }
    if (!walked)
        walkRecord(*task, QStringLiteral("shown"));
    if (QAbstractButton *search = button(*task, "FSearchButton"))
        click(search);
    walkSearch(*task);

    RecordProperty("typed", typed);
    RecordProperty("refused", refused);
    RecordProperty("cut", cut);
    RecordProperty("saves", saves);
    RecordProperty("searched", searched);
    if (!kept.isEmpty())
        RecordProperty("kept", kept.join(QStringLiteral("; ")).toStdString());
    if (!skipped.isEmpty())
        RecordProperty("skipped", skipped.join(QStringLiteral("; ")).toStdString());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Numbers, NumberEditsTest, ::testing::ValuesIn(RegisteredClasses()),
                         FormClassName);

} // namespace
