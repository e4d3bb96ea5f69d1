/*
 * Spreads the record of the fixed detail form over the pages of a tab control that replaces the
 * single record panel. GetRecordScrollBox returns the active page's box, so the inherited
 * scrolling and focusing follow the page shown. Applying walks through the pages and validates
 * each in turn, and leaving a page's scroll box may apply the row or move on to the next page. Two
 * flags keep these paths apart: FValidatingPages while the walk changes pages, FPageChanging while
 * a click on a tab does.
 */
#include "shell/templates/tpl_detail_fixed_page_form.h"

#include "core/silentabort.h"
#include "shell/templates/tpl_man_bar.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/helpers/nfocuswatch.h"
#include "ui/helpers/nprocsui.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

TTPLDetailFixedPageForm::TTPLDetailFixedPageForm(QWidget *owner) : TTPLDetailFixedForm(owner)
{
    setObjectName(QStringLiteral("TPLDetailFixedPageForm"));
    setWindowTitle(QStringLiteral("Padrao Detalhe Fixo com Paginas"));
    auto *buttons = static_cast<QHBoxLayout *>(FButtonsPanel->layout());
    const int stretch = buttons->count() - 1; // the buttons go before the closing stretch
    FPrevButton = ManButton(FButtonsPanel, "FPrevButton", QStringLiteral("Anteri&or"),
                            [this] { SelectPage(false); });
    FNextButton = ManButton(FButtonsPanel, "FNextButton", QStringLiteral("Próxi&mo"),
                            [this] { SelectPage(true); });
    // Both go in at the same index, so the second pushes the first to the right. With 7 items in
    // the bar the index is 6: Next lands at 6, then Previous takes 6 and Next moves to 7, leaving
    // the stretch last at 8.
    buttons->insertWidget(stretch, FNextButton);
    buttons->insertWidget(stretch, FPrevButton);

    FPageControl = ManNamed(new QTabWidget(FClientConteinerPanel), "FPageControl");
    FTab0 = ManNamed(new QWidget, "FTab0");
    auto *tab0 = new QVBoxLayout(FTab0);
    tab0->setContentsMargins(0, 0, 0, 0);
    FTopPanel0 = ManPanel(FTab0, "FTopPanel0");
    (new QHBoxLayout(FTopPanel0))
        ->addWidget(
            ManLabel(FTopPanel0, "FTopPanel0Caption", QStringLiteral("Informações Gerais")));
    FBBevel = ManNamed(new QFrame(FTab0), "FBBevel");
    FBBevel->setFrameShape(QFrame::HLine);
    FScrollBox0 = ManNamed(new TTPLScrollBox(FTab0), "FScrollBox0");
    tab0->addWidget(FTopPanel0);
    tab0->addWidget(FBBevel);
    tab0->addWidget(FScrollBox0, 1);
    FPageControl->addTab(FTab0, QStringLiteral("Página (A)"));
    // A second unit row, placed on the first page because the inherited one sits in the hidden
    // record panel; both share the lookup FKeyUnit.
    FManEditUnit_ = ManRecordUnitRow(
        *this, FScrollBox0->widget(), {"FManUnitPanel_", "FManUnitLabel_", "FManEditUnit_"},
        QStringLiteral("Pesquisar Unidade"), FKeyUnit, FManUnitPanel_, FManUnitLabel_);
    FManEditUnit_->setToolTip(QStringLiteral("Código da Unidade de Negócio"));
    // The page control takes the record's place, above the grid.
    auto *client = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());
    // Stretch 1 here and 0 on the old record box give the spare height to the pages.
    client->insertWidget(client->indexOf(FManScrollBox) + 1, FPageControl, 1);
    client->setStretchFactor(FManScrollBox, 0);
    BindScrollBoxExit(FScrollBox0);
    // The tab bar is watched directly because currentChanged arrives only after the page has
    // changed, too late to mark the change as coming from a click.
    FPageControl->tabBar()->installEventFilter(this);
    connect(FPageControl, &QTabWidget::currentChanged, this, [this] { FPageControlChange(); });
}

void TTPLDetailFixedPageForm::NFormCreate()
{
    TTPLDetailFixedForm::NFormCreate();
    FManScrollBox->setEnabled(false);
    FManScrollBox->hide();
    // Must follow the inherited handler, which has just read SingleUnit for this user.
    FManUnitPanel_->setVisible(!FMan.SingleUnit && FMan.Settings.UnitScoped);
}

bool TTPLDetailFixedPageForm::eventFilter(QObject *watched, QEvent *event)
{
    if (FPageControl && watched == FPageControl->tabBar() &&
        event->type() == QEvent::MouseButtonPress)
        FPageControlChanging();
    // The press is only noted, not consumed, so the tab bar still gets it and changes the page.
    return TTPLDetailFixedForm::eventFilter(watched, event);
}

// --- hooks ------------------------------------------------------------------------------------

void TTPLDetailFixedPageForm::ValidateBeforeApply()
{
    // Focus moved by the page changes below must not start a second apply.
    if (FValidatingPages)
        throw SilentAbort();
    // Also read by FScrollBox0Exit, which ignores focus leaving a page while this walk is running.
    FValidatingPages = true;
    const int current = FPageControl->currentIndex();
    for (int i = 0; i < FPageControl->count(); ++i) {
        try {
            // Each page is active while it is checked, so that the control a failed check
            // names is visible and takes the focus back when its message closes.
            FPageControl->setCurrentIndex(i);
            ValidatePage(FQD_, i);
        } catch (...) {
            // Without this reset, one failed check would make each later apply end in SilentAbort.
            // The failing page stays in front: if page 1 of 0 to 2 throws, page 2 is not checked
            // and the page shown before is not restored.
            FValidatingPages = false;
            throw;
        }
    }
    FPageControl->setCurrentIndex(current);
    FValidatingPages = false;
}

void TTPLDetailFixedPageForm::UpdateButtons()
{
    TTPLDetailFixedForm::UpdateButtons();
    // With a single visible page there is nowhere to move to, so both buttons are off.
    const bool pages = VisiblePageCount(FPageControl) >= 2;
    FPrevButton->setEnabled(pages);
    FNextButton->setEnabled(pages);
}

void TTPLDetailFixedPageForm::SetMode(quint8 mode)
{
    // The inherited step focuses an edit on whichever page is active at that moment, so for an
    // insert the first page is selected afterwards and focused again. An edit stays on the page
    // where it began.
    TTPLDetailFixedForm::SetMode(mode);
    if (mode == 0) {
        FPageControl->setCurrentIndex(0);
        ScrollTopAndFocus(true);
    } else if (mode == 1) {
        FPageControl->setCurrentIndex(0);
    }
}

QScrollArea *TTPLDetailFixedPageForm::GetRecordScrollBox()
{
    return ActivePageScrollBox(FPageControl);
}

// Descendants override this to check one page and throw to reject it; the default accepts the
// page.
void TTPLDetailFixedPageForm::ValidatePage(TNQuery *dataSet, int pageIndex)
{
    Q_UNUSED(dataSet);
    Q_UNUSED(pageIndex);
}

void TTPLDetailFixedPageForm::ManFillUnit()
{
    // The inherited part also runs InitNewRecord, so the unit written below wins over a value that
    // hook put in the same field.
    TTPLDetailFixedForm::ManFillUnit();
    if (FMan.SingleUnit && !FManEditUnit_->DataField().isEmpty()) {
        TInstanceUserInfo info;
        GetInstanceUserInfo(info);
        FQD_->FieldByName(FManEditUnit_->DataField())->SetValue(info.UnitID);
    }
}

// --- other operations and handlers ------------------------------------------------------------

void TTPLDetailFixedPageForm::SelectPage(bool forward)
{
    SelectVisiblePage(FPageControl, forward);
}

// The constructor binds only the first page's box; a descendant that adds pages calls this for
// each of their boxes to give them the same exit handling.
void TTPLDetailFixedPageForm::BindScrollBoxExit(QScrollArea *scrollBox)
{
    new TNFocusWatch(scrollBox, [this] { FScrollBox0Exit(); });
}

void TTPLDetailFixedPageForm::FScrollBox0Exit()
{
    if (!IsNotClosing() || !isVisible() || FValidatingPages)
        return;
    // The third argument is false when a click on a tab took the focus away, even with the row
    // still being edited. The callbacks are the possible outcomes: apply the row, return to the
    // first edit, or go on to the next page.
    RunPageExit(
        FPageControl, IsEnterKey(FLastKey), !FPageChanging && FQD_->IsEditing(),
        [this] { ExecuteAction(5); }, [this] { FocusFirstEdit(); },
        [this] {
            // The page has to change first, since ScrollTopAndFocus works on the active page's
            // scroll box.
            SelectPage(true);
            ScrollTopAndFocus(true);
        });
}

void TTPLDetailFixedPageForm::FPageControlChanging()
{
    FPageChanging = true;
}

// Runs for page changes made in code as well as by clicks. The form is the timer's context, so a
// pending reset is dropped if the form is destroyed first.
void TTPLDetailFixedPageForm::FPageControlChange()
{
    // Cleared after the exit checks that the same press queued.
    QTimer::singleShot(0, this, [this] { FPageChanging = false; });
}
