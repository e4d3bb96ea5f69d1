/*
 * Shows an error report and lets the user mail it, copy it or cancel. SetReport fills the memo and
 * keeps the subject suffix; ReportClick then copies the memo's text into FSendText and runs the
 * background worker, which mails it while a wait window is shown. Each button handler returns at
 * once while the worker is running, and otherwise records its action, which ShowErrorDetail
 * returns to the caller.
 */
#include "ui/apps/app_errd.h"

#include "core/common/ni18n.h"
#include "core/kernel/backgroundworker.h"
#include "core/kernel/nsmtp.h"
#include "ui/forms/nbasedialogform.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <stdexcept>

// Both settings are static and are read when the worker runs, so a change also applies to a dialog
// that is already open.
QString TEDetail::MailConfigFolder;
int TEDetail::MailTimeout = 20000;

namespace {
TNTilePushButton *stripButton(QWidget *parent, const char *name)
{
    auto *b = new TNTilePushButton(parent);
    StyleStripButton(b, name);
    b->setFixedSize(130, 30);
    return b;
}

QLabel *infoLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(DialogFont(12));
    l->setWordWrap(true);
    return l;
}
} // namespace

TEDetail::TEDetail(QWidget *owner) : TBaseDialogForm(owner)
{
    setObjectName(QStringLiteral("TEDetail"));
    resize(700, 480);
    lblLogFile = infoLabel(pnlBaseMiddle, "lblLogFile");
    lblUserInfo1 = infoLabel(pnlBaseMiddle, "lblUserInfo1");
    lblUserInfo2 = infoLabel(pnlBaseMiddle, "lblUserInfo2");
    FMemo = new QPlainTextEdit(pnlBaseMiddle);
    FMemo->setObjectName(QStringLiteral("FMemo"));
    FMemo->setReadOnly(true);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *middle = new QVBoxLayout(pnlBaseMiddle);
    middle->setContentsMargins(12, 8, 12, 4);
    middle->addWidget(lblLogFile);
    middle->addWidget(lblUserInfo1);
    middle->addWidget(lblUserInfo2);
    middle->addWidget(FMemo, 1);

    btnReport = stripButton(pnlBaseBottom, "btnReport");
    btnCopy = stripButton(pnlBaseBottom, "btnCopy");
    btnCancel = stripButton(pnlBaseBottom, "btnCancel");
    auto *strip = new QHBoxLayout(pnlBaseBottom);
    strip->setContentsMargins(8, 6, 8, 6);
    strip->addStretch(1);
    strip->addWidget(btnReport);
    strip->addWidget(btnCopy);
    strip->addWidget(btnCancel);

    FWorker = new TNBackgroundWorker(this);
    FWorker->ThreadSafe = false;
    // Failure is reported by throwing, since the handler has no return value; ReportClick sees the
    // outcome as the result of RunAndWait. The handler reads FSendText rather than the memo,
    // because Qt widgets may be used only from the GUI thread.
    FWorker->OnExecute = [this](TNBackgroundWorker &) {
        QString error;
        if (!SendErrorReport(FSubjectSuffix, FSendText, error, MailConfigFolder, MailTimeout))
            throw std::runtime_error(error.toStdString());
    };

    QObject::connect(btnReport, &QAbstractButton::clicked, this, [this] { ReportClick(); });
    QObject::connect(btnCopy, &QAbstractButton::clicked, this, [this] { CopyClick(); });
    QObject::connect(btnCancel, &QAbstractButton::clicked, this, [this] { CancelClick(); });

    SetKeyPreview(true);
    // LoadTexts writes to the labels and buttons created above, so this call has to follow them.
    FormCreate();
    SetColorScheme(TTileColorScheme::tiIndigo);
}

TEDetail::~TEDetail() = default;

void TEDetail::LoadTexts()
{
    const Ti18n texts(QStringLiteral("APP_ERRD"));
    SetDialogHeader(texts.Get(QStringLiteral("SCaption")));
    lblUserInfo1->setText(texts.Get(QStringLiteral("SUserInfo1")));
    lblUserInfo2->setText(texts.Get(QStringLiteral("SUserInfo2")));
    btnReport->setText(texts.Get(QStringLiteral("SReport")));
    btnCopy->setText(texts.Get(QStringLiteral("SCopy")));
    btnCancel->setText(texts.Get(QStringLiteral("SCancel")));
    SetDialogIcon(QStringLiteral("DLG_STOP"));
}

void TEDetail::SetReport(const QString &logFile, const QString &report,
                         const QString &subjectSuffix)
{
    lblLogFile->setText(logFile);
    FMemo->setPlainText(report);
    FSubjectSuffix = subjectSuffix;
}

void TEDetail::showEvent(QShowEvent *event)
{
    TBaseDialogForm::showEvent(event);
    btnReport->setFocus();
}

void TEDetail::KeyDown(int key, Qt::KeyboardModifiers shift)
{
    // Esc is caught here and in keyPressEvent, so by either route it goes through CancelClick and
    // cannot close the form while a report is being sent.
    if (key == Qt::Key_Escape) {
        CancelClick();
        return;
    }
    TBaseDialogForm::KeyDown(key, shift);
}

void TEDetail::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        CancelClick();
    else
        TBaseDialogForm::keyPressEvent(event);
}

void TEDetail::ReportClick()
{
    // Guards against a second click or key reaching the form while the worker is still busy with
    // the first report.
    if (FWorker->Running())
        return;
    FAction = acReport;
    const Ti18n texts(QStringLiteral("APP_ERRD"));
    // Taken on the GUI thread before the worker starts, and left alone until it ends because of
    // the guard above.
    FSendText = FMemo->toPlainText();
    Wait.Show(texts.Get(QStringLiteral("SWait")), false);
    bool ok = false;
    try {
        ok = FWorker->RunAndWait(true);
    } catch (...) {
        // The wait window must go on this path too, or it would stay up after the exception has
        // left the method.
        Wait.Hide();
        throw;
    }
    Wait.Hide();
    if (ok) {
        ShowDialog(texts.Get(QStringLiteral("SSuccess")), texts.Get(QStringLiteral("SInfoHeader")),
                   doOk, diInformation, dbDefault);
        // Success closes the dialog. After a failure it stays open, with the text still there to
        // send again or copy.
        close();
    } else {
        ShowDialog(texts.Get(QStringLiteral("SFailure")), texts.Get(QStringLiteral("SInfoHeader")),
                   doOk, diWarning, dbDefault);
    }
}

void TEDetail::CopyClick()
{
    if (FWorker->Running())
        return;
    FAction = acCopy;
    // copy() takes just the selected text, so everything is selected first; the memo being
    // read-only does not prevent copying.
    FMemo->selectAll();
    FMemo->copy();
    const Ti18n texts(QStringLiteral("APP_ERRD"));
    ShowDialog(texts.Get(QStringLiteral("SCopied")), texts.Get(QStringLiteral("SInfoHeader")), doOk,
               diInformation, dbDefault);
    close();
}

void TEDetail::CancelClick()
{
    if (FWorker->Running())
        return;
    FAction = acCancel;
    close();
}

int ShowErrorDetail(const QStringList &lines)
{
    TEDetail form;
    // value() yields an empty string for a missing entry, so a list with two lines gives a report
    // with an empty subject suffix rather than an out-of-range access.
    form.SetReport(lines.value(0), lines.value(1), lines.value(2));
    form.ShowModal();
    return form.Action();
}
