/*
 * Shows the progress of long work in one window that is reused between calls. Show creates it when
 * there is none, then refreshes header, range and position; Hide only hides it. Each Show clears
 * the cancel flag, so a caller has to test Canceled() between calls.
 */
#include "ui/forms/nprogressdialog.h"

#include "core/common/ni18n.h"
#include "ui/forms/ngauge.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"

#include <QCoreApplication>
#include <QHBoxLayout>

TProgress Progress;

TProgDialog::TProgDialog(QWidget *owner) : TBusyDialogForm(owner, 5)
{
    setObjectName(QStringLiteral("ProgDialog"));
    pnlBaseBottom->setFixedHeight(41);
    Gauge = new TNGauge(pnlBaseMiddle);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setFixedSize(536, 20);
    Gauge->SetBackColor(clWhite);
    Gauge->SetForeColor(0xC0C0C0); // silver
    auto *middle = new QHBoxLayout(pnlBaseMiddle);
    middle->setContentsMargins(17, 0, 17, 0);
    middle->addWidget(Gauge, 0, Qt::AlignVCenter);
    FinishCreate();
}

void TProgDialog::LoadTexts()
{
    const QString table = QStringLiteral("NPROGRESSDIALOG");
    btnCancel->setText(Ti18n::Read(table, QStringLiteral("SBtnCancel")));
    SetDialogHeader(Ti18n::Read(table, QStringLiteral("SLblBaseCaption")));
}

TProgress::~TProgress()
{
    // The global is destroyed during program exit, when the application object may be gone and
    // widgets can no longer be deleted.
    if (FWindow && QCoreApplication::instance())
        delete FWindow.data();
}

void TProgress::Show(const QString &text, int position, int min, int max, bool cancel)
{
    FCanceled = false;
    if (!FWindow) {
        FWindow = new TProgDialog;
        FWindow->InitShared(FCanceled);
    }
    // Runs after the flag is cleared, so a Cancel click delivered here is still reported when Show
    // returns.
    QCoreApplication::processEvents();
    FWindow->SetCancelVisible(cancel);
    FWindow->SetDialogHeaderText(text);
    TNGauge *g = FWindow->Gauge;
    // The minimum goes first: moving from 200..300 to 0..100, setting the maximum first would
    // throw because 100 is below 200.
    g->SetMinValue(min);
    if (g->MaxValue() != max)
        g->SetMaxValue(max);
    if (g->MinValue() != min)
        g->SetMinValue(min);
    g->SetProgress(position);
    if (FWindow->isHidden())
        FWindow->show();
    // Paints at once, since a busy caller may not return to the event loop.
    FWindow->repaint();
}

void TProgress::Hide()
{
    QCoreApplication::processEvents();
    if (FWindow)
        FWindow->hide();
}
