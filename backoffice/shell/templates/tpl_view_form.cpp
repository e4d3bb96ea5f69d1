/*
 * Runs a read-only view that swaps between a search panel and the record found. Moving past the
 * search fields with an advancing key puts the focus on FSearchSubPanel, which calls OpenView and,
 * through it, SearchRecord; here that only checks the unit, and opening FQV_ is up to an override.
 * From then on the dataset leads: its state change calls SetMode, which shows the panels, moves
 * the focus and updates the buttons. Closing FQV_ takes the same path back to the search panel.
 * The InTransition flag marks focus moves made by the code, so that they do not start a search.
 */
#include "shell/templates/tpl_view_form.h"

#include "core/db/ndataset.h"
#include "core/db/nstoredproc.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_custom_select_form.h"
#include "shell/templates/tpl_record_parts.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/nfieldexit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/graphics/nimage.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// `layout` must be a new one without an owner; the panel takes it over.
TNPanel *newPanel(QWidget *parent, const QString &name, QBoxLayout *layout)
{
    auto *p = new TNPanel(parent);
    p->setObjectName(name);
    layout->setContentsMargins(0, 0, 0, 0);
    p->setLayout(layout);
    return p;
}

QWidget *firstEdit(QWidget *root)
{
    if (!root)
        return nullptr;
    for (TNLineEdit *edit : root->findChildren<TNLineEdit *>()) {
        // isVisibleTo(root) ignores whether `root` itself is shown, so an edit is found even while
        // its panel is still hidden. The order is that of the object tree, not the tab order.
        if (edit->isEnabled() && edit->isVisibleTo(root) && (edit->focusPolicy() & Qt::TabFocus))
            return edit;
    }
    return nullptr;
}
} // namespace

TTPLViewForm::TTPLViewForm(QWidget *owner) : TTPLDataForm(owner)
{
    setObjectName(QStringLiteral("TPLViewForm"));
    FQV_ = new TNQuery(this);
    FQV_->setObjectName(QStringLiteral("FQV_"));
    FQV_->AfterOpen = [this](TNQuery &) { FQV_AfterOpen(); };
    FQV_->AfterClose = [this](TNQuery &) { FQV_AfterClose(); };
    // This connection is what switches the mode: code that opens or closes FQV_ need not call
    // SetMode itself.
    connect(FQV_, &TNQuery::stateChanged, this, [this] { FDataSourceStateChange(); });
    FKV = new TNKeyProvider(this);
    FKV->setObjectName(QStringLiteral("FKV"));

    FButtonsPanel =
        newPanel(FClientConteinerPanel, QStringLiteral("FButtonsPanel"), new QHBoxLayout);
    FSearchButton = new QPushButton(QStringLiteral("Cons&ultar"), FButtonsPanel);
    FSearchButton->setObjectName(QStringLiteral("FSearchButton"));
    FButtonsPanel->layout()->addWidget(FSearchButton);
    connect(FSearchButton, &QPushButton::clicked, this, [this] { FSearchButtonClick(); });

    FSearchPanel = newPanel(FClientConteinerPanel, QStringLiteral("FSearchPanel"), new QVBoxLayout);
    FSearchPanel->layout()->setAlignment(Qt::AlignTop); // the rows at the top, in their heights
    FEditUnit =
        AddUnitRow(FSearchPanel, QStringLiteral("Pesquisar Unidade"), FUnitPanel, FUnitLabel);
    FSearchSubPanel = newPanel(FSearchPanel, QStringLiteral("FSearchSubPanel"), new QVBoxLayout);
    // The panel takes the focus so that arriving on it can mark the end of the search fields;
    // eventFilter turns that into FSearchSubPanelEnter.
    FSearchSubPanel->setFocusPolicy(Qt::TabFocus);
    FSearchSubPanel->installEventFilter(this);
    FImage = new TNImage(FSearchSubPanel);
    FImage->setObjectName(QStringLiteral("FImage"));
    FSearchSubPanel->layout()->addWidget(FImage);
    FSearchPanel->layout()->addWidget(FSearchSubPanel);

    FSubConteinerPanel =
        newPanel(FClientConteinerPanel, QStringLiteral("FSubConteinerPanel"), new QVBoxLayout);
    FViewScrollBox = new QScrollArea(FClientConteinerPanel);
    FViewScrollBox->setObjectName(QStringLiteral("FViewScrollBox"));
    FViewScrollBox->setWidgetResizable(true);
    // Tab should go to the fields inside, not stop at the box around them.
    FViewScrollBox->setFocusPolicy(Qt::NoFocus);
    FViewContent = new QWidget;
    FViewContent->setObjectName(QStringLiteral("FViewContent"));
    auto *contentLayout = new QVBoxLayout(FViewContent);
    contentLayout->setAlignment(Qt::AlignTop);
    // FViewContent was made without a parent; the scroll area owns it from here.
    FViewScrollBox->setWidget(FViewContent);

    auto *client = FClientConteinerPanel->layout();
    client->addWidget(FButtonsPanel);
    client->addWidget(FSearchPanel);
    client->addWidget(FSubConteinerPanel);
    client->addWidget(FViewScrollBox);
    FViewScrollBox->installEventFilter(this);

    FQA_ = new TNQuery(this);
    FKeyUnit = new TNKeyProvider(this);
    BindUnitEdit(this, FEditUnit, FKeyUnit, FQA_);

    // Scroll keys are handled both when a child control gets them and when the form does, each
    // time after the inherited handler.
    OnChildKeyPressed = [this](int key, Qt::KeyboardModifiers shift) {
        NFormChildKeyPressed(key, shift);
        HandleScrollKey(key, shift);
    };
    OnKeyDown = [this](int key, Qt::KeyboardModifiers shift) {
        NFormKeyDown(key, shift);
        HandleScrollKey(key, shift);
    };
}

TTPLViewForm::~TTPLViewForm() = default;

void TTPLViewForm::NFormCreate()
{
    TTPLDataForm::NFormCreate();
    SetInstanceType(TInstanceType::itView);
    // The keys are checked only where a descendant has given FKV a query.
    if (FKV->Query())
        FKV->CheckKeys();
    FHasRecord = false;
    FScrollStep = 8;
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    FSingleUnit = info.SingleUnit;
    // A user of a single unit has no choice to make, and a form without units has no use for the
    // row: the edit gets the user's own unit, such as "7" for UnitID 7, and the row is hidden.
    if (FSingleUnit || !FUseUnit) {
        FEditUnit->SetText(QString::number(info.UnitID));
        FUnitPanel->hide();
    } else {
        FUnitPanel->show();
    }
    // A text set before this call is lost, so SetWaitText belongs after the inherited NFormCreate.
    FWaitText.clear();
    // With a search panel nothing has opened FQV_ yet, so no state change has chosen the mode and
    // it is set here.
    if (FUseSearchPanel)
        SetMode(0);
    else
        OpenView();
}

bool TTPLViewForm::eventFilter(QObject *watched, QEvent *event)
{
    // Focus that returns only because the window was activated again must not start a search.
    if (watched == FSearchSubPanel && event->type() == QEvent::FocusIn &&
        !IsWindowFocusChange(static_cast<QFocusEvent *>(event)->reason()))
        FSearchSubPanelEnter();
    // PageUp/PageDown scrolled the view by the scroll step (HandleScrollKey, from the key
    // preview): the scroll box does not move it a page further.
    if (event->type() == QEvent::KeyPress && watched == ActiveScrollBox()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown)
            return true;
    }
    return TTPLDataForm::eventFilter(watched, event);
}

QScrollArea *TTPLViewForm::ActiveScrollBox() const
{
    return FViewScrollBox;
}

void TTPLViewForm::ShowWait(bool show)
{
    // No text means no wait dialog. The text must not be emptied between ShowWait(true) and
    // ShowWait(false), or the dialog is not hidden.
    if (FWaitText.isEmpty())
        return;
    if (show)
        Wait.Show(FWaitText, false);
    else
        Wait.Hide();
}

void TTPLViewForm::QueryClose(QObject *sender, bool &canClose)
{
    Q_UNUSED(sender);
    // The first close only leaves the record and returns to the search panel; with FQV_ closed by
    // then, the next one passes. Without a search panel the form closes at once.
    if (FQV_->Active() && FUseSearchPanel) {
        SearchAgain(false);
        canClose = false;
    }
}

void TTPLViewForm::FocusRecordPanel()
{
    // A user already in a field of the view keeps both the field and the scroll position.
    QWidget *focused = QApplication::focusWidget();
    if (focused && ActiveScrollBox()->isAncestorOf(focused))
        return;
    ScrollTopAndFocus(false);
    FocusControlSafely(firstEdit(ActiveScrollBox()->widget()));
}

void TTPLViewForm::OpenView()
{
    SearchRecord();
}

void TTPLViewForm::ShowPanel(int panel)
{
    FSearchPanel->setVisible(panel == 0);
    FViewScrollBox->setVisible(panel != 0);
    FSubConteinerPanel->setVisible(panel != 0);
}

void TTPLViewForm::ScrollTopAndFocus(bool focus)
{
    // The flag is restored, not cleared, because SetMode gets here with it already set: clearing
    // it would end the outer transition early. The focus below moves under the restored value.
    const bool saved = InTransition();
    SetInTransition(true);
    QScrollArea *box = ActiveScrollBox();
    box->verticalScrollBar()->setValue(0);
    box->horizontalScrollBar()->setValue(0);
    SetInTransition(saved);
    if (focus)
        FocusFirstEdit();
}

void TTPLViewForm::FocusFirstEdit()
{
    FocusControlSafely(firstEdit(ActiveScrollBox()->widget()));
}

void TTPLViewForm::SearchAgain(bool refresh)
{
    // Only a new search closes the view; with `refresh` this base does nothing.
    if (!refresh)
        CloseView();
}

void TTPLViewForm::SearchRecord()
{
    if (FUseUnit)
        ValidateUnitAccess(FEditUnit);
}

void TTPLViewForm::CloseView()
{
    // The state change that follows calls SetMode(0), which brings the search panel back.
    FQV_->Close();
}

void TTPLViewForm::UpdateButtons()
{
    // The button leaves an open view for a new search, so it is off while the search panel shows.
    FSearchButton->setEnabled(FQV_->State() == TNDataSetState::Browse);
}

void TTPLViewForm::SetMode(int mode)
{
    // Showing and hiding panels moves the focus, possibly onto FSearchSubPanel; during a
    // transition FSearchSubPanelEnter ignores that.
    const bool saved = InTransition();
    SetInTransition(true);
    try {
        if (mode == 0) {
            ShowPanel(0);
            // This also empties the edits that descendants add to the search panel.
            for (TNLineEdit *edit : FSearchPanel->findChildren<TNLineEdit *>()) {
                // The unit of a single-unit user stays: its row is hidden, so it could not be
                // typed again.
                if (edit == FEditUnit && FSingleUnit)
                    continue;
                edit->SetText(QString());
            }
            FocusControlSafely(firstEdit(FSearchPanel));
        } else {
            ShowPanel(1);
            FocusRecordPanel();
        }
    } catch (...) {
        // If the flag stayed set after an error, entering FSearchSubPanel would no longer start a
        // search.
        SetInTransition(saved);
        throw;
    }
    SetInTransition(saved);
    UpdateButtons();
}

void TTPLViewForm::HandleScrollKey(int key, Qt::KeyboardModifiers shift)
{
    QScrollBar *bar = ActiveScrollBox()->verticalScrollBar();
    // With FScrollStep 8 and a single step of 20 the view moves 160 pixels; the bar itself keeps
    // the value within its range. Home needs Ctrl, as Home alone moves the cursor in an edit.
    if (key == Qt::Key_PageUp)
        bar->setValue(bar->value() - FScrollStep * bar->singleStep());
    else if (key == Qt::Key_PageDown)
        bar->setValue(bar->value() + FScrollStep * bar->singleStep());
    else if (key == Qt::Key_Home && (shift & Qt::ControlModifier))
        ScrollTopAndFocus(false);
}

void TTPLViewForm::FSearchButtonClick()
{
    SearchAgain(false);
}

void TTPLViewForm::FSearchSubPanelEnter()
{
    // The panel is hidden while the view is open: a late focus event searches nothing.
    if (InTransition() || FQV_->Active())
        return;
    // Only a key that advances means the search fields are done. Reached otherwise, such as by a
    // mouse click, the panel hands the focus on.
    if (LastKeyAdvances()) {
        OpenView();
    } else {
        // The focus goes to the control that has it, unless that is this panel, which would keep
        // the user on a spot with nothing to type in; then the first search edit gets it.
        QWidget *focused = FocusedControl();
        FocusControlSafely(focused && focused != FSearchSubPanel ? focused
                                                                 : firstEdit(FSearchPanel));
    }
}

void TTPLViewForm::FDataSourceStateChange()
{
    const TNDataSetState state = FQV_->State();
    // Other states leave the mode as it is.
    if (state == TNDataSetState::Inactive)
        SetMode(0);
    else if (state == TNDataSetState::Browse)
        SetMode(1);
}

void TTPLViewForm::FQV_AfterOpen()
{
    // A search that finds nothing still opens FQV_ and shows the view; HasRecord() is then false.
    FHasRecord = !FQV_->IsEmpty();
}

void TTPLViewForm::FQV_AfterClose()
{
    FHasRecord = false;
}
