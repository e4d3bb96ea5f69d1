/*
 * Turns the database's refusal of a write into a message about the field concerned. The three
 * functions at the end run the write and rethrow errors that IsSaveRefusal does not recognise. A
 * refused save goes to FailOnSaveRefusal, which finds the fields from the names in the error or
 * from the record's values, then picks the edit and the text for FailValidation. A refused delete
 * restores the row and shows the caller's message.
 */
#include "shell/templates/tpl_save_refusal.h"

#include "core/db/ndataset.h"
#include "core/db/nfield.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/validation/ndbvalidtext.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfailvalidation.h"
#include "ui/helpers/nprocsui.h"

#include <cmath>

namespace {

// Here and in the texts down to SInvalido, %1 takes the captions already in quotes and joined by
// commas, so the texts add no quotes of their own.
const QString SDuplicado = QStringLiteral("Já existe um registro com o mesmo valor em %1.");
const QString SObrigatorio = QStringLiteral("O preenchimento de %1 é obrigatório.");
const QString SNaoCadastrado = QStringLiteral("O valor informado em %1 não foi cadastrado.");
const QString SNaoAceito = QStringLiteral("O valor informado em %1 não é aceito.");
const QString SInvalido = QStringLiteral("O valor informado em %1 não é válido para o campo.");
const QString SRegistroRecusado =
    QStringLiteral("O registro não foi gravado: o banco de dados recusou os valores informados "
                   "(%1).");

// Constraint names can repeat between tables, so the table is matched as well. The columns come in
// key order: a key of attributes 3 and 1 lists 3 first.
const QString SQL_CONSTRAINT_COLUMNS = QStringLiteral(
    "SELECT a.attname FROM pg_catalog.pg_constraint c "
    "JOIN pg_catalog.pg_class t ON t.oid = c.conrelid "
    "JOIN pg_catalog.pg_namespace n ON n.oid = t.relnamespace "
    "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = ANY (c.conkey) "
    "WHERE c.conname = :NAME AND t.relname = :TABELA AND (:ESQUEMA = '-' OR n.nspname = :ESQUEMA) "
    "ORDER BY pg_catalog.array_position(c.conkey, a.attnum)");
// A unique index created on its own has no row in pg_constraint, though the server reports its
// name as the constraint. Key parts that are expressions have attribute number 0 and give no
// column.
const QString SQL_INDEX_COLUMNS = QStringLiteral(
    "SELECT a.attname FROM pg_catalog.pg_index i "
    "JOIN pg_catalog.pg_class x ON x.oid = i.indexrelid "
    "JOIN pg_catalog.pg_class t ON t.oid = i.indrelid "
    "JOIN pg_catalog.pg_namespace n ON n.oid = t.relnamespace "
    "JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = ANY (i.indkey) "
    "WHERE x.relname = :NAME AND t.relname = :TABELA AND (:ESQUEMA = '-' OR n.nspname = :ESQUEMA) "
    "ORDER BY pg_catalog.array_position(i.indkey::int2[], a.attnum)");

// Both names are compared in lower case, so the caller must pass them lowered. A numeric column
// declared without a precision returns no row.
const QString SQL_NUMERIC_COLUMN = QStringLiteral(
    "SELECT numeric_precision, coalesce(numeric_scale, 0) FROM information_schema.columns "
    "WHERE lower(table_name) = :TABELA AND lower(column_name) = :COLUNA AND "
    "data_type = 'numeric' AND numeric_precision IS NOT NULL LIMIT 1");

// The column part of a field's origin "TABLE.FIELD" and its table part.
QString originColumn(const TNField &field)
{
    const QString origin = field.Origin();
    const qsizetype dot = origin.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? origin : origin.mid(dot + 1);
}

QString originTable(const TNField &field)
{
    // "PEDIDO.VALOR" gives PEDIDO. An origin without a dot is all column and gives an empty table,
    // which fieldsOf accepts for any table and overflowingColumns skips.
    const QString origin = field.Origin();
    const qsizetype dot = origin.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : origin.left(dot);
}

// The fields of `record` that hold `column` of `table`: by their origin, else by their name.
QList<const TNField *> fieldsOf(const TNQuery *record, const QString &table,
                                const QStringList &columns)
{
    // The result follows the order of `columns`; a null or closed record gives an empty list.
    QList<const TNField *> found;
    if (!record || !record->Active())
        return found;
    for (const QString &column : columns) {
        const TNField *match = nullptr;
        for (const TNField *field : record->FieldList()) {
            const QString fieldTable = originTable(*field);
            if (originColumn(*field).compare(column, Qt::CaseInsensitive) == 0 &&
                (table.isEmpty() || fieldTable.isEmpty() ||
                 fieldTable.compare(table, Qt::CaseInsensitive) == 0)) {
                match = field;
                break;
            }
        }
        if (!match)
            match = record->FindField(column);
        // Two columns that lead to the same field list it once.
        if (match && !found.contains(match))
            found << match;
    }
    return found;
}

// The fields whose value has more integer digits than their column holds.
QList<const TNField *> overflowingFields(const TNQuery *record)
{
    QList<const TNField *> found;
    if (!record || !record->Active())
        return found;
    for (const TNField *field : record->FieldList()) {
        if (field->Precision() <= 0 || field->IsNull() ||
            !(IsIntegerType(field->DataType()) || IsFloatType(field->DataType())))
            continue;
        const int scale = std::max(field->Scale(), 0);
        // Precision 5 with scale 2 leaves 3 integer digits, so the limit is 1000.
        const long double limit = std::pow(10.0L, field->Precision() - scale);
        // Rounded to the scale before the comparison, because rounding can add a digit: at scale
        // 2, 999.996 becomes 1000 and is reported, while 999.994 becomes 999.99 and fits.
        const long double value = std::fabs(std::round(static_cast<long double>(field->AsFloat()) *
                                                       std::pow(10.0L, scale))) /
                                  std::pow(10.0L, scale);
        if (value >= limit)
            found << field;
    }
    return found;
}

// The numeric fields given no precision whose value cannot fit the column their origin names,
// its precision read from the catalog.
QList<const TNField *> overflowingColumns(const TNQuery *record, TNSession *session)
{
    QList<const TNField *> found;
    if (!record || !record->Active() || !session)
        return found;
    for (const TNField *field : record->FieldList()) {
        // Fields with a precision belong to overflowingFields. Those without a table in their
        // origin cannot be looked up; each of the others costs one catalog query.
        if (field->Precision() > 0 || field->IsNull() || originTable(*field).isEmpty() ||
            !(IsIntegerType(field->DataType()) || IsFloatType(field->DataType())))
            continue;
        TNQuery q(session, SQL_NUMERIC_COLUMN);
        q.SetParam(QStringLiteral("TABELA"), originTable(*field).toLower());
        q.SetParam(QStringLiteral("COLUNA"), originColumn(*field).toLower());
        q.Open();
        if (q.IsEmpty())
            continue;
        const int precision = q.Fields(0)->AsInteger();
        const int scale = q.Fields(1)->AsInteger();
        const long double value = std::fabs(static_cast<long double>(field->AsFloat()));
        // For precision 8 and scale 2 the limit is 10 to the 6th: 1000000 is reported, 999999.99
        // is not.
        if (precision > scale && value >= std::pow(10.0L, precision - scale))
            found << field;
    }
    return found;
}

// The text fields whose value is longer than their column.
QList<const TNField *> overlongFields(const TNQuery *record)
{
    QList<const TNField *> found;
    if (!record || !record->Active())
        return found;
    // A Size of 0 gives no limit to compare with, so the field is skipped. At Size 30, a text of
    // 31 is reported and one of 30 is not.
    for (const TNField *field : record->FieldList())
        if (IsTextType(field->DataType()) && field->Size() > 0 && !field->IsNull() &&
            field->AsString().size() > field->Size())
            found << field;
    return found;
}

} // namespace

bool IsSaveRefusal(std::exception_ptr error)
{
    // Rethrowing is the way to reach the type behind the pointer, so `error` must hold an
    // exception; a null one is undefined behaviour.
    try {
        std::rethrow_exception(error);
    } catch (const EDatabaseError &e) {
        const QString code = e.nativeCode();
        // SQLSTATE class 22 covers data errors and class 23 integrity violations: 23505 is a
        // refusal, a serialization failure (40001) is not.
        return code.size() == 5 &&
               (code.startsWith(QLatin1String("22")) || code.startsWith(QLatin1String("23")));
    } catch (...) {
        return false;
    }
}

QStringList ConstraintColumns(TNSession &session, const QString &schema, const QString &table,
                              const QString &name)
{
    QStringList columns;
    // The index query runs only when the constraint query found no column. A name unknown to both
    // gives an empty list.
    for (const QString &sql : {SQL_CONSTRAINT_COLUMNS, SQL_INDEX_COLUMNS}) {
        TNQuery q(&session, sql);
        q.SetParam(QStringLiteral("NAME"), name);
        q.SetParam(QStringLiteral("TABELA"), table);
        // An empty text binds as NULL: no schema named is "-", which no schema is called.
        q.SetParam(QStringLiteral("ESQUEMA"), schema.isEmpty() ? QStringLiteral("-") : schema);
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            columns << q.Fields(0)->AsString().toUpper();
        if (!columns.isEmpty())
            break;
    }
    return columns;
}

void FailOnSaveRefusal(QWidget *form, const TNQuery *record, TNSession *session,
                       std::exception_ptr error, const QString &header)
{
    // Any other error is dropped here without a word, so callers have to test and rethrow it
    // themselves.
    if (!IsSaveRefusal(error))
        return;
    QString code;
    TNErrorObjects objects;
    QString serverText;
    try {
        std::rethrow_exception(error);
    } catch (const EDatabaseError &e) {
        code = e.nativeCode();
        objects = e.objects();
        // Only the first line of the server's message is kept, for the general text used when no
        // field can be named.
        serverText = e.message().section(QLatin1Char('\n'), 0, 0).trimmed();
    }

    // The fields the refusal is about: the column the server names, the columns of the
    // constraint it names, or, where it names none, the values that cannot fit their column.
    QStringList columns;
    if (!objects.column.isEmpty())
        columns << objects.column.toUpper();
    else if (!objects.constraint.isEmpty() && session) {
        // This query can fail as well, for instance in a transaction the server has already
        // aborted. Let through, that failure would replace the refusal the user needs to see.
        try {
            columns =
                ConstraintColumns(*session, objects.schema, objects.table, objects.constraint);
        } catch (const std::exception &) {
            columns.clear(); // the record is named instead
        }
    }
    QList<const TNField *> fields = fieldsOf(record, objects.table, columns);
    // 22003 is a number out of range. The precision held by the fields is tried first, and the
    // catalog is asked only when that finds nothing.
    if (fields.isEmpty() && code == QLatin1String("22003"))
        fields = overflowingFields(record);
    if (fields.isEmpty() && code == QLatin1String("22003")) {
        try {
            fields = overflowingColumns(record, session);
        } catch (const std::exception &) {
            fields.clear(); // the record is named instead
        }
    }
    // 22001 is a text too long for its column.
    if (fields.isEmpty() && code == QLatin1String("22001"))
        fields = overlongFields(record);

    QStringList names;
    for (const TNField *field : std::as_const(fields))
        names << field->FieldName();
    // The edit the user can reach: a hidden one (a unit panel the form does not show) is none.
    const auto shownEdit = [form](const QStringList &fieldNames) -> QWidget * {
        QList<QWidget *> edits;
        if (form && !fieldNames.isEmpty())
            FindFieldEdits(form, edits, fieldNames);
        // isVisibleTo ignores whether the form itself is on screen, so an edit counts as shown
        // unless it or a parent below the form is hidden.
        for (QWidget *edit : std::as_const(edits))
            if (edit->isVisibleTo(form))
                return edit;
        return nullptr;
    };
    QWidget *edit = shownEdit(names);

    // What the user reads as the field: the caption of its edit, else the field's label, else
    // the column the server named.
    QStringList captions;
    // Each field looks up its own edit, since `edit` belongs to just one of them.
    for (const TNField *field : std::as_const(fields))
        captions << QLatin1Char('"') + FieldCaption(*field, shownEdit({field->FieldName()})) +
                        QLatin1Char('"');
    if (captions.isEmpty())
        for (const QString &column : std::as_const(columns))
            captions << QLatin1Char('"') + column + QLatin1Char('"');
    const QString named = captions.join(QStringLiteral(", "));

    QString message;
    if (code == QLatin1String("22003") || code == QLatin1String("22001")) {
        if (!fields.isEmpty())
            message = FieldOverflowMessage(*fields.first(), edit);
    } else if (code == QLatin1String("23505")) {
        // With an edit to point at, the short validation text is enough; without one, the message
        // itself must name the field. A duplicate in a hidden field therefore gives SDuplicado
        // with its caption.
        if (edit)
            message = DBValidTexts().SUnique;
        else if (!named.isEmpty())
            message = SDuplicado.arg(named);
    } else if (code == QLatin1String("23502")) {
        if (edit)
            message = DBValidTexts().SNotEmpty;
        else if (!named.isEmpty())
            message = SObrigatorio.arg(named);
    } else if (code == QLatin1String("23503")) {
        if (edit)
            message = DBValidTexts().SNotExist;
        else if (!named.isEmpty())
            message = SNaoCadastrado.arg(named);
    } else if (code == QLatin1String("23514")) {
        // 23514 is a failed check constraint, which names its fields even when an edit is shown.
        if (!named.isEmpty())
            message = SNaoAceito.arg(named);
    } else if (code.startsWith(QLatin1String("22")) && !named.isEmpty()) {
        message = SInvalido.arg(named);
    }
    // Reached when no field could be named, and for class 23 codes without a branch above, such as
    // an exclusion violation (23P01).
    if (message.isEmpty())
        message = SRegistroRecusado.arg(serverText);
    FailValidation(edit, message, header);
}

void ApplyPostedRow(QWidget *form, TNQuery &row, const QString &header)
{
    try {
        // The session is dereferenced, so the row must have one.
        ApplyUpdatesInTransaction(*row.Session(), {&row});
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!IsSaveRefusal(error))
            throw;
        // The change stays pending: an inserted row goes back to inserting, another to editing.
        row.ResumeInsert();
        FailOnSaveRefusal(form, &row, row.Session(), error, header);
    }
}

void ApplyDeletedRow(TNQuery &row, const QString &message, const QString &header)
{
    try {
        ApplyUpdatesInTransaction(*row.Session(), {&row});
    } catch (...) {
        if (!IsSaveRefusal(std::current_exception()))
            throw;
        // The row is brought back before the message appears, so the user sees it in place again.
        // No edit is passed, as the refusal concerns the whole row.
        RestoreRefusedDelete(row, {&row});
        FailValidation(nullptr, message, header);
    }
}

void WriteOrRefuse(QWidget *form, const TNQuery *record, TNSession &session,
                   const std::function<void()> &write, const QString &header)
{
    try {
        write();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!IsSaveRefusal(error))
            throw;
        // `record` serves only to find fields, and its state is left as it was. When it is null,
        // the message falls back on the column names from the server.
        FailOnSaveRefusal(form, record, &session, error, header);
    }
}
