#pragma once

#include "core/common/ncurrency.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

class TNQuery;

enum class TNFieldType {
    String,
    Memo,
    SmallInt,
    Integer,
    LargeInt,
    Float,
    Currency,
    Boolean,
    Date,
    Time,
    DateTime,
    Blob
};
enum class TNFieldKind { Data, Calculated };
enum class TNAlignment { Left = 0, Right = 1, Center = 2 };

bool IsTextType(TNFieldType type);
bool IsIntegerType(TNFieldType type);
bool IsFloatType(TNFieldType type);
bool IsDateType(TNFieldType type);

// One column of a dataset. Its value is that of the dataset's current row (the edit buffer while
// editing or inserting). Names are reported upper-case; the origin is "TABLE.FIELD" when the
// column comes from a table. Texts are converted with Brazilian settings (decimal comma,
// dd/MM/yyyy) whatever the machine's locale.
class TNField
{
public:
    TNField(TNQuery *dataSet, const QString &name, TNFieldType type, int size, TNFieldKind kind);

    TNQuery *DataSet() const { return m_dataSet; }
    QString FieldName() const { return m_name; }
    int Index() const { return m_index; }
    TNFieldType DataType() const { return m_type; }
    TNFieldKind FieldKind() const { return m_kind; }
    bool Calculated() const { return m_kind == TNFieldKind::Calculated; }
    int Size() const { return m_size; }
    // Numbers: the digits the column holds in all and after the comma, as the server declares
    // them once the dataset was opened (0 when unknown).
    int Precision() const { return m_precision; }
    int Scale() const { return m_scale; }
    // Numbers: the longest text of a value the column holds (digits and the comma, no sign),
    // 0 when the column sets no bound; and whether the number `value` fits the column: within
    // its integer type's range, no more digits before and after the comma than it declares.
    int NumberLength() const;
    bool Holds(const QVariant &value) const;

    QString DisplayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void SetDisplayLabel(const QString &label) { m_label = label; }
    // Numbers: "#,##0.00" style; dates: "dd/mm/yyyy hh:nn" style.
    QString DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &format) { m_displayFormat = format; }
    QString EditMask() const { return m_editMask; }
    void SetEditMask(const QString &mask) { m_editMask = mask; }
    bool Required() const { return m_required; }
    void SetRequired(bool required) { m_required = required; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    QString Origin() const { return m_origin; }
    void SetOrigin(const QString &origin) { m_origin = origin; }
    int DisplayWidth() const;
    void SetDisplayWidth(int width) { m_displayWidth = width; }
    TNAlignment Alignment() const;
    void SetAlignment(TNAlignment alignment) { m_alignment = int(alignment); }

    QVariant Value() const;
    // Raises when the dataset is neither editing nor inserting (calculated fields also inside
    // OnCalcFields). An empty text is stored as NULL.
    void SetValue(const QVariant &value);
    void Clear() { SetValue(QVariant()); }
    QVariant OldValue() const; // the value before the row's pending change
    QVariant NewValue() const { return Value(); }
    bool IsNull() const;

    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    // The value as an exact amount: currency cells as they are, integers exactly, floating-point
    // cells rounded to four decimals, texts parsed (SQL or Brazilian notation); NULL gives 0.
    TCurrency AsCurrency() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    QDate AsDate() const;
    QString DisplayText() const;                        // the value through DisplayFormat
    QString TextOf(const QVariant &value) const;        // AsString of a value of this field
    QString DisplayTextOf(const QVariant &value) const; // DisplayText of a value of this field
    void SetAsString(const QString &text); // converted to the field's type; raises when invalid
    // Currency fields keep the amount exactly; other numeric fields get it converted.
    void SetAsCurrency(TCurrency value);

    // Converts a text to this field's type (Brazilian settings); an invalid text gives an
    // invalid variant and *ok false.
    QVariant FromText(const QString &text, bool *ok) const;

private:
    friend class TNQuery;
    TNQuery *m_dataSet;
    QString m_name;
    QString m_label;
    QString m_displayFormat;
    QString m_editMask;
    QString m_origin;
    TNFieldType m_type;
    TNFieldKind m_kind;
    int m_size;
    int m_precision = 0;
    int m_scale = 0;
    int m_index = -1;
    int m_displayWidth = -1;
    int m_alignment = -1;
    bool m_required = false;
    bool m_readOnly = false;
    bool m_visible = true;
};
