#pragma once

#include "ui/edits/nctrls.h"

#include <QPlainTextEdit>
#include <QPointer>

class TNField;
class TNQuery;

// Writes `text` into `field` as a control bound to it does (an empty text as NULL); a number that
// does not read as one, or that the field's column cannot hold, is refused in `control`: its
// message, the focus back on it and the silent abort.
void WriteFieldText(QWidget *control, TNField &field, const QString &text);
// The refusal of WriteFieldText alone, nothing written.
void CheckFieldText(QWidget *control, const TNField &field, const QString &text);

// The name the user reads for `field`: the caption of the label that names `control` (its
// buddy), else the field's display label.
QString FieldCaption(const TNField &field, const QWidget *control = nullptr);
// The message of a value too large for `field`'s column, naming the field by the caption of the
// label that names `control` (its buddy), else by the field's display label.
QString FieldOverflowMessage(const TNField &field, const QWidget *control = nullptr);

// The binding of a data-aware control to one field of a dataset: the control is told when the
// field's value or the current row changes and when the dataset's state changes.
class TNFieldLink
{
public:
    TNFieldLink(QWidget *control, std::function<void()> onDataChange,
                std::function<void()> onStateChange);
    ~TNFieldLink();
    TNFieldLink(const TNFieldLink &) = delete;
    TNFieldLink &operator=(const TNFieldLink &) = delete;

    TNQuery *DataSet() const;
    void SetDataSet(TNQuery *dataSet);
    QString DataField() const { return m_dataField; }
    void SetDataField(const QString &name);
    // nullptr without a dataset, while it is closed or when it has no such field.
    TNField *Field() const;
    // The dataset is in edit or insert state.
    bool Editing() const;
    // Writes a control's text into the field (an empty text as NULL). A number that does not
    // read as one, or that the field's column cannot hold, is refused in the control: its
    // message, the focus back on it and the silent abort.
    void WriteText(const QString &text) const;
    // Runs when the dataset is about to post (the control writes its pending text).
    void SetOnUpdateRecord(std::function<void()> onUpdateRecord);

private:
    void bind();
    void refresh();

    QWidget *m_control;
    std::function<void()> m_onDataChange;
    std::function<void()> m_onStateChange;
    std::function<void()> m_onUpdateRecord;
    QPointer<TNQuery> m_dataSet;
    QString m_dataField;
    QList<QMetaObject::Connection> m_connections;
};

// The data-aware edit: shows its field (the field's display text while not being edited), is
// read-only unless the dataset is in edit or insert state, writes a changed text into the field
// when it is left (before OnExit) and takes it back from the field on Esc. Its edit mask follows
// the field's; SetMask copies a new mask into the field. An unmasked edit on a text field takes
// no more characters than the field's size; on a number field, no more than its column holds and
// only the characters of a number.
class TNCustomDBEdit : public TNLineEdit
{
    Q_OBJECT

public:
    explicit TNCustomDBEdit(QWidget *parent = nullptr);

    TNQuery *DataSet() const { return m_link.DataSet(); }
    void SetDataSet(TNQuery *dataSet) { m_link.SetDataSet(dataSet); }
    QString DataField() const { return m_link.DataField(); }
    void SetDataField(const QString &name) { m_link.SetDataField(name); }
    TNField *Field() const { return m_link.Field(); }
    bool Editing() const { return m_link.Editing(); }

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    void SetMask(const QString &editMask);
    // Writes a changed text into the field now.
    void UpdateRecord();

protected:
    // Copies the edit's mask into a string, date or date-time field of an open dataset.
    virtual void DoMaskChange();
    virtual void DataChange();
    void DoBeforeExit(bool &validate) override;
    void DoExit() override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateReadOnly();
    void applyFieldSize();
    bool acceptsChar(QChar c) const;

    TNFieldLink m_link;
    bool m_readOnly = false;
};

class TNDBEdit : public TNCustomDBEdit
{
    Q_OBJECT

public:
    using TNCustomDBEdit::TNCustomDBEdit;
};

// The data-aware edit with the embedded button; Enter on it fires OnButtonClick only while the
// dataset is in edit or insert state.
class TNCustomDBEditBtn : public TNCustomDBEdit, public TNEnterConsumer
{
    Q_OBJECT

public:
    explicit TNCustomDBEditBtn(QWidget *parent = nullptr);

    NotifyEvent OnButtonClick;

    TSpeedButtonBase *Button() const { return m_button.Button(); }
    bool ButtonVisible() const { return m_button.Visible(); }
    void SetButtonVisible(bool visible) { m_button.SetVisible(visible); }
    void SetGlyph(const QPixmap &glyph) { m_button.SetGlyph(glyph); }
    void SetNumGlyphs(int count) { m_button.SetNumGlyphs(count); }

    bool EnterPressed() override;

protected:
    virtual void DoButtonClick();
    void resizeEvent(QResizeEvent *event) override;

private:
    TNEditButton m_button;
};

// The framework's memo: the field-exit protocol without request-info, and a MaxLength (0: none)
// that typing and pasting cannot pass (a longer text set by the program stays whole).
class TNCustomMemo : public QPlainTextEdit, public TNFieldControl
{
    Q_OBJECT

public:
    explicit TNCustomMemo(QWidget *parent = nullptr);

    QString Text() const { return toPlainText(); }
    void SetText(const QString &text) { setPlainText(text); }
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int length) { m_maxLength = std::max(0, length); }

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // What a typed or pasted `text` may add in place of the selection without passing MaxLength.
    QString fitting(const QString &text) const;

    int m_maxLength = 0;
};

class TNMemo : public TNCustomMemo
{
    Q_OBJECT

public:
    using TNCustomMemo::TNCustomMemo;
};

// The data-aware memo, bound like TNCustomDBEdit; a text field's size bounds it as it bounds the
// edit.
class TNCustomDBMemo : public TNCustomMemo
{
    Q_OBJECT

public:
    explicit TNCustomDBMemo(QWidget *parent = nullptr);

    TNQuery *DataSet() const { return m_link.DataSet(); }
    void SetDataSet(TNQuery *dataSet) { m_link.SetDataSet(dataSet); }
    QString DataField() const { return m_link.DataField(); }
    void SetDataField(const QString &name) { m_link.SetDataField(name); }
    TNField *Field() const { return m_link.Field(); }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    void UpdateRecord();

protected:
    virtual void DataChange();
    void DoExit() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateReadOnly();
    void applyFieldSize();

    TNFieldLink m_link;
    bool m_readOnly = false;
    bool m_modified = false;
};

class TNDBMemo : public TNCustomDBMemo
{
    Q_OBJECT

public:
    using TNCustomDBMemo::TNCustomDBMemo;
};
