#include "nwaitdialog.h"

#include "nbuttons.h"
#include "nextctrls.h"
#include "ni18n.h"
#include "nimagemanager.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>

TWait Wait;

TWaitDialog::TWaitDialog(QWidget *owner) : TBaseDialogForm(owner)
{
    setObjectName(QStringLiteral("WaitDialog"));
    SetTag(pnlBaseMain, SchemeTag);
    SetTag(pnlBaseBottom, SchemeTag);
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

    btnCancel = new TNTileButton(pnlBaseBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setFont(DialogFont(12, true));
    QPalette p = btnCancel->palette();
    p.setColor(QPalette::ButtonText, Qt::white);
    btnCancel->setPalette(p);
    btnCancel->setFixedSize(94, 30);
    SetTag(btnCancel, SchemeTag);
    auto *strip = new QHBoxLayout(pnlBaseBottom);
    strip->setContentsMargins(10, 6, 10, 6);
    strip->addStretch(1);
    strip->addWidget(btnCancel);

    FormCreate();
    SetDialogIcon(QStringLiteral("DLG_WAIT"));
    for (const char *frame : {"FX_ANIM_0100", "FX_ANIM_0101", "FX_ANIM_0102", "FX_ANIM_0103"})
        AddAnimationFrame(QString::fromLatin1(frame));
    setFixedWidth(DesignWidth);
}

void TWaitDialog::LoadTexts()
{
    btnCancel->setText(Ti18n::Read(QStringLiteral("NWAITDIALOG"), QStringLiteral("SBtnCancel")));
    SetDialogHeader(Ti18n::Read(QStringLiteral("NWAITDIALOG"), QStringLiteral("SLblBaseCaption")));
}

void TWaitDialog::showEvent(QShowEvent *event)
{
    SetAnimation(true);
    TBaseDialogForm::showEvent(event);
}

void TWaitDialog::hideEvent(QHideEvent *event)
{
    SetAnimation(false);
    TBaseDialogForm::hideEvent(event);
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
        QObject::connect(FWindow->btnCancel, &QAbstractButton::clicked,
                         [this] { FCanceled = true; });
        if (const QScreen *s = QGuiApplication::primaryScreen())
            FWindow->move(s->geometry().center() - QPoint(TWaitDialog::DesignWidth / 2, 65));
    }
    QCoreApplication::processEvents();
    FWindow->pnlBaseBottom->setVisible(cancel);
    FWindow->setFixedHeight(TWaitDialog::BaseHeight +
                            (cancel ? FWindow->pnlBaseBottom->height() : 0));
    FWindow->txtInfo->setText(textInfo);
    if (FWindow->isHidden())
        FWindow->show();
    FWindow->repaint();
    FWindow->raise();
}

void TWait::Hide()
{
    QCoreApplication::processEvents();
    if (FWindow)
        FWindow->hide();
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
