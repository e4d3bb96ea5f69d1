/*
 * Builds and runs a modal box around a single help text. The constructor lays out the label and
 * the button; ShowHelpText then sets header and text, places the box and blocks in ShowModal until
 * a key or the button closes it. The text must be set before the box is placed, because it decides
 * the height.
 */
#include "ui/forms/nclhbrowse.h"

#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>

#include <memory>

TNFCLHBrowse::TNFCLHBrowse(QWidget *owner) : TBaseDialogForm(owner)
{
    setObjectName(QStringLiteral("NFCLHBrowse"));
    SetTag(pnlBaseMain, SchemeTag);
    SetTag(pnlBaseBottom, SchemeTag);
    txtInfo = new QLabel(pnlBaseMiddle);
    txtInfo->setObjectName(QStringLiteral("txtInfo"));
    txtInfo->setFont(DialogFont(15));
    txtInfo->setWordWrap(true);
    txtInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette white = txtInfo->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    txtInfo->setPalette(white);
    auto *middle = new QHBoxLayout(pnlBaseMiddle);
    middle->setContentsMargins(36, 8, 36, 0);
    middle->addWidget(txtInfo);

    btnOk = new TNTileButton(pnlBaseBottom);
    StyleStripButton(btnOk, "btnOk");
    btnOk->setText(QStringLiteral("Ok"));
    btnOk->setFixedSize(94, 30);
    connect(btnOk, &QAbstractButton::clicked, this, [this] { close(); });
    auto *strip = new QHBoxLayout(pnlBaseBottom);
    strip->setContentsMargins(10, 6, 10, 6);
    strip->addStretch(1);
    strip->addWidget(btnOk);

    SetKeyPreview(true);
    // The key code is ignored, so pressing Shift or Ctrl alone closes the box too.
    OnKeyDown = [this](int, Qt::KeyboardModifiers) { close(); };

    FormCreate();
    SetDialogIcon(QStringLiteral("DLG_HELP"));
    setFixedSize(784, 169);
    setWindowTitle(QGuiApplication::applicationDisplayName());
}

void TNFCLHBrowse::SetInfoText(const QString &text)
{
    // describedText() returns this copy with its line breaks as passed in; only the label's copy
    // is converted.
    FText = text;
    QString shown = text;
    txtInfo->setText(shown.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    setFixedHeight(DialogHeightFor(text, txtInfo->font(), 784, 169));
}

void ShowHelpText(const QString &header, const QString &text)
{
    auto box = std::make_unique<TNFCLHBrowse>();
    box->SetDialogHeader(header);
    box->SetInfoText(text);
    // Centring uses the height set by SetInfoText. The explicit move also keeps ShowModal from
    // centring the box on its owner.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        box->move(s->geometry().center() - box->rect().center());
    box->ShowModal();
    box.reset();
    QCoreApplication::processEvents();
}
