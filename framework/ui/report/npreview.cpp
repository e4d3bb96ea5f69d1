/*
 * Shows a spooled text report page by page in a frameless window laid over the primary screen's
 * available area. Buttons, Alt+arrow keys and the page edit all end in ShowPage, which clamps the
 * number, has FPages read that page from the report's spool file and puts the converted text in
 * the memo. The first read happens in showEvent, so until then the memo holds the info text.
 * FCurrent carries the position between these paths and also goes to OutputDocument when printing.
 * The report and the pages are held by reference and must outlive the form.
 */
#include "ui/report/npreview.h"

#include "core/common/nencoding.h"
#include "core/common/ni18n.h"
#include "core/report/nreport.h"
#include "core/report/ntextpage.h"
#include "ui/report/reportmessages.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace {
// Pads with zeros to at least five digits: 12 becomes "00012", while 123456 stays whole because
// the width is only a minimum.
QString fiveDigits(int n)
{
    return QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
}

template <typename T> T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}
} // namespace

TNFPreview::TNFPreview(TNTextReport &report, const TTextPage &pages, QWidget *owner)
    : TNForm(owner), FReport(report), FPages(pages)
{
    const Ti18n texts(QStringLiteral("NPREVIEW"));
    auto text = [&texts](const char *key) { return texts.Get(QLatin1String(key)); };
    // `texts` ends with the constructor, so the two strings ShowPage needs later are kept in
    // members.
    FCannotOpen = text("SCannotOpen");
    FInfo = text("SInfo");
    setObjectName(QStringLiteral("NFPreview"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(report.ReportInfo.ReportName);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());

    FCaptionPanel = named(new QLabel(report.ReportInfo.ReportName, this), "FCaptionPanel");
    FZoomInButton = named(new QPushButton(text("SZoomIn"), this), "FZoomInButton");
    FZoomOutButton = named(new QPushButton(text("SZoomOut"), this), "FZoomOutButton");
    FPrevButton = named(new QPushButton(text("SPrev"), this), "FPrevButton");
    FNextButton = named(new QPushButton(text("SNext"), this), "FNextButton");
    FPrintButton = named(new QPushButton(text("SPrint"), this), "FPrintButton");
    FCloseButton = named(new QPushButton(text("SClose"), this), "FCloseButton");
    FNumInfoLabel = named(new QLabel(text("SNumInfo"), this), "FNumInfoLabel");
    FNumLabel = named(new QLabel(this), "FNumLabel");
    FMaxInfoLabel = named(new QLabel(text("SMaxInfo"), this), "FMaxInfoLabel");
    FMaxLabel = named(new QLabel(this), "FMaxLabel");
    FGoToLabel = named(new QLabel(text("SGoTo"), this), "FGoToLabel");
    FNumEdit = named(new QLineEdit(this), "FNumEdit");
    FNumEdit->setMaxLength(5);
    // The validator lets 0 through; ShowPage turns it into page 1.
    FNumEdit->setValidator(new QIntValidator(0, 99999, FNumEdit));
    FGoToLabel->setBuddy(FNumEdit);
    FMemo = named(new QPlainTextEdit(this), "FMemo");
    FMemo->setReadOnly(true);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->setFont(QFont(QStringLiteral("Liberation Mono"), 8));
    FMemo->setPlainText(FInfo);

    auto *bar = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{
             FZoomInButton, FZoomOutButton, FPrevButton, FNextButton, FNumInfoLabel, FNumLabel,
             FMaxInfoLabel, FMaxLabel, FGoToLabel, FNumEdit, FPrintButton, FCloseButton})
        bar->addWidget(w);
    bar->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FCaptionPanel);
    layout->addLayout(bar);
    layout->addWidget(FMemo, 1);

    FCount = pages.PageCount();
    // With one page or none there is nowhere to go, so the navigation controls are disabled.
    const bool several = FCount > 1;
    FPrevButton->setEnabled(several);
    FNextButton->setEnabled(several);
    FNumEdit->setEnabled(several);
    FNumEdit->setText(QStringLiteral("1"));
    FMaxLabel->setText(fiveDigits(FCount));

    connect(FZoomInButton, &QPushButton::clicked, this, [this] { Zoom(1); });
    connect(FZoomOutButton, &QPushButton::clicked, this, [this] { Zoom(-1); });
    // No end check is needed here: ShowPage clamps, so stepping back from page 1 just reads page 1
    // again.
    connect(FPrevButton, &QPushButton::clicked, this, [this] { ShowPage(FCurrent - 1); });
    connect(FNextButton, &QPushButton::clicked, this, [this] { ShowPage(FCurrent + 1); });
    connect(FPrintButton, &QPushButton::clicked, this, [this] { PrintClick(); });
    connect(FCloseButton, &QPushButton::clicked, this, [this] { close(); });
    SetKeyPreview(true);
}

void TNFPreview::showEvent(QShowEvent *event)
{
    TNForm::showEvent(event);
    ShowPage(FCurrent);
}

void TNFPreview::ShowPage(int page)
{
    // qBound needs its minimum not above its maximum, hence qMax for a report without pages. With
    // 5 pages, 7 gives 5 and 0 gives 1.
    FCurrent = qBound(1, page, qMax(FCount, 1));
    // Written back before the read, so a typed number out of range is replaced by the page
    // actually chosen.
    FNumEdit->setText(QString::number(FCurrent));
    QByteArray text;
    // On failure FCurrent and the edit already name the requested page, while FNumLabel still
    // shows the last page that was read.
    if (!FPages.ReadPage(FReport.SpoolFileName(), FCurrent, text)) {
        FMemo->setPlainText(FInfo);
        ReportMessages::inform(QString(), FCannotOpen + QString::number(FCurrent));
        return;
    }
    FNumLabel->setText(fiveDigits(FCurrent));
    QString shown = FromWindows1252(PreviewText(text, FReport.PrinterCodes()));
    // The pairs must go first; replacing lone CRs before them would turn each CR LF into two line
    // breaks.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    FMemo->setPlainText(shown);
    FMemo->moveCursor(QTextCursor::Start);
}

void TNFPreview::Zoom(int delta)
{
    QFont font = FMemo->font();
    // The memo starts at 8 points, which leaves two steps down to 6 and four up to 12.
    font.setPointSize(qBound(6, font.pointSize() + delta, 12));
    FMemo->setFont(font);
}

// Runs when the page edit loses the focus; an empty or unreadable number goes to page 1.
void TNFPreview::PageEditLeft()
{
    bool ok = false;
    const int typed = FNumEdit->text().trimmed().toInt(&ok);
    ShowPage(ok ? typed : 1);
}

void TNFPreview::PrintClick()
{
    TPrinterDialogInfo info;
    if (!FReport.ShowPrintDialog(info))
        return;
    // A failed output is reported in a message and the preview stays open.
    try {
        FReport.OutputDocument(FCurrent, info.firstPage, info.lastPage, info.copies, info.range,
                               info.destination, info);
    } catch (const ReportError &e) {
        ReportMessages::inform(QString(), e.message());
    }
}

bool TNFPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FNumEdit) {
        // The selection is queued because the mouse press that brings the focus is handled after
        // FocusIn and would clear a selection made at once.
        if (event->type() == QEvent::FocusIn)
            QMetaObject::invokeMethod(FNumEdit, &QLineEdit::selectAll, Qt::QueuedConnection);
        else if (event->type() == QEvent::FocusOut)
            PageEditLeft();
    }
    // An ignored key press travels on to the parent widgets and would come through this filter
    // again. Acting only on the focused widget, or on the form when none has the focus, runs a
    // shortcut once per press.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this &&
        (watched == focusWidget() || (watched == this && !focusWidget()))) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const bool alt = ke->modifiers() & Qt::AltModifier;
        if (ke->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (alt && ke->key() == Qt::Key_Left) {
            ShowPage(FCurrent - 1);
            return true;
        }
        if (alt && ke->key() == Qt::Key_Right) {
            ShowPage(FCurrent + 1);
            return true;
        }
        // Compares the typed text and not the key code, so the main keyboard and the keypad both
        // work. Returning true keeps the sign out of the focused control.
        if (ke->text() == QLatin1String("+")) {
            Zoom(1);
            return true;
        }
        if (ke->text() == QLatin1String("-")) {
            Zoom(-1);
            return true;
        }
    }
    return TNForm::eventFilter(watched, event);
}
