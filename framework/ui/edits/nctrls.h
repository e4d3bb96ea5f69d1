#pragma once

#include "ui/edits/nfieldexit.h"
#include "ui/edits/nmask.h"
#include "ui/forms/nforms.h"

#include <QLineEdit>

#include <memory>

class TSpeedButtonBase;

// The framework's one-line edit: QLineEdit with the field-exit protocol, the key handling of
// every edit (Up and Down neutralised: the form's key preview moves the focus with them; Enter
// swallowed after the standard handling; Esc on a changed masked text restores the text it had on
// entering), OnKeyPress (a character may be changed, or nulled to drop it: FilterKey),
// AutoSelect, a platform-style MaxLength (0: none) and edit masks as the forms write them
// (nmask.h). Edits built with an info label show it to their right (GetInfoText/SetInfoText)
// and run the request-info hook after the exit and after every text change; they also have the
// flat bevel in place of the platform frame.
class TNLineEdit : public QLineEdit, public TNFieldControl
{
    Q_OBJECT

public:
    using KeyPressEvent = std::function<void(QWidget *sender, QChar &key)>;

    explicit TNLineEdit(QWidget *parent = nullptr, bool withInfoLabel = false);
    ~TNLineEdit() override;

    KeyPressEvent OnKeyPress;
    NotifyEvent OnRequestInfo; // key, tag and goods-code edits
    bool AutoSelect = true;

    QString Text() const; // the value: without literals when the mask does not save them
    void SetText(const QString &text);
    int MaxLength() const;
    void SetMaxLength(int length);
    QString EditMask() const { return m_editMask; }
    void SetEditMask(const QString &editMask);
    bool IsMasked() const { return !m_mask.IsEmpty(); }
    const TNEditMask &Mask() const { return m_mask; }
    // The text with the mask's literals and blanks as blanks (dates are read from it).
    QString EditText() const;
    // Nothing typed: the text is blank, or a mask has no character typed in. Goods-code and date
    // edits narrow it (code without the dot, date without its separators).
    virtual bool IsEmptyText() const;

    QString GetInfoText() const;
    void SetInfoText(const QString &text);
    TColor CaptionColor() const;
    void SetCaptionColor(TColor color);
    QLabel *InfoLabel() const; // nullptr without a label

protected:
    // Empties the label of a blank text; the key and tag edits fire OnRequestInfo.
    virtual void DoRequestInfo();
    void DoAfterExit() override;
    void FireRequestInfo();

    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void SelectOnEnter() override;

private:
    QString m_editMask;
    TNEditMask m_mask;
    QString m_enterText; // Esc on a changed masked text goes back to it
    std::unique_ptr<TNInfoLabel> m_info;
};

// The plain edit of the framework, with its info label.
class TNCustomEdit : public TNLineEdit
{
    Q_OBJECT

public:
    explicit TNCustomEdit(QWidget *parent = nullptr) : TNLineEdit(parent, true) {}
};

class TNEdit : public TNCustomEdit
{
    Q_OBJECT

public:
    using TNCustomEdit::TNCustomEdit;
};

// The small speed button inside a button edit: on the right inside the bevel, as wide as the edit
// is high, arrow cursor, never focused; typed text never runs under it. Flat (the plain button
// edits: no frame until the mouse is over it) or standard (the data-aware ones: a raised face).
class TNEditButton
{
public:
    TNEditButton(QLineEdit *edit, bool flat, std::function<void()> onClick);

    TSpeedButtonBase *Button() const { return m_button; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    void SetGlyph(const QPixmap &glyph);
    void SetNumGlyphs(int count);
    // From the edit's resize handler.
    void Place();

private:
    QLineEdit *m_edit;
    TSpeedButtonBase *m_button;
    bool m_visible = true;
};

// A plain edit with the embedded button: its click and Enter on an empty edit fire
// OnButtonClick (the form asks EnterPressed before moving the focus on Enter).
class TNCustomEditBtn : public TNCustomEdit, public TNEnterConsumer
{
    Q_OBJECT

public:
    explicit TNCustomEditBtn(QWidget *parent = nullptr);

    NotifyEvent OnButtonClick;

    TSpeedButtonBase *Button() const { return m_button.Button(); }
    bool ButtonVisible() const { return m_button.Visible(); }
    void SetButtonVisible(bool visible) { m_button.SetVisible(visible); }
    void SetGlyph(const QPixmap &glyph) { m_button.SetGlyph(glyph); }
    void SetNumGlyphs(int count) { m_button.SetNumGlyphs(count); }

    // Blank text and OnButtonClick assigned: fires it and answers true (the focus stays).
    bool EnterPressed() override;

protected:
    virtual void DoButtonClick();
    void resizeEvent(QResizeEvent *event) override;

private:
    TNEditButton m_button;
};
