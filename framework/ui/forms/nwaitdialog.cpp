#include "ui/forms/nwaitdialog.h"

#include "core/common/ni18n.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/graphics/nimagemanager.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

TWait Wait;

namespace {
// The window that was active when the wait window showed.
QPointer<QWidget> previousActive;
} // namespace

TWaitDialog::TWaitDialog(QWidget *owner) : TBusyDialogForm(owner, 6)
{
    setObjectName(QStringLiteral("WaitDialog"));
    txtInfo = new QLabel(pnlBaseMiddle);
    txtInfo->setObjectName(QStringLiteral("txtInfo"));
    txtInfo->setFixedSize(506, 55);
    txtInfo->setWordWrap(true);
    txtInfo->setFont(DialogFont(15));
    QPalette white = txtInfo->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    txtInfo->setPalette(white);
    auto *middle = new QHBoxLayout(pnlBaseMiddle);
    middle->setContentsMargins(30, 12, 30, 0);
    middle->addWidget(txtInfo, 0, Qt::AlignTop);
    FinishCreate();
}

void TWaitDialog::LoadTexts()
{
    btnCancel->setText(Ti18n::Read(QStringLiteral("NWAITDIALOG"), QStringLiteral("SBtnCancel")));
    SetDialogHeader(Ti18n::Read(QStringLiteral("NWAITDIALOG"), QStringLiteral("SLblBaseCaption")));
}

TWait::~TWait()
{
    // At program end the window may outlive the application object: then it is left alone.
    if (FWindow && QCoreApplication::instance())
        delete FWindow.data();
}

void TWait::Show(const QString &textInfo, bool cancel)
{
    FCanceled = false;
    if (!FWindow) {
        FWindow = new TWaitDialog;
        FWindow->InitShared(FCanceled);
    }
    QCoreApplication::processEvents();
    FWindow->SetCancelVisible(cancel);
    FWindow->txtInfo->setText(textInfo);
    if (FWindow->isHidden()) {
        previousActive = QApplication::activeWindow();
        FWindow->show();
    }
    FWindow->repaint();
    FWindow->raise();
}

// Hidden, the wait window gives the activation back to the window that had it: nothing else
// does where no window manager runs.
void TWait::Hide()
{
    QCoreApplication::processEvents();
    if (FWindow && FWindow->isVisible()) {
        FWindow->hide();
        QWidget *active = QApplication::activeWindow();
        if (previousActive && previousActive->isVisible() && (!active || active == FWindow.data()))
            previousActive->activateWindow();
    }
    previousActive = nullptr;
}

void TWait::Update()
{
    if (FWindow && FWindow->isVisible()) {
        QCoreApplication::processEvents();
        FWindow->raise();
    }
}

void TWait::SetTextInfo(const QString &text)
{
    if (!FWindow)
        return;
    QCoreApplication::processEvents();
    if (FWindow->isVisible()) {
        FWindow->txtInfo->setText(text);
        FWindow->txtInfo->repaint();
    }
}
