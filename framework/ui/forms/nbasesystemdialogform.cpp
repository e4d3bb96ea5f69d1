/*
 * Builds a frameless window that stays on top and spans the primary screen's width, with its
 * header, client area and bottom strip in a centred column 800 pixels wide. LoadTexts applies the
 * current colour scheme to the tagged parts, and ArrangeDialog places everything from the window's
 * present height, so that height must be set first.
 */
#include "ui/forms/nbasesystemdialogform.h"

#include "ui/graphics/ncolorschememanager.h"
#include "ui/graphics/nextctrls.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace {
TNPanel *plainPanel(QWidget *parent, const char *name)
{
    auto *p = new TNPanel(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->SetGradient(false);
    p->SetBevelOuter(TBevelCut::bvNone);
    SetTag(p, SchemeTag);
    return p;
}
} // namespace

TBaseSystemDialogForm::TBaseSystemDialogForm(QWidget *owner) : TNForm(owner)
{
    // Replaces the whole set of window flags, including those set by the base class.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    SetTag(this, SchemeTag);
    pnlBase = plainPanel(this, "pnlBase");
    pnlBaseTop = plainPanel(pnlBase, "pnlBaseTop");
    pnlBaseTop->setFixedHeight(48);
    pnlBaseTop->SetAlignment(Qt::AlignLeft);
    QPalette white = pnlBaseTop->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    pnlBaseTop->setPalette(white);
    pnlBaseClient = new QWidget(pnlBase);
    pnlBaseClient->setObjectName(QStringLiteral("pnlBaseClient"));
    pnlBaseBottom = plainPanel(pnlBase, "pnlBaseBottom");
    pnlBaseBottom->setFixedHeight(48);
    auto *l = new QVBoxLayout(pnlBase);
    l->setContentsMargins(10, 10, 10, 10);
    l->setSpacing(0);
    l->addWidget(pnlBaseTop);
    l->addWidget(pnlBaseClient, 1);
    l->addWidget(pnlBaseBottom);
}

void TBaseSystemDialogForm::SetDialogHeader(const QString &text)
{
    pnlBaseTop->SetCaption(text);
}

void TBaseSystemDialogForm::ApplyScheme(TTileColorScheme scheme)
{
    FColorScheme = scheme;
    TColorSchemeManager::ApplyColorScheme(this, scheme, SchemeTag, true);
}

void TBaseSystemDialogForm::LoadTexts()
{
    ApplyScheme(TColorSchemeManager::GetColorScheme());
}

void TBaseSystemDialogForm::ArrangeDialog()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    const QRect screen = s ? s->geometry() : QRect(0, 0, 800, 600);
    setFixedWidth(screen.width());
    // pnlBase is in no layout, so it must be placed again whenever the height changes. At a width
    // of 1920 its left edge is at 560.
    pnlBase->setGeometry(screen.width() / 2 - 800 / 2, 0, 800, height());
    // A window 300 pixels high on a 1080-pixel screen starts 390 below its top.
    move(screen.left(), screen.top() + (screen.height() - height()) / 2);
}
