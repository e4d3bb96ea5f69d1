/*
 * A modal editor for plain text files. The New, Open and close paths first call AskSave, which
 * only returns a decision; the caller then saves, goes on or stops, and drops the text only if a
 * requested save succeeded. Unsaved text is tracked twice, by the document's modified flag and by
 * FSaved, which also drives the save button, and both must agree before a question is asked. Files
 * are written with CRLF line ends and a final line break, which loading takes off again.
 */
#include "ui/apps/app_note.h"

#include "core/common/nencoding.h"
#include "core/common/nfiles.h"
#include "core/common/ni18n.h"
#include "core/kernel/nmessages.h"
#include "ui/forms/modalpresenter.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/graphics/nimage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStringDecoder>
#include <QVBoxLayout>

// Read whenever a file dialog opens, so a new value takes effect at the next one. Saving or
// opening a file elsewhere does not change it.
QString TNoteForm::InitialFolder = QDir::homePath();

namespace {
// The size is in pixels, not points, so it does not follow the screen's DPI setting.
QFont uiFont(int pixelSize)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    return f;
}

TNTileImagePushButton *pictureButton(QWidget *parent, const char *name, const char *picture)
{
    auto *b = new TNTileImagePushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(42, 42);
    b->SetCenter(true);
    b->SetPushEffect(true);
    b->ImageBrush().SetImageUp(QString::fromLatin1(picture));
    b->SetSingleStateImage(true); // the same picture focused, hovered and pressed
    SetTag(b, SchemeTag);
    return b;
}

QFrame *separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFixedWidth(1);
    return line;
}

// "Name|*.ext|Name|*.*" as a Qt file-dialog filter.
QString qtFilter(const QString &filter)
{
    // The parts come in pairs of name and patterns, and an unpaired last part is ignored.
    // "Text|*.txt;*.log|All|*.*" becomes "Text (*.txt *.log);;All (*.*)".
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out += parts[i] + QStringLiteral(" (") +
               QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
    return out.join(QStringLiteral(";;"));
}

QString withoutFolder(const QString &fileName)
{
    return QFileInfo(fileName).fileName();
}

// UTF-8 when the bytes are valid UTF-8, otherwise the Windows-1252 text of older files.
QString decodeText(const QByteArray &data)
{
    // The decoder does its work when the result is assigned to the string, so hasError can only be
    // asked afterwards. The bytes E9 74 are not valid UTF-8, for example, and are read again as
    // Windows-1252, giving "ét".
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(data);
    if (utf8.hasError())
        text = FromWindows1252(data);
    // The editor works with single line feeds, and OpenNote looks for one at the end of the text.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}
} // namespace

TNoteForm::TNoteForm(QWidget *owner) : TAppBaseForm(owner)
{
    setObjectName(QStringLiteral("TNoteForm"));
    SetTag(FBottomBorder, SchemeTag);

    FNewButton = pictureButton(FTopArea, "FNewButton", "COM_ICON_NEW48");
    FOpenButton = pictureButton(FTopArea, "FOpenButton", "COM_ICON_OPEN48");
    FSaveButton = pictureButton(FTopArea, "FSaveButton", "COM_ICON_SAVE48");
    // Unlike the other two buttons, this one needs its own disabled picture, so the single-state
    // mode is switched off and the down and hover pictures are set by hand.
    FSaveButton->SetSingleStateImage(false);
    FSaveButton->ImageBrush().SetImageDown(QStringLiteral("COM_ICON_SAVE48"));
    FSaveButton->ImageBrush().SetImageHover(QStringLiteral("COM_ICON_SAVE48"));
    FSaveButton->ImageBrush().SetImageDisabled(QStringLiteral("COM_ICON_SAVE_DISABLED48"));
    AddTopButton(separator(FTopArea));
    AddTopButton(FNewButton);
    AddTopButton(FOpenButton);
    AddTopButton(FSaveButton);
    AddTopButton(separator(FTopArea));

    FMemo = new QPlainTextEdit(FClient);
    FMemo->setObjectName(QStringLiteral("FMemo"));
    FMemo->setFrameShape(QFrame::NoFrame);
    FMemo->setFont(uiFont(19));
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette mp = FMemo->palette();
    mp.setColor(QPalette::Text, QColor(0x66, 0x66, 0x66));
    FMemo->setPalette(mp);

    auto *status = new QWidget(FClient);
    status->setObjectName(QStringLiteral("FStatus"));
    FStatusImage = new TNImage(status);
    FStatusImage->setObjectName(QStringLiteral("FStatusImage"));
    FStatusImage->setFixedSize(24, 24);
    FStatusImage->SetCenter(true);
    FStatusImage->LoadPNGFromResourceName(QStringLiteral("COM_ICON_EDITING24"));
    FTitle = new QLabel(status);
    FTitle->setObjectName(QStringLiteral("FTitle"));
    auto *strip = new QHBoxLayout(status);
    strip->setContentsMargins(4, 2, 4, 2);
    strip->addWidget(FStatusImage);
    strip->addWidget(FTitle, 1);

    auto *layout = new QVBoxLayout(FClient);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FMemo, 1);
    layout->addWidget(status);

    // Only the change to modified is passed on. Undoing back to the saved text clears the
    // document's flag but leaves FSaved false, so AskSave and SaveClick test both.
    QObject::connect(FMemo->document(), &QTextDocument::modificationChanged, this,
                     [this](bool modified) {
                         if (modified)
                             SetSaved(false);
                     });
    QObject::connect(FNewButton, &QAbstractButton::clicked, this, [this] { NewClick(); });
    QObject::connect(FOpenButton, &QAbstractButton::clicked, this, [this] { OpenClick(); });
    QObject::connect(FSaveButton, &QAbstractButton::clicked, this, [this] { SaveClick(); });
    // GoOn leaves canClose as it came. With SaveFirst the form closes only if the note was really
    // written; a cancelled file dialog keeps it open.
    OnCloseQuery = [this](bool &canClose) {
        switch (AskSave()) {
        case SaveFirst:
            canClose = SaveNote();
            break;
        case GoOn:
            break;
        case Stop:
            canClose = false;
            break;
        }
    };

    NFormCreate();
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->geometry();
        // Leaves a margin and centres the form: on a 1920 x 1080 screen at the origin it becomes
        // 1770 x 880 and moves to (75, 100).
        resize(area.width() - 150, area.height() - 200);
        move(area.center() - rect().center());
    }
    NewNote();
}

QString TNoteForm::Text(const char *key) const
{
    return Ti18n(QStringLiteral("APP_NOTE")).Get(QString::fromLatin1(key));
}

void TNoteForm::LoadTexts()
{
    TAppBaseForm::LoadTexts();
    const Ti18n texts(QStringLiteral("APP_NOTE"));
    FCaption->setText(texts.Get(QStringLiteral("SCaption")));
    FNewButton->setToolTip(texts.Get(QStringLiteral("SNewHint")));
    FOpenButton->setToolTip(texts.Get(QStringLiteral("SOpenHint")));
    FSaveButton->setToolTip(texts.Get(QStringLiteral("SSaveHint")));
    SetIcon(QStringLiteral("APP_ICON_NOTE"));
}

// Sole place that sets FSaved after construction, which keeps the save button enabled exactly
// while FSaved is false.
void TNoteForm::SetSaved(bool value)
{
    FSaved = value;
    FSaveButton->setEnabled(!value);
}

// FFileName receives a translated placeholder, not a path; SaveNote later proposes it as the file
// name.
void TNoteForm::NewNote()
{
    FFileName = Text("SEmpty");
    FTitle->setText(FFileName);
    FMemo->clear();
    // The flags are reset after the text is cleared, since a change to the document may report it
    // as modified and set FSaved to false.
    FMemo->document()->setModified(false);
    SetSaved(true);
}

// Saves nothing itself. Any answer other than drYes or drCancel means GoOn, so the caller drops
// the text.
TNoteForm::TAskResult TNoteForm::AskSave()
{
    if (!FMemo->document()->isModified() || FSaved)
        return GoOn;
    switch (ShowDialog(FormatMessage(Text("SChanged"), {withoutFolder(FFileName)}),
                       Text("SAlertHeader"), doYesNoCancel, diQuestion, dbDefault, dsDefault)) {
    case drYes:
        return SaveFirst;
    case drCancel:
        return Stop;
    default:
        return GoOn;
    }
}

// Asks for a name on every save, also for a note that already has a file; cancelling changes
// nothing. An absolute FFileName overrides InitialFolder, so an opened note proposes its own path.
bool TNoteForm::SaveNote()
{
    // A new note proposes its placeholder name in the initial folder.
    const QString proposed = QFileInfo(QDir(InitialFolder), FFileName).filePath();
    QString name = Zemora::getSaveFileName(this, Text("SSaveTitle"), proposed,
                                           qtFilter(Text("SFilter")), QStringLiteral("txt"));
    if (name.isEmpty())
        return false;
    // "list" becomes "list.txt", while "list.md" and "v1.2" already count as having a suffix and
    // stay as typed.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".txt");
    FFileName = name;
    QString text = FMemo->toPlainText();
    // "a\nb" is written as "a\r\nb\r\n"; an empty note gives an empty file, without a line break.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (!text.isEmpty())
        text += QStringLiteral("\r\n");
    // Whole or not at all: a note that cannot be saved leaves the earlier file as it was.
    if (!WriteWholeFile(name, text.toUtf8())) {
        // Both flags are left alone, so the text still counts as unsaved, and the false result
        // stops the caller from clearing the editor or closing.
        ShowDialog(FormatMessage(Text("SSaveError"), {withoutFolder(name)}), Text("SAlertHeader"),
                   doOk, diStop, dbDefault, dsDefault);
        return false;
    }
    FMemo->document()->setModified(false);
    // Needed besides setModified, whose signal handler ignores the change back to unmodified.
    SetSaved(true);
    FTitle->setText(withoutFolder(name));
    return true;
}

// A cancelled dialog returns before the editor is touched. Does not ask about unsaved text;
// OpenClick does that first.
void TNoteForm::OpenNote()
{
    const QString name =
        Zemora::getOpenFileName(this, Text("SOpenTitle"), InitialFolder, qtFilter(Text("SFilter")));
    if (name.isEmpty())
        return;
    FFileName = name;
    Wait.Show(FormatMessage(Text("SOpening"), {withoutFolder(name)}), false);
    FMemo->clear();
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        // The wait window goes before the error box is shown.
        Wait.Hide();
        FMemo->document()->setModified(false);
        ShowDialog(FormatMessage(Text("SOpenError"), {withoutFolder(name)}), Text("SAlertHeader"),
                   doOk, diStop, dbDefault, dsDefault);
        return;
    }
    QString text = decodeText(file.readAll());
    // Takes off one line break, the one SaveNote adds, so saving and reopening does not lengthen
    // the note. Further empty lines at the end are kept.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    FMemo->setPlainText(text);
    FTitle->setText(withoutFolder(name));
    Wait.Hide();
}

// If the save fails or is cancelled, the present note stays in the editor.
void TNoteForm::NewClick()
{
    switch (AskSave()) {
    case SaveFirst:
        if (SaveNote())
            NewNote();
        break;
    case GoOn:
        NewNote();
        break;
    case Stop:
        break;
    }
}

void TNoteForm::OpenClick()
{
    switch (AskSave()) {
    case SaveFirst:
        if (SaveNote())
            OpenNote();
        break;
    case GoOn:
        OpenNote();
        break;
    case Stop:
        break;
    }
}

void TNoteForm::SaveClick()
{
    if (FMemo->document()->isModified() && !FSaved)
        SaveNote();
}

void ExecuteNotepad()
{
    TNoteForm form;
    form.ShowModal();
}
