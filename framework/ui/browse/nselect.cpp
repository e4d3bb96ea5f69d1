/*
 * Drives a modal list chooser: Execute clears the result flag, runs the dialog and returns the
 * flag that Choose stored. Callers fill lstItems and set the header before Execute, because the
 * size and the starting row are worked out in showEvent. The key filter and the double click both
 * end in Choose, the one place that turns the flag true.
 */
#include "ui/browse/nselect.h"

#include "ui/graphics/nextctrls.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
} // namespace

TNFSelect::TNFSelect(QWidget *owner) : TBaseDialogForm(owner)
{
    setObjectName(QStringLiteral("NFSelect"));
    lstItems = new QListWidget(pnlBaseMiddle);
    lstItems->setObjectName(QStringLiteral("lstItems"));
    lstItems->setFrameShape(QFrame::NoFrame);
    lstItems->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *middle = new QVBoxLayout(pnlBaseMiddle);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(lstItems);
    pnlBaseBottom->hide();
    FormCreate();

    // The list holds the focus, so its keys are caught here before the list handles them itself.
    lstItems->installEventFilter(this);
    connect(lstItems, &QListWidget::itemDoubleClicked, this, [this] { Choose(true); });
}

int TNFSelect::ItemIndex() const
{
    return lstItems->currentRow();
}

QString TNFSelect::SelectedText() const
{
    const QListWidgetItem *item = lstItems->currentItem();
    return item ? item->text() : QString();
}

bool TNFSelect::Execute()
{
    // Without this reset, a dialog closed without Choose would repeat the answer of an earlier
    // run.
    FOk = false;
    ShowModal();
    return FOk;
}

void TNFSelect::Choose(bool ok)
{
    FOk = ok;
    SetModalResult(ok ? mrOk : mrCancel);
}

void TNFSelect::FitToLines()
{
    const QFontMetrics metrics(lstItems->font());
    int listWidth = 0;
    for (int i = 0; i < lstItems->count(); ++i)
        listWidth = std::max(listWidth, metrics.horizontalAdvance(lstItems->item(i)->text()));
    listWidth += 50;
    const int lineHeight = lstItems->count() > 0 ? lstItems->sizeHintForRow(0) : metrics.height();
    // With rows 20 pixels high, 3 lines give 90 and 60 lines give 1230, which is capped to 400.
    const int listHeight = std::min(lineHeight * lstItems->count() + 30, MaxListHeight);
    // The header as wide as its caption needs in the caption's own font, beside the icon and
    // the border picture.
    const int headerWidth =
        std::max(int(lblBaseCaption->text().size()) * std::abs(font().pointSize()) + 5,
                 pnlBaseTop->layout()->sizeHint().width());
    const int chrome = pnlBaseTop->height() + FBottomBorder->height();
    setFixedSize(std::max(listWidth, headerWidth), listHeight + chrome);
}

void TNFSelect::showEvent(QShowEvent *event)
{
    FitToLines();
    // Each show returns to the first row; an empty list is left without a current row.
    if (lstItems->count() > 0)
        lstItems->setCurrentRow(0);
    lstItems->setFocus();
    TBaseDialogForm::showEvent(event);
}

bool TNFSelect::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lstItems && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Without a current row Enter goes on to the base filter, so true is not answered with
        // nothing chosen.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && lstItems->currentItem()) {
            Choose(true);
            return true;
        }
        if (key == Qt::Key_Escape) {
            Choose(false);
            return true;
        }
    }
    return TBaseDialogForm::eventFilter(watched, event);
}
