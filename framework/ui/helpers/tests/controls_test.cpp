/*
 * Tests the helpers that work on controls, panels and forms, using real Qt widgets. The control
 * tests build small widget trees, call a helper and check focus, enabled state, geometry or text.
 * The form tests replace the dialogs with a ScriptedPresenter, which supplies queued answers and
 * records the requests, so no user is needed. Tests that set the global main form must reset it
 * before their local forms go out of scope.
 */
#include "ui/helpers/nprocsui.h"
#include "ui/helpers/nsysui.h"

#include "core/validation/ntagprovider.h"
#include "ui/edits/ndbctrls.h"
#include "ui/forms/modalpresenter.h"
#include "ui/forms/nforms.h"
#include "ui/graphics/nuiclasses.h"
#include "ui/grids/ntagselection.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Creates a child with an object name and appends it to the parent's layout. The layout has to be
// there already; without one the child is only parented.
template <class T> T *named(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(name));
    if (parent->layout())
        parent->layout()->addWidget(w);
    return w;
}

// A form whose tab order is: combo, disabled edit, hidden edit, edit, memo.
struct EditForm
{
    TNForm form;
    QComboBox *combo;
    QLineEdit *disabled;
    QLineEdit *hidden;
    QLineEdit *edit;
    QPlainTextEdit *memo;
    EditForm()
    {
        // The layout comes before the children because named() adds a widget only to a layout that
        // exists.
        new QVBoxLayout(&form);
        combo = named<QComboBox>(&form, "CMB");
        disabled = named<QLineEdit>(&form, "EDT_DISABLED");
        hidden = named<QLineEdit>(&form, "EDT_HIDDEN");
        edit = named<QLineEdit>(&form, "EDT_NOME");
        memo = named<QPlainTextEdit>(&form, "MEM_OBS");
        disabled->setEnabled(false);
        hidden->hide();
    }
};

TEST(Controls, FocusFirstEditSkipsWhatCannotTakeTheFocus)
{
    EditForm f;
    // Not shown yet: the edit becomes the form's control to focus.
    EXPECT_TRUE(FocusFirstEdit(&f.form));
    EXPECT_EQ(f.form.FocusedControl(), f.edit);
    EXPECT_FALSE(TrySetFocus(f.disabled));
    EXPECT_FALSE(TrySetFocus(f.hidden));

    f.form.show();
    // A widget reports hasFocus() only in the active window, so the test activates the form and
    // waits before checking real focus.
    QApplication::setActiveWindow(&f.form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.form));
    EXPECT_TRUE(TrySetFocus(f.memo));
    EXPECT_EQ(FocusedChild(&f.form), f.memo);
    EXPECT_TRUE(FocusFirstEdit(&f.form));
    EXPECT_TRUE(f.edit->hasFocus());
    EXPECT_EQ(FocusedChild(&f.form), f.edit);
    // With the edit and the memo disabled only the combo box can still take the focus. The false
    // result shows that FocusFirstEdit does not settle for it.
    f.edit->setEnabled(false);
    f.memo->setEnabled(false);
    EXPECT_FALSE(FocusFirstEdit(&f.form));
}

TEST(Controls, IsControlUsableLooksAtTheControlAndItsParent)
{
    QWidget window;
    auto *panel = new QWidget(&window);
    auto *edit = new QLineEdit(panel);
    // The window has not been shown, so isVisible() would be false here. The edit counts as usable
    // because neither it nor its parent was hidden or disabled.
    EXPECT_TRUE(IsControlUsable(edit));
    edit->hide();
    EXPECT_FALSE(IsControlUsable(edit));
    edit->show();
    panel->setEnabled(false);
    EXPECT_FALSE(IsControlUsable(edit));
    panel->setEnabled(true);
    panel->hide();
    EXPECT_FALSE(IsControlUsable(edit));
    // A control without a parent is not usable, even when it is shown and enabled.
    QLineEdit orphan;
    orphan.show();
    EXPECT_FALSE(IsControlUsable(&orphan));
}

TEST(Controls, ClearEditsKeepsTheExceptedNames)
{
    EditForm f;
    f.edit->setText(QStringLiteral("nome"));
    f.disabled->setText(QStringLiteral("fixo"));
    f.memo->setPlainText(QStringLiteral("obs"));
    // The exception is written in lower case and still protects "EDT_DISABLED", so names are
    // compared without regard to case.
    ClearEdits(&f.form, {QStringLiteral("edt_disabled")});
    EXPECT_EQ(f.edit->text(), QString());
    EXPECT_EQ(f.memo->toPlainText(), QString());
    EXPECT_EQ(f.disabled->text(), QStringLiteral("fixo"));
}

TEST(Controls, PanelsCollapseToOnePixelAndComeBack)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *panel = new QWidget;
    panel->setFixedHeight(80);
    auto *edit = new QLineEdit(panel);
    edit->setText(QStringLiteral("x"));
    layout->addWidget(panel);
    auto *untouched = new QWidget;
    layout->addWidget(untouched);
    window.resize(300, 300);
    window.show();

    // The second argument expands or collapses, the third clears the edits inside. Here the text
    // "x" must survive; the next call passes true and empties it. The height of 80 moves into the
    // panel's Tag while the panel is 1 pixel high.
    ExpandPanels({panel}, false, false);
    EXPECT_EQ(panel->height(), 1);
    EXPECT_FALSE(panel->isEnabled());
    EXPECT_FALSE(edit->isVisible()) << "a collapsed panel draws none of its children";
    EXPECT_EQ(Tag(panel), 80);
    EXPECT_EQ(edit->text(), QStringLiteral("x"));
    ExpandPanels({panel}, false, true); // already collapsed: its height stays remembered
    EXPECT_EQ(Tag(panel), 80);
    EXPECT_EQ(edit->text(), QString());

    // The second panel was never collapsed and has no height in its Tag, so expanding it must not
    // invent one.
    ExpandPanels({panel, untouched}, true, false);
    // The layout applies the new heights while events are processed; the geometry checks must come
    // after this.
    QApplication::processEvents();
    EXPECT_EQ(panel->height(), 80);
    // Minimum and maximum are both back at 80, so the panel has its fixed height again and not
    // just a matching current size.
    EXPECT_EQ(panel->minimumHeight(), 80);
    EXPECT_EQ(panel->maximumHeight(), 80);
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(Tag(untouched), 0);

    // A panel built collapsed, its open height in its Tag.
    auto *closed = new QWidget(&window);
    closed->setFixedHeight(1);
    closed->setEnabled(false);
    // RestorePanels has seen no collapse of this panel, so the 120 in its Tag is the only source
    // for the open height.
    SetTag(closed, 120);
    RestorePanels({closed});
    EXPECT_EQ(closed->height(), 120);
    EXPECT_TRUE(closed->isEnabled());
}

TEST(Controls, StartFormDragDropsTheMouseGrab)
{
    QWidget form(nullptr, Qt::FramelessWindowHint);
    auto *header = new QLabel(QStringLiteral("Imprimir"), &form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The header holds the grab as it would during a mouse press. StartFormDrag is given the form,
    // yet has to release the grab of its child.
    header->grabMouse();
    ASSERT_EQ(QWidget::mouseGrabber(), header);
    StartFormDrag(&form);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST(Controls, InsetPanelAndContentWidth)
{
    QWidget parent;
    parent.resize(200, 100);
    auto *panel = new QWidget(&parent);
    InsetPanel(panel, 5);
    // The inset applies to each side: 200 - 2 * 5 = 190 wide and 100 - 2 * 5 = 90 high, placed at
    // (5, 5).
    EXPECT_EQ(panel->geometry(), QRect(5, 5, 190, 90));

    // Without children the width is 0, not the extra 10 that is passed in.
    EXPECT_EQ(PanelContentWidth(panel, 10), 0);
    auto *label = new QLabel(QStringLiteral("Usuário: 999"), panel);
    auto *image = new QLabel(panel);
    image->setFixedWidth(16);
    new QLineEdit(panel); // takes the focus: not counted
    // The sum is the measured text of the first label, the fixed 16 of the second, and the extra
    // 10 once. The text is measured with the label's font, not taken from the label's current
    // width.
    EXPECT_EQ(PanelContentWidth(panel, 10),
              label->fontMetrics().horizontalAdvance(label->text()) + 16 + 10);
}

TEST(Controls, FieldEditsAreFoundByTheirDataField)
{
    QWidget box;
    new QVBoxLayout(&box);
    auto *code = named<TNDBEdit>(&box, "EDT_CODIGO");
    code->SetDataField(QStringLiteral("TBAS_CODIGO_PK"));
    auto *name = named<TNDBEdit>(&box, "EDT_NOME");
    // This field name is in lower case while the search below uses upper case with blanks around
    // it, so a match needs both trimming and case folding.
    name->SetDataField(QStringLiteral("tbas_nome"));
    auto *memo = named<TNDBMemo>(&box, "MEM_OBS");
    memo->SetDataField(QStringLiteral("TBAS_OBS"));
    auto *plain = named<QLineEdit>(&box, "EDT_PLAIN");

    QList<QWidget *> found;
    EXPECT_TRUE(
        FindFieldEdits(&box, found, {QStringLiteral(" TBAS_NOME "), QStringLiteral("tbas_obs")}));
    EXPECT_EQ(found, (QList<QWidget *>{name, memo}));
    // "EDT_PLAIN" is an object name, not a data field, so nothing matches. The list still holds
    // two widgets from the call before and must come back empty.
    EXPECT_FALSE(FindFieldEdits(&box, found, {QStringLiteral("EDT_PLAIN")}));
    EXPECT_TRUE(found.isEmpty());

    // The names come as one comma-separated text, with or without blanks after the commas.
    // TBAS_CODIGO_PK is listed, yet in this call, with true as last argument, its edit stays
    // enabled while the other two are disabled.
    EnableFieldEdits(QStringLiteral("TBAS_CODIGO_PK, TBAS_NOME,tbas_obs"), &box, false, true);
    EXPECT_TRUE(code->isEnabled());
    EXPECT_FALSE(name->isEnabled());
    EXPECT_FALSE(memo->isEnabled());
    EXPECT_TRUE(plain->isEnabled());

    // The list also contains the box, which is no edit and must be skipped. Disabling it would
    // disable every child with it.
    EnableEdits({code, plain, &box}, false);
    EXPECT_FALSE(code->isEnabled());
    EXPECT_FALSE(plain->isEnabled());
    EXPECT_TRUE(box.isEnabled());
}

TEST(Controls, ControlValuesRoundTrip)
{
    QLineEdit edit;
    QPlainTextEdit memo;
    QLabel label(QStringLiteral("texto"));

    SetControlValue(&edit, QStringLiteral(" 10 "));
    EXPECT_EQ(GetControlValue(&edit), QStringLiteral(" 10 "));

    memo.setPlainText(QStringLiteral("linha 1\n\nlinha 3"));
    const QString value = GetControlValue(&memo);
    // The memo's line breaks are LF inside the widget and CR LF in the value, so an empty line
    // becomes two CR LF pairs. Setting the value turns them back.
    EXPECT_EQ(value, QStringLiteral("linha 1\r\n\r\nlinha 3"));
    memo.clear();
    SetControlValue(&memo, value);
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("linha 1\n\nlinha 3"));
    // A value whose line breaks were stored as LF LF pairs.
    SetControlValue(&memo, QStringLiteral("a\n\nb"));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("a\nb"));

    TNTagProvider kinds;
    kinds.TagList().SetText(QStringLiteral("S - Sim\nN - Não\nA - Ambos"));
    TNTagSelection selection;
    selection.SetTagProvider(&kinds);
    selection.LoadTags();
    selection.SetChecked(0, true);
    selection.SetChecked(2, true);
    // The value lists the positions of the checked tags, not their letters: S at 0 and A at 2 give
    // "0, 2". The second selection loads the same tags first, so the positions mean the same
    // there.
    EXPECT_EQ(GetControlValue(&selection), QStringLiteral("0, 2"));
    TNTagSelection fresh;
    fresh.SetTagProvider(&kinds);
    fresh.LoadTags();
    SetControlValue(&fresh, QStringLiteral("0, 2"));
    EXPECT_TRUE(fresh.Checked(0));
    EXPECT_FALSE(fresh.Checked(1));
    EXPECT_TRUE(fresh.Checked(2));

    // A label is not a control with a value: reading gives an empty string and writing leaves its
    // text alone.
    EXPECT_EQ(GetControlValue(&label), QString());
    SetControlValue(&label, QStringLiteral("outro"));
    EXPECT_EQ(label.text(), QStringLiteral("texto"));
}

// Counts destructor calls in a static member, because the form itself is gone by the time the test
// can look.
class ResultForm : public TNForm
{
public:
    using TNForm::TNForm;
    ~ResultForm() override { ++destroyed; }
    static inline int destroyed = 0;
};

TEST(Forms, ShowModalFormFreesTheFormAndClearsItsReference)
{
    Zemora::ScriptedPresenter presenter;
    // The queued step runs on the form in place of the user and sets its result. The cast holds
    // because the only form shown here is the ResultForm below.
    presenter.push([](QWidget &w) { static_cast<TNForm &>(w).SetModalResult(6); });
    ResultForm *reference = nullptr;
    const int before = ResultForm::destroyed;
    // The reference starts as nullptr and its type tells ShowModalForm what to create. One more
    // destructor call than before proves that the form was freed, not merely forgotten.
    EXPECT_EQ(ShowModalForm(reference), 6);
    EXPECT_EQ(reference, nullptr);
    EXPECT_EQ(ResultForm::destroyed, before + 1);
    ASSERT_EQ(presenter.records().size(), 1);
    EXPECT_EQ(presenter.records()[0].result, 6);
}

TEST(Forms, SelectFileAndFolderGoThroughThePresenter)
{
    Zemora::ScriptedPresenter presenter;
    QString name = QStringLiteral("antes");
    // No file name is queued yet, so the dialog ends as if cancelled and `name` must keep its old
    // value.
    EXPECT_FALSE(SelectOpenFile(QStringLiteral("Texto|*.txt|Todos|*.*"), name));
    EXPECT_EQ(name, QStringLiteral("antes"));
    presenter.pushFileName(QStringLiteral("/tmp/a.txt"));
    EXPECT_TRUE(SelectOpenFile(QStringLiteral("Texto|*.txt;*.csv|Todos|*.*"), name));
    EXPECT_EQ(name, QStringLiteral("/tmp/a.txt"));

    presenter.pushFileName(QStringLiteral("/tmp/pasta"));
    QString dir;
    EXPECT_TRUE(SelectFolder(QStringLiteral("Selecionar Pasta"), QStringLiteral("/tmp"), {}, dir));
    EXPECT_EQ(dir, QStringLiteral("/tmp/pasta"));

    const auto requests = presenter.fileRequests();
    // The cancelled request is recorded too, so the accepted file dialog is at index 1 and the
    // folder dialog at index 2.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[1].filter, QStringLiteral("Texto (*.txt *.csv);;Todos (*.*)"));
    EXPECT_EQ(requests[2].kind, Zemora::FileDialogKind::Directory);
    EXPECT_EQ(requests[2].caption, QStringLiteral("Selecionar Pasta"));
    // The initial directory was passed empty, so the dialog starts at the root, "/tmp".
    EXPECT_EQ(requests[2].directory, QStringLiteral("/tmp"));
}

TEST(Forms, RestartProgramClosesTheMainFormWithoutItsCloseQuery)
{
    SetMainForm(nullptr);
    EXPECT_EQ(RestartProgram(QStringLiteral("/bin/true")), -1);
    // A main form that is a plain QWidget counts as none here: MainNForm() gives nullptr and the
    // restart returns -1.
    QWidget plain;
    SetMainForm(&plain);
    EXPECT_EQ(MainNForm(), nullptr);
    EXPECT_EQ(RestartProgram(QStringLiteral("/bin/true")), -1);

    TNForm form;
    int queries = 0;
    // This handler would refuse the close. The form being hidden with the counter still at 0 shows
    // that it was never asked.
    form.OnCloseQuery = [&queries](bool &canClose) {
        ++queries;
        canClose = false;
    };
    form.show();
    SetMainForm(&form);
    EXPECT_EQ(MainNForm(), &form);
    EXPECT_GT(RestartProgram(QStringLiteral("/bin/true")), 0);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(queries, 0);
    // The form lives on the stack and survives its close, so RestartProgram can put the handler
    // back.
    ASSERT_TRUE(form.OnCloseQuery); // kept for later closes

    form.show();
    // The program cannot be started, which gives 0 instead of a process id, but the form is closed
    // all the same.
    EXPECT_EQ(RestartProgram(QStringLiteral("/no/such/program")), 0);
    EXPECT_FALSE(form.isVisible());
    // The form is a local variable, so the global must let go of it before the test returns.
    SetMainForm(nullptr);
}

} // namespace
