/*
 * Keeps a single splash window that reports start-up steps. ShowStartDialog creates it when
 * needed, sets the step text and runs pending events; HideStartDialog hides it without freeing it.
 * Showing and hiding start and stop the spinning icon through the window's own events, so callers
 * never handle the animation.
 */
#include "ui/forms/nstartdialog.h"

#include "core/common/ni18n.h"
#include "ui/forms/nbasedialogform.h"
#include "ui/graphics/ncolorschememanager.h"
#include "ui/graphics/nimage.h"
#include "ui/graphics/nimagemanager.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>

namespace {
// Becomes null by itself when the window is deleted, so StartDialog() and HideStartDialog() never
// see a dangling pointer.
QPointer<TStartDialog> startDialog;

QLabel *whiteLabel(QWidget *parent, const char *name, int pixelSize)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont f = DialogFont(pixelSize);
    f.setStyleStrategy(QFont::PreferAntialias);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    return l;
}
} // namespace

TStartDialog::TStartDialog(QWidget *owner) : TNForm(owner)
{
    setObjectName(QStringLiteral("StartDialog"));
    // Qt::Window keeps this a separate window even when an owner is given.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(663, 415);
    TColorSchemeManager::SetControlColor(this, 0xDCAB00);

    // Created before the labels and the spin icon: later siblings stack on top, and this picture
    // covers the whole form.
    imgClient = new TNImage(this);
    imgClient->setObjectName(QStringLiteral("imgClient"));
    imgClient->setGeometry(rect());
    imgClient->SetCenter(true);
    imgClient->LoadPNGFromResourceName(QStringLiteral("INI_DIALOG_SPLASH"));

    lblHeader = whiteLabel(this, "lblHeader", 29);
    lblHeader->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblHeader->setGeometry(24, 300, 615, 40);
    lblHeader->setText(Ti18n::Read(QStringLiteral("NSTARTDIALOG"), QStringLiteral("SHeader")));

    imgSpin = new TNImage(this);
    imgSpin->setObjectName(QStringLiteral("imgSpin"));
    imgSpin->setGeometry(24, 350, 48, 48);
    lblInfo = whiteLabel(this, "lblInfo", 15);
    lblInfo->setGeometry(84, 362, 555, 24);

    mgrSpin = new TNImageManager(this);
    mgrSpin->SetInterval(250);
    for (const char *frame : {"FX_ANIM_0100", "FX_ANIM_0101", "FX_ANIM_0102", "FX_ANIM_0103"})
        mgrSpin->AddPNGFromResourceName(QString::fromLatin1(frame));
    // When the manager has no picture to give, the icon keeps the one it shows.
    mgrSpin->OnAnimate = [this](TNImageManager *sender, int) {
        if (const QPixmap *p = sender->Get())
            imgSpin->SetPicture(*p);
    };
}

void TStartDialog::showEvent(QShowEvent *event)
{
    // Gives the icon its first frame up front, so it does not depend on the first OnAnimate call,
    // and restarts the sequence's look at each showing.
    if (const QPixmap *first = mgrSpin->Get(0))
        imgSpin->SetPicture(*first);
    mgrSpin->Start();
    // Centres the form on its screen: on a 1920x1080 screen at the origin, (959, 539) minus (331,
    // 207) places the corner at (628, 332).
    if (const QScreen *s = screen())
        move(s->geometry().center() - rect().center());
    TNForm::showEvent(event);
}

void TStartDialog::hideEvent(QHideEvent *event)
{
    mgrSpin->Stop();
    TNForm::hideEvent(event);
}

TStartDialog *StartDialog()
{
    return startDialog;
}

void ShowStartDialog(const QString &text)
{
    if (!startDialog) {
        startDialog = new TStartDialog;
        // Deletes the window while the application object still exists; left to static destruction
        // it would not be freed, as a QPointer does not own its target.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { delete startDialog.data(); });
    }
    try {
        startDialog->lblInfo->setText(text);
        if (startDialog->isHidden())
            startDialog->show();
    } catch (...) {
        QCoreApplication::processEvents();
        throw;
    }
    // setText and show only queue the painting, so without this the new step would stay unseen
    // while the caller keeps working.
    QCoreApplication::processEvents();
}

void HideStartDialog()
{
    if (startDialog)
        startDialog->hide();
}
