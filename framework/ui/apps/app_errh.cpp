/*
 * Shows the first message after an error, with the choice to report it, carry on or restart the
 * program. ShowErrorDialog passes the lines to SetLines, which displays the message and stores the
 * rest for the detail dialog opened by ReportClick. Restarting goes through the replaceable
 * RestartProgram function, after a question to the user.
 */
#include "ui/apps/app_errh.h"

#include "core/common/ni18n.h"
#include "ui/apps/app_errd.h"
#include "ui/forms/nbasedialogform.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/helpers/nsysui.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QVBoxLayout>

std::function<void()> TEHeader::RestartProgram = [] {
    if (RestartApplication() >= 0)
        return;
    // No main form yet (an error during the start): start again and leave directly.
    QStringList arguments = QCoreApplication::arguments();
    // The first argument is the program itself, which startDetached receives separately: "app -x
    // 1" must pass on just "-x" and "1". The check is needed because removeFirst requires a list
    // that is not empty.
    if (!arguments.isEmpty())
        arguments.removeFirst();
    QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments);
    QCoreApplication::exit(0);
};

namespace {
TNTilePushButton *stripButton(QWidget *parent, const char *name)
{
    auto *b = new TNTilePushButton(parent);
    StyleStripButton(b, name);
    b->setFixedSize(110, 30);
    return b;
}
} // namespace

TEHeader::TEHeader(QWidget *owner) : TBaseDialogForm(owner)
{
    setObjectName(QStringLiteral("TEHeader"));
    resize(560, 200);
    sttMessage = new QLabel(pnlBaseMiddle);
    sttMessage->setObjectName(QStringLiteral("sttMessage"));
    sttMessage->setFont(DialogFont(13));
    sttMessage->setWordWrap(true);
    sttMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *middle = new QVBoxLayout(pnlBaseMiddle);
    middle->setContentsMargins(16, 10, 16, 4);
    middle->addWidget(sttMessage, 1);

    btnReport = stripButton(pnlBaseBottom, "btnReport");
    btnContinue = stripButton(pnlBaseBottom, "btnContinue");
    btnRestart = stripButton(pnlBaseBottom, "btnRestart");
    auto *strip = new QHBoxLayout(pnlBaseBottom);
    strip->setContentsMargins(8, 6, 8, 6);
    strip->addStretch(1);
    strip->addWidget(btnReport);
    strip->addWidget(btnContinue);
    strip->addWidget(btnRestart);

    QObject::connect(btnReport, &QAbstractButton::clicked, this, [this] { ReportClick(); });
    QObject::connect(btnContinue, &QAbstractButton::clicked, this, [this] { close(); });
    QObject::connect(btnRestart, &QAbstractButton::clicked, this, [this] { RestartClick(); });

    SetKeyPreview(true);
    // Follows the creation of the label and buttons, since LoadTexts sets texts on them.
    FormCreate();
    SetColorScheme(TTileColorScheme::tiIndigo);
}

void TEHeader::LoadTexts()
{
    const Ti18n texts(QStringLiteral("APP_ERRH"));
    SetDialogHeader(texts.Get(QStringLiteral("SCaption")));
    btnReport->setText(texts.Get(QStringLiteral("SReport")));
    btnContinue->setText(texts.Get(QStringLiteral("SContinue")));
    btnRestart->setText(texts.Get(QStringLiteral("SRestart")));
    SetDialogIcon(QStringLiteral("DLG_STOP"));
}

void TEHeader::SetLines(const QStringList &lines)
{
    // The order is message, log file, report, subject suffix. Missing entries become empty
    // strings, so a list with the message alone is accepted.
    sttMessage->setText(lines.value(0));
    FLogFile = lines.value(1);
    FReport = lines.value(2);
    FSubjectSuffix = lines.value(3);
}

void TEHeader::showEvent(QShowEvent *event)
{
    TBaseDialogForm::showEvent(event);
    btnReport->setFocus();
}

void TEHeader::ReportClick()
{
    // Report is 0, copy 1 and cancel 2, so a result below acCancel means the user dealt with the
    // report and this dialog closes too. Cancelling the details returns here, where continuing or
    // restarting is still possible.
    if (ShowErrorDetail({FLogFile, FReport, FSubjectSuffix}) < TEDetail::acCancel)
        close();
}

void TEHeader::RestartClick()
{
    const Ti18n texts(QStringLiteral("APP_ERRH"));
    // The function is tested before the call because invoking an empty std::function throws. Any
    // answer but yes leaves the dialog open.
    if (ShowDialog(texts.Get(QStringLiteral("SRestartQuestion")),
                   texts.Get(QStringLiteral("SInfoHeader")), doYesNo, diQuestion,
                   dbDefault) == drYes &&
        RestartProgram)
        RestartProgram();
}

void ShowErrorDialog(const QStringList &lines)
{
    TEHeader form;
    form.SetLines(lines);
    form.ShowModal();
}
