/*
 * Shows one centred label and fills it on each show, because the text is looked up through the
 * enclosing dialog, which the page does not have at construction.
 */
#include "ui/wizard/nwizardfinishpage.h"

#include <QLabel>
#include <QVBoxLayout>

TWizardFinishPage::TWizardFinishPage(QWidget *owner) : TWizardPage(owner), lblInfo(new QLabel(this))
{
    setObjectName(QStringLiteral("TWizardFinishPage"));
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblInfo);
}

void TWizardFinishPage::showEvent(QShowEvent *event)
{
    TWizardPage::showEvent(event);
    lblInfo->setText(FinishMessage());
}
