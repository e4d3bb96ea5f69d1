/*
 * Tests the browse dialog through BrowseKeyProvider, with real queries on a small table and a
 * scripted presenter in place of the user. A test pushes a callback that receives the window being
 * shown; it types and clicks there and copies what it sees into locals, which are mostly checked
 * after the call returns. The fixture's `opens` counter, raised by the query's AfterOpen, tells
 * whether an action worked on the loaded rows or queried again.
 */
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/validation/nkeyprovider.h"
#include "testsupport/centraldb.h"
#include "testsupport/dbtestutil.h"
#include "testsupport/testenv.h"
#include "ui/browse/nbrowse.h"
#include "ui/edits/ncombobox.h"
#include "ui/edits/nctrls.h"
#include "ui/forms/modalpresenter.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nframe.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"
#include "ui/wizard/nqueryexportwizard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using Zemora::ScriptedPresenter;

namespace {

// Throws instead of returning null because it hands out a reference; a message box shown in place
// of the browse dialog ends here.
TNFBrowse &browse(QWidget &window)
{
    auto *b = dynamic_cast<TNFBrowse *>(&window);
    if (!b)
        throw std::runtime_error("not the browse dialog");
    return *b;
}

// Replaces the text through key events, so the edit's handlers run as they do for a user. The
// field passes through every shorter text: typing "ab" gives an empty field, then "a", then "ab".
void retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// TTST_BROWSE in this binary's central database: a provider sorted by name (descending, so that
// the first row matching a prefix is not the first row) with the code as second key.
class Browse : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Runs once for the suite. IF NOT EXISTS and TRUNCATE let it run again on a kept database
        // and still leave exactly these five rows.
        CentralDb::instance().psql(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS ttst_browse (ttst_browse_pk integer PRIMARY KEY, "
            "ttst_nome varchar(40) NOT NULL);"
            "TRUNCATE ttst_browse;"
            "INSERT INTO ttst_browse VALUES (1, 'Mamao'), (2, 'Abacate'), (3, 'Laranja'), "
            "(4, 'Abacaxi'), (5, 'Caju');"));
    }

    void SetUp() override
    {
        session = std::make_unique<TNSession>(CentralParams());
        session->Connect();
        query = std::make_unique<TNQuery>(
            session.get(), QStringLiteral("SELECT TTST_BROWSE_PK, TTST_NOME FROM TTST_BROWSE"));
        query->setObjectName(QStringLiteral("FQA_BROWSE"));
        // Counts successful openings; tests compare the value before and after an action rather
        // than the total.
        query->AfterOpen = [this](TNQuery &) { ++opens; };
        provider.setObjectName(QStringLiteral("FKA_BROWSE"));
        provider.SetQuery(query.get());
        // Each line is a key id, an equals sign and a field. The name comes first and is therefore
        // the starting order; its id is 1, not its position.
        provider.KeyList().Strings() = {"1=TTST_BROWSE.TTST_NOME", "0=TTST_BROWSE.TTST_BROWSE_PK"};
        provider.SearchField = QStringLiteral("TTST_BROWSE_PK");
        provider.InfoField = QStringLiteral("TTST_NOME");
        // Descending by name gives Mamao (1), Laranja (3), Caju (5), Abacaxi (4), Abacate (2). The
        // expected values below follow from this order.
        provider.DataOrder = TDataOrder::doDescending;
        provider.Caption = QStringLiteral("Frutas");
    }

    // Members are destroyed in reverse order: the provider goes first, then the query it points
    // to, then the session the query was built on.
    std::unique_ptr<TNSession> session;
    std::unique_ptr<TNQuery> query;
    TNKeyProvider provider;
    int opens = 0;
};

TEST_F(Browse, AProviderWithoutRowsAnswersFalseWithItsMessage)
{
    // No code is below zero, so the query opens normally but returns no rows.
    query->SetSQL(QStringLiteral("SELECT TTST_BROWSE_PK, TTST_NOME FROM TTST_BROWSE "
                                 "WHERE TTST_BROWSE_PK < 0"));
    ScriptedPresenter presenter;
    TDialogImage image = diNone;
    // The image is read while the message is on screen, since the dialog is only reachable inside
    // the callback.
    presenter.push([&](QWidget &w) {
        if (auto *d = dynamic_cast<TDialog *>(&w))
            image = d->DialogImage();
    });
    // A value that the call must leave alone when there is nothing to choose from.
    QVariant value = 7;
    EXPECT_FALSE(BrowseKeyProvider(&provider, value));
    EXPECT_EQ(value, QVariant(7));
    ASSERT_EQ(presenter.records().size(), 1) << "the message only, no browse dialog";
    EXPECT_EQ(presenter.records()[0].text,
              QStringLiteral("Não existem dados disponíveis para consulta."));
    EXPECT_EQ(presenter.records()[0].header, QStringLiteral("Frutas"));
    EXPECT_EQ(image, diWarning);
}

TEST_F(Browse, TypingSearchesTheLoadedRowsByPrefixWithoutANewQuery)
{
    ScriptedPresenter presenter;
    QStringList found;
    int opensWhileTyping = -1;
    QString sqlBefore, sqlAfter;
    bool comboEnabled = false;
    QSize size;
    presenter.push([&](QWidget &w) {
        TNFBrowse &b = browse(w);
        comboEnabled = b.cbxSearch->isEnabled();
        size = b.size();
        const int opensBefore = opens;
        sqlBefore = query->SQL();
        // "ab" stops at Abacaxi, which precedes Abacate in descending order; "LA" shows that case
        // is ignored. "abz" matches no row, and the Abacaxi expected for it is the row reached at
        // "ab", not the Abacate found just before: a failed prefix keeps the last match.
        for (const char *typed : {"ab", "LA", "c", "abacat", "abz"}) {
            retype(b.edtValues, QString::fromLatin1(typed));
            // Takes the name from the grid's current row and from the query's current record, to
            // prove that the two move together.
            found << b.grdBrowse->currentIndex().siblingAtColumn(1).data().toString() +
                         QLatin1Char('/') +
                         query->FieldByName(QStringLiteral("TTST_NOME"))->AsString();
        }
        opensWhileTyping = opens - opensBefore;
        sqlAfter = query->SQL();
        // Goes back to Abacaxi so that Enter in the grid accepts a known row, code 4.
        retype(b.edtValues, QStringLiteral("ab"));
        QTest::keyClick(b.grdBrowse, Qt::Key_Return);
    });
    QVariant value;
    EXPECT_TRUE(BrowseKeyProvider(&provider, value));
    EXPECT_EQ(value.toInt(), 4);
    EXPECT_EQ(found, QStringList({"Abacaxi/Abacaxi", "Laranja/Laranja", "Caju/Caju",
                                  "Abacate/Abacate", "Abacaxi/Abacaxi"}));
    EXPECT_EQ(opensWhileTyping, 0);
    EXPECT_EQ(sqlAfter, sqlBefore);
    EXPECT_TRUE(comboEnabled) << "two keys";
    ASSERT_EQ(presenter.records().size(), 1);
    EXPECT_EQ(presenter.records()[0].header, QStringLiteral("Frutas"));
    EXPECT_EQ(presenter.records()[0].focused, QStringLiteral("edtValues"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(size, QSize(screen.width() - 100, screen.height() - 100)) << "AutoSizeView";
}

TEST_F(Browse, ChangingTheKeyReordersTheRowsOnceTheComboIsLeft)
{
    ScriptedPresenter presenter;
    QStringList firstNames;
    int opensOnLeave = -1;
    bool homeMovedToCombo = false;
    presenter.push([&](QWidget &w) {
        TNFBrowse &b = browse(w);
        firstNames << query->FieldByName(QStringLiteral("TTST_NOME"))->AsString();
        QTest::keyClick(b.edtValues, Qt::Key_Home);
        // Home should open the combo's list; this has to be read before hidePopup closes it.
        const bool listOpen = b.cbxSearch->view()->isVisible();
        b.cbxSearch->hidePopup();
        homeMovedToCombo = listOpen && QApplication::focusWidget() == b.cbxSearch;
        // Taken before the index changes, so the count covers both the change and the leaving: one
        // opening in total, not one for each.
        const int before = opens;
        b.cbxSearch->setCurrentIndex(1); // the code
        b.edtValues->setFocus();
        opensOnLeave = opens - before;
        firstNames << query->FieldByName(QStringLiteral("TTST_NOME"))->AsString();
        // The codes now run 5, 4, 3, 2, 1, so Caju was first; typing 3 moves to Laranja.
        retype(b.edtValues, QStringLiteral("3"));
        firstNames << query->FieldByName(QStringLiteral("TTST_NOME"))->AsString();
        b.btnOk->click();
    });
    QVariant value;
    EXPECT_TRUE(BrowseKeyProvider(&provider, value));
    EXPECT_TRUE(homeMovedToCombo);
    EXPECT_EQ(opensOnLeave, 1);
    EXPECT_EQ(firstNames, QStringList({"Mamao", "Caju", "Laranja"}))
        << "descending by name, then descending by code; the typed code searched in the code";
    EXPECT_EQ(value.toInt(), 3);
    // The provider remembers the key after the dialog is closed. This is the id before the equals
    // sign, while the combo index chosen was 1.
    EXPECT_EQ(provider.KeyList().CurrentKeyId(), 0);
}

TEST_F(Browse, OneKeyDisablesTheComboAndCancelAnswersFalse)
{
    provider.KeyList().Strings() = {"1=TTST_BROWSE.TTST_NOME"};
    // With no caption the header falls back to "Consulta", as checked at the end.
    provider.Caption.clear();
    provider.AutoSizeView = false;
    ScriptedPresenter presenter;
    bool comboEnabled = true;
    QString filterText;
    QString currentName;
    presenter.push([&](QWidget &w) {
        TNFBrowse &b = browse(w);
        comboEnabled = b.cbxSearch->isEnabled();
        filterText = b.edtValues->text();
        currentName = query->FieldByName(QStringLiteral("TTST_NOME"))->AsString();
        // Esc is sent to the OK button to show that it cancels from there too, without pressing
        // the button.
        b.btnOk->setFocus();
        QTest::keyClick(b.btnOk, Qt::Key_Escape);
    });
    QVariant value;
    const int opensBefore = opens;
    EXPECT_FALSE(BrowseKeyProvider(&provider, value, false, QStringLiteral("Caju")));
    EXPECT_EQ(opens - opensBefore, 1) << "a search text reopens the query";
    EXPECT_FALSE(comboEnabled);
    EXPECT_EQ(filterText, QStringLiteral("Caju"));
    EXPECT_EQ(currentName, QStringLiteral("Mamao")) << "the initial text does not search";
    // 1 is the code of Mamao, the first row, which stays current although the edit shows "Caju".
    EXPECT_EQ(value.toInt(), 1) << "the value is read on cancel too";
    ASSERT_EQ(presenter.records().size(), 1);
    EXPECT_EQ(presenter.records()[0].header, QStringLiteral("Consulta"));
    // With a starting text the grid has the focus; the typing test, which passes none, expects the
    // edit.
    EXPECT_EQ(presenter.records()[0].focused, QStringLiteral("grdBrowse"));
}

TEST_F(Browse, ReopensOnlyWhenAskedOrClosedAndHidesTheWaitWindow)
{
    struct Case
    {
        const char *name;
        bool reopen;
        bool closeFirst;
        int opens;
    };
    // The order matters: all cases share one query, and the second counts on the first having left
    // it open.
    const Case cases[] = {
        {"first browse opens", false, false, 1},
        {"open query kept", false, false, 0},
        {"reopen asked", true, false, 1},
        {"query closed", false, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.closeFirst)
            query->Close();
        // No callback is pushed, so nothing accepts the dialog and each browse answers false.
        ScriptedPresenter presenter;
        const int before = opens;
        QVariant value;
        EXPECT_FALSE(BrowseKeyProvider(&provider, value, c.reopen, QString(), true));
        EXPECT_EQ(opens - before, c.opens);
        // The window may not exist before the first wait, so visibility is tested only when there
        // is one; the check after the loop makes sure it was created.
        if (Wait.Window()) {
            EXPECT_FALSE(Wait.Window()->isVisible());
        }
    }
    EXPECT_NE(Wait.Window(), nullptr) << "the wait window was shown for a reopen";
}

TEST_F(Browse, ObjectInstanceHooksFillTheContainerAndFollowTheRow)
{
    QStringList calls;
    // The label belongs to the dialog's panel, and the QPointer turns null when it is deleted with
    // it.
    QPointer<QLabel> info;
    // This hook receives the dialog itself, whereas OnCallObjectInstance receives the query. The
    // recorded "init:0" shows that the panel has no height until the hook gives it one.
    provider.OnInitObjectInstance = [&](QObject *instance) {
        TNFBrowse &b = browse(*static_cast<QWidget *>(instance));
        calls << QStringLiteral("init:%1").arg(b.pnlObject->height());
        info = new QLabel(b.pnlObject);
        b.pnlObject->setFixedHeight(40);
    };
    provider.OnCallObjectInstance = [&](QObject *instance) {
        auto *q = qobject_cast<TNQuery *>(instance);
        calls << QStringLiteral("call:") +
                     (q ? q->FieldByName(QStringLiteral("TTST_NOME"))->AsString()
                        : QStringLiteral("?"));
    };
    provider.OnFreeObjectInstance = [&] { calls << QStringLiteral("free"); };
    ScriptedPresenter presenter;
    presenter.push([&](QWidget &w) {
        TNFBrowse &b = browse(w);
        EXPECT_TRUE(info && info->parent() == b.pnlObject);
        EXPECT_EQ(b.pnlObject->height(), 40);
        // Typing moves to Caju without a call. Down then goes to the next row, Abacaxi, which is
        // reported, and Enter accepts it with code 4. The earlier call for Mamao belongs to the
        // row current on opening.
        retype(b.edtValues, QStringLiteral("ca")); // searching: no call
        b.grdBrowse->setFocus();
        QTest::keyClick(b.grdBrowse, Qt::Key_Down);
        QTest::keyClick(b.grdBrowse, Qt::Key_Return);
    });
    QVariant value;
    EXPECT_TRUE(BrowseKeyProvider(&provider, value));
    EXPECT_EQ(value.toInt(), 4);
    EXPECT_EQ(calls, QStringList({"init:0", "call:Mamao", "call:Abacaxi", "free"}));
}

TEST_F(Browse, ExportRunsTheQueryExportWizardOnTheRows)
{
    ScriptedPresenter presenter;
    TNQuery *exported = nullptr;
    presenter.push([&](QWidget &w) {
        TNFBrowse &b = browse(w);
        // The wizard opens as a second modal window inside this callback, so it is recorded after
        // the browse dialog.
        b.btnExport->click();
        exported = b.FExportWizard->Query();
    });
    QVariant value;
    // The answer is not checked, because the test is only about which query reaches the wizard.
    BrowseKeyProvider(&provider, value);
    // Asserted first because the lines below index the records; further windows are allowed.
    ASSERT_GE(presenter.records().size(), 2);
    EXPECT_EQ(presenter.records()[0].className, QStringLiteral("TNFBrowse"));
    EXPECT_EQ(presenter.records()[1].className, QStringLiteral("TWizardDialog"));
    EXPECT_EQ(exported, query.get());
}

} // namespace
