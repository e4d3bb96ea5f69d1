/*
 * Builds a dialog offering a column of picture choices above a Cancel button and remembers one
 * integer as its outcome. Derived dialogs add rows with AddChoice, fill their labels with
 * SetChoiceTexts and read the outcome from Result after closing. Clicks on choices and Cancel both
 * end in Choose, which stores the result and closes.
 */
#include "ui/apps/app_choicedialog.h"

#include "ui/graphics/nbuttons.h"
#include "ui/graphics/ncolorschememanager.h"
#include "ui/graphics/nextctrls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
QFont uiFont(int pixelSize, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}
} // namespace

// FResult starts as the cancel result, so a dialog that closes without passing through Choose
// still reports that nothing was chosen.
TAppChoiceDialog::TAppChoiceDialog(QWidget *owner, int cancelResult)
    : TAppBaseForm(owner), FCancelResult(cancelResult), FResult(cancelResult)
{
    // The dialogs' own sizes (the base's layout step is not run).
    FTopArea->setFixedHeight(48);
    FCloseButton->setFixedWidth(32);
    auto *layout = new QVBoxLayout(FClient);
    layout->setContentsMargins(16, 12, 16, 12);
    FChoices = new QVBoxLayout;
    FChoices->setSpacing(6);
    layout->addLayout(FChoices);
    // The stretch takes the spare height, keeping the choices at the top and Cancel at the bottom.
    layout->addStretch(1);

    btnCancel = new TNTilePushButton(FClient);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setFixedSize(120, 30);
    SetTag(btnCancel, SchemeTag);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);
    QObject::connect(btnCancel, &QAbstractButton::clicked, this, [this] { CloseAction(); });
}

TNTileImagePushButton *TAppChoiceDialog::AddChoice(const char *name, const char *picture,
                                                   int result)
{
    auto *button = new TNTileImagePushButton(FClient);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(64, 64);
    button->SetCenter(true);
    button->SetPushEffect(true);
    button->ImageBrush().SetImageUp(QString::fromLatin1(picture));
    button->SetSingleStateImage(true);
    auto *header = new QLabel(FClient);
    // The object names link a button to its labels: a button "btnA" gets "btnAHeader" and
    // "btnAText", which SetChoiceTexts rebuilds to find them. Names must be unique within the
    // dialog, because findChild returns a single match.
    header->setObjectName(QString::fromLatin1(name) + QStringLiteral("Header"));
    header->setFont(uiFont(16, true));
    auto *text = new QLabel(FClient);
    text->setObjectName(QString::fromLatin1(name) + QStringLiteral("Text"));
    text->setWordWrap(true);
    auto *row = new QGridLayout;
    row->addWidget(button, 0, 0, 2, 1);
    row->addWidget(header, 0, 1);
    row->addWidget(text, 1, 1);
    row->setColumnStretch(1, 1);
    FChoices->addLayout(row);
    // The result is captured by value, so each button keeps its own number after AddChoice
    // returns.
    QObject::connect(button, &QAbstractButton::clicked, this, [this, result] { Choose(result); });
    return button;
}

void TAppChoiceDialog::SetChoiceTexts(TNTileImagePushButton *button, const QString &header,
                                      const QString &text)
{
    const QString name = button->objectName();
    if (auto *l = FClient->findChild<QLabel *>(name + QStringLiteral("Header")))
        l->setText(header);
    if (auto *l = FClient->findChild<QLabel *>(name + QStringLiteral("Text")))
        l->setText(text);
}

QLabel *TAppChoiceDialog::AddInfoLabel(const char *name)
{
    auto *label = new QLabel(FClient);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    // The label joins the same column as the choices, so it appears below them only if it is added
    // after the last AddChoice.
    FChoices->addSpacing(8);
    FChoices->addWidget(label);
    return label;
}

void TAppChoiceDialog::Choose(int result)
{
    // Stored before close() so that the outcome is already in place for whatever runs while the
    // form closes.
    FResult = result;
    close();
}

void TAppChoiceDialog::ApplyColors()
{
    SetColorScheme(TColorSchemeManager::GetColorScheme());
}

void TAppChoiceDialog::CloseAction()
{
    Choose(FCancelResult);
}
