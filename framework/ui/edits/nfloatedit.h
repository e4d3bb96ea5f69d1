#pragma once

#include "core/common/ncurrency.h"
#include "ui/edits/ndbctrls.h"

#include <QtGlobal>

#include <compare>

// The numeric edit: at most BaseSize integer and DecimalSize decimal digits, an optional minus,
// one decimal comma; thousands separators shown while not editing. Brazilian settings always.
class TNCustomFloatEdit : public TNCustomEdit
{
    Q_OBJECT

public:
    explicit TNCustomFloatEdit(QWidget *parent = nullptr);

    bool ThousandDot() const { return m_thousandDot; }
    void SetThousandDot(bool value);
    bool Negative() const { return m_negative; }
    void SetNegative(bool value);
    int BaseSize() const { return m_baseSize; }
    void SetBaseSize(int value); // 1 to 16, else "Invalid base size."
    int DecimalSize() const { return m_decimalSize; }
    void SetDecimalSize(int value); // 1 to 8, else "Invalid decimal size."

    // The text as a number; raises the conversion error for a text that is no number.
    double GetValue() const;
    // The same as an exact fixed-point amount (digits past the fourth decimal rounded half up).
    TCurrency GetCurrencyValue() const;

    // Digits before the decimal separator (all when there is none) and after it.
    QString IntegerDigits() const;
    QString DecimalDigits() const;

    virtual void FormatValue();
    virtual QString GetDisplayFormat() const;

    // The text without thousands separators, "0,00" when blank or only a sign or separator.
    static QString NormalizedText(const QString &text);
    // `text` (normalised) in the display format of the given sizes; raises when no number.
    static QString FormatText(const QString &text, int decimals, bool thousandDot);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void DoBeforeExit(bool &validate) override;

private:
    // Applies the typing rules to one character; false when it is refused or handled here.
    bool acceptChar(QChar key);

protected:
    // Whole numbers only: the decimal separator is refused (an edit bound to a column without
    // decimals).
    void SetWholeNumbers(bool whole) { m_wholeNumbers = whole; }

private:
    bool m_wholeNumbers = false;
    bool m_thousandDot = true;
    bool m_negative = true;
    int m_baseSize = 14;
    int m_decimalSize = 2;
};

class TNFloatEdit : public TNCustomFloatEdit
{
    Q_OBJECT

public:
    using TNCustomFloatEdit::TNCustomFloatEdit;
};

// The numeric edit bound to a numeric field: read-only unless the dataset is editing. Entering
// it shows the field's plain value; leaving it runs the numeric exit (format, OnBeforeExit,
// OnValidate, OnExit), then writes the value into the field ("Valor inválido." and the focus
// kept when the field refuses it) and shows the field in the display format again. The field's
// column bounds the digits typed before and after the comma, and a value it cannot hold is
// refused with the message naming the field.
class TNFloatDBEdit : public TNCustomFloatEdit
{
    Q_OBJECT

public:
    explicit TNFloatDBEdit(QWidget *parent = nullptr);

    TNQuery *DataSet() const { return m_link.DataSet(); }
    void SetDataSet(TNQuery *dataSet);
    QString DataField() const { return m_link.DataField(); }
    void SetDataField(const QString &name);
    TNField *Field() const { return m_link.Field(); }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    // Writes a changed text into the field now ("Valor inválido." and the silent abort when the
    // field refuses it).
    void UpdateRecord();

protected:
    virtual void DataChange();
    void focusInEvent(QFocusEvent *event) override;
    void DoBeforeExit(bool &validate) override;
    void DoAfterExit() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateReadOnly();
    void applyFieldPrecision(const TNField &field);
    // The typed value for `field` (invalid when blank); refused as invalidValue does when it is
    // no number or its column cannot hold it.
    QVariant typedValue(const TNField &field);
    [[noreturn]] void invalidValue(const QString &message);

    TNFieldLink m_link;
    int m_formBaseSize = 0;    // the base size the form gave
    int m_fieldBaseSize = 0;   // the base size the field's column bounded it to
    int m_formDecimalSize = 0; // the same for the decimal size
    int m_fieldDecimalSize = 0;
    bool m_readOnly = false;
    bool m_focused = false; // entered: the field's plain value is edited
    bool m_exiting = false;
};
