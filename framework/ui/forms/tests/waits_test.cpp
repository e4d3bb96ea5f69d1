/*
 * Checks a gauge on its own, then the wait, progress and start windows that use it or an animation
 * to show that work is going on. The window tests show, show again with other arguments and hide,
 * and read the dialog's child widgets between the calls. The windows are reached through shared
 * objects or free functions, not created by the tests, so each test hides what it has shown before
 * it ends.
 */
#include "ui/forms/ngauge.h"
#include "ui/forms/nprogressdialog.h"
#include "ui/forms/nstartdialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/graphics/nimagemanager.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

TEST(TNGauge, PercentageTruncatesAndProgressIsClamped)
{
    // The percentage is the done part of the range, cut to a whole number: 2 of 0..3 is 66, not
    // 67, and 0 in -10..10 is 50. The empty range 5..5 must give 0 instead of a division by zero.
    // In the last row progress times 100 does not fit in 32 bits, so the product needs a wider
    // type to give 99.
    struct
    {
        int min, max, progress;
        int storedProgress, percent;
    } cases[] = {
        {0, 3, 1, 1, 33},
        {0, 3, 2, 2, 66},
        {0, 100, 150, 100, 100},
        {0, 100, -5, 0, 0},
        {5, 5, 5, 5, 0},
        {-10, 10, 0, 0, 50},
        {0, 2147483647, 2147483646, 2147483646, 99},
    };
    for (const auto &c : cases) {
        TNGauge g;
        // The range must be set before the progress, which is clamped to the range in force at the
        // call. With the default maximum of 100, a progress of 2147483646 set first would be cut
        // to 100.
        g.SetMaxValue(c.max);
        g.SetMinValue(c.min);
        g.SetProgress(c.progress);
        EXPECT_EQ(g.Progress(), c.storedProgress) << c.min << ".." << c.max << " " << c.progress;
        EXPECT_EQ(g.PercentDone(), c.percent) << c.min << ".." << c.max << " " << c.progress;
    }
}

TEST(TNGauge, PaintsFrameDonePartAndRest)
{
    TNGauge g;
    g.resize(100, 20);
    g.SetMaxValue(3);
    g.SetProgress(1); // 33% of the 98-px bar: 32 px
    g.SetForeColor(0x00FF00);
    g.SetBackColor(0xFF0000);
    // Grabbing renders the gauge without showing it. The done part covers columns 1 to 32 and the
    // rest columns 33 to 98, so the pixels on both sides of the boundary are checked.
    const QImage img = g.grab().toImage();
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(99, 19), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(1, 1), TColorToQColor(0x00FF00));
    EXPECT_EQ(img.pixelColor(32, 1), TColorToQColor(0x00FF00));
    EXPECT_EQ(img.pixelColor(33, 1), TColorToQColor(0xFF0000));
    EXPECT_EQ(img.pixelColor(98, 1), TColorToQColor(0xFF0000));
}

TEST(TNGauge, RangeErrorsNameTheirBoundsAndChangeNothing)
{
    TNGauge g;
    g.SetProgress(40);
    // Caught by hand because the message with its bounds is compared too; FAIL leaves the test
    // when nothing is thrown.
    try {
        g.SetMaxValue(-1);
        FAIL() << "no error";
    } catch (const EInvalidOperation &e) {
        EXPECT_STREQ(e.what(), "Value must be between 1 and 2147483647");
    }
    try {
        g.SetMinValue(101);
        FAIL() << "no error";
    } catch (const EInvalidOperation &e) {
        EXPECT_STREQ(e.what(), "Value must be between -2147483647 and 99");
    }
    // Both rejected calls must leave the default range 0..100 and the progress set at the start.
    EXPECT_EQ(g.MinValue(), 0);
    EXPECT_EQ(g.MaxValue(), 100);
    EXPECT_EQ(g.Progress(), 40);
    g.SetMaxValue(30); // lowers the progress to it
    EXPECT_EQ(g.Progress(), 30);
    // A minimum equal to the maximum is accepted, and the empty range 30..30 reads as 0 percent.
    g.SetMinValue(30);
    EXPECT_EQ(g.PercentDone(), 0);
}

TEST(TWait, OneWindowCancelStripAndAnimationFollowTheCalls)
{
    Wait.Show(QStringLiteral("Gravando..."), true);
    TWaitDialog *w = Wait.Window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->describedHeader(), QStringLiteral("AGUARDE"));
    EXPECT_EQ(w->btnCancel->text(), QStringLiteral("&Cancelar"));
    EXPECT_TRUE(w->mgrBaseImages->IsRunning());
    // The strip with the Cancel button adds 42 px to the base height; the second Show, without
    // Cancel, must take them away again.
    EXPECT_EQ(w->height(), TWaitDialog::BaseHeight + 42);

    QTest::mouseClick(w->btnCancel, Qt::LeftButton);
    EXPECT_TRUE(Wait.Canceled());
    EXPECT_TRUE(w->isVisible()); // Cancel only flags

    // Showing again while visible reuses the window and clears the flag set by the click, so an
    // old cancel does not end the new wait.
    Wait.Show(QStringLiteral("Conferindo..."), false);
    EXPECT_EQ(Wait.Window(), w);
    EXPECT_FALSE(Wait.Canceled());
    EXPECT_EQ(w->txtInfo->text(), QStringLiteral("Conferindo..."));
    EXPECT_FALSE(w->pnlBaseBottom->isVisible());
    EXPECT_EQ(w->height(), TWaitDialog::BaseHeight);

    Wait.SetTextInfo(QStringLiteral("Passo 2"));
    EXPECT_EQ(w->txtInfo->text(), QStringLiteral("Passo 2"));
    Wait.Hide();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->mgrBaseImages->IsRunning());
    Wait.SetTextInfo(QStringLiteral("escondido")); // hidden: text unchanged
    EXPECT_EQ(w->txtInfo->text(), QStringLiteral("Passo 2"));

    // Hide keeps the window for the next Show, so a pointer to it stays good between waits.
    Wait.Show(QStringLiteral("De novo"), false);
    EXPECT_EQ(Wait.Window(), w);
    EXPECT_TRUE(w->isVisible());
    Wait.Hide();
}

TEST(TProgress, HeaderGaugeAndCancel)
{
    // The numbers are progress, minimum and maximum: 1 in 0..3 fills 33 percent.
    Progress.Show(QStringLiteral("Exportando"), 1, 0, 3, true);
    TProgDialog *w = Progress.Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->describedHeader(), QStringLiteral("Exportando"));
    EXPECT_EQ(w->Gauge->PercentDone(), 33);
    QTest::mouseClick(w->btnCancel, Qt::LeftButton);
    EXPECT_TRUE(Progress.Canceled());

    Progress.Show(QStringLiteral("Exportando"), 2, 0, 3, false);
    EXPECT_FALSE(Progress.Canceled());
    EXPECT_EQ(w->Gauge->PercentDone(), 66);
    EXPECT_EQ(w->height(), TProgDialog::BaseHeight);

    // A minimum above the gauge's current maximum fails with the gauge's range error.
    EXPECT_THROW(Progress.Show(QStringLiteral("x"), 5, 5, 10, false), EInvalidOperation);
    // Hiding must still work after a Show that threw.
    Progress.Hide();
    EXPECT_FALSE(w->isVisible());
}

TEST(TStartDialog, ShowsTheStepAndSpinsOnlyWhileVisible)
{
    ShowStartDialog(QStringLiteral("Conectando ao banco de dados..."));
    TStartDialog *d = StartDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->lblHeader->text(), QStringLiteral("Iniciando"));
    EXPECT_EQ(d->lblInfo->text(), QStringLiteral("Conectando ao banco de dados..."));
    EXPECT_TRUE(d->mgrSpin->IsRunning());
    // A second step changes the text in the same dialog instead of opening another.
    ShowStartDialog(QStringLiteral("Verificando atualizações..."));
    EXPECT_EQ(StartDialog(), d);
    EXPECT_EQ(d->lblInfo->text(), QStringLiteral("Verificando atualizações..."));
    HideStartDialog();
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->mgrSpin->IsRunning());
}
