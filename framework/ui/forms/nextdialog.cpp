/*
 * Shows a modal warning that a chosen key or the button dismisses, then moves the focus to a given
 * control. Key preview passes key presses to OnKeyDown, which compares them with FCloseKey. The
 * header and the line naming the key are filled in showEvent, so ShowExtDialog sets the close key
 * before ShowModal.
 */
#include "ui/forms/nextdialog.h"

#include "core/common/ni18n.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>

#include <memory>

namespace {
// Translates the stored code to Qt keys. Qt reports the main and the keypad Enter as different
// keys, so 13 accepts both; the default branch serves 27.
bool isCloseKey(int vk, int qtKey)
{
    switch (vk) {
    case 13:
        return qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter;
    case 32:
        return qtKey == Qt::Key_Space;
    default:
        return qtKey == Qt::Key_Escape;
    }
}

QLabel *whiteLabel(QWidget *parent, const char *name, int pixelSize)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(DialogFont(pixelSize));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    return l;
}
} // namespace

TExtDialog::TExtDialog(QWidget *owner) : TBaseDialogForm(owner)
{
    setObjectName(QStringLiteral("ExtDialog"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    SetTag(pnlBaseMain, SchemeTag);
    SetTag(pnlBaseBottom, SchemeTag);

    sttMessage = whiteLabel(pnlBaseMiddle, "sttMessage", 15);
    sttMessage->setWordWrap(true);
    sttMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *middle = new QHBoxLayout(pnlBaseMiddle);
    middle->setContentsMargins(36, 8, 36, 0);
    middle->addWidget(sttMessage);

    lblInfo = whiteLabel(pnlBaseBottom, "lblInfo", 12);
    btnOk = new TNTileButton(pnlBaseBottom);
    StyleStripButton(btnOk, "btnOk");
    btnOk->setText(QStringLiteral("&Ok"));
    btnOk->setFixedSize(94, 30);
    connect(btnOk, &QAbstractButton::clicked, this, [this] { close(); });
    auto *strip = new QHBoxLayout(pnlBaseBottom);
    strip->setContentsMargins(46, 6, 10, 6);
    strip->addWidget(lblInfo, 1);
    strip->addWidget(btnOk);

    SetKeyPreview(true);
    // FCloseKey is read at each key press, so SetCloseKey works although it is called after this
    // handler is installed.
    OnKeyDown = [this](int key, Qt::KeyboardModifiers) {
        if (isCloseKey(FCloseKey, key))
            close();
    };

    FormCreate();
    SetDialogIcon(QStringLiteral("DLG_WARN"));
    setFixedSize(784, 169);
    setWindowTitle(QGuiApplication::applicationDisplayName());
}

void TExtDialog::LoadTexts()
{
    FAlertHeader = Ti18n::Read(QStringLiteral("NEXTDIALOG"), QStringLiteral("SAlertHeader"));
    FInfo = Ti18n::Read(QStringLiteral("NEXTDIALOG"), QStringLiteral("SInfo"));
}

void TExtDialog::SetDialogText(const QString &text)
{
    FText = text;
    QString shown = text;
    sttMessage->setText(shown.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    setFixedHeight(DialogHeightFor(text, sttMessage->font(), 784, 169));
}

void TExtDialog::SetCloseKey(int closeKey)
{
    // Storing only these three codes keeps isCloseKey and the key name in showEvent in agreement:
    // 65, for example, is stored as 27, so Esc closes the box and "ESC" is shown.
    FCloseKey = (closeKey == 13 || closeKey == 27 || closeKey == 32) ? closeKey : 27;
}

void TExtDialog::showEvent(QShowEvent *event)
{
    const QString keyName = FCloseKey == 13   ? QStringLiteral("ENTER")
                            : FCloseKey == 32 ? QStringLiteral("SPACE")
                                              : QStringLiteral("ESC");
    // Replaces the placeholder in a copy; FInfo keeps its "%s", so a later show can name another
    // key.
    lblInfo->setText(QString(FInfo).replace(QLatin1String("%s"), keyName));
    SetDialogHeader(FAlertHeader);
    // The height is final by now if SetDialogText ran before the show, so the box is centred at
    // its full size.
    if (const QScreen *s = screen())
        move(s->geometry().center() - rect().center());
    TBaseDialogForm::showEvent(event);
}

void ShowExtDialog(const QString &text, QWidget *focusControl, int closeKey)
{
    {
        auto box = std::make_unique<TExtDialog>();
        box->SetDialogText(text);
        box->SetCloseKey(closeKey);
        box->ShowModal();
    }
    // The block above has already destroyed the box, which stays on top while open, so the focus
    // can go to the control's window. nullptr simply moves no focus.
    FocusControlSafely(focusControl);
    QCoreApplication::processEvents();
}
