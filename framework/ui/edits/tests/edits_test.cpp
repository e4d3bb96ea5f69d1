/*
 * Drives the framework's edits with simulated keys, clicks and focus changes and checks labels,
 * masks, the exit protocol and the fields behind data-aware edits. A typical test builds a window,
 * binds an edit, types, and leaves it with Tab, because leaving is what validates the text and
 * writes the field. The DataAwareKeyEdit fixture shares one cached record and a key provider that
 * reads a database table; the other data-aware tests build records of their own. Refusals are
 * observed through a scripted presenter, a replaced exception handler or a caught SilentAbort.
 */
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/silentabort.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "testsupport/centraldb.h"
#include "testsupport/dbtestutil.h"
#include "testsupport/testenv.h"
#include "ui/edits/cnpjmask.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/nmaskedit.h"
#include "ui/edits/nmercedit.h"
#include "ui/edits/ntagctrls.h"
#include "ui/edits/tests/edittestkit.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/forms/nforms.h"
#include "ui/graphics/nbuttons.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTextCursor>

#include <functional>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Contrasts the two request-info rules with handlers of the same shape: the tag handler reads its
// provider's list, while the key handler counts its calls so that a lookup made too early shows up
// in the number.
TEST(Edits, TagLabelFollowsEveryKeystrokeKeyLabelOnlyTheExit)
{
    TestWindow window;
    TNTagProvider tags;
    tags.TagList().SetText(QStringLiteral("1 - Um\n12 - Doze"));
    auto *tag = new TNTagEdit(&window);
    tag->SetTagProvider(&tags);
    tag->OnRequestInfo = [tag](QWidget *) {
        QString entry;
        tag->TagProvider()->TagList().FindEntry(tag->Text(), entry);
        tag->SetInfoText(TNTag::ExtractName(entry));
    };
    auto *key = new TNKeyEdit(&window);
    key->move(0, 40);
    int lookups = 0;
    key->OnRequestInfo = [key, &lookups](QWidget *) {
        ++lookups;
        key->SetInfoText(QStringLiteral("Código ") + key->Text());
    };
    window.showActive();

    tag->setFocus();
    QTest::keyClick(tag, Qt::Key_1);
    EXPECT_EQ(tag->GetInfoText(), QStringLiteral("Um"));
    QTest::keyClick(tag, Qt::Key_2);
    EXPECT_EQ(tag->GetInfoText(), QStringLiteral("Doze"));
    // The text is now "123", which is no entry of the list, so the label has to go blank instead
    // of keeping "Doze".
    QTest::keyClick(tag, Qt::Key_3);
    EXPECT_EQ(tag->GetInfoText(), QString());
    QTest::keyClick(tag, Qt::Key_Backspace); // a code of the list, which the exit takes
    EXPECT_EQ(tag->GetInfoText(), QStringLiteral("Doze"));

    QTest::keyClick(tag, Qt::Key_Tab);
    QTest::keyClicks(key, QStringLiteral("45"));
    // Two characters were typed and the edit is still focused, so the handler must not have run
    // yet. Leaving with Backtab then brings exactly one call.
    EXPECT_EQ(lookups, 0);
    EXPECT_EQ(key->GetInfoText(), QString());
    QTest::keyClick(key, Qt::Key_Backtab);
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(key->GetInfoText(), QStringLiteral("Código 45"));
    // The focus went back to the tag edit with Backtab, so this change comes from outside and is
    // looked up at once.
    key->SetText(QStringLiteral("7")); // set from outside
    EXPECT_EQ(key->GetInfoText(), QStringLiteral("Código 7"));

    // The label stands 10 pixels right of the edit, centred on its middle.
    const QLabel *label = key->InfoLabel();
    EXPECT_EQ(label->parentWidget(), &window);
    // Qt's right() is the last pixel column inside the rectangle, so ten free columns after it put
    // the label at right() + 11.
    EXPECT_EQ(label->x(), key->geometry().right() + 11);
    EXPECT_EQ(label->y() + label->height() / 2, key->y() + key->height() / 2);
    EXPECT_TRUE(label->font().bold());
    key->move(20, 100);
    EXPECT_EQ(label->x(), key->geometry().right() + 11);
    // Its size follows its text and the edit's font, its place the edit's size.
    const int width = label->width();
    // One digit more must widen the label: it is sized by its text and does not keep the width it
    // had for "7".
    key->SetText(QStringLiteral("70"));
    EXPECT_GT(label->width(), width);
    QFont big = key->font();
    big.setPixelSize(40);
    key->setFont(big);
    EXPECT_EQ(label->font().pixelSize(), 40);
    // The label takes over the new font size but must stay bold, although the edit's own font was
    // not set bold.
    EXPECT_TRUE(label->font().bold());
    EXPECT_GT(label->height(), 40);
    key->resize(key->width() + 30, 60);
    EXPECT_EQ(label->x(), key->geometry().right() + 11);
    EXPECT_EQ(label->y() + label->height() / 2, key->y() + key->height() / 2);
}

TEST(Edits, InfoLabelIsMadeOnItsFirstTextWhereItWouldHaveStood)
{
    TestWindow window;
    auto *key = new TNKeyEdit(&window);
    key->setObjectName(QStringLiteral("edtKey"));
    key->move(10, 40);
    // Made after the edit, over the place of its label.
    auto *cover = new QWidget(&window);
    // Starts 5 pixels past the edit's last column and is 200 wide, so it overlaps the label's
    // place at 11 pixels. That makes the stacking order of the two matter.
    cover->setGeometry(key->geometry().right() + 5, 30, 200, 40);
    // Given while no label exists, so the edit has to remember the colour until the first text
    // makes one.
    key->SetCaptionColor(0x0000FF);
    window.showActive();

    // An empty text makes no label.
    key->SetInfoText(QString());
    EXPECT_EQ(key->GetInfoText(), QString());
    EXPECT_TRUE(window.findChildren<QLabel *>().isEmpty());

    // Moved before the label is made: its place must come from where the edit is now, not from
    // where it was at the start.
    key->move(20, 50);
    key->SetInfoText(QStringLiteral("Fornecedor"));
    const QList<QLabel *> labels = window.findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 1);
    QLabel *label = labels.first();
    EXPECT_EQ(label, key->InfoLabel());
    EXPECT_EQ(label->objectName(), QStringLiteral("edtKey_Info"));
    EXPECT_EQ(label->text(), QStringLiteral("Fornecedor"));
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), TColorToQColor(0x0000FF));
    EXPECT_EQ(label->x(), key->geometry().right() + 11);
    EXPECT_EQ(label->y() + label->height() / 2, key->y() + key->height() / 2);
    // Stacked right above its edit, under what was made after the edit.
    const QObjectList &children = window.children();
    // Qt keeps sibling widgets in children() from the bottom of the stack to the top. A label
    // simply created now would be appended behind `cover` and drawn over it.
    EXPECT_EQ(children.indexOf(label), children.indexOf(key) + 1);
    EXPECT_LT(children.indexOf(label), children.indexOf(cover));

    // Asked for before any text, the label is made empty and follows the edit as before.
    auto *other = new TNKeyEdit(&window);
    other->move(10, 120);
    // Qt does not show a child added to a window that is already visible, so this edit needs a
    // show() of its own.
    other->show();
    QLabel *empty = other->InfoLabel();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QString());
    // The label exists without text at this point; moving the edit from 120 to 150 checks that an
    // empty label is carried along too.
    other->move(10, 150);
    EXPECT_EQ(empty->x(), other->geometry().right() + 11);
    EXPECT_EQ(empty->y() + empty->height() / 2, other->y() + other->height() / 2);
}

TEST(Edits, EnterOnAnEmptyButtonEditOpensInsteadOfMovingOn)
{
    struct Case
    {
        const char *name;
        const char *text;
        bool handler;
        bool consumed;
    };
    // Enter is consumed only when the text is empty or blank and a click handler is set. In the
    // other rows EnterPressed() returns false, which leaves the key to whoever moves the focus.
    const Case cases[] = {
        {"empty with handler", "", true, true},
        {"blank with handler", "  ", true, true},
        {"typed code", "12", true, false},
        {"no handler", "", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TNKeyEdit edit;
        edit.SetText(QString::fromUtf8(c.text));
        int clicks = 0;
        if (c.handler)
            edit.OnButtonClick = [&clicks](QWidget *) { ++clicks; };
        EXPECT_EQ(edit.EnterPressed(), c.consumed);
        // A consumed Enter must have called the handler exactly once, and one that was not
        // consumed must not have called it at all.
        EXPECT_EQ(clicks, c.consumed ? 1 : 0);
    }
}

// The form's key preview moves the focus with Enter unless a button edit consumes it; the move
// runs the exit protocol like any other.
TEST(Edits, FormEnterOpensTheBrowseOfAnEmptyKeyEditAndLeavesAFilledOne)
{
    TNForm form;
    form.resize(400, 200);
    form.SetKeyPreview(true);
    // A panel between form and edits: the form deletes its direct children as forms.
    auto *panel = new QWidget(&form);
    panel->resize(400, 200);
    auto *key = new TNKeyEdit(panel);
    auto *next = new TNEdit(panel);
    next->move(0, 40);
    QStringList log;
    recordProtocol(*key, log, QStringLiteral("key"));
    recordProtocol(*next, log, QStringLiteral("next"));
    int browses = 0;
    key->OnButtonClick = [&browses](QWidget *) { ++browses; };
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    key->setFocus();
    // Drops what focusing the edit has logged, so that the comparisons below see only what the
    // Enter keys cause.
    log.clear();

    QTest::keyClick(key, Qt::Key_Return);
    EXPECT_EQ(browses, 1);
    EXPECT_TRUE(key->hasFocus());
    // An empty log shows that a consumed Enter starts no part of the exit protocol: the edit was
    // neither validated nor left.
    EXPECT_TRUE(log.isEmpty());

    QTest::keyClicks(key, QStringLiteral("12"));
    QTest::keyClick(key, Qt::Key_Return);
    EXPECT_EQ(browses, 1);
    EXPECT_TRUE(next->hasFocus());
    // The edit being left finishes its three steps before the next one is entered. A validation
    // that fails can therefore still stop the move.
    EXPECT_EQ(log, QStringList({"key:beforeExit", "key:validate", "key:exit", "next:enter"}));
    // The Up key goes back to the previous edit, the opposite way to Enter.
    QTest::keyClick(next, Qt::Key_Up);
    EXPECT_TRUE(key->hasFocus());
}

TEST(Edits, TheInnerButtonClicksAndKeepsTheTextClearOfIt)
{
    TestWindow window;
    auto *edit = new TNKeyEdit(&window);
    edit->resize(120, 24);
    int clicks = 0;
    edit->OnButtonClick = [&clicks](QWidget *) { ++clicks; };
    window.showActive();
    // Inside the two-pixel bevel.
    EXPECT_EQ(edit->Button()->geometry(), QRect(94, 2, 24, 20));
    // The button is as wide as the edit is high, here 24, and two pixels of bevel lie outside it:
    // 120 - 2 - 24 = 94 for its left side, 24 - 2 * 2 = 20 for its height, and 24 + 2 = 26 for the
    // text margin.
    EXPECT_EQ(edit->textMargins().right(), 26);
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    edit->resize(150, 30);
    // The same sums for 150 by 30: 150 - 2 - 30 = 118 on the left, a width of 30 and a height of
    // 26.
    EXPECT_EQ(edit->Button()->geometry(), QRect(118, 2, 30, 26));
    edit->SetButtonVisible(false);
    // With the button hidden only the two bevel pixels are left as margin, so the text gets the
    // room back.
    EXPECT_EQ(edit->textMargins().right(), 2);
    EXPECT_FALSE(edit->Button()->isVisible());
}

// The plain button edits have a flat button (the edit shows through it; a frame only under the
// mouse), the data-aware ones a standard button face with its raised frame.
TEST(Edits, TheInnerButtonIsFlatOnPlainEditsAndStandardOnDataAwareOnes)
{
    TestWindow window;
    auto *plain = new TNKeyEdit(&window);
    auto *dataAware = new TNKeyDBEdit(&window);
    dataAware->move(0, 40);
    for (QLineEdit *e : {static_cast<QLineEdit *>(plain), static_cast<QLineEdit *>(dataAware)})
        e->resize(120, 24);
    window.showActive();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)); // the mouse below reaches it
    dataAware->setFocus();                              // the plain edit stays white
    // A pixel of the button inside the grabbed edit.
    const auto pixel = [](QLineEdit *edit, QWidget *button, QPoint at) {
        return edit->grab().toImage().pixelColor(button->geometry().topLeft() + at);
    };
    const QColor white(0xFF, 0xFF, 0xFF), face(0xF0, 0xF0, 0xF0), shadow(0x80, 0x80, 0x80),
        frame(0, 0, 0);
    // The button is 24 wide, so x = 23 is its outermost column and x = 22 the one just inside,
    // where a raised face has its second, lighter line.
    const QPoint centre(12, 12), right(23, 12), innerRight(22, 12);

    EXPECT_EQ(pixel(plain, plain->Button(), centre), white);
    // Checked before the mouse moves, so that the shadow found later can only come from the hover.
    EXPECT_NE(pixel(plain, plain->Button(), right), shadow);
    // From a point beside the button onto it.
    QTest::mouseMove(plain, QPoint(2, 2));
    // Starting beside the button makes the pointer really cross its border; the hover frame
    // depends on that crossing.
    QTest::mouseMove(plain->Button(), centre);
    // The frame follows the hover the move starts.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return pixel(plain, plain->Button(), right) == shadow; }, 30000))
        << "no frame under the mouse";
    EXPECT_EQ(pixel(plain, plain->Button(), centre), white);

    // No hover is needed here: the face is grey at its centre and has a black outer and a grey
    // inner line while the mouse is over the other edit.
    EXPECT_EQ(pixel(dataAware, dataAware->Button(), centre), face);
    EXPECT_EQ(pixel(dataAware, dataAware->Button(), right), frame);
    EXPECT_EQ(pixel(dataAware, dataAware->Button(), innerRight), shadow);
}

// Enter ends in the edit: a dialog's default button does not take it.
TEST(Edits, EnterIsSwallowedByTheEdit)
{
    QDialog dialog;
    auto *edit = new TNEdit(&dialog);
    auto *ok = new QPushButton(QStringLiteral("Ok"), &dialog);
    ok->move(0, 40);
    ok->setDefault(true);
    int clicks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&clicks] { ++clicks; });
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    edit->setFocus();
    // Return is the main key and Enter the one on the keypad; Qt reports them as different keys,
    // so both are tried. The events are built by hand because their accepted flag has to be read
    // after delivery.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(edit, &press);
        // Qt hands a key press that was not accepted on to the parent, and the dialog would then
        // click its default button.
        EXPECT_TRUE(press.isAccepted());
    }
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(dialog.isVisible());
    // The carriage return carried by the events must not end up in the text either.
    EXPECT_EQ(edit->text(), QString());
}

TEST(Edits, FreeingAProviderLeavesTheEditWithout)
{
    TNKeyEdit key;
    TNTagEdit tag;
    auto keys = std::make_unique<TNKeyProvider>();
    auto tags = std::make_unique<TNTagProvider>();
    key.SetKeyProvider(keys.get());
    tag.SetTagProvider(tags.get());
    // The providers go while both edits are still alive, which is the order the edits' guarded
    // pointers are there for.
    keys.reset();
    tags.reset();
    EXPECT_EQ(key.KeyProvider(), nullptr);
    EXPECT_EQ(tag.TagProvider(), nullptr);
    TKeyCommonProp prop;
    // The result tells only whether the control is a key edit. It stays true without a provider,
    // so callers must test the pointer separately.
    EXPECT_TRUE(GetKeyCommonProp(&key, prop));
    EXPECT_EQ(prop.KeyProvider, nullptr);
}

TEST(Edits, FormMasksTranslateToQtMasks)
{
    struct Case
    {
        const char *mask, *input, *display, *value;
    };
    // Each row has the form mask, the Qt mask expected from it, a display text and the value read
    // from that. In the last row ">" and "<>" yield two Qt characters that take no display
    // position, so the four characters of "AB70" belong to L, L, A and the escaped literal 0.
    const Case cases[] = {
        {"00/00/0000;1;_", "99/99/9999;_", "12/05/2024", "12/05/2024"},
        {"000.000.000-00;0;_", "999.999.999-99;_", "123.456.789-01", "12345678901"},
        {"!99999-999;0; ", "00000-000; ", "01310-1  ", "013101"},
        {"LL-aa;1;*", "AA-nn;*", "SP-3*", "SP-3"},
        {">LL<>A\\0;1;_", ">AA!N\\0;_", "AB70", "AB70"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mask);
        const TNEditMask mask = TNEditMask::Parse(QString::fromUtf8(c.mask));
        EXPECT_EQ(mask.InputMask(), QString::fromUtf8(c.input));
        // In the fourth row the blank is "*", so "SP-3*" is read as "SP-3" plus one space, and the
        // trailing space is trimmed.
        EXPECT_EQ(mask.ValueText(QString::fromUtf8(c.display)), QString::fromUtf8(c.value));
    }
}

TEST(Edits, CnpjMaskTakesLettersInTheFirstTwelvePlaces)
{
    struct Case
    {
        const char *typed, *display, *value;
    };
    // The second row shows small letters turned into capitals. In the third the X arrives at the
    // thirteenth place, which takes digits only: it is dropped, the 5 lands there instead, and the
    // last place stays blank in the display and is missing from the value.
    const Case cases[] = {
        {"11222333000181", "11.222.333/0001-81", "11222333000181"},
        {"12abc34501de35", "12.ABC.345/01DE-35", "12ABC34501DE35"},
        {"12ABC34501DEX5", "12.ABC.345/01DE-5 ", "12ABC34501DE5"}, // no letter in the digits
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // A new window for each row, so that neither text nor cursor position is carried over from
        // the row before.
        TestWindow window;
        auto *edit = new TNMaskEdit(&window);
        edit->SetEditMask(CnpjEditMask());
        window.showActive();
        edit->setFocus();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->displayText(), QString::fromLatin1(c.display));
        EXPECT_EQ(edit->Text(), QString::fromLatin1(c.value));
    }
}

TEST(Edits, MaskEditRefusesToBeLeftHalfFilled)
{
    QString reported;
    // The exit's exception ends up in this handler, which stores the message instead of showing
    // it. The handler refers to a local variable, so the previous one is put back at the end of
    // the test.
    const Zemora::ExceptionHandler previous = Zemora::setExceptionHandler(
        [&reported](std::exception_ptr e) { reported = Zemora::exceptionMessage(e); });
    TestWindow window;
    auto *date = new TNMaskEdit(&window);
    date->SetEditMask(QStringLiteral("00/00/0000;1;_"));
    auto *next = new TNEdit(&window);
    next->move(0, 40);
    window.showActive();
    date->setFocus();
    // Four of the eight digits are typed, so the text is changed and incomplete, the two
    // conditions under which leaving is refused.
    QTest::keyClicks(date, QStringLiteral("1205"));
    QTest::keyClick(date, Qt::Key_Tab);
    EXPECT_TRUE(date->hasFocus());
    EXPECT_FALSE(reported.isEmpty());
    // Esc abandons the changes: the text it had on entering, which may be left.
    QTest::keyClick(date, Qt::Key_Escape);
    EXPECT_EQ(date->displayText(), QStringLiteral("__/__/____"));
    // The text is as incomplete as before, but no longer a change of the user's, so this time Tab
    // is let through.
    QTest::keyClick(date, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    date->setFocus();
    QTest::keyClicks(date, QStringLiteral("1205"));
    QTest::keyClick(date, Qt::Key_Tab);
    EXPECT_TRUE(date->hasFocus());
    // After the refusal the cursor must still stand behind "1205", since these four digits are
    // meant to complete the date and not to overwrite it.
    QTest::keyClicks(date, QStringLiteral("2024"));
    QTest::keyClick(date, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(date->Text(), QStringLiteral("12/05/2024"));
    Zemora::setExceptionHandler(previous);
}

// A record with a sector code (an in-memory cached dataset) edited through a data-aware key edit
// whose provider reads TTST_SETOR from the central database.
class DataAwareKeyEdit : public ::testing::Test
{
protected:
    // Prepares the table, the provider and the record before the edit is bound to them. Each test
    // starts with a posted record whose sector is 1, and with the edit visible but not in an
    // editable state.
    void SetUp() override
    {
        // The table may be left from an earlier test; it is created only if absent and emptied
        // before its three rows go in, so the keys cannot collide.
        CentralDb::instance().psql(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS ttst_setor (ttst_setor_pk integer PRIMARY KEY, "
            "ttst_nome varchar(40) NOT NULL);"
            "TRUNCATE ttst_setor;"
            "INSERT INTO ttst_setor VALUES (1, 'Vendas'), (2, 'Compras'), (3, 'Fiscal');"));
        session = std::make_unique<TNSession>(CentralParams());
        session->Connect();
        lookup = std::make_unique<TNQuery>(
            session.get(), QStringLiteral("SELECT TTST_SETOR_PK, TTST_NOME FROM TTST_SETOR"));
        provider.SetQuery(lookup.get());
        provider.KeyList().Strings() = {"0=TTST_SETOR.TTST_SETOR_PK"};
        provider.SearchField = QStringLiteral("TTST_SETOR_PK");
        provider.InfoField = QStringLiteral("TTST_NOME");

        record.AddField(QStringLiteral("TFUN_NOME"), TNFieldType::String, 40);
        record.AddField(QStringLiteral("TFUN_SETOR_FK"), TNFieldType::Integer);
        // Builds the row in memory from the two fields added above; this query has no session and
        // no SQL.
        record.CreateDataSet();
        record.Append();
        record.FieldByName(QStringLiteral("TFUN_NOME"))->SetAsString(QStringLiteral("Ana"));
        record.FieldByName(QStringLiteral("TFUN_SETOR_FK"))->SetValue(1);
        // Posting ends the insert, so the tests begin in browse state and must call Edit() before
        // they can type into the field.
        record.Post();

        edit = new TNKeyDBEdit(&window);
        edit->setObjectName(QStringLiteral("EDT_SETOR"));
        edit->SetKeyProvider(&provider);
        // What the data-form template binds to a key edit.
        edit->OnValidate = [](QWidget *sender) { CheckKeyExist(sender); };
        edit->OnRequestInfo = [](QWidget *sender) {
            TKeyCommonProp prop;
            GetKeyCommonProp(sender, prop);
            // An empty text is not looked up, and an unknown code clears the label, so no name of
            // an earlier record can remain beside it.
            const bool found = !prop.Text.isEmpty() && prop.KeyProvider->Locate(prop.Text);
            SetKeyEditInfoText(sender, found ? prop.KeyProvider->GetInfoText() : QString());
        };
        // Bound after the handlers are set, so that the first value shown can already be looked
        // up: a test expects "Vendas" before any key is pressed.
        edit->SetDataSet(&record);
        edit->SetDataField(QStringLiteral("TFUN_SETOR_FK"));
        next = new TNEdit(&window);
        next->move(0, 40);
        window.showActive();
    }

    TNField *sector() { return record.FieldByName(QStringLiteral("TFUN_SETOR_FK")); }

    // Members are destroyed from the last to the first: the window takes its edits along while
    // record and provider still exist, then the lookup query goes, and the session it reads
    // through goes last.
    std::unique_ptr<TNSession> session;
    std::unique_ptr<TNQuery> lookup;
    TNKeyProvider provider;
    TNQuery record;
    TestWindow window;
    // Both edits are children of the window, which deletes them; these pointers only refer to
    // them.
    TNKeyDBEdit *edit = nullptr;
    TNEdit *next = nullptr;
};

TEST_F(DataAwareKeyEdit, TypedCodeReachesTheFieldAndItsNameTheLabel)
{
    EXPECT_EQ(edit->Text(), QStringLiteral("1"));
    EXPECT_EQ(edit->GetInfoText(), QStringLiteral("Vendas"));
    EXPECT_TRUE(edit->isReadOnly()); // browsing
    edit->setFocus();
    // The key is typed into a focused but read-only edit, so the text has to stay "1".
    QTest::keyClicks(edit, QStringLiteral("2"));
    EXPECT_EQ(edit->Text(), QStringLiteral("1"));
    EXPECT_FALSE(edit->EnterPressed());

    record.Edit();
    EXPECT_FALSE(edit->isReadOnly());
    // Without the selection the 2 would be added to the existing 1 instead of replacing it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("2"));
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    // Leaving the edit has validated the code and written it to the field; the label is looked up
    // for the new code in the same exit.
    EXPECT_EQ(sector()->AsInteger(), 2);
    EXPECT_EQ(edit->GetInfoText(), QStringLiteral("Compras"));

    // Esc takes the field's value back.
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("3"));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->Text(), QStringLiteral("2"));

    // A code that does not exist is refused and never reaches the field.
    Zemora::ScriptedPresenter presenter;
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("9"));
    QTest::keyClick(edit, Qt::Key_Tab);
    // An ASSERT, because the next check reads the first record and must not run on an empty list.
    ASSERT_EQ(presenter.records().size(), 1);
    EXPECT_EQ(presenter.records()[0].text,
              QStringLiteral("O código informado não foi cadastrado."));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(sector()->AsInteger(), 2);

    // An empty edit in edit state opens the browse on Enter.
    int browses = 0;
    edit->OnButtonClick = [&browses](QWidget *) { ++browses; };
    edit->clear();
    // Asks the edit directly, since no form with key preview surrounds it here.
    EXPECT_TRUE(edit->EnterPressed());
    EXPECT_EQ(browses, 1);

    next->setFocus();
    // Cancel throws the edits away and the sector is 1 again. The edit has lost the focus by now,
    // so it takes the old value and looks its name up.
    record.Cancel(); // the record changes while the edit is not focused
    EXPECT_EQ(edit->Text(), QStringLiteral("1"));
    EXPECT_EQ(edit->GetInfoText(), QStringLiteral("Vendas"));
    EXPECT_TRUE(edit->isReadOnly());
    // While browsing, Enter on an empty edit moves on.
    edit->SetText(QString());
    EXPECT_FALSE(edit->EnterPressed());
    EXPECT_EQ(browses, 1);

    // The uniqueness check refuses a code that exists.
    record.Edit();
    // The check presents its message and then throws SilentAbort. The lambda turns the throw into
    // a result, and the message is read from the presenter afterwards.
    EXPECT_TRUE([&] {
        try {
            CheckKeyUnique(edit);
            return false;
        } catch (const SilentAbort &) {
            return true;
        }
    }());
    EXPECT_EQ(presenter.records().last().text,
              QStringLiteral("O código informado já existe. Informe outro código."));
}

// The goods-code checks look the whole code (with its dot) up; they leave key edits alone, as
// the key checks leave goods-code edits alone.
TEST_F(DataAwareKeyEdit, GoodsCodeChecksLookTheWholeCodeUp)
{
    // The codes are stored with their dot, 7 + 1 + 5 = 13 characters, which is the form the edit
    // hands to its provider.
    CentralDb::instance().psql(
        QStringLiteral("CREATE TABLE IF NOT EXISTS ttst_mercadoria (ttst_codigo varchar(13) "
                       "PRIMARY KEY, ttst_nome varchar(40));"
                       "TRUNCATE ttst_mercadoria;"
                       "INSERT INTO ttst_mercadoria VALUES ('0001234.00001', 'Arroz');"));
    TNQuery goods(session.get(),
                  QStringLiteral("SELECT TTST_CODIGO, TTST_NOME FROM TTST_MERCADORIA"));
    TNKeyProvider goodsProvider;
    goodsProvider.SetQuery(&goods);
    goodsProvider.KeyList().Strings() = {"0=TTST_MERCADORIA.TTST_CODIGO"};
    goodsProvider.SearchField = QStringLiteral("TTST_CODIGO");
    auto *merc = new TNMercEdit(&window);
    merc->SetKeyProvider(&goodsProvider);
    // Takes the check as a function pointer, so that one helper serves the goods-code checks and
    // the key checks alike. Other exceptions pass through and fail the test.
    const auto fails = [](void (*check)(QWidget *), QWidget *control) {
        try {
            check(control);
            return false;
        } catch (const SilentAbort &) {
            return true;
        }
    };
    Zemora::ScriptedPresenter presenter;
    struct Case
    {
        const char *code;
        bool existFails, uniqueFails;
    };
    // A stored code passes the existence check and fails the uniqueness check, a code not stored
    // does the opposite, and an empty code passes both, as there is nothing to look up.
    const Case cases[] = {
        {"0001234.00001", false, true},
        {"0001234.00002", true, false},
        {"", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        merc->SetText(QString::fromUtf8(c.code));
        // The presenter collects messages over all rows; remembering the count lets each row
        // compare only its own.
        const qsizetype shown = presenter.records().size();
        EXPECT_EQ(fails(CheckMercKeyExist, merc), c.existFails);
        EXPECT_EQ(fails(CheckMercKeyUnique, merc), c.uniqueFails);
        QStringList texts;
        for (const auto &r : presenter.records().mid(shown))
            texts << r.text;
        QStringList expected;
        if (c.existFails)
            expected << QStringLiteral("O código informado não foi cadastrado.");
        if (c.uniqueFails)
            expected << QStringLiteral("O código informado já existe. Informe outro código.");
        // Compares the whole list, so a check that passes but still shows a message is noticed
        // too.
        EXPECT_EQ(texts, expected);
    }
    merc->SetText(QStringLiteral("0001234.00002"));
    // This code is missing from the table and failed the goods-code check above. That the key
    // check lets it pass shows that it ignores this kind of edit.
    EXPECT_FALSE(fails(CheckKeyExist, merc));
    edit->SetText(QStringLiteral("9")); // not a code of TTST_SETOR
    EXPECT_FALSE(fails(CheckMercKeyExist, edit));
    // The same edit and the same code 9 pass the goods-code check and fail the key check, so the
    // first result comes from the kind of edit and not from the code.
    EXPECT_TRUE(fails(CheckKeyExist, edit));
}

TEST_F(DataAwareKeyEdit, MemoAndEditWriteTheirFieldsOnExit)
{
    auto *notes = new TNDBMemo(&window);
    notes->move(0, 80);
    notes->show();
    notes->SetDataSet(&record);
    notes->SetDataField(QStringLiteral("TFUN_NOME"));
    QStringList log;
    recordProtocol(*notes, log, QStringLiteral("memo"));
    EXPECT_EQ(notes->Text(), QStringLiteral("Ana"));
    EXPECT_TRUE(notes->isReadOnly());

    record.Edit();
    notes->setFocus();
    // Forgets the entry just logged, so that the list compared below contains the steps of the
    // exit alone.
    log.clear();
    notes->selectAll();
    QTest::keyClicks(notes, QStringLiteral("Bia"));
    QTest::keyClick(notes, Qt::Key_Escape);
    EXPECT_EQ(notes->Text(), QStringLiteral("Ana"));
    // Moves behind "Ana" whatever cursor position Escape has left, so that the typed words are
    // appended.
    QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(notes, QStringLiteral(" Maria"));
    QTest::keyClick(notes, Qt::Key_Tab);
    EXPECT_EQ(log, QStringList({"memo:beforeExit", "memo:validate", "memo:exit"}));
    EXPECT_EQ(record.FieldByName(QStringLiteral("TFUN_NOME"))->AsString(),
              QStringLiteral("Ana Maria"));

    notes->setFocus();
    notes->selectAll();
    QTest::keyClick(notes, Qt::Key_Delete);
    QTest::keyClick(notes, Qt::Key_Tab);
    // An emptied memo stores null in the field and not an empty string.
    EXPECT_TRUE(record.FieldByName(QStringLiteral("TFUN_NOME"))->IsNull());
}

// The display text while browsing or not focused; the plain text while being edited.
TEST(Edits, DataAwareEditShowsThePlainTextOnlyWhileEditing)
{
    TNQuery record;
    TNField *amount = record.AddField(QStringLiteral("TFUN_SALARIO"), TNFieldType::Integer);
    // This format groups the thousands, so 12345 is displayed as "12.345" and the plain text
    // differs visibly from the display text.
    amount->SetDisplayFormat(QStringLiteral(",0"));
    record.CreateDataSet();
    record.Append();
    amount->SetValue(12345);
    record.Post();
    TestWindow window;
    auto *edit = new TNDBEdit(&window);
    auto *next = new TNEdit(&window);
    next->move(0, 40);
    edit->SetDataSet(&record);
    edit->SetDataField(QStringLiteral("TFUN_SALARIO"));
    window.showActive();
    // Makes sure the edit does not have the focus, since the grouped text is expected only outside
    // editing or without the focus.
    next->setFocus();
    EXPECT_EQ(edit->Text(), QStringLiteral("12.345"));

    record.Edit();
    QTest::keyClick(next, Qt::Key_Backtab);
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->Text(), QStringLiteral("12345"));
    // Entering by keyboard selects the whole text. That is why End is pressed next: typed straight
    // away, the 6 would replace the number instead of extending it.
    EXPECT_EQ(edit->selectedText(), QStringLiteral("12345"));
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, QStringLiteral("6"));
    QTest::keyClick(edit, Qt::Key_Tab);
    // 12345 with a 6 added is 123456, and on leaving the edit shows it grouped again.
    EXPECT_EQ(amount->AsInteger(), 123456);
    EXPECT_EQ(edit->Text(), QStringLiteral("123.456"));

    // Nothing is typed this time; the grouped text has to come back even though the exit has no
    // change to write.
    QTest::keyClick(next, Qt::Key_Backtab); // entered and left unchanged
    EXPECT_EQ(edit->Text(), QStringLiteral("123456"));
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(edit->Text(), QStringLiteral("123.456"));
}

TEST_F(DataAwareKeyEdit, SetMaskCopiesTheMaskIntoATextField)
{
    auto *name = new TNDBEdit(&window);
    name->SetDataSet(&record);
    name->SetDataField(QStringLiteral("TFUN_NOME"));
    // The record is browsing and this edit has not been focused; setting the mask is enough to put
    // it on the field.
    name->SetMask(QStringLiteral(">LLL;1;_"));
    EXPECT_EQ(record.FieldByName(QStringLiteral("TFUN_NOME"))->EditMask(),
              QStringLiteral(">LLL;1;_"));
    edit->SetMask(QStringLiteral("000;1;_")); // integer field: not copied
    EXPECT_EQ(sector()->EditMask(), QString());
}

} // namespace

// An unmasked data-aware edit on a text field takes at most the field's size: typing stops
// there and only that much reaches the field. A shorter length set on the edit stays; a mask
// keeps its own length, and its removal gives the field's size back.
TEST(Edits, DataAwareEditTakesNoMoreThanItsTextField)
{
    TNQuery record;
    TNField *name = record.AddField(QStringLiteral("NOME"), TNFieldType::String, 12);
    record.CreateDataSet();
    record.Append();
    TestWindow window;
    auto *edit = new TNDBEdit(&window);
    auto *next = new TNEdit(&window);
    next->move(0, 40);
    window.showActive();
    const struct
    {
        const char *name;
        int setLength; // SetMaxLength before binding; -1: none
        const char *mask;
        int maxLength;
        // The field holds 12 characters, so a typing of 30 is cut by the smallest limit in force:
        // 12 from the field, 5 from the edit, or the 3 places of the mask, which also turns the
        // letters into capitals.
        QString stored; // after typing 30 'a'
    } cases[] = {
        {"the field's size", -1, "", 12, QString(12, u'a')},
        {"a shorter length stays", 5, "", 5, QString(5, u'a')},
        {"a longer length is cut to the field", 60, "", 12, QString(12, u'a')},
        {"a mask keeps its length", -1, ">LLL;1;_", 3, QStringLiteral("AAA")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Unbinding comes first, so that mask and length are reset on an edit without a field. The
        // row's length is then set before binding and its mask after it, which is the order whose
        // outcome is tested.
        edit->SetDataSet(nullptr);
        edit->SetEditMask(QString());
        edit->SetMaxLength(c.setLength);
        edit->SetDataSet(&record);
        edit->SetDataField(QStringLiteral("NOME"));
        edit->SetMask(QLatin1String(c.mask));
        EXPECT_EQ(edit->MaxLength(), c.maxLength);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString(30, u'a'));
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(name->AsString(), c.stored);
        // Empties the field, so that the next row cannot pass with a value left by this one.
        name->Clear();
    }
    // The mask removed from the edit and its field: the field's size again.
    name->SetEditMask(QString());
    edit->SetMask(QString());
    // Naming the field again makes the edit take its limit anew. By then both masks are gone, so
    // the 12 of the field applies and not the 3 of the mask.
    edit->SetDataField(QStringLiteral("NOME"));
    EXPECT_EQ(edit->MaxLength(), 12);
}

// A data-aware edit shows and follows the dataset and field it is bound to now, whatever was
// bound before: a dataset swapped, the same one set again, another field, a dataset destroyed,
// none.
TEST(Edits, DataAwareEditFollowsItsCurrentBinding)
{
    // Returns the record without posting it. It stays in insert state, so the test can assign its
    // fields at any time without calling Edit() first.
    const auto makeRecord = [](const QString &name, const QString &code) {
        auto record = std::make_unique<TNQuery>();
        record->AddField(QStringLiteral("NOME"), TNFieldType::String, 20);
        record->AddField(QStringLiteral("CODIGO"), TNFieldType::String, 20);
        record->CreateDataSet();
        record->Append();
        record->FieldByName(QStringLiteral("NOME"))->SetAsString(name);
        record->FieldByName(QStringLiteral("CODIGO"))->SetAsString(code);
        return record;
    };
    auto first = makeRecord(QStringLiteral("Ana"), QStringLiteral("A1"));
    auto second = makeRecord(QStringLiteral("Bia"), QStringLiteral("B2"));
    auto doomed = makeRecord(QStringLiteral("Caio"), QStringLiteral("C3"));
    // Made after the records, so the window and its edit are destroyed before the two that live to
    // the end of the test.
    TestWindow window;
    auto *edit = new TNDBEdit(&window);
    window.showActive();
    // Writes to the field and not to the edit; what the edit shows afterwards can only have come
    // through its binding.
    const auto set = [](TNQuery *record, const char *field, const char *text) {
        record->FieldByName(QLatin1String(field))->SetAsString(QLatin1String(text));
    };

    edit->SetDataSet(first.get());
    EXPECT_EQ(edit->Text(), QString()) << "no field named yet";
    edit->SetDataField(QStringLiteral("NOME"));
    EXPECT_EQ(edit->Text(), QStringLiteral("Ana"));
    set(first.get(), "NOME", "Ana Maria");
    EXPECT_EQ(edit->Text(), QStringLiteral("Ana Maria"));

    // Only the dataset changes; the field name given earlier must be applied to the new one, hence
    // "Bia".
    edit->SetDataSet(second.get());
    EXPECT_EQ(edit->Text(), QStringLiteral("Bia"));
    set(first.get(), "NOME", "Antiga");
    EXPECT_EQ(edit->Text(), QStringLiteral("Bia")) << "the dataset left no longer reaches it";
    set(second.get(), "NOME", "Beatriz");
    EXPECT_EQ(edit->Text(), QStringLiteral("Beatriz"));

    // Puts a text into the edit that the field does not have, so that binding the same dataset
    // again has something visible to undo.
    edit->SetText(QStringLiteral("digitado"));
    edit->SetDataSet(second.get());
    EXPECT_EQ(edit->Text(), QStringLiteral("Beatriz")) << "the same dataset shows its value again";
    set(second.get(), "NOME", "Bela");
    EXPECT_EQ(edit->Text(), QStringLiteral("Bela"));

    edit->SetDataField(QStringLiteral("CODIGO"));
    EXPECT_EQ(edit->Text(), QStringLiteral("B2"));
    set(second.get(), "NOME", "Outra");
    EXPECT_EQ(edit->Text(), QStringLiteral("B2")) << "another field's change leaves it";
    set(second.get(), "CODIGO", "B9");
    EXPECT_EQ(edit->Text(), QStringLiteral("B9"));

    edit->SetDataSet(doomed.get());
    EXPECT_EQ(edit->Text(), QStringLiteral("C3"));
    // Destroys the dataset while the edit is still bound to it. The edit must let go of it by
    // itself and show nothing.
    doomed.reset();
    EXPECT_EQ(edit->Text(), QString()) << "its dataset destroyed";
    edit->SetDataSet(nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    edit->SetDataSet(second.get());
    // "CODIGO" was named before the dataset was destroyed and has outlasted that and the
    // unbinding, so the value of `second` appears without naming the field again.
    EXPECT_EQ(edit->Text(), QStringLiteral("B9"));
    set(second.get(), "CODIGO", "B10");
    EXPECT_EQ(edit->Text(), QStringLiteral("B10"));

    edit->SetDataSet(nullptr);
    EXPECT_EQ(edit->Text(), QString());
    set(second.get(), "CODIGO", "B11");
    EXPECT_EQ(edit->Text(), QString()) << "unbound, nothing reaches it";
    EXPECT_TRUE(edit->isReadOnly());
}

// The data-aware memo is bounded by its text field as the edit is: typed characters, line breaks
// and pasted text stop at the field's size; a shorter length set on the memo stays.
TEST(Edits, DataAwareMemoTakesNoMoreThanItsTextField)
{
    TNQuery record;
    TNField *notes = record.AddField(QStringLiteral("OBS"), TNFieldType::String, 12);
    record.CreateDataSet();
    record.Append();
    TestWindow window;
    auto *memo = new TNDBMemo(&window);
    auto *next = new TNEdit(&window);
    next->move(0, 120);
    window.showActive();
    const auto type = [memo](const QString &text) { QTest::keyClicks(memo, text); };
    // Ignores its argument and enters a text of its own: five letters and a line break use 6 of
    // the 12 places, so only 6 of the ten b's fit.
    const auto lines = [memo](const QString &) {
        QTest::keyClicks(memo, QStringLiteral("aaaaa"));
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, QString(10, u'b'));
    };
    // Pasting brings the whole text in one step, so it tests the limit apart from single key
    // presses.
    const auto paste = [memo](const QString &text) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    };
    const struct
    {
        const char *name;
        int setLength; // SetMaxLength before binding; 0: none
        std::function<void(const QString &)> enter;
        int maxLength;
        QString stored; // after entering 30 'a'
    } cases[] = {
        {"typed", 0, type, 12, QString(12, u'a')},
        {"a line break counts", 0, lines, 12, QStringLiteral("aaaaa\nbbbbbb")},
        {"pasted", 0, paste, 12, QString(12, u'a')},
        {"a shorter length stays", 5, type, 5, QString(5, u'a')},
        {"a longer length is cut to the field", 60, paste, 12, QString(12, u'a')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Unbound before the length is set, so that the field of the row before does not take part
        // in the new limit.
        memo->SetDataSet(nullptr);
        memo->SetMaxLength(c.setLength);
        memo->SetDataSet(&record);
        memo->SetDataField(QStringLiteral("OBS"));
        EXPECT_EQ(memo->MaxLength(), c.maxLength);
        memo->setFocus();
        memo->selectAll();
        QTest::keyClick(memo, Qt::Key_Delete);
        // Each row passes 30 characters, more than any limit in the table, so the limit and not
        // the input decides what is stored.
        c.enter(QString(30, u'a'));
        QTest::keyClick(memo, Qt::Key_Tab);
        EXPECT_EQ(notes->AsString(), c.stored);
        notes->Clear();
    }
    // Full, a selection is still replaced by what fits in its place.
    memo->setFocus();
    memo->selectAll();
    paste(QString(12, u'x'));
    QTextCursor cursor = memo->textCursor();
    // Selects the two characters from position 2 to 4. Ten others remain, which leaves room for
    // two of the four y's: "xx", "yy" and eight more x's make 12 again.
    cursor.setPosition(2);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
    paste(QStringLiteral("yyyy"));
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_EQ(notes->AsString(), QStringLiteral("xxyyxxxxxxxx"));
}

// The framework's edits have meta-objects of their own: findChildren and qobject_cast tell them
// from the plain Qt edits beside them.
TEST(Edits, FrameworkEditsAreToldFromPlainQtEdits)
{
    TestWindow window;
    auto *plain = new QLineEdit(&window);
    auto *plainText = new QPlainTextEdit(&window);
    auto *edit = new TNEdit(&window);
    auto *dbEdit = new TNDBEdit(&window);
    auto *number = new TNFloatEdit(&window);
    auto *memo = new TNDBMemo(&window);
    // Collects the results into a set of plain object pointers, so that the comparisons depend
    // neither on the order of the search nor on the type searched for.
    const auto set = [](auto list) {
        QSet<QObject *> objects;
        for (QObject *o : list)
            objects.insert(o);
        return objects;
    };
    // The data-aware and the number edit derive from TNLineEdit and are found with it; the plain
    // Qt edit beside them is not. Without a meta-object of its own the class would search with
    // that of its Qt base and match that edit too.
    EXPECT_EQ(set(window.findChildren<TNLineEdit *>()), (QSet<QObject *>{edit, dbEdit, number}));
    EXPECT_EQ(set(window.findChildren<TNCustomDBEdit *>()), QSet<QObject *>{dbEdit});
    EXPECT_EQ(set(window.findChildren<TNFloatEdit *>()), QSet<QObject *>{number});
    EXPECT_EQ(set(window.findChildren<TNCustomMemo *>()), QSet<QObject *>{memo});
    EXPECT_EQ(qobject_cast<TNLineEdit *>(plain), nullptr);
    EXPECT_EQ(qobject_cast<TNCustomMemo *>(plainText), nullptr);
    // Casts from a bare QObject pointer, so that the class has to be found at run time and not by
    // the compiler.
    EXPECT_EQ(qobject_cast<TNLineEdit *>(static_cast<QObject *>(number)), number);
}

// A post while the focus is still in a data-aware control (a speed button takes no focus) takes
// the control's pending text into the row first.
TEST(Edits, PostTakesThePendingTextOfTheFocusedControl)
{
    TNQuery record;
    TNField *name = record.AddField(QStringLiteral("NOME"), TNFieldType::String, 20);
    TNField *notes = record.AddField(QStringLiteral("OBS"), TNFieldType::String, 40);
    TNField *amount = record.AddField(QStringLiteral("VALOR"), TNFieldType::Float);
    record.CreateDataSet();
    record.Append();
    // Puts the row into browse state, so that each case below can open it with Edit() and close it
    // with Post().
    record.Post();
    TestWindow window;
    auto *nameEdit = new TNDBEdit(&window);
    auto *notesMemo = new TNDBMemo(&window);
    notesMemo->move(0, 40);
    auto *amountEdit = new TNFloatDBEdit(&window);
    amountEdit->move(0, 120);
    nameEdit->SetDataSet(&record);
    nameEdit->SetDataField(QStringLiteral("NOME"));
    notesMemo->SetDataSet(&record);
    notesMemo->SetDataField(QStringLiteral("OBS"));
    amountEdit->SetDataSet(&record);
    amountEdit->SetDataField(QStringLiteral("VALOR"));
    window.showActive();

    struct Case
    {
        QWidget *control;
        QString typed;
        TNField *field;
        QString stored;
    };
    for (const Case &c : {Case{nameEdit, QStringLiteral("Ana"), name, QStringLiteral("Ana")},
                          Case{notesMemo, QStringLiteral("Nota"), notes, QStringLiteral("Nota")},
                          Case{amountEdit, QStringLiteral("7"), amount, QStringLiteral("7")}}) {
        SCOPED_TRACE(c.typed.toStdString());
        // Needed in each round, because the Post() of the round before has returned the record to
        // browsing, where the controls are read-only.
        record.Edit();
        c.control->setFocus();
        QTest::keyClicks(c.control, c.typed);
        record.Post();
        // The focus has not moved, so no exit has written the text: posting itself must have
        // fetched it from the control.
        EXPECT_TRUE(c.control->hasFocus());
        EXPECT_EQ(c.field->AsString(), c.stored);
    }
}

// Every data-aware edit on a number column takes no more than the column holds: typed digits
// stop at its longest number, characters of no number are dropped, and a value past its range
// or its decimals (typed or pasted) is refused in the edit with the message naming the field,
// the focus kept and the field unchanged.
TEST(Edits, DataAwareEditsTakeNoMoreThanTheirNumberColumn)
{
    // One column for each kind of limit. numeric(4, 1) has room for three digits before the comma
    // and one behind it, numeric(7, 2) for five and two. The single row is made of ones, which fit
    // all the columns.
    CentralDb::instance().psql(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS ttst_limites (i4 integer, i2 smallint, i8 bigint, "
        "n10 numeric(10, 0), n41 numeric(4, 1), n72 numeric(7, 2));"
        "TRUNCATE ttst_limites; INSERT INTO ttst_limites VALUES (1, 1, 1, 1, 1, 1)"));
    TNSession session(CentralParams());
    session.Connect();
    TNQuery record(&session, QStringLiteral("SELECT * FROM ttst_limites"));
    record.Open();
    record.Edit();
    TestWindow window;
    auto *next = new TNEdit(&window);
    next->move(0, 80);
    window.showActive();
    Zemora::ScriptedPresenter presenter;
    const QString overflow = QStringLiteral("O valor informado em \"%1\" é maior do que o campo "
                                            "comporta.");

    // Two kinds of limit show in the rows. Typing stops at a length: an integer takes ten digits,
    // so "123456789012345" ends as "1234567890". The value is judged on leaving: 2147483648 also
    // has ten digits but is one past the integer's range, so it can be typed and is then refused.
    // The number edit already stops "33,3334" at "33,33", where the plain edit lets it through to
    // the refusal.
    const struct
    {
        const char *name;
        bool floatEdit;
        const char *column;
        QString typed;
        bool paste;
        QString message; // empty: taken
        QString stored;  // the field's text afterwards
    } cases[] = {
        {"integer past its range", false, "I4", "2147483648", false, overflow, "1"},
        {"integer at its range", false, "I4", "2147483647", false, {}, "2147483647"},
        {"integer digits stop at the longest",
         false,
         "I4",
         "123456789012345",
         false,
         {},
         "1234567890"},
        {"letters dropped", false, "I4", "1a2", false, {}, "12"},
        {"pasted integer past its range", false, "I4", "2147483648", true, overflow, "1"},
        {"smallint past its range", false, "I2", "32768", false, overflow, "1"},
        {"bigint digits stop at the longest",
         false,
         "I8",
         "9999999999999999999",
         false,
         {},
         "999999999999999999"},
        {"numeric without decimals", false, "N10", "12345678901", false, {}, "1234567890"},
        {"numeric with too many integer digits", false, "N41", "1234", false, overflow, "1"},
        {"numeric with too many decimals", false, "N72", "33,3334", false, overflow, "1"},
        {"numeric that fits", false, "N72", "33,34", false, {}, "33,34"},
        {"number edit: integer digits stop", true, "N41", "123456", false, {}, "123"},
        {"number edit: decimals stop", true, "N72", "33,3334", false, {}, "33,33"},
        {"number edit: no comma for an integer", true, "I4", "5,5", false, {}, "55"},
        {"number edit: pasted past the column", true, "N41", "123456789", true, overflow, "1"},
        {"number edit: integer past its range", true, "I8", "9999999999999999999", true, overflow,
         "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TNField *field = record.FieldByName(QLatin1String(c.column));
        // Starts each row from 1, so that a stored "1" after a refusal proves that the field was
        // left alone.
        field->SetValue(1);
        // A new edit for each column, as a form binds its edits once.
        std::unique_ptr<QLineEdit> edit;
        if (c.floatEdit) {
            auto *number = new TNFloatDBEdit(&window);
            number->SetDataSet(&record);
            number->SetDataField(QLatin1String(c.column));
            edit.reset(number);
        } else {
            auto *plain = new TNDBEdit(&window);
            plain->SetDataSet(&record);
            plain->SetDataField(QLatin1String(c.column));
            edit.reset(plain);
        }
        edit->show();
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        edit->selectAll();
        if (c.paste) {
            QGuiApplication::clipboard()->setText(c.typed);
            QTest::keyClick(edit.get(), Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(edit.get(), c.typed);
        }
        // Counted just before Tab, so the message expected from the exit is told from those of
        // earlier rows.
        const qsizetype shown = presenter.records().size();
        QTest::keyClick(edit.get(), Qt::Key_Tab);
        if (c.message.isEmpty()) {
            EXPECT_EQ(presenter.records().size(), shown);
            EXPECT_FALSE(edit->hasFocus());
        } else {
            ASSERT_EQ(presenter.records().size(), shown + 1);
            // The placeholder of the message is filled with the field's display label, the name by
            // which the user knows the column.
            EXPECT_EQ(presenter.records().last().text, c.message.arg(field->DisplayLabel()));
            EXPECT_TRUE(edit->hasFocus());
            // Takes the refused text back; otherwise moving the focus away at the end of the round
            // would be refused once more.
            QTest::keyClick(edit.get(), Qt::Key_Escape); // the field's value back
        }
        EXPECT_EQ(field->AsString(), c.stored);
        // Whatever the input was, the value now in the field must fit its column.
        EXPECT_TRUE(field->Holds(field->Value()));
        // Moves the focus off the edit before the round ends and its owner deletes it, so it is
        // not destroyed while focused.
        next->setFocus();
    }
    // Ends the edit without posting, so none of the values reaches the table.
    record.Cancel();
}

// A click past the typed characters of a masked edit, the way a user enters it, and the digits
// typed then: the cursor is at the mask's first blank position, so every digit is taken.
TEST(Edits, ClickPastAMaskedTextTypesIntoItsFirstBlank)
{
    struct Case
    {
        const char *name;
        std::function<TNLineEdit *(QWidget *)> make;
        QString before, typed, value;
    };
    // Builds a factory for one mask. It keeps only the pointer, which is enough because the masks
    // passed in are string literals and last as long as the program.
    const auto masked = [](const char *mask) {
        return [mask](QWidget *parent) -> TNLineEdit * {
            auto *edit = new TNMaskEdit(parent);
            edit->SetEditMask(QString::fromLatin1(mask));
            return edit;
        };
    };
    const Case cases[] = {
        {"user code", masked("99999;0; "), {}, QStringLiteral("701"), QStringLiteral("701")},
        {"date mask",
         masked("00/00/0000;1;_"),
         {},
         QStringLiteral("12052024"),
         QStringLiteral("12/05/2024")},
        {"date edit",
         [](QWidget *p) -> TNLineEdit * { return new TNDateEdit(p); },
         {},
         QStringLiteral("12052024"),
         QStringLiteral("12/05/2024")},
        {"CNPJ half typed",
         [](QWidget *p) -> TNLineEdit * {
             auto *edit = new TNEdit(p);
             edit->SetEditMask(CnpjEditMask());
             return edit;
         },
         QStringLiteral("11222"), QStringLiteral("333000181"), QStringLiteral("11222333000181")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow window;
        auto *other = new TNEdit(&window);
        TNLineEdit *edit = c.make(&window);
        edit->setGeometry(10, 40, 300, 24);
        edit->setText(c.before);
        window.showActive();
        // Gives the focus to another edit first, so that it is the click that enters the masked
        // one.
        other->setFocus();
        const QRect text = edit->contentsRect().marginsRemoved(edit->textMargins());
        // Clicks four pixels inside the right end of the text area. The edit is 300 wide, so this
        // is well past the short text, at a spot where a cursor placed by the mouse would leave no
        // room for the digits.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(text.right() - 4, text.center().y()));
        ASSERT_TRUE(edit->hasFocus());
        QTest::keyClicks(edit, c.typed);
        // The half-typed row continues behind its five digits: "11222" and "333000181" give
        // "11222333000181". A cursor left elsewhere would lose digits or leave a gap.
        EXPECT_EQ(edit->Text(), c.value);
    }
}
