#include "nprogressdialog.h"

#include "nbuttons.h"
#include "nextctrls.h"
#include "ngauge.h"
#include "ni18n.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>

TProgress Progress;

TProgDialog::TProgDialog(QWidget *owner) : TBaseDialogForm(owner)
{
    setObjectName(QStringLiteral("ProgDialog"));
    SetTag(pnlBaseMain, SchemeTag);
    SetTag(pnlBaseBottom, SchemeTag);
    pnlBaseBottom->setFixedHeight(41);
    Gauge = new TNGauge(pnlBaseMiddle);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setFixedSize(536, 20);
    Gauge->SetBackColor(clWhite);
    Gauge->SetForeColor(0xC0C0C0); // silver
    auto *middle = new QHBoxLayout(pnlBaseMiddle);
    middle->setContentsMargins(17, 0, 17, 0);
    middle->addWidget(Gauge, 0, Qt::AlignVCenter);

    btnCancel = new TNTileButton(pnlBaseBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setFont(DialogFont(12, true));
    QPalette p = btnCancel->palette();
    p.setColor(QPalette::ButtonText, Qt::white);
    btnCancel->setPalette(p);
    btnCancel->setFixedSize(94, 30);
    SetTag(btnCancel, SchemeTag);
    auto *strip = new QHBoxLayout(pnlBaseBottom);
    strip->setContentsMargins(10, 5, 10, 6);
    strip->addStretch(1);
    strip->addWidget(btnCancel);

    FormCreate();
    SetDialogIcon(QStringLiteral("DLG_WAIT"));
    for (const char *frame : {"FX_ANIM_0100", "FX_ANIM_0101", "FX_ANIM_0102", "FX_ANIM_0103"})
        AddAnimationFrame(QString::fromLatin1(frame));
    setFixedWidth(DesignWidth);
}

void TProgDialog::LoadTexts()
{
    const QString table = QStringLiteral("NPROGRESSDIALOG");
    btnCancel->setText(Ti18n::Read(table, QStringLiteral("SBtnCancel")));
    SetDialogHeader(Ti18n::Read(table, QStringLiteral("SLblBaseCaption")));
}

void TProgDialog::showEvent(QShowEvent *event)
{
    SetAnimation(true);
    TBaseDialogForm::showEvent(event);
}

void TProgDialog::hideEvent(QHideEvent *event)
{
    SetAnimation(false);
    TBaseDialogForm::hideEvent(event);
}

TProgress::~TProgress()
{
    if (FWindow && QCoreApplication::instance())
        delete FWindow.data();
}

void TProgress::Show(const QString &text, int position, int min, int max, bool cancel)
{
    FCanceled = false;
    if (!FWindow) {
        FWindow = new TProgDialog;
        QObject::connect(FWindow->btnCancel, &QAbstractButton::clicked,
                         [this] { FCanceled = true; });
        if (const QScreen *s = QGuiApplication::primaryScreen())
            FWindow->move(s->geometry().center() - QPoint(TProgDialog::DesignWidth / 2, 65));
    }
    QCoreApplication::processEvents();
    FWindow->pnlBaseBottom->setVisible(cancel);
    FWindow->setFixedHeight(TProgDialog::BaseHeight +
                            (cancel ? FWindow->pnlBaseBottom->height() : 0));
    FWindow->SetDialogHeaderText(text);
    TNGauge *g = FWindow->Gauge;
    g->SetMinValue(min);
    if (g->MaxValue() != max)
        g->SetMaxValue(max);
    if (g->MinValue() != min)
        g->SetMinValue(min);
    g->SetProgress(position);
    if (FWindow->isHidden())
        FWindow->show();
    FWindow->repaint();
}

void TProgress::Hide()
{
    QCoreApplication::processEvents();
    if (FWindow)
        FWindow->hide();
}
