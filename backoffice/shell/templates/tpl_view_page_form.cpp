/*
 * Lays the view out on tab pages, each with its own scroll box, in place of the single box of the
 * base form. The base keeps working unchanged because it reaches the box through ActiveScrollBox,
 * which here answers for the current page. A watch on the application's focus notices when a
 * registered box is left and calls FScrollBox0Exit, which moves on a page if Enter was the last
 * key. FInScrollBoxExit keeps the focus moves of that handler from calling it again, and
 * FPageChanging tells it that a page switch is under way.
 */
#include "shell/templates/tpl_view_page_form.h"

#include "ui/edits/nctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nextctrls.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

TTPLViewPageForm::TTPLViewPageForm(QWidget *owner) : TTPLViewForm(owner)
{
    setObjectName(QStringLiteral("TPLViewPageForm"));
    setWindowTitle(QStringLiteral("TPL_VIEW_PAGE_FORM"));
    FPrevButton = new QPushButton(QStringLiteral("Anteri&or"), FButtonsPanel);
    FPrevButton->setObjectName(QStringLiteral("FPrevButton"));
    FNextButton = new QPushButton(QStringLiteral("Próxi&mo"), FButtonsPanel);
    FNextButton->setObjectName(QStringLiteral("FNextButton"));
    FButtonsPanel->layout()->addWidget(FPrevButton);
    FButtonsPanel->layout()->addWidget(FNextButton);
    connect(FPrevButton, &QPushButton::clicked, this, [this] { FPrevButtonClick(); });
    connect(FNextButton, &QPushButton::clicked, this, [this] { FNextButtonClick(); });

    FPageControl = new QTabWidget(FClientConteinerPanel);
    FPageControl->setObjectName(QStringLiteral("FPageControl"));
    FTab0 = new QWidget;
    FTab0->setObjectName(QStringLiteral("FTab0"));
    auto *tabLayout = new QVBoxLayout(FTab0);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    FBevel0 = new QFrame(FTab0);
    FBevel0->setObjectName(QStringLiteral("FBevel0"));
    FBevel0->setFrameShape(QFrame::HLine);
    FBevel0->setFrameShadow(QFrame::Sunken);
    FTopPanel0 = new TNPanel(FTab0);
    FTopPanel0->setObjectName(QStringLiteral("FTopPanel0"));
    FTopPanel0->SetCaption(QStringLiteral("Informações Gerais"));
    // A strip high enough for its caption: the scroll box below takes the rest of the page.
    FTopPanel0->setFixedHeight(FTopPanel0->fontMetrics().height() + 8);
    FScrollBox0 = new QScrollArea(FTab0);
    FScrollBox0->setObjectName(QStringLiteral("FScrollBox0"));
    FScrollBox0->setWidgetResizable(true);
    FScrollBox0->setFocusPolicy(Qt::NoFocus);
    FContent0 = new QWidget;
    FContent0->setObjectName(QStringLiteral("FContent0"));
    (new QVBoxLayout(FContent0))->setAlignment(Qt::AlignTop);
    FScrollBox0->setWidget(FContent0);
    tabLayout->addWidget(FBevel0);
    tabLayout->addWidget(FTopPanel0);
    tabLayout->addWidget(FScrollBox0);
    FPageControl->addTab(FTab0, QStringLiteral("Página (A)"));
    FClientConteinerPanel->layout()->addWidget(FPageControl);
    connect(FPageControl, &QTabWidget::currentChanged, this, [this] { FPageControlChange(); });
    // A page added by a descendant needs the same call for its own box, or Enter does not lead on
    // from it.
    WatchScrollBox(FScrollBox0);
    connect(qApp, &QApplication::focusChanged, FHandlers.Context(),
            [this](QWidget *old, QWidget *now) {
                // The focus that FScrollBox0Exit itself moves to another page is no exit of the
                // user.
                if (FInScrollBoxExit)
                    return;
                for (QScrollArea *box : std::as_const(FWatched)) {
                    // A move between two fields of the same box is no exit; focus that goes to no
                    // widget at all is one.
                    if (old && box->isAncestorOf(old) && !(now && box->isAncestorOf(now))) {
                        // Arriving in another page's box: that page was selected already, the exit
                        // from this one has been handled (Qt may report the move a second time).
                        QScrollArea *active = ActiveScrollBox();
                        if (now && active != box && active->isAncestorOf(now))
                            break;
                        FInScrollBoxExit = true;
                        try {
                            FScrollBox0Exit();
                        } catch (...) {
                            // Left set after an error, the flag would make the watch ignore all
                            // later exits.
                            FInScrollBoxExit = false;
                            throw;
                        }
                        FInScrollBoxExit = false;
                        break;
                    }
                }
            });
}

void TTPLViewPageForm::WatchScrollBox(QScrollArea *box)
{
    FWatched << box;
    // The inherited eventFilter keeps PageUp and PageDown from the box, which would otherwise
    // scroll on top of HandleScrollKey.
    box->installEventFilter(this);
}

void TTPLViewPageForm::NFormCreate()
{
    TTPLViewForm::NFormCreate();
    // The pages replace the inherited box. Hiding it once is enough, since ShowPanel here does not
    // touch it.
    FViewScrollBox->setEnabled(false);
    FViewScrollBox->hide();
}

QScrollArea *TTPLViewPageForm::ActiveScrollBox() const
{
    QWidget *page = FPageControl->currentWidget();
    auto *box = page ? page->findChild<QScrollArea *>() : nullptr;
    // A page without a scroll box falls back to the box of page 0, so callers never get null.
    return box ? box : FScrollBox0;
}

int TTPLViewPageForm::VisiblePageCount() const
{
    int count = 0;
    // Hidden tabs do not count: three tabs with one hidden give 2.
    for (int i = 0; i < FPageControl->count(); ++i)
        count += FPageControl->isTabVisible(i) ? 1 : 0;
    return count;
}

void TTPLViewPageForm::FocusRecordPanel()
{
    QWidget *focused = QApplication::focusWidget();
    // Unlike the base, this gives the focus to the field again instead of leaving it alone.
    if (focused && ActiveScrollBox()->isAncestorOf(focused))
        FocusControlSafely(focused);
    else
        ScrollTopAndFocus(true);
}

void TTPLViewPageForm::ShowPanel(int panel)
{
    FSearchPanel->setVisible(panel == 0);
    FPageControl->setVisible(panel != 0);
    FSubConteinerPanel->setVisible(panel != 0);
}

void TTPLViewPageForm::UpdateButtons()
{
    TTPLViewForm::UpdateButtons();
    // Both buttons depend only on there being another page, not on the current one: on the first
    // or last page they stay enabled, and selectPage does nothing when there is no page that way.
    const bool paged = VisiblePageCount() >= 2;
    FPrevButton->setEnabled(paged);
    FNextButton->setEnabled(paged);
}

void TTPLViewPageForm::SetMode(int mode)
{
    // The page is chosen before the inherited call, which scrolls and focuses whatever box
    // ActiveScrollBox then returns.
    if (mode == 1)
        FPageControl->setCurrentIndex(0);
    TTPLViewForm::SetMode(mode);
}

void TTPLViewPageForm::selectPage(bool forward)
{
    int i = FPageControl->currentIndex();
    // Steps over hidden tabs. With tab 1 of 0 to 2 hidden, going forward from 0 passes 1 and stops
    // at 2; from 2 it reaches 3, which is out of range, and the page stays.
    do {
        i += forward ? 1 : -1;
    } while (i >= 0 && i < FPageControl->count() && !FPageControl->isTabVisible(i));
    if (i < 0 || i >= FPageControl->count())
        return;
    // While this is set, FScrollBox0Exit does not take a focus move on the last page for an Enter
    // that goes back to page 0. FPageControlChange clears it too, as soon as the tab widget
    // reports the change.
    FPageChanging = true;
    FPageControl->setCurrentIndex(i);
    FPageChanging = false;
}

void TTPLViewPageForm::FPrevButtonClick()
{
    selectPage(false);
}

void TTPLViewPageForm::FNextButtonClick()
{
    selectPage(true);
}

void TTPLViewPageForm::FPageControlChanging()
{
    FPageChanging = true;
}

void TTPLViewPageForm::FPageControlChange()
{
    FPageChanging = false;
}

void TTPLViewPageForm::FScrollBox0Exit()
{
    // Focus moved by the code itself or by the form closing is not the user leaving a page.
    if (!IsNotClosing() || InTransition())
        return;
    // Return and the keypad's Enter both count. Leaving by Tab or the mouse does not turn the
    // page.
    const bool enter = LastKey() == Qt::Key_Return || LastKey() == Qt::Key_Enter;
    // Finds the last visible tab: with four tabs and tab 3 hidden it is 2. The search ends at 0
    // even if no tab is visible.
    int last = FPageControl->count() - 1;
    while (last > 0 && !FPageControl->isTabVisible(last))
        --last;
    if (FPageControl->currentIndex() == last) {
        if (enter && !FPageChanging) {
            FPageControl->setCurrentIndex(0);
            // Comes after the page switch, so that it scrolls and focuses page 0, not the page
            // just left.
            ScrollTopAndFocus(true);
        } else if (VisiblePageCount() < 2) {
            // With a single page, leaving it without Enter, as by Tab from the last field, starts
            // again at its first edit. With more pages the focus stays where the user put it.
            FocusFirstEdit();
        }
    } else if (enter) {
        // Here a later visible page exists, so selectPage finds one to go to.
        selectPage(true);
        ScrollTopAndFocus(true);
    }
}
