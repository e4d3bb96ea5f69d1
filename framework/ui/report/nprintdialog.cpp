/*
 * Asks for the print options of a text report and hands them back in a TPrinterDialogInfo. Execute
 * runs the form modally; showEvent calls Prepare, which resets the controls at each showing, and
 * PrintClick or CancelClick ends the run by setting FConfirmed, which Execute reads before copying
 * the controls out. Combo positions are copied as plain numbers and also tested here, so the order
 * of the items in the "NPRINTDIALOG" texts is part of the logic. FValidate turns the check on
 * leaving an edit off while the form is being filled or closed.
 */
#include "ui/report/nprintdialog.h"

#include "core/common/ni18n.h"
#include "core/report/nreport.h"
#include "ui/forms/modalpresenter.h"
#include "ui/report/reportmessages.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace {
const QString SHeader1 = QStringLiteral("Informe as opções de impressão para o dispositivo");
const QString SHeader2 = QStringLiteral("selecionado.");

// "Name|pattern|Name|pattern" as a file dialog filter "Name (pattern);;Name (pattern)".
QString dialogFilter(const QString &pairs)
{
    const QStringList items = pairs.split(QLatin1Char('|'));
    QStringList filters;
    // Items are taken two by two and a last one without a partner is dropped: "Text|*.txt|All"
    // gives "Text (*.txt)".
    for (qsizetype i = 0; i + 1 < items.size(); i += 2)
        filters << items.at(i) + QStringLiteral(" (") + items.at(i + 1) + QLatin1Char(')');
    return filters.join(QStringLiteral(";;"));
}

template <typename T> T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Fills the combo from a "|" separated text. The position of each item matters: device 0 is the
// printer and 1 a file, mode 1 is rendered output, and selection 2 is a page range.
QComboBox *combo(QWidget *parent, const char *name, const QString &items)
{
    auto *c = named(new QComboBox(parent), name);
    c->addItems(items.split(QLatin1Char('|')));
    return c;
}

QLineEdit *pageEdit(QWidget *parent, const char *name, int digits)
{
    auto *e = named(new QLineEdit(parent), name);
    e->setMaxLength(digits);
    // Five digits allow up to 99999, any other length up to 999. Zero can be typed, and ValidEdit
    // refuses it later.
    e->setValidator(new QIntValidator(0, digits == 5 ? 99999 : 999, e));
    return e;
}

// Gives 0 for an empty or unreadable text, which ValidEdit treats as invalid.
int value(const QLineEdit *edit)
{
    return edit->text().trimmed().toInt();
}
} // namespace

TFPrintDialog::TFPrintDialog(TNTextReport &report, QWidget *owner) : TNForm(owner), FReport(report)
{
    const Ti18n texts(QStringLiteral("NPRINTDIALOG"));
    auto text = [&texts](const char *key) { return texts.Get(QLatin1String(key)); };
    // Copied into FTexts because `texts` ends with the constructor, while Msg needs these messages
    // later.
    for (const char *key :
         {"SAlertHeader", "SInvalidValue", "SNoPrinter", "SDefaultFile", "SDlgFilter", "SDlgTitle"})
        FTexts.insert(QLatin1String(key), text(key));
    setObjectName(QStringLiteral("FPrintDialog"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(text("SLblCaption"));

    auto *caption = named(new QLabel(text("SLblCaption"), this), "FCaptionLabel");
    FHeaderLabel = named(new QLabel(SHeader1 + QLatin1Char('\n') + SHeader2, this), "FHeaderLabel");
    FSelPrinterCombo = named(new QComboBox(this), "FSelPrinterCombo");
    FModeCombo = combo(this, "FModeCombo", text("SModeCombo"));
    FOrientCombo = combo(this, "FOrientCombo", text("SOrientCombo"));
    FDeviceCombo = combo(this, "FDeviceCombo", text("SDeviceCombo"));
    FSelectCombo = combo(this, "FSelectCombo", text("SSelectCombo"));
    FIniPageEdit = pageEdit(this, "FIniPageEdit", 5);
    FEndPageEdit = pageEdit(this, "FEndPageEdit", 5);
    FNumCopyEdit = pageEdit(this, "FNumCopyEdit", 3);
    FPrintButton = named(new QPushButton(text("SPrintButton"), this), "FPrintButton");
    FCancelButton = named(new QPushButton(text("SCancelButton"), this), "FCancelButton");

    FBorderPanel = named(new QFrame(this), "FBorderPanel");
    FBorderPanel->setFrameShape(QFrame::StyledPanel);
    auto *form = new QFormLayout(FBorderPanel);
    auto row = [&](const QString &text, QWidget *field) {
        // The field must be inside FBorderPanel, since the Tab handling recognises the option
        // controls by isAncestorOf.
        field->setParent(FBorderPanel);
        auto *label = new QLabel(text, FBorderPanel);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    row(text("SDeviceLabel"), FDeviceCombo);
    row(text("SSelPrinterLabel"), FSelPrinterCombo);
    row(text("SModeLabel"), FModeCombo);
    row(text("SOrientLabel"), FOrientCombo);
    row(text("SSelectlabel"), FSelectCombo);
    row(text("SIniPageLabel"), FIniPageEdit);
    row(text("SEndPageLabel"), FEndPageEdit);
    row(text("SNumCopyLabel"), FNumCopyEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FPrintButton);
    buttons->addWidget(FCancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(FHeaderLabel);
    layout->addWidget(FBorderPanel);
    layout->addLayout(buttons);

    // The tab order differs from the rows: the device is the first row but the fourth stop.
    // BorderPanelEnter relies on the printer combo being the first stop of the panel and the
    // copies edit the last.
    setTabOrder(FSelPrinterCombo, FModeCombo);
    setTabOrder(FModeCombo, FOrientCombo);
    setTabOrder(FOrientCombo, FDeviceCombo);
    setTabOrder(FDeviceCombo, FSelectCombo);
    setTabOrder(FSelectCombo, FIniPageEdit);
    setTabOrder(FIniPageEdit, FEndPageEdit);
    setTabOrder(FEndPageEdit, FNumCopyEdit);
    setTabOrder(FNumCopyEdit, FPrintButton);
    setTabOrder(FPrintButton, FCancelButton);

    connect(FDeviceCombo, &QComboBox::currentIndexChanged, this, [this] { DeviceChanged(); });
    connect(FModeCombo, &QComboBox::currentIndexChanged, this, [this] { ModeChanged(); });
    connect(FSelectCombo, &QComboBox::currentIndexChanged, this, [this] { RangeChanged(); });
    // The chosen printer goes to Printers at once, not on confirmation, so cancelling does not
    // undo it here.
    connect(FSelPrinterCombo, &QComboBox::currentIndexChanged, this,
            [](int index) { Printers::SetIndex(index); });
    connect(FPrintButton, &QPushButton::clicked, this, [this] { PrintClick(); });
    connect(FCancelButton, &QPushButton::clicked, this, [this] { CancelClick(); });
    SetKeyPreview(true);
    adjustSize();
}

void TFPrintDialog::showEvent(QShowEvent *event)
{
    TNForm::showEvent(event);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Prepare();
}

// Puts the form in its starting state from the report and the current printer list. It runs at
// each showing, so choices from an earlier run of the same dialog are not kept.
void TFPrintDialog::Prepare()
{
    // Stays off until the end, so that focus changes during the setup cannot raise the invalid
    // value message.
    FValidate = false;
    FIniPageEdit->setText(QStringLiteral("1"));
    FEndPageEdit->setText(QString::number(FReport.PageNumber()));
    FNumCopyEdit->setText(QString::number(FReport.Copies()));
    FDeviceCombo->setCurrentIndex(0);
    FSelectCombo->setCurrentIndex(0);
    FModeCombo->setCurrentIndex(0);
    FOrientCombo->setCurrentIndex(0);
    // A combo already at 0 sends no change signal, so the three handlers are called directly to
    // bring the enabled states in line.
    DeviceChanged();
    ModeChanged();
    RangeChanged();
    // A choice of pages is offered only when the report comes from the preview target and has more
    // than one page; otherwise the selection stays at 0.
    FSelectCombo->setEnabled(FReport.PageNumber() > 1 && FReport.PrintTarget == ptPreview);

    Printers::Refresh();
    {
        // Refilling the list moves the current index, to -1 on clear for instance, and without the
        // blocker each step would reach Printers::SetIndex.
        const QSignalBlocker block(FSelPrinterCombo);
        FSelPrinterCombo->clear();
        FSelPrinterCombo->addItems(Printers::Names());
        FSelPrinterCombo->setCurrentIndex(Printers::Index());
    }
    // The blocked signal did not pass the final index on, so it is sent here; it is -1 when the
    // list is empty.
    Printers::SetIndex(FSelPrinterCombo->currentIndex());
    // Forgets the last Tab of an earlier showing, which would otherwise steer the first entry into
    // the panel.
    FLastTabControl = nullptr;
    FPrintButton->setFocus();
    FValidate = true;
}

// The printer and mode combos are usable only for device 0; their values stay as they are while
// disabled.
void TFPrintDialog::DeviceChanged()
{
    const bool printer = FDeviceCombo->currentIndex() == 0;
    FSelPrinterCombo->setEnabled(printer);
    FModeCombo->setEnabled(printer);
}

// Each change of mode sets the orientation again, to 1 for rendered output and 0 otherwise, so an
// earlier manual choice is lost. It can be edited only for rendered output.
void TFPrintDialog::ModeChanged()
{
    const bool rendered = FModeCombo->currentIndex() == 1;
    FOrientCombo->setEnabled(rendered);
    FOrientCombo->setCurrentIndex(rendered ? 1 : 0);
}

// Only selection 2 opens the page edits. When disabled they keep their numbers, which PrintClick
// still checks and Execute still copies.
void TFPrintDialog::RangeChanged()
{
    const bool fromTo = FSelectCombo->currentIndex() == 2;
    FIniPageEdit->setEnabled(fromTo);
    FEndPageEdit->setEnabled(fromTo);
}

QString TFPrintDialog::Msg(const char *key) const
{
    return FTexts.value(QLatin1String(key));
}

// Zero, empty and unreadable values fail in any edit. The page edits are also checked against each
// other and the page count: with 10 pages, 3 to 2 fails in both, while 3 to 12 fails only in the
// last page.
bool TFPrintDialog::ValidEdit(QLineEdit *edit) const
{
    if (edit->text().trimmed().isEmpty() || value(edit) == 0)
        return false;
    const int pages = FReport.PageNumber();
    if (edit == FIniPageEdit)
        return value(edit) <= value(FEndPageEdit) && value(edit) <= pages;
    if (edit == FEndPageEdit)
        return value(edit) >= value(FIniPageEdit) && value(edit) <= pages;
    return true;
}

bool TFPrintDialog::Validate(QLineEdit *edit)
{
    if (ValidEdit(edit))
        return true;
    // The message comes before setFocus, so the user is back in the faulty edit once the box is
    // closed.
    ReportMessages::inform(Msg("SAlertHeader"), Msg("SInvalidValue"));
    edit->setFocus();
    return false;
}

void TFPrintDialog::PrintClick()
{
    // Stops at the first invalid edit, so one attempt shows one message.
    for (QLineEdit *edit : {FIniPageEdit, FEndPageEdit, FNumCopyEdit}) {
        if (!Validate(edit))
            return;
    }
    if (FDeviceCombo->currentIndex() == 0 && !Printers::Installed()) {
        ReportMessages::inform(Msg("SAlertHeader"), Msg("SNoPrinter"));
        return;
    }
    if (FDeviceCombo->currentIndex() == 1) {
        const QString start =
            FReport.DocumentName.isEmpty() ? Msg("SDefaultFile") : FReport.DocumentName;
        QString name = Zemora::getSaveFileName(
            this, Msg("SDlgTitle"), start, dialogFilter(Msg("SDlgFilter")), QStringLiteral("prn"));
        // Giving up the file choice returns to the open dialog with nothing confirmed.
        if (name.isEmpty())
            return;
        // A name without an extension gets one: "report" becomes "report.prn", while "report.txt"
        // stays unchanged.
        if (QFileInfo(name).suffix().isEmpty())
            name += QLatin1String(".prn");
        FFileName = name;
    }
    FConfirmed = true;
    // Closing takes the focus from the edits, so the check is turned off first.
    FValidate = false;
    SetModalResult(1);
    if (isVisible())
        close();
}

void TFPrintDialog::CancelClick()
{
    FValidate = false;
    FConfirmed = false;
    SetModalResult(2);
    if (isVisible())
        close();
}

bool TFPrintDialog::Execute(TPrinterDialogInfo &info)
{
    // Cleared before the form is shown, so closing it in any way other than PrintClick counts as
    // cancelled.
    FConfirmed = false;
    ShowModal();
    if (!FConfirmed)
        return false;
    info = TPrinterDialogInfo{};
    // The printer's data is filled in first and the controls are copied after it, so the user's
    // choices have the last word.
    Printers::CurrentInfo(info);
    info.destination = FDeviceCombo->currentIndex();
    info.outputMode = FModeCombo->currentIndex();
    info.orientation = FOrientCombo->currentIndex();
    info.range = FSelectCombo->currentIndex();
    // The name is asked for only when the destination is 1; for a printer this is whatever
    // FFileName already held, empty at first.
    info.outputFile = FFileName;
    info.firstPage = value(FIniPageEdit);
    info.lastPage = value(FEndPageEdit);
    info.copies = value(FNumCopyEdit);
    return true;
}

// Entering the panel by Tab: from the print button (Shift+Tab) at its last control, from anywhere
// else at its first. A disabled target leaves the focus where the tab chain put it.
void TFPrintDialog::BorderPanelEnter(QWidget *entered)
{
    // Tab was pressed inside the panel, so this is a move between its controls and not an entry.
    if (FLastTabControl && FBorderPanel->isAncestorOf(FLastTabControl))
        return;
    QWidget *target = FSelPrinterCombo;
    if (FLastTabControl == FPrintButton)
        target = FNumCopyEdit;
    // setFocus brings another FocusIn through eventFilter and back here; then `target` equals
    // `entered` and the redirection ends.
    if (target != entered && target->isEnabled())
        target->setFocus(Qt::TabFocusReason);
}

bool TFPrintDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The key press is seen before the focus moves, so FLastTabControl names the control being
    // left when the FocusIn below arrives.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            FLastTabControl = static_cast<QWidget *>(watched);
    }
    if (event->type() == QEvent::FocusIn && watched->isWidgetType() &&
        FBorderPanel->isAncestorOf(static_cast<QWidget *>(watched))) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            BorderPanelEnter(static_cast<QWidget *>(watched));
    }
    // The borderless form is dragged by its caption, header or background.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
        (watched == this || watched == FHeaderLabel ||
         watched == findChild<QLabel *>(QStringLiteral("FCaptionLabel")))) {
        // The native window may not exist yet, hence the test; the window system then carries out
        // the whole drag.
        if (QWindow *w = windowHandle())
            w->startSystemMove();
    }
    // Checks a number as soon as its edit is left. Validate puts the focus back on a faulty one.
    if (event->type() == QEvent::FocusOut && FValidate &&
        (watched == FIniPageEdit || watched == FEndPageEdit || watched == FNumCopyEdit)) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Leaving the edit, not the window (a message box taking the focus); the cancel button
        // taking the focus closes the dialog unchecked.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            QApplication::focusWidget() != FCancelButton)
            Validate(static_cast<QLineEdit *>(watched));
    }
    // Escape cancels from any control of the form and goes no further.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        CancelClick();
        return true;
    }
    return TNForm::eventFilter(watched, event);
}
