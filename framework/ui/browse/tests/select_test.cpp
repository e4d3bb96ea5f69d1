/*
 * Tests the list chooser as SelectTag uses it: the header rule, the empty list, the ways to choose
 * or cancel, and the size. The dialog tests push a callback that receives the chooser when it is
 * shown, acts on it and copies measurements into locals for checking after SelectTag returns.
 */
#include "core/validation/ntagprovider.h"
#include "ui/browse/nselect.h"
#include "ui/browse/ntagselect.h"
#include "ui/forms/modalpresenter.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nextctrls.h"

#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

using Zemora::ScriptedPresenter;

namespace {

// Throws when another window is shown, for instance the message for an empty list, since a
// reference cannot be null.
TNFSelect &chooser(QWidget &window)
{
    auto *select = dynamic_cast<TNFSelect *>(&window);
    if (!select)
        throw std::runtime_error("not the list chooser");
    return *select;
}

// Ids are the line numbers, so the chooser's first line reads "0 - Linha 0".
void fill(TNTagProvider &provider, int lines)
{
    for (int i = 0; i < lines; ++i)
        provider.TagList().AddTag(QString::number(i), QStringLiteral("Linha %1").arg(i));
}

TEST(SelectTag, HeaderIsTheTrimmedCaptionCutPastNinetyCharacters)
{
    const QString ninety(90, QLatin1Char('x'));
    struct Case
    {
        QString caption;
        QString header;
    };
    // The cut is tested at its edge: 90 characters stay whole and 91 are cut. The last caption is
    // 94 long, but trimming comes before counting, so it stays whole as well.
    const Case cases[] = {
        {QStringLiteral("  Estado civil  "), QStringLiteral("Estado civil")},
        {ninety, ninety},
        {ninety + QLatin1Char('y'), ninety + QStringLiteral("...")},
        {QStringLiteral("  ") + ninety + QStringLiteral("  "), ninety},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SelectTagHeader(c.caption), c.header) << c.caption.toStdString();
}

TEST(SelectTag, AnEmptyListShowsItsMessageAndAnswersMinusOne)
{
    TNTagProvider provider;
    provider.SetCaption(QStringLiteral("Estado civil"));
    ScriptedPresenter presenter;
    TDialogImage image = diNone;
    presenter.push([&](QWidget &w) {
        if (auto *d = dynamic_cast<TDialog *>(&w))
            image = d->DialogImage();
        // Return presses the only button and closes the message.
        QTest::keyClick(&w, Qt::Key_Return);
    });
    // A recognisable text, to prove that nothing is written when no line is chosen.
    QString text = QStringLiteral("antes");
    EXPECT_EQ(SelectTag(&provider, text), -1);
    EXPECT_EQ(text, QStringLiteral("antes"));
    ASSERT_EQ(presenter.records().size(), 1);
    EXPECT_EQ(presenter.records()[0].text,
              QStringLiteral("Nenhuma definição de tag foi encontrada"));
    EXPECT_EQ(presenter.records()[0].header, QStringLiteral("Estado civil"));
    EXPECT_EQ(presenter.records()[0].buttons, QStringList({"&OK"}));
    EXPECT_EQ(image, diStop);
}

TEST(SelectTag, EnterOrDoubleClickChoosesEscCancels)
{
    TNTagProvider provider;
    // 95 characters, so every case below also sees the header cut to 90 and dots.
    provider.SetCaption(QString(95, QLatin1Char('C')));
    provider.TagList().AddTag(QStringLiteral("S"), QStringLiteral("Sim"));
    provider.TagList().AddTag(QStringLiteral("N"), QStringLiteral("Não"));
    provider.TagList().AddTag(QStringLiteral("AV"), QStringLiteral("A vista"));

    struct Case
    {
        const char *name;
        std::function<void(TNFSelect &)> act;
        int index;
        QString text;
    };
    const Case cases[] = {
        {"enter on the first line",
         [](TNFSelect &s) { QTest::keyClick(s.lstItems, Qt::Key_Return); }, 0,
         QStringLiteral("S - Sim")},
        {"down and enter",
         [](TNFSelect &s) {
             // The first line is selected on show, so one step down reaches index 1.
             QTest::keyClick(s.lstItems, Qt::Key_Down);
             // The keypad's Enter has a key code of its own, Key_Enter, which the filter tests
             // beside Key_Return.
             QTest::keyClick(s.lstItems, Qt::Key_Enter, Qt::KeypadModifier);
         },
         1, QStringLiteral("N - Não")},
        {"double click",
         [](TNFSelect &s) {
             QWidget *vp = s.lstItems->viewport();
             // Item rectangles are in viewport coordinates, so the clicks go to the viewport and
             // not to the list.
             const QPoint at = s.lstItems->visualItemRect(s.lstItems->item(2)).center();
             // A real double click starts with a single one, which makes the line current; the
             // chooser reads its answer from the current line.
             QTest::mouseClick(vp, Qt::LeftButton, {}, at);
             QTest::mouseDClick(vp, Qt::LeftButton, {}, at);
         },
         2, QStringLiteral("AV - A vista")},
        {"esc", [](TNFSelect &s) { QTest::keyClick(s.lstItems, Qt::Key_Escape); }, -1,
         QStringLiteral("antes")},
        {"closed otherwise", [](TNFSelect &s) { s.close(); }, -1, QStringLiteral("antes")},
    };
    // The last case closes the window without passing through Choose, so -1 depends on the flag
    // having been reset before the dialog ran.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPresenter presenter;
        // Neither a row nor Qt's -1 for no row, so the check fails if the callback did not run.
        int shownRow = -2;
        presenter.push([&](QWidget &w) {
            TNFSelect &s = chooser(w);
            shownRow = s.lstItems->currentRow();
            c.act(s);
        });
        QString text = QStringLiteral("antes");
        EXPECT_EQ(SelectTag(&provider, text), c.index);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(shownRow, 0) << "the first line is selected on show";
        ASSERT_EQ(presenter.records().size(), 1);
        EXPECT_EQ(presenter.records()[0].header, QString(90, QLatin1Char('C')) + "...");
        EXPECT_EQ(presenter.records()[0].focused, QStringLiteral("lstItems"));
    }
}

TEST(SelectTag, TheListGrowsWithItsLinesUpToFourHundredPixels)
{
    struct Case
    {
        int lines;
        bool capped;
    };
    // 60 lines exceed the cap once a line is 7 pixels high (60 * 7 + 30 = 450), while 3 lines stay
    // below it up to 123 pixels.
    for (const Case c : {Case{3, false}, Case{60, true}}) {
        SCOPED_TRACE(c.lines);
        TNTagProvider provider;
        fill(provider, c.lines);
        ScriptedPresenter presenter;
        int listArea = 0;
        int lineHeight = 0;
        presenter.push([&](QWidget &w) {
            TNFSelect &s = chooser(w);
            // Undoes the sum in FitToLines: the window height less the header and the bottom
            // border leaves the list.
            listArea = s.height() - s.pnlBaseTop->height() - s.FBottomBorder->height();
            lineHeight = s.lstItems->sizeHintForRow(0);
        });
        QString text;
        SelectTag(&provider, text);
        EXPECT_EQ(listArea, c.capped ? TNFSelect::MaxListHeight : lineHeight * c.lines + 30);
    }
}

// The chooser's header shows its caption whole, however narrow its lines: the widest captions
// of the program's pick lists, and the longest header the chooser keeps.
TEST(SelectTag, TheHeaderShowsItsCaptionWhole)
{
    const QString captions[] = {
        QStringLiteral("Sim/Não"),
        QStringLiteral("Pessoa Física ou Jurídica"),
        QStringLiteral("Tipos de Valores Disponíveis"),
        QStringLiteral("Tipo de Unidade de Negócio"),
        QStringLiteral("Tipo de Localização"),
        QStringLiteral("NSU para Integração"),
        QString(90, u'W'),
    };
    for (const QString &caption : captions) {
        SCOPED_TRACE(caption.toStdString());
        TNTagProvider provider;
        provider.SetCaption(caption);
        // The single line "S - Sim" is narrow, so the width has to come from the header.
        provider.TagList().AddTag(QStringLiteral("S"), QStringLiteral("Sim"));
        ScriptedPresenter presenter;
        int room = 0;
        int needed = -1;
        // Stays empty if the callback does not run, which fails the comparison with the caption.
        QString shown;
        presenter.push([&](QWidget &w) {
            TNFSelect &s = chooser(w);
            shown = s.lblBaseCaption->text();
            // The room is the area inside the label's margins, and the need is measured in the
            // label's own font, so the two compare directly.
            room = s.lblBaseCaption->contentsRect().width();
            needed = s.lblBaseCaption->fontMetrics().horizontalAdvance(shown);
        });
        QString text;
        SelectTag(&provider, text);
        EXPECT_EQ(shown, caption);
        EXPECT_GE(room, needed);
    }
}

} // namespace
