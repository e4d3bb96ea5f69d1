// Every data-aware edit bound to a number column, in every form a user opens from the menu and
// the forms it owns: typed past what its column holds and left, it keeps no more than the column
// holds, and what it cannot take is refused in the field, never an unexpected error.
#include "app/tests/menuwalk.h"
#include "core/db/ndataset.h"
#include "core/db/nfield.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>
#include <string>

namespace {

// The edit of a data-aware control and its binding.
struct BoundEdit
{
    QLineEdit *edit;
    TNQuery *dataSet;
    QString field;
};

QList<BoundEdit> BoundEdits(QWidget &form)
{
    QList<BoundEdit> edits;
    for (TNCustomDBEdit *e : form.findChildren<TNCustomDBEdit *>())
        if (e->DataSet() && !e->DataField().isEmpty() && !e->IsMasked())
            edits << BoundEdit{e, e->DataSet(), e->DataField()};
    for (TNFloatDBEdit *e : form.findChildren<TNFloatDBEdit *>())
        if (e->DataSet() && !e->DataField().isEmpty())
            edits << BoundEdit{e, e->DataSet(), e->DataField()};
    return edits;
}

// Shows the pages that hold `w`; whether it can then take the focus.
bool Reach(QWidget *w)
{
    for (QWidget *child = w, *p = w->parentWidget(); p; child = p, p = p->parentWidget()) {
        if (auto *stack = qobject_cast<QStackedWidget *>(p))
            stack->setCurrentWidget(child);
    }
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (auto *tabs = qobject_cast<QTabWidget *>(p))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(w))
                    tabs->setCurrentIndex(i);
    return w->isVisible() && w->isEnabled();
}

// One more digit than the column holds before the comma and after it.
QString PastTheColumn(const TNField &field)
{
    if (IsIntegerType(field.DataType()))
        return QString(field.NumberLength() + 1, u'9');
    const int scale = std::max(field.Scale(), 0);
    return QString(field.Precision() - scale + 1, u'9') + u',' + QString(scale + 1, u'9');
}

class NumberEditsTest : public MenuWalkFixture, public ::testing::WithParamInterface<std::string>
{
protected:
    void SetUp() override
    {
        BusinessFixture::SetUp();
        if (HasFatalFailure())
            return;
        QStringList rights;
        for (const TMenuEntry &e : MainMenuTable())
            rights << e.Key;
        MakeShellUser(701, QStringLiteral("senha"), {1, 2}, rights);
        ASSERT_TRUE(LoginAs(701, 1));
        ShowMainWindow();
    }

    // Opens `dataSet` for its columns and puts it into insert (or edit); false when the form's
    // own rules do not let it.
    static bool StartEditing(TNQuery &dataSet)
    {
        try {
            if (!dataSet.Active())
                dataSet.Open();
            if (!dataSet.IsEditing())
                dataSet.Append();
        } catch (...) {
            try {
                if (dataSet.Active() && !dataSet.IsEmpty() && !dataSet.IsEditing())
                    dataSet.Edit();
            } catch (...) {
            }
        }
        return dataSet.Active() && dataSet.IsEditing();
    }
};

TEST_P(NumberEditsTest, TakeNoMoreThanTheirColumn)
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

    int checked = 0;
    QStringList unreached;
    for (const BoundEdit &b : BoundEdits(*task)) {
        if (!b.dataSet || !StartEditing(*b.dataSet))
            continue;
        TNField *field = b.dataSet->FindField(b.field);
        if (!field || !(IsIntegerType(field->DataType()) || IsFloatType(field->DataType())) ||
            field->NumberLength() <= 0) {
            b.dataSet->Cancel();
            continue;
        }
        const std::string where =
            b.edit->objectName().toStdString() + " (" + field->Origin().toStdString() + ")";
        if (!Reach(b.edit) || b.edit->isReadOnly()) {
            unreached << b.edit->objectName();
            b.dataSet->Cancel();
            continue;
        }
        if (!QApplication::activeWindow())
            showActive(*window);
        const qsizetype shown = presenter->records().size();
        b.edit->setFocus();
        b.edit->selectAll();
        QTest::keyClicks(b.edit, PastTheColumn(*field));
        b.edit->clearFocus(); // the field's exit, with no other control entered
        letEventsRun();
        ++checked;
        EXPECT_TRUE(exceptions.isEmpty()) << where << ": " << exceptions.join(u'|').toStdString();
        EXPECT_EQ(errorReports(shown), QStringList()) << where;
        EXPECT_TRUE(field->Holds(field->Value()))
            << where << " holds " << field->AsString().toStdString();
        exceptions.clear();
        try {
            b.dataSet->Cancel();
        } catch (...) {
        }
    }
    RecordProperty("checked", checked);
    if (!unreached.isEmpty())
        RecordProperty("unreached", unreached.join(u' ').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Registered, NumberEditsTest, ::testing::ValuesIn(RegisteredClasses()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             return info.param;
                         });

} // namespace
