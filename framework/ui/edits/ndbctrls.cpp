/*
 * Binds edits and memos to one field of a dataset, in both directions. TNFieldLink listens to the
 * dataset and calls its control back, for the state, which decides read-only, and for the data,
 * which reloads the text. On the way back, modified text is checked and written when the control
 * is left or when the dataset asks for pending input. A refused number leaves by an abort, with
 * the text still marked as modified. The field is looked up by name at each use, so nothing is
 * rebound when the dataset closes or reopens.
 */
#include "ui/edits/ndbctrls.h"

#include "core/db/ndataset.h"
#include "core/db/nfield.h"
#include "ui/edits/nfailvalidation.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMimeData>
#include <QPainter>

namespace {

// The caption the user reads for `control`: its buddy label's, else that of the label laid out
// just before it; empty when none.
QString captionOf(const QWidget *control)
{
    // A null control or one without a parent has no caption, so the callers fall back on the
    // field's own label.
    const QWidget *parent = control ? control->parentWidget() : nullptr;
    if (!parent)
        return {};
    // All sibling labels are searched for a buddy first, so an explicit buddy wins over a label
    // that merely stands next to the control. The "&" marks the shortcut letter: "&Nome" is
    // returned as "Nome".
    for (const QLabel *label : parent->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (label->buddy() == control)
            return label->text().remove(QLatin1Char('&'));
    const QLayout *layout = parent->layout();
    // indexOf gives -1 for a control that is not directly in this layout and 0 for the first item;
    // neither has a predecessor. A spacer before the control has no widget, and the cast then
    // yields null.
    const int at = layout ? layout->indexOf(control) : -1;
    const QLayoutItem *before = at > 0 ? layout->itemAt(at - 1) : nullptr;
    if (const auto *label = qobject_cast<const QLabel *>(before ? before->widget() : nullptr))
        return label->text().remove(QLatin1Char('&'));
    return {};
}

} // namespace

QString FieldCaption(const TNField &field, const QWidget *control)
{
    const QString name = captionOf(control);
    return name.isEmpty() ? field.DisplayLabel() : name;
}

QString FieldOverflowMessage(const TNField &field, const QWidget *control)
{
    return QStringLiteral("O valor informado em \"%1\" é maior do que o campo comporta.")
        .arg(FieldCaption(field, control));
}

// --- TNFieldLink ----------------------------------------------------------------------------

TNFieldLink::TNFieldLink(QWidget *control, std::function<void()> onDataChange,
                         std::function<void()> onStateChange)
    : m_control(control), m_onDataChange(std::move(onDataChange)),
      m_onStateChange(std::move(onStateChange))
{
}

// The connections have the control as context, but their lambdas use this link. As a member, the
// link dies before the control's QObject base, so a signal in between would reach a destroyed
// link.
TNFieldLink::~TNFieldLink()
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        QObject::disconnect(c);
}

TNQuery *TNFieldLink::DataSet() const
{
    return m_dataSet;
}

void TNFieldLink::SetDataSet(TNQuery *dataSet)
{
    // When the dataset is deleted, the QPointer turns null by itself. Setting null then looks like
    // no change, and the second condition still gets the stale connections cleared out. Setting
    // the same live dataset again only refreshes.
    if (dataSet != m_dataSet || (!dataSet && !m_connections.isEmpty())) {
        m_dataSet = dataSet;
        bind();
    }
    refresh();
}

void TNFieldLink::SetDataField(const QString &name)
{
    // The connections ask for the field by its name when they fire: only the value is shown again.
    m_dataField = name;
    refresh();
}

// The lookup is repeated at each call, so do not keep the pointer across a close of the dataset.
TNField *TNFieldLink::Field() const
{
    if (!m_dataSet || !m_dataSet->Active() || m_dataField.isEmpty())
        return nullptr;
    return m_dataSet->FindField(m_dataField);
}

// Says nothing about the field: the dataset may be editing while Field() is null, so callers test
// both.
bool TNFieldLink::Editing() const
{
    return m_dataSet && m_dataSet->IsEditing();
}

void TNFieldLink::WriteText(const QString &text) const
{
    // Without a field the text is dropped silently.
    if (TNField *field = Field())
        WriteFieldText(m_control, *field, text);
}

void WriteFieldText(QWidget *control, TNField &field, const QString &text)
{
    if (text.isEmpty()) {
        field.Clear();
        return;
    }
    // The check comes before the write, so a refused number leaves the field's old value
    // untouched.
    CheckFieldText(control, field, text);
    field.SetAsString(text);
}

void CheckFieldText(QWidget *control, const TNField &field, const QString &text)
{
    // Blank text and fields that are not numeric pass unjudged. FailValidation leaves by an abort,
    // so the range test further down only sees a value that was read properly.
    if (!text.trimmed().isEmpty() &&
        (IsIntegerType(field.DataType()) || IsFloatType(field.DataType()))) {
        bool ok = false;
        const QVariant value = field.FromText(text, &ok);
        if (!ok) {
            // A number past the range of the field's type is too large; anything else no number.
            bool number = false;
            // Reads with Brazilian separators, so "1.234,56" is 1234.56. "abc" is no number even
            // here and gets the other message.
            QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(text.trimmed(), &number);
            FailValidation(control, number ? FieldOverflowMessage(field, control)
                                           : QStringLiteral("Valor inválido."));
        }
        // A value may read correctly and still be too large for the column.
        if (!field.Holds(value))
            FailValidation(control, FieldOverflowMessage(field, control));
    }
}

void TNFieldLink::SetOnUpdateRecord(std::function<void()> onUpdateRecord)
{
    // The dataset's request reads the handler when it comes: nothing to connect or show again.
    m_onUpdateRecord = std::move(onUpdateRecord);
}

void TNFieldLink::bind()
{
    // The old dataset is let go first; otherwise the control would keep reacting to it as well as
    // to the new one.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        QObject::disconnect(c);
    m_connections.clear();
    if (m_dataSet) {
        TNQuery *dataSet = m_dataSet;
        m_connections << QObject::connect(dataSet, &TNQuery::dataChanged, m_control,
                                          [this](TNField *field) {
                                              // A null field stands for a change not tied to one
                                              // field, so it reloads too; a change of another
                                              // field is ignored.
                                              if (!field || field == Field())
                                                  m_onDataChange();
                                          });
        // State goes before data, and both are needed: the edit picks plain or display text by the
        // editing state, and opening or closing changes what Field() returns.
        m_connections << QObject::connect(dataSet, &TNQuery::stateChanged, m_control, [this] {
            m_onStateChange();
            m_onDataChange();
        });
        m_connections << QObject::connect(dataSet, &TNQuery::updateRecordRequested, m_control,
                                          [this] {
                                              // The handler is optional, and calling an empty
                                              // std::function would throw.
                                              if (m_onUpdateRecord)
                                                  m_onUpdateRecord();
                                          });
        // Qt clears QPointers before it emits destroyed, so Field() is already null here and the
        // control ends up empty and read-only.
        m_connections << QObject::connect(dataSet, &QObject::destroyed, m_control, [this] {
            m_onStateChange();
            m_onDataChange();
        });
    }
}

void TNFieldLink::refresh()
{
    m_onStateChange();
    m_onDataChange();
}

// --- TNCustomDBEdit -------------------------------------------------------------------------

TNCustomDBEdit::TNCustomDBEdit(QWidget *parent)
    : TNLineEdit(parent, true), m_link(
                                    this,
                                    [this] {
                                        applyFieldSize();
                                        DataChange();
                                    },
                                    [this] { updateReadOnly(); })
{
    m_link.SetOnUpdateRecord([this] { UpdateRecord(); });
    // No dataset is set yet and the link has not called back, so this makes a new edit start
    // read-only.
    updateReadOnly();
}

void TNCustomDBEdit::SetReadOnly(bool readOnly)
{
    // Keeps the form's own wish apart from the widget's read-only state, which is recomputed from
    // it together with the dataset and the field.
    m_readOnly = readOnly;
    updateReadOnly();
}

void TNCustomDBEdit::updateReadOnly()
{
    const TNField *field = m_link.Field();
    setReadOnly(m_readOnly || !m_link.Editing() || !field || field->ReadOnly());
}

void TNCustomDBEdit::applyFieldSize()
{
    // A text field's size, or the longest number its column holds, bounds the edit (a shorter
    // length the form set stays); masked edits take their length from the mask.
    const TNField *field = m_link.Field();
    if (!field || IsMasked())
        return;
    const int length = IsTextType(field->DataType()) ? field->Size() : field->NumberLength();
    // Only ever narrows the limit: with a field size of 10, a form length of 20 becomes 10 and a
    // form length of 5 stays 5. A length of 0 from the field sets no bound.
    if (length > 0 && (MaxLength() == 0 || MaxLength() > length))
        SetMaxLength(length);
}

bool TNCustomDBEdit::acceptsChar(QChar c) const
{
    // The characters of a number, on a number field; any other field takes every character.
    const TNField *field = m_link.Field();
    // Unprintable characters such as Backspace must pass, or the edit could not be corrected.
    if (!field || IsMasked() || !c.isPrint())
        return true;
    const bool integer = IsIntegerType(field->DataType());
    if (!integer && !IsFloatType(field->DataType()))
        return true;
    // Looks at one character without its position, so "1-2" can be typed; CheckFieldText judges
    // the whole text before it is written.
    return (c.isDigit() && c.unicode() < 128) || c == u'-' || c == u'+' ||
           (!integer && (c == u',' || c == u'.'));
}

void TNCustomDBEdit::DataChange()
{
    const TNField *field = m_link.Field();
    if (!field) {
        SetText(QString());
        return;
    }
    // The mask is set before the text, so the text is laid out by the mask it belongs to.
    if (EditMask() != field->EditMask())
        SetEditMask(field->EditMask());
    const QString text =
        IsFieldFocused() && m_link.Editing() ? field->AsString() : field->DisplayText();
    // An equal, unmodified text is left alone, which keeps cursor and selection. A modified one is
    // set again even when equal, so that it no longer counts as typed.
    if (text != Text() || isModified())
        SetText(text);
}

void TNCustomDBEdit::SetMask(const QString &editMask)
{
    SetEditMask(editMask);
    DoMaskChange();
}

void TNCustomDBEdit::DoMaskChange()
{
    // A field the dataset declares takes the mask also while it is closed: the edit's mask
    // follows its field's once the dataset opens.
    TNQuery *dataSet = m_link.DataSet();
    TNField *field = m_link.Field();
    if (!field && dataSet && !m_link.DataField().isEmpty())
        field = dataSet->FindField(m_link.DataField());
    // An edit without a mask does not erase the mask of the field.
    if (!field || !IsMasked())
        return;
    const TNFieldType type = field->DataType();
    // Without this copy, the next DataChange would put the field's old mask back on the edit.
    // Fields of other types keep their own.
    if ((type == TNFieldType::String || type == TNFieldType::Date ||
         type == TNFieldType::DateTime) &&
        field->EditMask() != EditMask())
        field->SetEditMask(EditMask());
}

void TNCustomDBEdit::UpdateRecord()
{
    if (!isModified() || !m_link.Editing())
        return;
    m_link.WriteText(Text()); // a refused number stays typed, still to be written
    setModified(false);
}

// Only checks; the write follows in DoExit. A refusal here skips the base call and so the rest of
// the exit.
void TNCustomDBEdit::DoBeforeExit(bool &validate)
{
    // A number its field cannot take is refused before the form's own checks look it up.
    if (isModified() && m_link.Editing())
        if (const TNField *field = m_link.Field())
            CheckFieldText(this, *field, Text());
    TNLineEdit::DoBeforeExit(validate);
}

void TNCustomDBEdit::DoExit()
{
    // Writing must come before the reload, which would otherwise replace the typed text with the
    // field's old value.
    UpdateRecord();
    if (m_link.Field())
        DataChange(); // the display text again
    TNLineEdit::DoExit();
}

void TNCustomDBEdit::focusInEvent(QFocusEvent *event)
{
    // Taken before the base call, which may enter the field. A focus that returns to an already
    // entered edit must not reload it, and neither must one that finds typed text still waiting.
    const bool wasEntered = IsFieldFocused();
    TNLineEdit::focusInEvent(event);
    if (wasEntered || !IsFieldFocused() || !m_link.Field() || !m_link.Editing() || isModified())
        return;
    // Entered while editing: the field's plain text in place of its display text.
    const QString shown = text();
    DataChange();
    // Replacing the text loses the selection made on entry, so it is made again. After a mouse
    // click the cursor is left alone.
    if (text() != shown && AutoSelect && event->reason() != Qt::MouseFocusReason)
        selectAll();
}

void TNCustomDBEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_link.Field()) {
        // Typed text is discarded and the field's value shown again. Without a field, Esc goes to
        // the base class.
        DataChange();
        selectAll();
        event->accept();
        return;
    }
    if (!isReadOnly() && event->text().size() == 1 && !acceptsChar(event->text().at(0)) &&
        !(event->modifiers() & Qt::ControlModifier)) {
        // Accepting the event without passing it on drops the character and also keeps it from
        // reaching the parent widget. Ctrl combinations get past this filter.
        event->accept(); // no character of this field's kind
        return;
    }
    TNLineEdit::keyPressEvent(event);
}

// --- TNCustomDBEditBtn ----------------------------------------------------------------------

TNCustomDBEditBtn::TNCustomDBEditBtn(QWidget *parent)
    : TNCustomDBEdit(parent), m_button(this, false, [this] { DoButtonClick(); })
{
}

bool TNCustomDBEditBtn::EnterPressed()
{
    // Enter is taken only from a blank edit with a handler and a dataset being edited; otherwise
    // false leaves it to its usual use. OnButtonClick is called directly, so an override of
    // DoButtonClick is not reached from here.
    if (!Text().trimmed().isEmpty() || !OnButtonClick || !Editing())
        return false;
    OnButtonClick(this);
    return true;
}

void TNCustomDBEditBtn::DoButtonClick()
{
    if (OnButtonClick)
        OnButtonClick(this);
}

void TNCustomDBEditBtn::resizeEvent(QResizeEvent *event)
{
    TNCustomDBEdit::resizeEvent(event);
    m_button.Place();
}

// --- TNCustomMemo ---------------------------------------------------------------------------

TNCustomMemo::TNCustomMemo(QWidget *parent) : QPlainTextEdit(parent), TNFieldControl(this)
{
    setTabChangesFocus(true); // Tab leaves the memo, as in every other field
    setFrameShape(QFrame::NoFrame);
    // The margins keep the viewport, where the text is painted, off the border on which event()
    // draws the bevel.
    setViewportMargins(FlatBevelWidth, FlatBevelWidth, FlatBevelWidth, FlatBevelWidth);
    ApplyColor();
}

bool TNCustomMemo::event(QEvent *event)
{
    // Polish does not arrive through changeEvent, so it is handed to the field code here.
    if (event->type() == QEvent::Polish)
        FieldEvent(event);
    const bool result = QPlainTextEdit::event(event);
    // Drawn after the base class has painted, so that the bevel ends up on top.
    if (event->type() == QEvent::Paint) {
        QPainter painter(this);
        DrawFlatBevel(painter, rect());
    }
    return result;
}

void TNCustomMemo::focusInEvent(QFocusEvent *event)
{
    // A suppressed focus reaches neither Qt's handler nor the field code.
    if (FocusInSuppressed())
        return;
    QPlainTextEdit::focusInEvent(event);
    FieldFocusIn(event);
}

void TNCustomMemo::focusOutEvent(QFocusEvent *event)
{
    // When FieldFocusOut returns true, Qt's own handling of the loss is left out.
    if (!FieldFocusOut(event))
        QPlainTextEdit::focusOutEvent(event);
}

void TNCustomMemo::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    FieldEvent(event);
}

QString TNCustomMemo::fitting(const QString &text) const
{
    if (m_maxLength <= 0)
        return text;
    // The selection will be replaced, so it does not count: with a limit of 10 and 8 characters of
    // which 3 are selected, 5 are kept and 5 more fit. The program may have set a longer text,
    // which makes the difference negative, hence the floor of 0.
    const qsizetype kept = toPlainText().size() - textCursor().selectedText().size();
    return text.left(std::max<qsizetype>(0, m_maxLength - kept));
}

void TNCustomMemo::keyPressEvent(QKeyEvent *event)
{
    if (m_maxLength > 0 && !isReadOnly()) {
        // Enter carries a carriage return as its text, which is not printable, so it is counted as
        // the one line break it inserts. Other unprintable keys, such as Backspace, work even in a
        // full memo.
        const bool newLine = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const QString typed = newLine ? QStringLiteral("\n") : event->text();
        if (!typed.isEmpty() && (newLine || typed.at(0).isPrint()) &&
            fitting(typed).size() < typed.size()) {
            event->accept(); // full: the character is dropped
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TNCustomMemo::insertFromMimeData(const QMimeData *source)
{
    if (m_maxLength <= 0 || !source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // Too long a paste is cut to what fits instead of being refused. insertText replaces the
    // selection, just as fitting() counted it.
    textCursor().insertText(fitting(source->text()));
    ensureCursorVisible();
}

// --- TNCustomDBMemo -------------------------------------------------------------------------

TNCustomDBMemo::TNCustomDBMemo(QWidget *parent)
    : TNCustomMemo(parent), m_link(
                                this,
                                [this] {
                                    applyFieldSize();
                                    DataChange();
                                },
                                [this] { updateReadOnly(); })
{
    // textChanged also fires when the program sets the text, so DataChange has to clear the flag
    // after loading.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { m_modified = true; });
    m_link.SetOnUpdateRecord([this] { UpdateRecord(); });
    updateReadOnly();
}

void TNCustomDBMemo::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    updateReadOnly();
}

void TNCustomDBMemo::updateReadOnly()
{
    const TNField *field = m_link.Field();
    setReadOnly(m_readOnly || !m_link.Editing() || !field || field->ReadOnly());
}

void TNCustomDBMemo::applyFieldSize()
{
    // As the edit: a shorter length the form set stays.
    const TNField *field = m_link.Field();
    // Unlike the edit, the memo takes no limit from a number field.
    if (!field || !IsTextType(field->DataType()) || field->Size() <= 0)
        return;
    if (MaxLength() == 0 || MaxLength() > field->Size())
        SetMaxLength(field->Size());
}

void TNCustomDBMemo::DataChange()
{
    const TNField *field = m_link.Field();
    const QString text = field ? field->AsString() : QString();
    // setPlainText resets the cursor and the undo history, so an equal text is not set again.
    if (text != toPlainText())
        setPlainText(text);
    // Must stay after setPlainText, whose textChanged has just raised the flag; otherwise a loaded
    // value would be written back as if typed.
    m_modified = false;
}

void TNCustomDBMemo::UpdateRecord()
{
    if (!m_modified || !m_link.Editing())
        return;
    m_link.WriteText(toPlainText());
    // Reached only when the write went through: a refusal leaves earlier, and the text stays
    // pending.
    m_modified = false;
}

void TNCustomDBMemo::DoExit()
{
    // The field is written before the base exit code runs, so that code finds the new value in it.
    UpdateRecord();
    TNCustomMemo::DoExit();
}

void TNCustomDBMemo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_link.Field()) {
        // Restores the field's value and clears the modified flag, so leaving the memo afterwards
        // writes nothing.
        DataChange();
        event->accept();
        return;
    }
    TNCustomMemo::keyPressEvent(event);
}
