/*
 * Drives the data form template against a seeded two-row sector table: session binding, checks on
 * leaving key and tag edits, unit access, SQL filter building and the lookup windows. A small form
 * wires its edits' events to the template's TPL handlers, and the tests reach those handlers
 * through simulated keys and clicks or by direct calls. A refused value surfaces as a SilentAbort
 * plus a message in the fixture's presenter, so the tests compare the presenter's records, the
 * edit's text and the focus. A scripted answer has to be pushed before the step that opens its
 * window, since that step does not return until the window is done.
 */
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/kernel/nkernel.h"
#include "core/silentabort.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_system.h"
#include "shell/modules/tests/shellfixture.h"
#include "shell/templates/tests/tpl_validation_texts.h"
#include "shell/templates/tpl_data_form.h"
#include "ui/browse/nbrowse.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"
#include "ui/helpers/nprocsui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace TemplateValidationTexts;

namespace {
// Compared literally with the recorded message, so a change of wording in the integer check has to
// be repeated here.
const QString SNotValidInteger =
    QStringLiteral("O valor informado não é um número inteiro válido.");

// A data form with a plain key edit, a data-aware key edit over an in-memory record, a plain edit
// and a query owned by a nested component.
struct DataForm : TTPLDataForm
{
    TNEdit *EDT_FIRST;
    TNKeyEdit *EDT_KEY;
    TNKeyDBEdit *EDT_DBKEY;
    TNEdit *EDT_LAST;
    TNQuery *QRY_SETOR;
    TNKeyProvider *FKV;
    // Stands between the form and QRY_NESTED, so that the query is a grandchild of the form and is
    // missed by a binding that looks at direct children alone.
    QObject *nested;
    TNQuery *QRY_NESTED;
    TNQuery record;
    // Counts the change notifications that reach ControlChanged from EDT_LAST.
    int changes = 0;

    explicit DataForm(QWidget *owner = nullptr) : TTPLDataForm(owner)
    {
        // Built without a session; creating the form through the fixture has to supply it, or no
        // lookup on the sector table could run.
        QRY_SETOR = new TNQuery(
            nullptr, QStringLiteral("SELECT TDF_SETOR_PK, TDF_NOME FROM TDF_SETOR"), this);
        FKV = new TNKeyProvider(this);
        FKV->SetQuery(QRY_SETOR);
        // Key 0 is the sector's primary key. SearchField becomes the column of a key filter, as in
        // (TDF_SETOR_PK = 2), and InfoField supplies the description, so key 2 shows "Compras".
        FKV->KeyList().Strings() = {QStringLiteral("0=TDF_SETOR.TDF_SETOR_PK")};
        FKV->SearchField = QStringLiteral("TDF_SETOR_PK");
        FKV->InfoField = QStringLiteral("TDF_NOME");
        nested = new QObject(this);
        QRY_NESTED = new TNQuery(nullptr, QStringLiteral("SELECT TDF_NOME FROM TDF_SETOR"), nested);

        // One posted row without a value: the dataset rests in browse and the bound edit is blank.
        // The exit test depends on both, as it calls Edit() itself to switch the check on.
        record.AddField(QStringLiteral("TDF_SETOR_FK"), TNFieldType::Integer);
        record.CreateDataSet();
        record.Append();
        record.Post();

        // Qt's default tab order follows creation order, so Tab leads from EDT_DBKEY to EDT_LAST.
        // Creating the edits in another order would break the focus checks.
        EDT_FIRST = new TNEdit(FClientConteinerPanel);
        EDT_FIRST->setObjectName(QStringLiteral("EDT_FIRST"));
        EDT_KEY = new TNKeyEdit(FClientConteinerPanel);
        EDT_KEY->setObjectName(QStringLiteral("EDT_KEY"));
        EDT_KEY->SetKeyProvider(FKV);
        EDT_DBKEY = new TNKeyDBEdit(FClientConteinerPanel);
        EDT_DBKEY->setObjectName(QStringLiteral("EDT_DBKEY"));
        EDT_DBKEY->SetKeyProvider(FKV);
        EDT_DBKEY->SetDataSet(&record);
        EDT_DBKEY->SetDataField(QStringLiteral("TDF_SETOR_FK"));
        EDT_LAST = new TNEdit(FClientConteinerPanel);
        EDT_LAST->setObjectName(QStringLiteral("EDT_LAST"));
        for (QWidget *w : {static_cast<QWidget *>(EDT_FIRST), static_cast<QWidget *>(EDT_KEY),
                           static_cast<QWidget *>(EDT_DBKEY), static_cast<QWidget *>(EDT_LAST)})
            FClientConteinerPanel->layout()->addWidget(w);

        // Shared by both key edits. The bool is passed on by reference because a copy would lose
        // whatever TPLBeforeExit writes to it.
        auto beforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
        EDT_KEY->OnBeforeExit = beforeExit;
        // The plain check lets an empty edit pass and refuses an unknown key; EDT_DBKEY below gets
        // the forced variant, which refuses an empty edit too.
        EDT_KEY->OnValidate = [this](QWidget *s) { TPLValidateKeyExist(s); };
        EDT_KEY->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
        EDT_KEY->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
        // EDT_DBKEY is deliberately given no OnButtonClick: the test of lookup buttons without a
        // handler clicks this edit and expects its own browser.
        EDT_DBKEY->OnBeforeExit = beforeExit;
        EDT_DBKEY->OnValidate = [this](QWidget *s) { TPLForceValidateKeyExist(s); };
        // The character goes by reference so that the filter can drop it before it reaches the
        // text.
        EDT_LAST->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
        // textChanged fires for typed and programmatic changes alike, but not for a key the number
        // filter swallowed, since the text then stays the same.
        connect(EDT_LAST, &QLineEdit::textChanged, this, [this] { TPLControlChange(EDT_LAST); });
        resize(500, 300);
    }
    void ControlChanged(QObject *sender) override
    {
        // Filtering by sender keeps notifications from other controls out of the count.
        if (sender == EDT_LAST)
            ++changes;
    }
};

void showActive(QWidget &form)
{
    // Qt reports hasFocus() only for a widget in the active window, so the form is shown and
    // activated first. The events are then processed, because activation may still be pending when
    // the calls return.
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
}

// Runs fn; true when it ended with the silent abort (a validation failure).
template <class F> bool aborts(F fn)
{
    // Just the silent abort is turned into a result. Another exception, such as a database error,
    // passes through and fails the test instead of looking like a refusal.
    try {
        fn();
    } catch (const SilentAbort &) {
        return true;
    }
    return false;
}

// Keeps the sector table at the same two rows for its tests and builds their forms; the presenter
// and the login helpers come from ShellFixture.
class TemplateDataForm : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The table may survive from an earlier test, hence the conditional create followed by a
        // truncate. Sectors 1 and 2 are the known keys; tests use numbers such as 7, 8 and 9 as
        // unknown ones.
        ShellSql(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS tdf_setor (tdf_setor_pk integer PRIMARY KEY, "
            "tdf_nome varchar(40));"
            "GRANT INSERT, UPDATE, DELETE ON tdf_setor TO zemora_app;"
            "TRUNCATE tdf_setor;"
            "INSERT INTO tdf_setor VALUES (1, 'Vendas'), (2, 'Compras');"));
    }
    std::unique_ptr<DataForm> newForm(const QString &formId = {})
    {
        // The form id is static state that a form picks up while it is created. It is set just
        // before and cleared just after, so that a later form does not inherit it.
        TNForm::InitializeInternalFormID(formId);
        std::unique_ptr<DataForm> form(NewForm<DataForm>());
        TNForm::InitializeInternalFormID(QString());
        return form;
    }
    QStringList texts() const
    {
        // Message texts in the order shown, counted from the start of the test, so an index into
        // this list depends on the steps before it.
        QStringList list;
        for (const Zemora::ModalRecord &r : presenter->records())
            list << r.text;
        return list;
    }
};
} // namespace

TEST_F(TemplateDataForm, CreationBindsEveryQueryToTheKernelSession)
{
    auto form = newForm();
    // The template's own header is in capitals. The filter builders use "Atenção" instead, and the
    // tests below keep the two apart.
    EXPECT_EQ(form->SAlertHeader, QStringLiteral("ATENÇÃO"));
    EXPECT_EQ(form->SAccess,
              QStringLiteral("A unidade de negócios informada não existe ou você não possui "
                             "permissão de acesso à unidade através desta tela. Por favor "
                             "consulte o administrador do sistema."));
    EXPECT_FALSE(form->InTransition());
    TNSession *kernel = DM_SYSTEM->Kernel.GetDataBase();
    // Has to stop the test here: with a null kernel session the two comparisons below would hold
    // for a form that was never bound.
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(form->GetDatabase(), kernel);
    EXPECT_EQ(form->QRY_NESTED->Session(), kernel);
    // Opening the nested query shows that the session it received works, not merely that the
    // pointer matches.
    form->QRY_NESTED->Open();
    EXPECT_EQ(form->QRY_NESTED->RecordCount(), 2);

    // Starts false, so a true afterwards can only come from ExecSQL reporting that the statement
    // ran.
    bool ran = false;
    form->ExecSQL(
        QStringLiteral("UPDATE tdf_setor SET tdf_nome = 'Vendas 2' WHERE tdf_setor_pk = 1"), ran);
    EXPECT_TRUE(ran);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tdf_nome FROM tdf_setor WHERE tdf_setor_pk = 1")),
              QStringLiteral("Vendas 2"));
}

TEST_F(TemplateDataForm, ExitValidationFollowsKeyStateAndDataset)
{
    // One form runs through the whole sequence, and the number of recorded messages tells whether
    // a step validated: it grows to 1 at the unknown key, to 2 at the empty data-aware edit, and
    // stays the same elsewhere.
    auto form = newForm();
    showActive(*form);

    // Unknown key left forwards: refused, focus kept.
    form->EDT_KEY->setFocus();
    // 9 is not a seeded sector, so Tab runs TPLValidateKeyExist, which reports SKeyNotFound and
    // holds the focus.
    QTest::keyClicks(form->EDT_KEY, QStringLiteral("9"));
    QTest::keyClick(form->EDT_KEY, Qt::Key_Tab);
    EXPECT_EQ(texts(), QStringList{SKeyNotFound});
    EXPECT_TRUE(form->EDT_KEY->hasFocus());

    // Left with Up: never validated.
    QTest::keyClick(form->EDT_KEY, Qt::Key_Up);
    // The edit still contains the refused 9, yet no second message appears and the focus goes, so
    // leaving upwards is a way out of a wrong key.
    EXPECT_EQ(presenter->records().size(), 1);
    EXPECT_FALSE(form->EDT_KEY->hasFocus());

    // A known key passes and its description fills the label.
    form->EDT_KEY->setFocus();
    // Replaces the 9 left over from the steps above.
    form->EDT_KEY->SetText(QStringLiteral("2"));
    QTest::keyClick(form->EDT_KEY, Qt::Key_Tab);
    EXPECT_EQ(presenter->records().size(), 1);
    EXPECT_EQ(form->EDT_KEY->GetInfoText(), QStringLiteral("Compras"));

    // The data-aware edit over a browsing record is not validated, in edit it is.
    form->EDT_DBKEY->setFocus();
    QTest::keyClick(form->EDT_DBKEY, Qt::Key_Tab);
    EXPECT_EQ(presenter->records().size(), 1);
    // The field is still blank. In browse that was accepted; once the record is in edit the forced
    // check refuses it with SNotEmpty.
    form->record.Edit();
    form->EDT_DBKEY->setFocus();
    QTest::keyClick(form->EDT_DBKEY, Qt::Key_Tab);
    // value(1) yields an empty string when there is no second message, so a missing message fails
    // the comparison instead of reading past the end.
    EXPECT_EQ(texts().value(1), SNotEmpty);
    EXPECT_TRUE(form->EDT_DBKEY->hasFocus());

    // In transition nothing is validated.
    form->SetInTransition(true);
    // Same blank field, same record in edit as in the refusal just above; the transition flag
    // alone makes the exit pass and the focus reach EDT_LAST.
    QTest::keyClick(form->EDT_DBKEY, Qt::Key_Tab);
    EXPECT_EQ(presenter->records().size(), 2);
    EXPECT_TRUE(form->EDT_LAST->hasFocus());
}

TEST_F(TemplateDataForm, KeyRulesForceVariantsAndLookupButton)
{
    // Calls the checks directly, with no focus change involved, and lets one edit go through
    // empty, unknown (7) and known (1).
    auto form = newForm();
    form->show();
    TNKeyEdit *key = form->EDT_KEY;
    EXPECT_FALSE(aborts([&] { form->TPLValidateKeyExist(key); })) << "empty passes";
    EXPECT_TRUE(aborts([&] { form->TPLForceValidateKeyExist(key); }));
    key->SetText(QStringLiteral("7"));
    EXPECT_TRUE(aborts([&] { form->TPLValidateKeyExist(key); }));
    key->SetText(QStringLiteral("1"));
    EXPECT_FALSE(aborts([&] { form->TPLForceValidateKeyExist(key); }));
    // The unique check is the reverse of the exist check: 1 is a stored sector, so it is refused
    // here although it has just passed.
    EXPECT_TRUE(aborts([&] { form->TPLForceValidateKeyUnique(key); }));
    // Three messages for five calls: forced on empty, plain on 7, unique on 1. The two calls that
    // passed left nothing behind.
    EXPECT_EQ(texts(), (QStringList{SNotEmpty, SKeyNotFound,
                                    QStringLiteral("O código informado já existe. Informe outro "
                                                   "código.")}));

    // The lookup button: a value opens nothing, a cleared edit opens the browser.
    const qsizetype shown = presenter->records().size();
    // The edit holds 1 at this point, so the browser must stay closed.
    form->TPLDataBrowse(key);
    EXPECT_EQ(presenter->records().size(), shown);
    key->SetText(QString());
    form->TPLDataBrowse(key);
    EXPECT_EQ(presenter->records().size(), shown + 1);

    // KeyNotFound fires the button handler for an unknown key only.
    int clicks = 0;
    // Replaces the TPLDataBrowse handler with a counter. KeyNotFound on 1 finds the sector and
    // leaves it at 0; on 8 it fires the handler once.
    key->OnButtonClick = [&clicks](QWidget *) { ++clicks; };
    key->SetText(QStringLiteral("1"));
    form->KeyNotFound(key);
    key->SetText(QStringLiteral("8"));
    form->KeyNotFound(key);
    EXPECT_EQ(clicks, 1);
}

TEST_F(TemplateDataForm, UnitAccessNeedsLinkAndTheFormsRight)
{
    // User 710 is linked to units 1, 2 and 5 and holds the right MG_TESTE; the cases and the unit
    // list at the end are built on these values.
    MakeShellUser(710, QStringLiteral("senha"), {1, 2, 5}, {QStringLiteral("MG_TESTE")});
    ASSERT_TRUE(LoginAs(710, 1));
    // Unit 2 passes under MG_TESTE and fails under MG_OUTRO, a right the user lacks. With an empty
    // form id the link alone decides: 5 passes, 3 does not. An empty unit is refused whatever the
    // right.
    struct Case
    {
        const char *formId;
        const char *unit;
        bool passes;
    } cases[] = {
        {"MG_TESTE", "2", true}, {"MG_OUTRO", "2", false}, {"", "5", true},
        {"", "3", false},        {"MG_TESTE", "", false},
    };
    for (const Case &c : cases) {
        // The form id is taken at creation, so a case needs a form of its own.
        auto form = newForm(QString::fromUtf8(c.formId));
        form->show();
        form->EDT_FIRST->SetText(QString::fromUtf8(c.unit));
        const qsizetype before = presenter->records().size();
        EXPECT_EQ(aborts([&] { form->ValidateUnitAccess(form->EDT_FIRST); }), !c.passes)
            << c.formId << " " << c.unit;
        if (!c.passes) {
            ASSERT_EQ(presenter->records().size(), before + 1);
            const Zemora::ModalRecord &r = presenter->records().last();
            // *c.unit looks at the first character: an empty unit must give the not-empty message,
            // while a missing link and a missing right share the access text.
            EXPECT_EQ(r.text, *c.unit ? form->SAccess : SNotEmpty);
            EXPECT_EQ(r.header, QStringLiteral("ATENÇÃO"));
        }
    }
    auto form = newForm(QStringLiteral("MG_TESTE"));
    QString list;
    // The list comes back in parentheses, the shape an SQL IN condition takes.
    form->GetUserUnitList(list);
    EXPECT_EQ(list, QStringLiteral("(1,2,5)"));
}

TEST_F(TemplateDataForm, FilterBuildersQuoteAndRefuseInjectedNumbers)
{
    auto form = newForm();
    form->show();
    TNEdit *edit = form->EDT_FIRST;
    // Quoted text has its apostrophe doubled, an unquoted number goes in as typed, and an edit
    // holding just blanks yields no condition at all.
    struct Case
    {
        const char *text;
        const char *field;
        bool quote;
        const char *expected;
    } cases[] = {
        {"O'Brien", "T.NOME", true, "(T.NOME = 'O''Brien')"},
        {"12", "T.COD", false, "(T.COD = 12)"},
        {"   ", "T.COD", false, ""},
    };
    for (const Case &c : cases) {
        edit->SetText(QString::fromUtf8(c.text));
        // Starts with a marker, so that the blank case proves the builder cleared the text and did
        // not merely leave it alone.
        QString text = QStringLiteral("x");
        form->EditFilterSQL(edit, QString::fromUtf8(c.field), text, c.quote);
        EXPECT_EQ(text, QString::fromUtf8(c.expected)) << c.text;
    }
    EXPECT_TRUE(presenter->records().isEmpty());

    // The focus is put elsewhere first; otherwise finding it on the edit after the refusal would
    // prove nothing.
    form->EDT_LAST->setFocus();
    // Unquoted text lands in the condition as it is, and this one would read (T.COD = 1) OR (1=1).
    // The builder therefore takes nothing but an integer when quoting is off.
    edit->SetText(QStringLiteral("1) OR (1=1"));
    QString text;
    EXPECT_TRUE(aborts([&] { form->EditFilterSQL(edit, QStringLiteral("T.COD"), text, false); }));
    EXPECT_EQ(texts(), QStringList{SNotValidInteger});
    EXPECT_TRUE(edit->hasFocus());

    form->EDT_KEY->SetText(QStringLiteral("1) OR (1=1"));
    EXPECT_TRUE(aborts([&] { form->KeyFilterSQL(form->EDT_KEY, false, text); }));
    EXPECT_EQ(texts().value(1), SNotValidInteger);
    // The column is not passed in but comes from the key provider's SearchField.
    form->EDT_KEY->SetText(QStringLiteral("2"));
    form->KeyFilterSQL(form->EDT_KEY, false, text);
    EXPECT_EQ(text, QStringLiteral("(TDF_SETOR_PK = 2)"));

    // EDT_FIRST is a plain edit without a provider, so both the key and the tag builder have to
    // refuse it with their own message.
    EXPECT_TRUE(aborts([&] { form->KeyFilterSQL(form->EDT_FIRST, true, text); }));
    EXPECT_EQ(presenter->records().last().text, QStringLiteral("KeyProvider não definido"));
    EXPECT_EQ(presenter->records().last().header, QStringLiteral("Atenção"));
    EXPECT_TRUE(aborts([&] { form->TagFilterSQL(form->EDT_FIRST, true, text); }));
    EXPECT_EQ(presenter->records().last().text, QStringLiteral("TagProvider não definido"));

    // This builder receives a bare value and no edit to return the focus to, so a bad number is
    // raised as EDatabaseError instead of a message and a silent abort.
    EXPECT_THROW(
        form->ValueFilterSQL(QStringLiteral("T.COD"), QStringLiteral("1 OR 1=1"), text, false),
        EDatabaseError);
    form->ValueFilterSQL(QStringLiteral("T.COD"), QStringLiteral("5"), text, false);
    EXPECT_EQ(text, QStringLiteral("(T.COD = 5)"));
}

TEST_F(TemplateDataForm, KeyFilterAndChangeNotification)
{
    auto form = newForm();
    showActive(*form);
    form->EDT_LAST->setFocus();
    // The filter drops a and b, which leaves 12. Backspace must still get through it, or a typed
    // digit could not be removed.
    QTest::keyClicks(form->EDT_LAST, QStringLiteral("a1b2"));
    EXPECT_EQ(form->EDT_LAST->Text(), QStringLiteral("12"));
    QTest::keyClick(form->EDT_LAST, Qt::Key_Backspace);
    EXPECT_EQ(form->EDT_LAST->Text(), QStringLiteral("1"));
    // Three changes of the text: 1, then 12, then back to 1. The two swallowed letters notify
    // nobody.
    EXPECT_EQ(form->changes, 3);
}

// A provider the filter builders cannot use is refused under "Atenção" on its edit, focus kept.
TEST_F(TemplateDataForm, FilterBuildersRefuseIncompleteProviders)
{
    // The first two cases leave out one half of a key provider, its query or its search field. The
    // third leaves a tag provider without the column its filter needs.
    enum Provider { NoQuery, NoSearchField, TagWithoutTextField };
    struct Case
    {
        Provider provider;
        const char *message;
    } cases[] = {
        {NoQuery, "Query não definida"},
        {NoSearchField, "Campo de pesquisa não definido no KeyProvider"},
        {TagWithoutTextField, "TextField não definido"},
    };
    for (const Case &c : cases) {
        auto form = newForm();
        form->show();
        auto *keys = new TNKeyProvider(form.get());
        if (c.provider == NoQuery)
            keys->SearchField = QStringLiteral("TDF_SETOR_PK");
        else
            keys->SetQuery(form->QRY_SETOR);
        auto *tags = new TNTagProvider(form.get());
        // An entry holds the code before the dash and the description after it.
        tags->TagList().SetText(QStringLiteral("A - Ativo\nI - Inativo"));
        auto *key = new TNKeyEdit(form->FClientConteinerPanel);
        key->SetKeyProvider(keys);
        key->SetText(QStringLiteral("1"));
        auto *tag = new TNTagEdit(form->FClientConteinerPanel);
        tag->SetTagProvider(tags);
        tag->SetText(QStringLiteral("A"));
        form->FClientConteinerPanel->layout()->addWidget(key);
        form->FClientConteinerPanel->layout()->addWidget(tag);
        // Moves the focus away from the edit under test, so that the refusal has to bring it back.
        form->EDT_LAST->setFocus();

        const qsizetype before = presenter->records().size();
        QString text = QStringLiteral("x");
        // The cast gives both branches one type, as a tag edit pointer and a key edit pointer have
        // no common type the conditional could choose. The choice of builder below then hangs on
        // this pointer.
        QWidget *const edit = c.provider == TagWithoutTextField ? static_cast<QWidget *>(tag) : key;
        EXPECT_TRUE(aborts([&] {
            if (edit == key)
                form->KeyFilterSQL(key, false, text);
            else
                form->TagFilterSQL(tag, true, text);
        })) << c.message;
        ASSERT_EQ(presenter->records().size(), before + 1) << c.message;
        EXPECT_EQ(presenter->records().last().text, QString::fromUtf8(c.message));
        EXPECT_EQ(presenter->records().last().header, QStringLiteral("Atenção"));
        EXPECT_TRUE(edit->hasFocus()) << c.message;
        // A refusal must leave the caller's text untouched, whereas a blank edit clears it; the
        // marker tells the two apart.
        EXPECT_EQ(text, QStringLiteral("x")) << "nothing built";

        if (c.provider == TagWithoutTextField) {
            // With its text field the tag filter is built; a blank tag edit gives an empty text.
            tags->SetTextField(QStringLiteral("T.SITUACAO"));
            form->TagFilterSQL(tag, true, text);
            EXPECT_EQ(text, QStringLiteral("(T.SITUACAO = 'A')"));
            tag->SetText(QString());
            form->TagFilterSQL(tag, true, text);
            EXPECT_EQ(text, QString());
        }
    }
}

// The tag edit's description follows the typed code; an unknown code leaves it as it was.
TEST_F(TemplateDataForm, TagRequestInfoFollowsTheTypedCode)
{
    auto form = newForm();
    showActive(*form);
    auto *tags = new TNTagProvider(form.get());
    tags->TagList().SetText(QStringLiteral("A - Ativo\nI - Inativo"));
    auto *tag = new TNTagEdit(form->FClientConteinerPanel);
    tag->SetTagProvider(tags);
    // Captures the unique_ptr by reference, which is sound here because the tag edit is a child of
    // that form and goes with it.
    tag->OnRequestInfo = [&form](QWidget *s) { form->TPLTagRequestInfo(s); };
    form->FClientConteinerPanel->layout()->addWidget(tag);
    tag->setFocus();

    // The description is requested as the text changes: "I" matches Inativo, while the following X
    // makes "IX", which matches no code.
    QTest::keyClicks(tag, QStringLiteral("I"));
    EXPECT_EQ(tag->GetInfoText(), QStringLiteral("Inativo"));
    QTest::keyClicks(tag, QStringLiteral("X"));
    EXPECT_EQ(tag->Text(), QStringLiteral("IX"));
    EXPECT_EQ(tag->GetInfoText(), QStringLiteral("Inativo")) << "unknown code: left as it was";
    QTest::keyClick(tag, Qt::Key_Backspace);
    QTest::keyClick(tag, Qt::Key_Backspace);
    QTest::keyClicks(tag, QStringLiteral("A"));
    EXPECT_EQ(tag->GetInfoText(), QStringLiteral("Ativo"));
}

// The tag chooser opens for a blank edit only; the chosen code goes into a plain edit, and into a
// data-aware edit's field only while its record is being edited.
TEST_F(TemplateDataForm, TagSelectWritesTheChosenCode)
{
    auto form = newForm();
    showActive(*form);
    auto *tags = new TNTagProvider(form.get());
    tags->TagList().SetText(QStringLiteral("A - Ativo\nI - Inativo"));
    TNQuery record;
    // A one-character field, wide enough for the codes A and I, in an in-memory record posted
    // blank.
    record.AddField(QStringLiteral("SIT"), TNFieldType::String, 1);
    record.CreateDataSet();
    record.Append();
    record.Post();
    auto *plain = new TNTagEdit(form->FClientConteinerPanel);
    plain->SetTagProvider(tags);
    auto *aware = new TNTagDBEdit(form->FClientConteinerPanel);
    aware->SetTagProvider(tags);
    aware->SetDataSet(&record);
    aware->SetDataField(QStringLiteral("SIT"));
    for (QWidget *w : {static_cast<QWidget *>(plain), static_cast<QWidget *>(aware)})
        form->FClientConteinerPanel->layout()->addWidget(w);
    plain->OnButtonClick = [&form](QWidget *s) { form->TPLTagSelect(s); };
    aware->OnButtonClick = [&form](QWidget *s) { form->TPLTagSelect(s); };

    struct Case
    {
        bool dataAware;
        bool editing;
        const char *initial;
        bool opens;
        const char *expected;
    } cases[] = {
        {false, false, "", true, "I"},
        {false, false, "A", false, "A"},
        {true, true, "", true, "I"},
        {true, false, "", true, ""},
    };
    for (const Case &c : cases) {
        if (c.dataAware) {
            // The field can be set only while the record is in edit, so a browse case also starts
            // with Edit() and returns to browse through Post().
            record.Edit();
            record.FieldByName(QStringLiteral("SIT"))->SetAsString(QString::fromUtf8(c.initial));
            if (!c.editing)
                record.Post();
        } else {
            plain->SetText(QString::fromUtf8(c.initial));
        }
        const qsizetype before = presenter->records().size();
        if (c.opens) {
            // Queued before the click because the chooser is modal. Row 1 is the second entry, I,
            // which differs from the initial A and so shows that a choice was made.
            presenter->push([](QWidget &window) {
                auto *list = window.findChild<QListWidget *>();
                ASSERT_NE(list, nullptr);
                list->setCurrentRow(1);
                QTest::keyClick(list, Qt::Key_Return);
            });
        }
        QTest::mouseClick(c.dataAware ? aware->Button() : plain->Button(), Qt::LeftButton);
        EXPECT_EQ(presenter->records().size(), before + (c.opens ? 1 : 0))
            << c.dataAware << c.editing << c.initial;
        const QString value =
            c.dataAware ? record.FieldByName(QStringLiteral("SIT"))->AsString() : plain->Text();
        EXPECT_EQ(value, QString::fromUtf8(c.expected)) << c.dataAware << c.editing << c.initial;
        // The case in edit leaves the record open; cancelling gives the next case a dataset in
        // browse to start from.
        if (record.State() != TNDataSetState::Browse)
            record.Cancel();
    }
}

// An unknown key opens the browser filtered by the typed text; the choice replaces the text, a
// cancelled browser refocuses the edit and aborts silently. A found key or a read-only edit opens
// nothing.
TEST_F(TemplateDataForm, KeyBrowseIfNotFoundOffersTheBrowser)
{
    // None means that no window is expected, so no answer is queued and the record count must not
    // move.
    enum Answer { None, ChooseSecond, Cancel };
    // 2 is found, and a read-only 9 is left alone. An editable 9 opens the browser: choosing the
    // second row puts 2 into the edit, cancelling keeps the 9 and aborts.
    struct Case
    {
        const char *typed;
        bool readOnly;
        Answer answer;
        bool aborts;
        const char *expected;
    } cases[] = {
        {"2", false, None, false, "2"},
        {"9", true, None, false, "9"},
        {"9", false, ChooseSecond, false, "2"},
        {"9", false, Cancel, true, "9"},
    };
    for (const Case &c : cases) {
        auto form = newForm();
        form->show();
        TNKeyEdit *key = form->EDT_KEY;
        key->SetText(QString::fromUtf8(c.typed));
        key->setReadOnly(c.readOnly);
        // The focus starts on EDT_LAST, so that its return to the key edit can be traced to the
        // cancelled browser.
        form->EDT_LAST->setFocus();
        const qsizetype before = presenter->records().size();
        QString filter;
        if (c.answer != None) {
            // Capturing by reference works because the window runs inside the KeyBrowseIfNotFound
            // call below, while c and filter are still alive.
            presenter->push([&](QWidget &window) {
                auto *browse = dynamic_cast<TNFBrowse *>(&window);
                ASSERT_NE(browse, nullptr);
                // Read before the window is answered, as the browser's edit may not outlive it.
                filter = browse->edtValues->Text();
                if (c.answer == Cancel) {
                    QTest::keyClick(browse->grdBrowse, Qt::Key_Escape);
                } else {
                    // Row index 1 is the second row, whose key ends up in the edit as 2.
                    browse->grdBrowse->setCurrentIndex(browse->grdBrowse->model()->index(1, 0));
                    QTest::keyClick(browse->grdBrowse, Qt::Key_Return);
                }
            });
        }
        EXPECT_EQ(aborts([&] { form->KeyBrowseIfNotFound(key); }), c.aborts) << c.typed;
        EXPECT_EQ(presenter->records().size(), before + (c.answer != None ? 1 : 0)) << c.typed;
        EXPECT_EQ(key->Text(), QString::fromUtf8(c.expected)) << c.typed;
        if (c.answer != None) {
            EXPECT_EQ(filter, QString::fromUtf8(c.typed)) << "filtered by the typed text";
        }
        // The form is not the active window: its focus widget is what it gets back on activation.
        EXPECT_EQ(form->focusWidget(),
                  c.answer == Cancel ? static_cast<QWidget *>(key) : form->EDT_LAST)
            << c.typed;
    }
}

// Key and tag edits whose button the form left without a handler open their lists with it; a
// tag edit refuses a code outside its list when it is left.
TEST_F(TemplateDataForm, LookupButtonsWithoutHandlerOpenTheirLists)
{
    auto form = newForm();
    auto *tags = new TNTagProvider(form.get());
    tags->TagList().Strings() = {QStringLiteral("S - Sim"), QStringLiteral("N - Não")};
    auto *tag = new TNTagEdit(form->FClientConteinerPanel);
    tag->setObjectName(QStringLiteral("EDT_TAG"));
    tag->SetTagProvider(tags);
    form->FClientConteinerPanel->layout()->addWidget(tag);
    showActive(*form);
    // Neither edit has an OnButtonClick, so the click falls through to the control's own lookup.
    // The casts give the list a single element type.
    for (TNLineEdit *edit :
         {static_cast<TNLineEdit *>(form->EDT_DBKEY), static_cast<TNLineEdit *>(tag)}) {
        const qsizetype before = presenter->records().size();
        QTest::mouseClick(edit->findChild<QAbstractButton *>(), Qt::LeftButton);
        QCoreApplication::processEvents();
        // Stops the test when nothing opened, as the index just below would lie past the end. That
        // index picks the first new window, whatever opened after it.
        ASSERT_GT(presenter->records().size(), before) << edit->objectName().toStdString();
        EXPECT_EQ(presenter->records()[before].className,
                  edit == tag ? QStringLiteral("TNFSelect") : QStringLiteral("TNFBrowse"));
    }
    // The lookups took the activation away, and typing into the tag edit needs the form to be
    // active again.
    showActive(*form);
    tag->setFocus();
    QTest::keyClicks(tag, QStringLiteral("X"));
    const qsizetype before = presenter->records().size();
    // The tag edit has no OnValidate here, so the refusal is its own. The exception boundary keeps
    // the silent abort it may raise from ending the test.
    Zemora::guarded([&] {
        QTest::keyClick(tag, Qt::Key_Tab);
        return true;
    });
    // Skips the texts of the two lookup windows above, leaving the one message caused by the Tab.
    EXPECT_EQ(texts().mid(before), QStringList{SKeyNotFound});
    EXPECT_TRUE(tag->hasFocus());
}
