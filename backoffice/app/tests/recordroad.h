#pragma once

// What a record's road walks with: the maintenance template's parts, the modal presenter's
// answers, the messages shown and the unexpected errors looked for after every step.
#include "app/tests/demofixture.h"
#include "core/db/ndataset.h"
#include "shell/templates/tpl_man_form.h"
#include "shell/templates/tpl_man_page_form.h"
#include "ui/browse/nbrowse.h"
#include "ui/browse/nselect.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"

#include "testsupport/centraldb.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <ostream>

// Texts printed as texts in the failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline QString Quoted(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// The row of `table` that `condition` names, as JSON without the column `except`.
inline QString RowText(const QString &table, const QString &condition,
                       const QString &except = QString())
{
    return ShellValue(QStringLiteral("SELECT (to_jsonb(t) - %1)::text FROM %2 t WHERE %3")
                          .arg(Quoted(except), table, condition));
}

// What a maintenance template offers the walk: its record query and its buttons.
struct ManForm
{
    QWidget *form = nullptr;
    TNQuery *record = nullptr;
    const TTPLManCore *core = nullptr;
    QAbstractButton *newButton = nullptr, *editButton = nullptr, *deleteButton = nullptr,
                    *applyButton = nullptr, *cancelButton = nullptr;

    static ManForm Of(QWidget *w)
    {
        ManForm m;
        if (auto *f = dynamic_cast<TTPLManForm *>(w)) {
            m = {w,
                 f->FQM_,
                 &f->Man(),
                 f->FNewButton,
                 f->FEditButton,
                 f->FDeleteButton,
                 f->FApplyButton,
                 f->FCancelButton};
        } else if (auto *p = dynamic_cast<TTPLManPageForm *>(w)) {
            m = {w,
                 p->FQM_,
                 &p->Man(),
                 p->FNewButton,
                 p->FEditButton,
                 p->FDeleteButton,
                 p->FApplyButton,
                 p->FCancelButton};
        }
        return m;
    }
    QString status() const
    {
        auto *label = form->findChild<QLabel *>(QStringLiteral("FStatusValueLabel"));
        return label ? label->text() : QString();
    }
};

// A record edit: a data-aware line edit or memo and its field.
struct RecordEdit
{
    QWidget *edit;
    TNField *field;
};

inline QList<RecordEdit> RecordEditsOf(QWidget &form, const TNQuery *record)
{
    QList<RecordEdit> edits;
    for (TNCustomDBEdit *e : form.findChildren<TNCustomDBEdit *>())
        if (e->DataSet() == record && e->Field())
            edits << RecordEdit{e, e->Field()};
    for (TNFloatDBEdit *e : form.findChildren<TNFloatDBEdit *>())
        if (e->DataSet() == record && e->Field())
            edits << RecordEdit{e, e->Field()};
    for (TNCustomDBMemo *e : form.findChildren<TNCustomDBMemo *>())
        if (e->DataSet() == record && e->Field())
            edits << RecordEdit{e, e->Field()};
    return edits;
}

inline QString TextOf(const QWidget *w)
{
    if (auto *line = qobject_cast<const QLineEdit *>(w))
        return line->text();
    if (auto *memo = qobject_cast<const QPlainTextEdit *>(w))
        return memo->toPlainText();
    return {};
}

// The road's fixture: the demo's super user in the main window, every modal window answered by
// `respond`, the statements of `cleanUps` run at the end.
class RoadFixture : public DemoFixture
{
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Every window the walk opens is answered here: a list gives its first row, a question
        // its "Sim" (or "Não" while `saying` is false), a message is closed.
        for (int i = 0; i < 2000; ++i)
            presenter->push([this](QWidget &w) { respond(w); });
    }
    void TearDown() override
    {
        for (const QString &sql : std::as_const(cleanUps)) {
            try {
                ShellSql(sql);
            } catch (const std::exception &) {
            }
        }
        DemoFixture::TearDown();
    }

    void respond(QWidget &w)
    {
        if (script && script(w))
            return;
        if (auto *browse = dynamic_cast<TNFBrowse *>(&w)) {
            if (browse->grdBrowse->model()->rowCount() > 0) {
                browse->grdBrowse->selectRow(0);
                QTest::mouseClick(browse->btnOk, Qt::LeftButton);
            }
            return;
        }
        if (auto *select = dynamic_cast<TNFSelect *>(&w)) {
            if (select->lstItems->count() > 0) {
                select->lstItems->setCurrentRow(0);
                QTest::keyClick(select->lstItems, Qt::Key_Return);
            }
            return;
        }
        const QString wanted = saying ? QStringLiteral("&Sim") : QStringLiteral("&Não");
        for (QPushButton *b : w.findChildren<QPushButton *>())
            if (b->isVisible() && b->text() == wanted) {
                b->click();
                return;
            }
    }

    void click(QWidget *w)
    {
        if (!QApplication::activeWindow())
            showActive(*window);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
        letEventsRun();
    }

    // The windows shown since `from` but the questions and lists, as "header: text".
    QStringList messages(qsizetype from) const
    {
        QStringList shown;
        const QList<Zemora::ModalRecord> &records = presenter->records();
        for (qsizetype i = from; i < records.size(); ++i)
            if (!records[i].buttons.contains(QStringLiteral("&Sim")) &&
                records[i].className != QLatin1String("TNFBrowse") &&
                records[i].className != QLatin1String("TNFSelect"))
                shown << records[i].header + QStringLiteral(": ") + records[i].text;
        return shown;
    }
    // Exceptions and error reports since `from`, noted as faults of `step`.
    void noUnexpectedError(qsizetype from, const QString &step)
    {
        if (!exceptions.isEmpty())
            ADD_FAILURE() << step.toStdString()
                          << ": exception: " << exceptions.join(u'|').toStdString();
        exceptions.clear();
        const QStringList reports = errorReports(from);
        EXPECT_TRUE(reports.isEmpty())
            << step.toStdString() << ": " << reports.join(u'|').toStdString();
        for (const QString &m : messages(from))
            EXPECT_FALSE(m.contains(QStringLiteral("CONDIÇÃO INESPERADA")))
                << step.toStdString() << ": " << m.toStdString();
    }

    // The form `className` opened from its menu item, as its class.
    template <class Form> Form *openForm(const QString &className)
    {
        openAsUser(className, MenuEntryOf(className));
        return dynamic_cast<Form *>(window->FormOf(className));
    }
    // Clicked, emptied and typed, as its user types it.
    void retype(QWidget *edit, const QString &text)
    {
        EXPECT_TRUE(Reach(edit)) << edit->objectName().toStdString();
        click(edit);
        if (auto *line = qobject_cast<QLineEdit *>(edit)) {
            line->selectAll();
            QTest::keyClick(line, Qt::Key_Delete);
            QTest::keyClick(line, Qt::Key_Home);
        }
        QTest::keyClicks(edit, text);
    }

    // A road's own answer to a window it drives itself; true when it answered.
    std::function<bool(QWidget &)> script;
    QStringList cleanUps;
    bool saying = true;
};

// A road over one table's records: `rowText` reads the row of `table` that a condition names.
class RecordRoadFixture : public RoadFixture
{
protected:
    QString rowText(const QString &condition, const QString &except = QString()) const
    {
        return RowText(table, condition, except);
    }

    QString table;
};
