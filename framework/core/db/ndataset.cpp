/*
 * Keeps the rows of a query in memory and lays a cursor, editing, filtering, sorting and cached
 * updates over them. Opening builds the fields, then takes the rows as a flat block of values or
 * as the PostgreSQL result itself. A plain view addresses fetched rows by number; an insert,
 * delete, filter or sort turns it into lists of row pointers, which last until the rows are
 * cleared. Edits live in a separate edit row until Post. With cached updates, ApplyUpdates sends
 * the changes and leaves them pending, so CommitUpdates or CancelUpdates must follow.
 */
#include "core/db/ndataset.h"

#include "core/db/nfilter.h"
#include "core/db/nresult.h"
#include "core/db/nsession.h"
#include "core/db/nsqltext.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
const int kFbText = 452; // Firebird CHAR
const int kFbDouble = 480;

QVariant nullOf(const TNField *)
{
    return QVariant();
}
} // namespace

// Copies the record deeply, so an edit row or a change built from a row can be altered without
// touching the row it came from.
TNQuery::Row::Row(const Row &other)
    : id(other.id), blockRow(other.blockRow),
      data(other.data ? std::make_unique<RowData>(*other.data) : nullptr)
{
}

const QVariantList &TNQuery::Row::oldValues() const
{
    // A row without a record still has to return a reference that outlives the call, hence the
    // static empty list.
    static const QVariantList none;
    return data ? data->original : none;
}

TNQuery::TNQuery(QObject *parent) : QObject(parent) {}

TNQuery::TNQuery(TNSession *session, const QString &sql, QObject *parent)
    : QObject(parent), m_session(session)
{
    SetSQL(sql);
}

TNQuery::~TNQuery() = default;

// Closes first, because open rows belong to the old text. Parameters that exist in both texts keep
// their values by name: with A=1 and B=2 set, a new text using B and C starts with B=2 and C null,
// and A is forgotten.
void TNQuery::SetSQL(const QString &sql)
{
    Close();
    m_sql = sql;
    const QStringList names = TNSqlText::parse(sql).names;
    QVariantList values;
    for (const QString &name : names)
        values << (m_paramNames.contains(name) ? m_paramValues.at(m_paramNames.indexOf(name))
                                               : QVariant());
    m_paramNames = names;
    m_paramValues = values;
}

// Parameter lookups trim and upper-case the name they are given, so they rely on the parsed names
// being in upper case.
bool TNQuery::HasParam(const QString &name) const
{
    return m_paramNames.contains(AsciiUpper(name.trimmed()));
}

// An unknown name gives an invalid QVariant, the same answer as a parameter with no value yet;
// HasParam tells the two apart. SetParam is stricter and throws.
QVariant TNQuery::ParamValue(const QString &name) const
{
    const qsizetype i = m_paramNames.indexOf(AsciiUpper(name.trimmed()));
    return i < 0 ? QVariant() : m_paramValues.at(i);
}

void TNQuery::SetParam(const QString &name, const QVariant &value)
{
    const qsizetype i = m_paramNames.indexOf(AsciiUpper(name.trimmed()));
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Parâmetro '%1' não encontrado.").arg(name));
    m_paramValues[i] = value;
}

void TNQuery::SetParam(int index, const QVariant &value)
{
    if (index < 0 || index >= m_paramValues.size())
        throw EDatabaseError(QStringLiteral("Índice de parâmetro inválido: %1.").arg(index));
    m_paramValues[index] = value;
}

// Only the values go; the names stay, since they belong to the SQL text.
void TNQuery::ClearParams()
{
    for (QVariant &v : m_paramValues)
        v = QVariant();
}

QVariantMap TNQuery::paramMap() const
{
    QVariantMap map;
    for (qsizetype i = 0; i < m_paramNames.size(); ++i)
        map.insert(m_paramNames.at(i), m_paramValues.at(i));
    return map;
}

// Declares a field while the dataset is closed, because the rows of an open one are already laid
// out to the width of the present fields. Names are compared trimmed and in upper case, so " id "
// and "ID" collide. The dataset owns the field and the caller gets a plain pointer.
TNField *TNQuery::AddField(const QString &name, TNFieldType type, int size, TNFieldKind kind)
{
    if (Active())
        throw EDatabaseError(
            QStringLiteral("Campos só podem ser definidos com o conjunto de dados fechado."));
    const QString upper = AsciiUpper(name.trimmed());
    if (m_fieldIndex.contains(upper))
        throw EDatabaseError(QStringLiteral("Campo '%1' definido em duplicidade.").arg(upper));
    m_ownedFields.push_back(std::make_unique<TNField>(this, upper, type, size, kind));
    TNField *field = m_ownedFields.back().get();
    // The index is the field's cell number within a row, so it is taken before the field joins the
    // list: the first field gets 0.
    field->m_index = int(m_fields.size());
    m_fields.push_back(field);
    m_fieldIndex.insert(upper, field);
    return field;
}

void TNQuery::MoveField(TNField *field, int position)
{
    const auto it = std::find(m_fields.begin(), m_fields.end(), field);
    if (it == m_fields.end())
        throw EDatabaseError(QStringLiteral("Campo não pertence ao conjunto de dados."));
    const int from = int(it - m_fields.begin());
    // A position outside the list goes to the nearest end: with 4 fields, 9 becomes 3 and -2
    // becomes 0.
    const int to = std::clamp(position, 0, int(m_fields.size()) - 1);
    if (from == to)
        return;
    m_fields.erase(it);
    // The target counts in the list after the erase. Moving A to 2 in A B C D leaves B C D, then
    // gives B C A D.
    m_fields.insert(m_fields.begin() + to, field);
    notifyRows(); // item models lay their columns out again
}

TNField *TNQuery::FindField(const QString &name) const
{
    return m_fieldIndex.value(AsciiUpper(name.trimmed()), nullptr);
}

TNField *TNQuery::FieldByName(const QString &name) const
{
    TNField *field = FindField(name);
    if (!field)
        throw EDatabaseError(QStringLiteral("Campo '%1' não encontrado.").arg(name));
    return field;
}

QVariant TNQuery::FieldValue(const QString &name) const
{
    return FieldByName(name)->Value();
}

void TNQuery::checkActive() const
{
    if (!Active())
        throw EDatabaseError(
            QStringLiteral("Operação não permitida em um conjunto de dados fechado."));
}

// Opens an empty dataset on the declared fields alone, with no command run. Marking it in memory
// keeps Post and Delete from writing their changes to a database at once.
void TNQuery::CreateDataSet()
{
    if (Active())
        Close();
    if (m_fields.empty())
        throw EDatabaseError(QStringLiteral("Nenhum campo definido."));
    if (BeforeOpen)
        BeforeOpen(*this);
    m_inMemory = true;
    clearRows();
    rebuildView(0);
    m_bof = m_eof = true;
    setState(TNDataSetState::Browse);
    notifyRows();
    if (AfterOpen)
        AfterOpen(*this);
}

// Drops an edit in progress and all rows, yet stays open. No delete is sent or left pending,
// because the rows vanish together with their change records.
void TNQuery::EmptyDataSet()
{
    checkActive();
    if (IsEditing())
        Cancel();
    clearRows();
    rebuildView(0);
    notifyData(nullptr);
}

void TNQuery::Open()
{
    if (Active())
        return;
    // Without a session there is nothing to query, so the declared fields are opened as an empty
    // in-memory table.
    if (!m_session) {
        CreateDataSet();
        return;
    }
    if (BeforeOpen)
        BeforeOpen(*this);
    TNResult result = m_session->exec(m_sql, paramMap());
    openOn(result, false);
}

// Opens on a result obtained elsewhere. It counts as in memory, so later posts are not written at
// once. A PostgreSQL result is moved into the dataset, so the caller must not read it afterwards.
void TNQuery::OpenResult(TNResult &result)
{
    if (Active())
        Close();
    if (BeforeOpen)
        BeforeOpen(*this);
    openOn(result, true);
}

// The order matters: fields come before rows, as the row width is the field count, and the state
// turns to Browse only once every row is in. The AfterOpen and AfterScroll handlers therefore see
// a complete dataset.
void TNQuery::openOn(TNResult &result, bool inMemory)
{
    if (!result.isSelect())
        throw EDatabaseError(QStringLiteral("O comando não retornou um conjunto de dados."));
    m_inMemory = inMemory;
    clearRows();
    buildFields(result);
    // An amount out of range or an exception from OnCalcFields can stop the fetch halfway. The
    // state is still inactive then, so dropping the partial rows leaves a closed dataset.
    try {
        fetch(result);
    } catch (...) {
        clearRows();
        throw;
    }
    rebuildView(0);
    // Set after rebuildView, which leaves both flags false when there are rows; a fresh open
    // stands at the beginning.
    m_bof = true;
    m_eof = IsEmpty();
    setState(TNDataSetState::Browse);
    notifyRows();
    if (AfterOpen)
        AfterOpen(*this);
    if (!IsEmpty() && AfterScroll)
        AfterScroll(*this);
}

// Matches the result's columns to existing fields by name, so pointers, labels and formats set
// before the open carry on. Data fields come first in column order, calculated ones after them;
// the reading code counts on this, as it takes any field number past the column count for a
// calculated cell.
void TNQuery::buildFields(const TNResult &result)
{
    std::vector<TNField *> fields;
    QHash<QString, TNField *> index;
    const int columns = result.columnCount();
    for (int i = 0; i < columns; ++i) {
        const QString name = AsciiUpper(result.columnName(i));
        TNField *field = m_fieldIndex.value(name, nullptr);
        // A calculated field never takes a column, and a repeated name gets a field of its own.
        // For ID, NAME, ID there are three fields, and a lookup of ID finds the last, since the
        // later insert replaces the earlier one.
        if (!field || field->Calculated() || index.contains(name)) {
            m_ownedFields.push_back(
                std::make_unique<TNField>(this, name, TNFieldType::String, 0, TNFieldKind::Data));
            field = m_ownedFields.back().get();
        }
        field->m_type = result.columnType(i);
        field->m_size = field->m_type == TNFieldType::String ? result.columnSize(i) : 0;
        field->m_precision = result.columnPrecision(i);
        field->m_scale = result.columnScale(i);
        const QString table = result.columnTable(i);
        // A column with no source table, such as an expression, leaves an origin declared earlier
        // in place.
        if (!table.isEmpty()) {
            const QString column = result.columnBaseName(i);
            field->m_origin = table + QLatin1Char('.') + (column.isEmpty() ? name : column);
        }
        field->m_index = int(fields.size());
        fields.push_back(field);
        index.insert(name, field);
    }
    // Calculated fields are placed behind the columns on each open. One whose name is also a
    // column of the result is left out, as the column already holds that name.
    for (const auto &owned : m_ownedFields) {
        TNField *field = owned.get();
        if (field->Calculated() && !index.contains(field->FieldName())) {
            field->m_index = int(fields.size());
            fields.push_back(field);
            index.insert(field->FieldName(), field);
        }
    }
    m_fields = std::move(fields);
    m_fieldIndex = std::move(index);
}

// Takes the rows over in one of two forms: the whole PostgreSQL result, converted on demand, or a
// flat block of converted values. Either way it ends with a count, a range of ids and an empty
// table of chunks, on which plain views work.
void TNQuery::fetch(TNResult &result)
{
    const int columns = result.columnCount();
    const int width = int(m_fields.size());
    m_blockWidth = width;
    if (pg_result *pg = result.pgResult()) {
        // The rows stay in the PostgreSQL result until read. An amount out of range fails the
        // open, as when every value was converted here.
        const int count = result.size();
        for (int i = 0; i < columns; ++i)
            if (result.pgColumn(i).kind == TNPgColumn::Currency)
                for (int r = 0; r < count; ++r)
                    PgValue(pg, r, i, result.pgColumn(i));
        // The count was taken beforehand because the move empties the caller's result.
        m_fetched = std::make_unique<TNResult>(std::move(result));
        m_fetchedCount = count;
    } else {
        fetchFirebird(*result.query());
    }
    // Fetched row r gets id base + r, so a bookmark turns into a position by subtraction. The
    // counter runs on across opens, so ids from an earlier open fall below the new base and are
    // not mistaken for present rows.
    m_fetchedBase = m_nextId;
    m_nextId += quint64(m_fetchedCount);
    // Rounds up, so a last, partly filled chunk has its slot. The chunks themselves are made when
    // one of their rows is first needed.
    m_chunks.resize(size_t((m_fetchedCount + kChunkRows - 1) / kChunkRows));
    // With a handler, every row gets its record during the open, since calculated cells have no
    // value in the result. Rows of a PostgreSQL result are then converted here as soon as a
    // calculated cell is written.
    if (OnCalcFields)
        for (qint64 r = 0; r < m_fetchedCount; ++r)
            calcRow(fetchedRow(r));
}

// Converts all rows into one flat block, row after row. How a column is treated is decided once,
// before the loop, so the loop over the rows only tests flags.
void TNQuery::fetchFirebird(QSqlQuery &query)
{
    const QSqlRecord record = query.record();
    const int columns = record.count();
    const int width = int(m_fields.size());
    std::vector<char> trim(columns, 0), round(columns, 0), amount(columns, 0);
    for (int i = 0; i < columns; ++i) {
        const QSqlField f = record.field(i);
        trim[i] = f.typeID() == kFbText ||
                  (f.metaType().id() == QMetaType::QString && f.typeID() == kFbText + 1);
        amount[i] = FirebirdAmount(f);
        // Plain doubles are rounded to four decimals, except in amount columns, which take the
        // exact path below: 1.23456 becomes 12345.6, then 12346, then 1.2346.
        round[i] = !amount[i] && f.metaType().id() == QMetaType::Double;
    }
    if (std::find(amount.begin(), amount.end(), 1) != amount.end())
        RegisterCurrencyMetaType();
    // Qt reports -1 when the driver does not know the size, so the size only serves to reserve
    // room and the rows are counted as they arrive.
    if (query.size() > 0)
        m_block.reserve(size_t(query.size()) * size_t(width));
    qint64 count = 0;
    while (query.next()) {
        ++count;
        for (int i = 0; i < columns; ++i) {
            QVariant v = query.value(i);
            if (!v.isNull()) {
                if (trim[i]) {
                    QString s = v.toString();
                    qsizetype end = s.size();
                    // Only the blanks that pad a fixed-length text are cut; leading blanks and
                    // other white space stay. "AB  " becomes "AB", and a text of blanks alone
                    // becomes empty, not null.
                    while (end > 0 && s.at(end - 1) == QLatin1Char(' '))
                        --end;
                    s.truncate(end);
                    v = s;
                } else if (round[i]) {
                    v = std::round(v.toDouble() * 10000.0) / 10000.0;
                } else if (amount[i]) {
                    // Exact text with the precision policy of the session's queries.
                    TCurrency c;
                    if (v.typeId() == QMetaType::QString &&
                        TCurrency::TryFromSqlText(v.toString(), &c))
                        v = QVariant::fromValue(c);
                    else
                        v = QVariant::fromValue(TCurrency::FromDouble(v.toDouble()));
                }
            }
            m_block.push_back(std::move(v));
        }
        // Empty cells for the calculated fields bring the row up to full width. Without them the
        // position row * width + field would drift from the second row on.
        for (int i = columns; i < width; ++i)
            m_block.emplace_back();
    }
    m_fetchedCount = count;
}

// Points field reads and writes at the given row while the handler runs, whatever row the cursor
// is on. Calculated cells are emptied first, so one the handler skips ends up null and does not
// keep its last value.
void TNQuery::calcRow(Row &row)
{
    if (!OnCalcFields)
        return;
    for (const TNField *field : m_fields)
        if (field->Calculated())
            cellRef(row, field->Index()) = nullOf(field);
    // The earlier target comes back even after an exception; otherwise later reads of the current
    // record would still go to this row. Saving it also lets a calculation run while another
    // target is set, as during filtering.
    Row *saved = m_calcTarget;
    m_calcTarget = &row;
    try {
        OnCalcFields(*this);
    } catch (...) {
        m_calcTarget = saved;
        throw;
    }
    m_calcTarget = saved;
}

// Discards an unposted edit and all pending cached changes without asking. The fields stay, so the
// dataset can be opened again with the same ones.
void TNQuery::Close()
{
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(*this);
    m_editRow.reset();
    m_modified = false;
    clearRows();
    m_view.clear();
    m_cursor = -1;
    m_bof = m_eof = true;
    setState(TNDataSetState::Inactive);
    notifyRows();
    if (AfterClose)
        AfterClose(*this);
}

// Runs the command for its effect alone; the open rows, the cursor and the state are untouched.
void TNQuery::ExecSQL()
{
    if (!m_session)
        throw EDatabaseError(QStringLiteral("Sessão não definida."));
    m_rowsAffected = m_session->exec(m_sql, paramMap()).rowsAffected();
}

// --- navigation -------------------------------------------------------------------------------

TNQuery::Row *TNQuery::currentRow() const
{
    // The stored row under the cursor, never the edit row. During an insert it is still the row
    // the cursor stood on before.
    return m_cursor >= 0 && m_cursor < viewSize() ? viewRow(m_cursor) : nullptr;
}

int TNQuery::viewIndexOf(quint64 id) const
{
    // In a plain view the id is an offset: with base 101 and 50 rows, id 120 is at index 19 and id
    // 151 is outside. Lists have to be searched, as sorting and inserting break that relation.
    if (m_plain)
        return id >= m_fetchedBase && id - m_fetchedBase < quint64(m_fetchedCount)
                   ? int(id - m_fetchedBase)
                   : -1;
    for (size_t i = 0; i < m_view.size(); ++i)
        if (m_view[i]->id == id)
            return int(i);
    return -1;
}

// Fires the scroll events and a data notification even when the cursor was there already, unlike
// MoveBy.
void TNQuery::First()
{
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(*this);
    m_cursor = IsEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = IsEmpty();
    notifyData(nullptr);
    if (AfterScroll)
        AfterScroll(*this);
}

void TNQuery::Last()
{
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(*this);
    m_cursor = viewSize() - 1;
    m_eof = true;
    m_bof = IsEmpty();
    notifyData(nullptr);
    if (AfterScroll)
        AfterScroll(*this);
}

void TNQuery::Next()
{
    MoveBy(1);
}

void TNQuery::Prior()
{
    MoveBy(-1);
}

// Moves within the view and returns the signed number of rows really moved. BeforeScroll fires in
// every case, AfterScroll only after a real move.
int TNQuery::MoveBy(int distance)
{
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(*this);
    const int last = viewSize() - 1;
    int moved = 0;
    if (IsEmpty()) {
        m_bof = m_eof = true;
    } else if (distance > 0 && !m_eof) {
        const int target = std::min(m_cursor + distance, last);
        moved = target - m_cursor;
        // The end is reached by trying to pass the last row, not by standing on it. With 5 rows
        // and the cursor at 3, a step of 1 goes to 4 with the flag off; the next moves 0 and sets
        // it. A loop over Next thus handles the last row too. From 3, a step of 4 moves 1 and sets
        // it at once.
        m_eof = m_cursor + distance > last;
        m_bof = false;
        m_cursor = target;
    } else if (distance < 0 && !m_bof) {
        const int target = std::max(m_cursor + distance, 0);
        moved = target - m_cursor;
        m_bof = m_cursor + distance < 0;
        m_eof = false;
        m_cursor = target;
    }
    if (moved) {
        notifyData(nullptr);
        if (AfterScroll)
            AfterScroll(*this);
    }
    return moved;
}

// Counts from 1; 0 means there is no stored row to number, either because the dataset is empty or
// because the record is still being inserted.
int TNQuery::RecNo() const
{
    if (m_state == TNDataSetState::Insert || IsEmpty())
        return 0;
    return m_cursor + 1;
}

void TNQuery::SetRecNo(int recNo)
{
    checkActive();
    if (recNo < 1 || recNo > viewSize())
        throw EDatabaseError(QStringLiteral("Número de registro inválido: %1.").arg(recNo));
    CheckBrowseMode();
    scrollTo(recNo - 1);
}

// Expects an index within the view; the callers check it. Both end flags are cleared even on the
// first or last row, as they tell of an attempt to go beyond.
void TNQuery::scrollTo(int viewIndex)
{
    if (BeforeScroll)
        BeforeScroll(*this);
    m_cursor = viewIndex;
    m_bof = m_eof = false;
    notifyData(nullptr);
    if (AfterScroll)
        AfterScroll(*this);
}

TNBookmark TNQuery::GetBookmark() const
{
    // Worked out from the number, so asking for a bookmark does not create records for fetched
    // rows.
    if (m_plain)
        return m_cursor >= 0 && m_cursor < viewSize() ? m_fetchedBase + quint64(m_cursor) : 0;
    const Row *row = currentRow();
    return row ? row->id : 0;
}

bool TNQuery::BookmarkValid(TNBookmark bookmark) const
{
    return bookmark != 0 && viewIndexOf(bookmark) >= 0;
}

void TNQuery::GotoBookmark(TNBookmark bookmark)
{
    checkActive();
    CheckBrowseMode();
    // Looked up after CheckBrowseMode, since posting the edit may sort or filter the rows anew and
    // shift the index.
    const int index = bookmark ? viewIndexOf(bookmark) : -1;
    if (index < 0)
        throw EDatabaseError(QStringLiteral("Registro não encontrado."));
    scrollTo(index);
}

// Searches the visible rows from the first, wherever the cursor is, and stops at the first match.
// Without one it returns false and does not scroll. Cells are read without storing their
// conversion, so a search over a large result does not fill the records.
bool TNQuery::Locate(const QString &keyFields, const QVariant &keyValues, TNLocateOptions options)
{
    checkActive();
    CheckBrowseMode();
    std::vector<int> columns;
    for (const QString &name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        columns.push_back(FieldByName(name)->Index());
    if (columns.empty())
        return false;
    QVariantList values;
    // A single field takes its value bare or in a list of one; several fields need a list with one
    // value for each.
    if (columns.size() > 1 || keyValues.typeId() == QMetaType::QVariantList)
        values = keyValues.toList();
    else
        values << keyValues;
    if (values.size() != qsizetype(columns.size()))
        throw EDatabaseError(QStringLiteral("Número de valores diferente do número de campos."));
    const Qt::CaseSensitivity cs =
        options & loCaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options & loPartialKey;
    QStringList keys; // the values as texts, for text cells
    for (const QVariant &want : std::as_const(values))
        keys << want.toString();
    // A text column of the PostgreSQL result searched case-sensitively is compared in the bytes
    // of a row not read yet: the answer of its converted text, without converting it. Keys whose
    // bytes would not convert back to themselves are compared as texts.
    std::vector<QByteArray> rawKeys(columns.size());
    std::vector<char> raw(columns.size(), 0);
    if (m_fetched && cs == Qt::CaseSensitive) {
        for (size_t k = 0; k < columns.size(); ++k) {
            const QVariant &want = values.at(qsizetype(k));
            const QString &key = keys.at(qsizetype(k));
            // The byte comparison is for a real text column and a wanted value that is not null.
            // Columns past the result's count are calculated fields, which have no bytes there.
            if (!want.isValid() || want.isNull() || columns[k] >= m_fetched->columnCount() ||
                m_fetched->pgColumn(columns[k]).kind != TNPgColumn::Text ||
                key.contains(QChar::ReplacementCharacter))
                continue;
            rawKeys[k] = key.toUtf8();
            raw[k] = QString::fromUtf8(rawKeys[k]) == key;
        }
    }
    // 1 or 0 for a cell compared in its bytes, -1 when it must be converted (a leading byte
    // order mark, which the conversion drops).
    const auto rawMatch = [&](size_t k, qint64 blockRow) {
        int length = 0;
        const char *text = PgText(m_fetched->pgResult(), int(blockRow), columns[k], &length);
        // A null cell cannot match here, because null wanted values never take the byte path.
        if (!text)
            return 0;
        if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
            return -1;
        const QByteArray &key = rawKeys[k];
        // A partial key needs at least its own length, a full one exactly that. With key "AB" the
        // cell "ABC" matches as partial, as its first two bytes are compared, and fails as full
        // because 3 is not 2.
        if (partial ? length < key.size() : length != key.size())
            return 0;
        return std::memcmp(text, key.constData(), size_t(key.size())) == 0 ? 1 : 0;
    };
    QVariant scratch;
    const int count = viewSize();
    for (int r = 0; r < count; ++r) {
        // A fetched row never needed has no record: it is read from the fetched values.
        const Row *row = m_plain ? fetchedRowIfMade(r) : m_view[size_t(r)];
        // Without a record the view index is the fetched row number. A record with -1 holds its
        // values itself, perhaps changed, so the fetched result no longer speaks for it.
        const qint64 blockRow = row ? row->blockRow : r;
        bool match = true;
        for (size_t k = 0; k < columns.size() && match; ++k) {
            if (raw[k] && blockRow >= 0) {
                const int m = rawMatch(k, blockRow);
                if (m >= 0) {
                    match = m == 1;
                    continue;
                }
            }
            // The reference may point into scratch, which the next cell overwrites, so it is used
            // only within this pass.
            const QVariant &have = blockRow >= 0 ? fetchedCell(blockRow, columns[k], scratch)
                                                 : cellAt(*row, columns[k]);
            const QVariant &want = values.at(qsizetype(k));
            const bool haveNull = !have.isValid() || have.isNull();
            const bool wantNull = !want.isValid() || want.isNull();
            // Null matches null and nothing else; a null on one side alone is a mismatch and is
            // not compared further.
            if (haveNull || wantNull) {
                match = haveNull && wantNull;
            } else if (have.typeId() == QMetaType::QString) {
                const QString &text = *static_cast<const QString *>(have.constData());
                const QString &key = keys.at(qsizetype(k));
                match = partial ? text.startsWith(key, cs) : text.compare(key, cs) == 0;
            } else {
                match = CompareValues(have, want) == 0;
            }
        }
        if (match) {
            scrollTo(r);
            return true;
        }
    }
    return false;
}

// --- values -----------------------------------------------------------------------------------

QVariant TNQuery::currentValue(int field) const
{
    // A row being calculated or filtered comes first, then the edit row, then the stored row under
    // the cursor. The first must win because calculation also runs in the middle of an edit.
    if (m_calcTarget)
        return cellAt(*m_calcTarget, field);
    if (m_editRow && IsEditing())
        return m_editRow->d().values.value(field);
    const Row *row = currentRow();
    return row ? cellAt(*row, field) : QVariant();
}

void TNQuery::setCurrentValue(int field, const QVariant &value)
{
    if (field < 0 || field >= int(m_fields.size()))
        return;
    // Writes from a calculating handler go straight to its row: they neither mark the record as
    // modified nor start another calculation, which would recurse without end.
    if (m_calcTarget) {
        cellRef(*m_calcTarget, field) = value;
        return;
    }
    if (!IsEditing() || !m_editRow)
        throw EDatabaseError(
            QStringLiteral("O conjunto de dados não está em modo de edição ou inclusão."));
    m_editRow->d().values[field] = value;
    m_modified = true;
    // A change of a data field may alter what depends on it, so the calculated fields are worked
    // out before the controls are told.
    if (!m_fields[field]->Calculated())
        calcRow(*m_editRow);
    notifyData(m_fields[field]);
}

// The value the row had before its pending changes. During an edit it reads the stored row, not
// the edit row; after several cached posts it is still the value from before the first. A record
// being inserted or not yet applied has none.
QVariant TNQuery::oldValue(int field) const
{
    if (m_state == TNDataSetState::Insert)
        return QVariant();
    const Row *row = currentRow();
    if (!row || row->status() == TNUpdateStatus::Inserted)
        return QVariant();
    return row->oldValues().isEmpty() ? cellAt(*row, field) : row->oldValues().value(field);
}

// --- editing ----------------------------------------------------------------------------------

void TNQuery::CheckBrowseMode()
{
    // Settles an edit before the cursor or the view changes: a touched record is posted, an
    // untouched one cancelled. Post can throw, which stops the caller before it moves and leaves
    // the edit open.
    checkActive();
    if (IsEditing()) {
        emit updateRecordRequested(); // text still pending in a control counts as a change
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void TNQuery::Append()
{
    startInsert(true);
}

void TNQuery::Insert()
{
    startInsert(false);
}

void TNQuery::startInsert(bool append)
{
    checkActive();
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(*this);
    if (BeforeScroll)
        BeforeScroll(*this);
    // The new record stays outside the rows until Post, so cancelling only has to drop it. It gets
    // one empty value per field, so that each field index is valid at once.
    m_editRow = std::make_unique<Row>();
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_editRow->d().values.append(QVariant());
    // Remembers a place in the view: past the last row for an append, the cursor's row for an
    // insert, and 0 when there are no rows.
    m_insertAt = append ? viewSize() : std::max(m_cursor, 0);
    m_modified = false;
    // The state changes before OnNewRecord because the handler's assignments are refused outside
    // an edit. Calculation follows the handler so that it sees the defaults.
    setState(TNDataSetState::Insert);
    try {
        if (OnNewRecord)
            OnNewRecord(*this);
        calcRow(*m_editRow);
    } catch (...) {
        m_editRow.reset();
        setState(TNDataSetState::Browse);
        throw;
    }
    notifyData(nullptr);
    if (AfterInsert)
        AfterInsert(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

void TNQuery::Edit()
{
    checkActive();
    if (IsEditing())
        return;
    // With no row to change, editing means adding the first one.
    if (IsEmpty()) {
        Insert();
        return;
    }
    if (BeforeEdit)
        BeforeEdit(*this);
    m_editRow = std::make_unique<Row>(*currentRow());
    // Copying the row does not bring values that still lie in the fetched block, so they are read
    // into the edit row. The -1 below marks them as its own; otherwise its reads would go to the
    // fetched row.
    m_editRow->d().values = rowValues(*currentRow());
    m_editRow->blockRow = -1;
    m_modified = false;
    setState(TNDataSetState::Edit);
    notifyData(nullptr);
    if (AfterEdit)
        AfterEdit(*this);
}

// Reopens a record whose cached change is still pending, as after a failed apply. A pending
// modification goes back into an edit, a pending insert goes back into an insert, and anything
// else is an ordinary Edit.
void TNQuery::ResumeInsert()
{
    checkActive();
    Row *row = IsEditing() || IsEmpty() ? nullptr : currentRow();
    if (row && m_cachedUpdates && row->status() == TNUpdateStatus::Modified &&
        !row->d().discarded) {
        // An edit whose change was not applied: the row takes its stored values back and the
        // change goes back into the edit, so that a cancel leaves nothing pending.
        m_editRow = std::make_unique<Row>(*row);
        m_editRow->d().values = rowValues(*row);
        m_editRow->d().original.clear();
        m_editRow->d().status = TNUpdateStatus::Unmodified;
        m_editRow->d().seq = 0;
        m_editRow->blockRow = -1;
        row->d().values = row->d().original;
        row->d().original.clear();
        row->d().status = TNUpdateStatus::Unmodified;
        row->d().seq = 0;
        // The reopened change counts as one even if nothing more is typed, so CheckBrowseMode
        // posts it and does not cancel it.
        m_modified = true;
        setState(TNDataSetState::Edit);
        notifyData(nullptr);
        return;
    }
    if (!row || !m_cachedUpdates || row->status() != TNUpdateStatus::Inserted ||
        row->d().discarded) {
        Edit();
        return;
    }
    const int at = m_cursor;
    m_editRow = std::make_unique<Row>(*row);
    m_editRow->d().status = TNUpdateStatus::Unmodified;
    m_editRow->d().seq = 0;
    // The pending row leaves the rows, since the edit row now stands for it and Post will add a
    // new one. If the user cancels, the insert is gone altogether.
    row->d().discarded = true;
    purgeRows();
    rebuildView(0, at);
    // Uses the position saved before the rebuild, which may have pulled the cursor back. Resuming
    // the last of 3 rows leaves 2 and inserts at 2, the end again.
    m_insertAt = std::clamp(at, 0, viewSize());
    m_modified = true;
    setState(TNDataSetState::Insert);
    notifyData(nullptr);
}

// Throws on the first required field that is null in the edit row. Calculated fields are passed
// over, as the user cannot fill them.
void TNQuery::checkRequired() const
{
    for (const TNField *field : m_fields) {
        if (!field->Required() || field->Calculated())
            continue;
        const QVariant v = m_editRow->d().values.value(field->Index());
        if (!v.isValid() || v.isNull())
            throw EDatabaseError(
                QStringLiteral("O campo %1 deve ser informado.").arg(field->DisplayLabel()));
    }
}

// Turns the edit row into a stored row. Text pending in controls is fetched first, so that
// BeforePost and the required check see the final values. If a check or an immediate write throws,
// the edit row and the state remain and the user can correct the record.
void TNQuery::Post()
{
    checkActive();
    if (!IsEditing())
        return;
    emit updateRecordRequested();
    if (BeforePost)
        BeforePost(*this);
    checkRequired();
    // A change is written at once only with a session, an update object, no cached updates and
    // rows that came from the dataset's own query.
    const bool writeNow = !m_cachedUpdates && !m_inMemory && m_updateObject && m_session;
    quint64 keepId;
    Row *inserted = nullptr;
    if (m_state == TNDataSetState::Insert) {
        // A plain view can only show fetched rows in order, so the lists must exist before a new
        // row can be placed among them.
        buildLists();
        Row &row = *m_editRow;
        row.d().status = TNUpdateStatus::Inserted;
        if (writeNow) {
            TNResult last;
            applyRow(row, last);
            row.d().status = TNUpdateStatus::Unmodified;
            for (auto it = row.d().refreshed.cbegin(); it != row.d().refreshed.cend(); ++it)
                if (const TNField *f = FindField(it.key()))
                    row.d().values[f->Index()] = it.value();
            row.d().refreshed.clear();
        } else if (m_cachedUpdates) {
            row.d().seq = ++m_changeSeq;
        } else {
            row.d().status = TNUpdateStatus::Unmodified;
        }
        row.id = m_nextId++;
        keepId = row.id;
        auto at = m_rows.end();
        // Finds the place in the full list through the row shown at the insert position, because
        // filtered or sorted views count differently from m_rows. Past the end of the view the row
        // goes last.
        if (m_insertAt >= 0 && m_insertAt < int(m_view.size())) {
            const Row *before = m_view[m_insertAt];
            at = std::find(m_rows.begin(), m_rows.end(), before);
        }
        // The lists hold pointers, so the record moves to its lasting storage before its address
        // is put into them.
        inserted = &m_arena.emplace_back(std::move(*m_editRow));
        m_editRow.reset();
        m_rows.insert(at, inserted);
    } else {
        Row *target = currentRow();
        if (writeNow) {
            // Writes through a copy that carries the old values for the OLD_ parameters. The
            // stored row changes only after the statement succeeded, together with any values read
            // back from the server.
            Row change = *m_editRow;
            change.d().original =
                target->d().original.isEmpty() ? rowValues(*target) : target->d().original;
            change.d().status = TNUpdateStatus::Modified;
            TNResult last;
            applyRow(change, last);
            for (auto it = change.d().refreshed.cbegin(); it != change.d().refreshed.cend(); ++it)
                if (const TNField *f = FindField(it.key()))
                    m_editRow->d().values[f->Index()] = it.value();
        } else if (m_cachedUpdates && target->status() == TNUpdateStatus::Unmodified) {
            target->d().original = rowValues(*target);
            target->d().status = TNUpdateStatus::Modified;
            target->d().seq = ++m_changeSeq;
        }
        target->d().values = m_editRow->d().values;
        target->blockRow = -1;
        m_editRow.reset();
        keepId = target->id;
    }
    m_modified = false;
    // A filter or sort can hide or move the posted row, so the view is rebuilt and the row found
    // by id, or else the old position is kept. Without them a new row is simply placed, and an
    // edited one is already where it belongs.
    if (m_filtered || !m_indexFieldNames.trimmed().isEmpty()) {
        rebuildView(keepId, m_cursor);
    } else if (inserted) {
        const int at = std::clamp(m_insertAt, 0, int(m_view.size()));
        m_view.insert(m_view.begin() + at, inserted);
        m_cursor = at;
        m_bof = m_eof = false;
        notifyRows();
    }
    setState(TNDataSetState::Browse);
    notifyData(nullptr);
    if (AfterPost)
        AfterPost(*this);
}

// The cursor did not move during the edit, so the dataset shows the stored row again, also after a
// cancelled insert.
void TNQuery::Cancel()
{
    if (!IsEditing())
        return;
    if (BeforeCancel)
        BeforeCancel(*this);
    m_editRow.reset();
    m_modified = false;
    setState(TNDataSetState::Browse);
    notifyData(nullptr);
    if (AfterCancel)
        AfterCancel(*this);
}

void TNQuery::Delete()
{
    checkActive();
    if (m_state == TNDataSetState::Insert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        throw EDatabaseError(
            QStringLiteral("Operação não permitida em um conjunto de dados vazio."));
    if (BeforeDelete)
        BeforeDelete(*this);
    if (BeforeScroll)
        BeforeScroll(*this);
    // A plain view cannot leave a row out, so the lists are built before the row is taken away.
    buildLists();
    Row *row = currentRow();
    const bool writeNow = !m_cachedUpdates && !m_inMemory && m_updateObject && m_session;
    if (writeNow) {
        Row change = *row;
        // The delete is sent with the values last known to be stored, in a copy. If the statement
        // throws, the row is still in the dataset.
        change.d().values = change.d().original.isEmpty() ? rowValues(*row) : change.d().original;
        change.blockRow = -1;
        change.d().status = TNUpdateStatus::Deleted;
        TNResult last;
        applyRow(change, last);
    }
    if (m_cachedUpdates && !writeNow) {
        // The database never saw a pending insert, so dropping it needs no statement. Any other
        // row is kept, hidden, with its old values until the delete is applied; a modified row
        // keeps those from before its first change.
        if (row->status() == TNUpdateStatus::Inserted) {
            row->d().discarded = true;
        } else {
            if (row->status() == TNUpdateStatus::Unmodified)
                row->d().original = rowValues(*row);
            row->d().status = TNUpdateStatus::Deleted;
            row->d().seq = ++m_changeSeq;
            m_deletedBookmark = row->id;
        }
    } else {
        row->d().discarded = true;
        purgeRows();
    }
    m_editRow.reset();
    m_modified = false;
    // The same position now shows the row that followed. After deleting the last of 5, position 4
    // is clamped to 3, the new last row.
    const int cursor = m_cursor;
    rebuildView(0, cursor);
    setState(TNDataSetState::Browse);
    notifyData(nullptr);
    if (AfterDelete)
        AfterDelete(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

// --- cached updates ---------------------------------------------------------------------------

bool TNQuery::UpdatesPending() const
{
    bool pending = false;
    // Rows of a plain view without a record are not visited, and they cannot hold a change.
    forEachRow([&pending](Row &r) {
        pending = pending || (!r.discarded() && r.status() != TNUpdateStatus::Unmodified);
    });
    return pending;
}

TNUpdateStatus TNQuery::UpdateStatus() const
{
    if (m_state == TNDataSetState::Insert)
        return TNUpdateStatus::Inserted;
    const Row *row = currentRow();
    return row ? row->status() : TNUpdateStatus::Unmodified;
}

QString TNQuery::updateKindText(TNUpdateKind kind)
{
    switch (kind) {
    case TNUpdateKind::Insert:
        return QStringLiteral("inclusão");
    case TNUpdateKind::Delete:
        return QStringLiteral("exclusão");
    default:
        return QStringLiteral("alteração");
    }
}

// Fills the parameters of an update statement from a row: "OLD_ID" takes the old value of ID, "ID"
// its present one. For an inserted row the old value is null; for a row without saved old values
// it is the present one.
QVariantMap TNQuery::updateParams(const QString &sql, const Row &row) const
{
    QVariantMap params;
    for (const QString &name : TNSqlText::cached(sql).names) {
        if (name.startsWith(QLatin1String("OLD_"))) {
            // If no field is named by the rest, the whole name is tried below, so a column that is
            // itself called OLD_PRICE can still be used.
            if (const TNField *field = FindField(name.mid(4))) {
                QVariant old;
                if (row.status() != TNUpdateStatus::Inserted)
                    old = row.oldValues().isEmpty() ? cellAt(row, field->Index())
                                                    : row.oldValues().value(field->Index());
                params.insert(name, old);
                continue;
            }
        }
        const TNField *field = FindField(name);
        if (!field)
            throw EDatabaseError(
                QStringLiteral(
                    "O parâmetro %1 do comando de atualização não corresponde a um campo.")
                    .arg(name));
        params.insert(name, cellAt(row, field->Index()));
    }
    return params;
}

// Sends the one statement that fits the row's status. It changes neither the values nor the status
// of the row: values read back wait in `refreshed` until the caller takes them over, as the change
// may still be undone.
void TNQuery::applyRow(Row &row, TNResult &last)
{
    TNUpdateKind kind = TNUpdateKind::Modify;
    if (row.status() == TNUpdateStatus::Inserted)
        kind = TNUpdateKind::Insert;
    else if (row.status() == TNUpdateStatus::Deleted)
        kind = TNUpdateKind::Delete;
    try {
        QString sql;
        if (m_updateObject)
            sql = kind == TNUpdateKind::Insert   ? m_updateObject->InsertSQL
                  : kind == TNUpdateKind::Delete ? m_updateObject->DeleteSQL
                                                 : m_updateObject->ModifySQL;
        if (sql.trimmed().isEmpty())
            throw EDatabaseError(
                QStringLiteral("Comando de %1 não definido.").arg(updateKindText(kind)));
        last = m_session->exec(sql, updateParams(sql, row), &last);
        const QString verb = AsciiUpper(sql.trimmed().section(QLatin1Char(' '), 0, 0));
        // An update or delete that hit no row means the old values no longer find it, so it is an
        // error and not silently lost. Statements that begin with another verb are not held to
        // their row count.
        if (kind != TNUpdateKind::Insert && last.rowsAffected() == 0 &&
            (verb == QLatin1String("UPDATE") || verb == QLatin1String("DELETE")))
            throw EDatabaseError(
                QStringLiteral("Falha na %1: o registro não foi encontrado. Ele pode ter sido "
                               "alterado ou excluído por outro usuário.")
                    .arg(updateKindText(kind)));
        // Reads back what the server may have set, such as a generated key or a trigger's value.
        // Only the first row counts, and a deleted row has nothing to read.
        if (kind != TNUpdateKind::Delete && m_updateObject &&
            !m_updateObject->RefreshSQL.trimmed().isEmpty()) {
            TNResult refresh = m_session->exec(m_updateObject->RefreshSQL,
                                               updateParams(m_updateObject->RefreshSQL, row));
            if (refresh.next()) {
                const int columns = refresh.columnCount();
                for (int i = 0; i < columns; ++i)
                    row.d().refreshed.insert(AsciiUpper(refresh.columnName(i)), refresh.value(i));
            }
        }
    } catch (const std::exception &e) {
        // The handler is told of the error but cannot swallow it: the exception goes on
        // afterwards, so the caller stops at this row.
        if (OnUpdateError)
            OnUpdateError(*this, e, kind);
        throw;
    }
}

// Sends all pending changes and leaves each row as pending as before. If one fails, the whole set
// can be sent again after a rollback; only CommitUpdates marks the rows as stored. An edit still
// open is not included.
void TNQuery::ApplyUpdates()
{
    checkActive();
    if (!m_cachedUpdates || !UpdatesPending())
        return;
    if (!m_session)
        throw EDatabaseError(QStringLiteral("Sessão não definida."));
    std::vector<Row *> pending;
    forEachRow([&pending](Row &row) {
        if (!row.discarded() && row.status() != TNUpdateStatus::Unmodified)
            pending.push_back(&row);
    });
    // Changes go out in the order they were made, not in row order. Deleting the row with key 7
    // and then inserting a new 7 would otherwise meet the old key.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Row *a, const Row *b) { return a->d().seq < b->d().seq; });
    // Clears what an earlier attempt read back for all rows before the first statement, so that a
    // failure midway leaves no values from the attempt before.
    for (Row *row : pending)
        row->d().refreshed.clear();
    TNResult last;
    for (Row *row : pending)
        applyRow(*row, last);
}

// Makes the applied changes the new stored state: deleted rows leave, the others lose their old
// values and take those read back from the server. To be called once the changes are final, as
// CancelUpdates has nothing to return to afterwards.
void TNQuery::CommitUpdates()
{
    if (!Active())
        return;
    const quint64 keep = GetBookmark();
    forEachRow([this](Row &row) {
        if (!row.data)
            return; // fetched and unchanged
        if (row.status() == TNUpdateStatus::Deleted)
            row.d().discarded = true;
        row.d().status = TNUpdateStatus::Unmodified;
        row.d().original.clear();
        row.d().seq = 0;
        for (auto it = row.d().refreshed.cbegin(); it != row.d().refreshed.cend(); ++it)
            if (const TNField *f = FindField(it.key()))
                cellRef(row, f->Index()) = it.value();
        row.d().refreshed.clear();
    });
    // The values read back can change a row's place or visibility, so the view is rebuilt around
    // the bookmarked row.
    purgeRows();
    rebuildView(keep, m_cursor);
    notifyData(nullptr);
}

// Undoes everything since the last commit: pending inserts are dropped, and modified or deleted
// rows take back their old values. Deleted rows show again because their status is reset before
// the rebuild.
void TNQuery::CancelUpdates()
{
    if (!Active())
        return;
    if (IsEditing())
        Cancel();
    const quint64 keep = GetBookmark();
    forEachRow([](Row &row) {
        if (!row.data)
            return; // fetched and unchanged
        if (row.status() == TNUpdateStatus::Inserted)
            row.d().discarded = true;
        else if (!row.d().original.isEmpty()) {
            row.d().values = row.d().original;
            row.blockRow = -1;
        }
        row.d().status = TNUpdateStatus::Unmodified;
        row.d().original.clear();
        row.d().refreshed.clear();
        row.d().seq = 0;
    });
    purgeRows();
    rebuildView(keep, m_cursor);
    notifyData(nullptr);
}

// Drops the rows with everything that points into them and returns to a plain, empty view. The
// cursor is left as it was, so a dataset that stays open needs a rebuildView next. The id counter
// is kept so that old bookmarks are not given out again.
void TNQuery::clearRows()
{
    m_deletedBookmark = 0;
    m_view.clear();
    m_rows.clear();
    m_arena.clear();
    m_chunks.clear();
    m_fetchedCount = 0;
    m_plain = true;
    m_block.clear();
    m_block.shrink_to_fit();
    m_blockWidth = 0;
    m_fetched.reset();
}

// In a plain view it visits only rows whose chunk exists, which is enough to find or clear changes
// but not to count or list all rows.
template <typename F> void TNQuery::forEachRow(F &&f) const
{
    if (!m_plain) {
        for (Row *row : m_rows)
            f(*row);
        return;
    }
    for (size_t c = 0; c < m_chunks.size(); ++c) {
        if (!m_chunks[c])
            continue;
        // The last chunk may be short: its length is what remains after the full chunks before it.
        const qint64 rows = std::min<qint64>(kChunkRows, m_fetchedCount - qint64(c) * kChunkRows);
        for (qint64 i = 0; i < rows; ++i)
            f(m_chunks[c][size_t(i)]);
    }
}

// Gives the record of a fetched row, making its whole chunk on first use. Chunks are not resized
// or moved afterwards, so the address holds until the rows are cleared. The index must be below
// the fetched count.
TNQuery::Row &TNQuery::fetchedRow(qint64 index) const
{
    std::unique_ptr<Row[]> &chunk = m_chunks[size_t(index / kChunkRows)];
    if (!chunk) {
        const qint64 first = index - index % kChunkRows;
        const qint64 rows = std::min<qint64>(kChunkRows, m_fetchedCount - first);
        chunk = std::make_unique<Row[]>(size_t(rows));
        for (qint64 i = 0; i < rows; ++i) {
            chunk[size_t(i)].id = m_fetchedBase + quint64(first + i);
            chunk[size_t(i)].blockRow = first + i;
        }
    }
    return chunk[size_t(index % kChunkRows)];
}

// Leaves the plain view for good, until the rows are cleared. Every fetched row gets a record, but
// its values stay unconverted in the result or block. Calling it again does nothing.
void TNQuery::buildLists()
{
    if (!m_plain)
        return;
    std::vector<Row *> rows;
    rows.reserve(size_t(m_fetchedCount));
    for (qint64 r = 0; r < m_fetchedCount; ++r)
        rows.push_back(&fetchedRow(r));
    m_view = rows;
    m_rows = std::move(rows);
    m_plain = false;
}

// Reads one fetched row into a new list and stores nothing, with empty values for the calculated
// fields at the end so that every field index fits.
QVariantList TNQuery::fetchedValues(qint64 blockRow) const
{
    if (!m_fetched) {
        const auto first = m_block.begin() + blockRow * m_blockWidth;
        return QVariantList(first, first + m_blockWidth);
    }
    const pg_result *pg = m_fetched->pgResult();
    const int columns = m_fetched->columnCount();
    QVariantList values;
    values.reserve(m_blockWidth);
    for (int i = 0; i < columns; ++i)
        values.append(PgValue(pg, int(blockRow), i, m_fetched->pgColumn(i)));
    for (int i = columns; i < m_blockWidth; ++i)
        values.append(QVariant());
    return values;
}

// The reference points into the block, to a static empty value or to `scratch`, so it is good only
// until `scratch` is used again.
const QVariant &TNQuery::fetchedCell(qint64 blockRow, int field, QVariant &scratch) const
{
    static const QVariant none;
    if (!m_fetched)
        return field >= 0 && field < m_blockWidth
                   ? m_block[size_t(blockRow) * size_t(m_blockWidth) + size_t(field)]
                   : none;
    if (field < 0 || field >= m_fetched->columnCount())
        return none;
    scratch = PgValue(m_fetched->pgResult(), int(blockRow), field, m_fetched->pgColumn(field));
    return scratch;
}

// Moves a row from the PostgreSQL result into its record, all columns at once. The -1 marks that
// the record now holds the values; without it each access would convert again and overwrite later
// changes.
void TNQuery::readFetched(const Row &row) const
{
    row.d().values = fetchedValues(row.blockRow);
    row.blockRow = -1;
}

// Block cells are returned in place. For a PostgreSQL result the first cell asked for converts the
// whole row and keeps it, so even reading changes the record. A field out of range gives an
// invalid value.
const QVariant &TNQuery::cellAt(const Row &row, int field) const
{
    static const QVariant none;
    if (row.blockRow >= 0) {
        if (!m_fetched)
            return field >= 0 && field < m_blockWidth
                       ? m_block[size_t(row.blockRow) * size_t(m_blockWidth) + size_t(field)]
                       : none;
        readFetched(row);
    }
    return row.data && field >= 0 && field < row.data->values.size() ? row.data->values.at(field)
                                                                     : none;
}

// Gives a cell to write to. Block rows are written in the block itself and need no record of their
// own. Unlike cellAt it does not check the field, so the index must be valid.
QVariant &TNQuery::cellRef(Row &row, int field)
{
    if (row.blockRow >= 0) {
        if (!m_fetched)
            return m_block[size_t(row.blockRow) * size_t(m_blockWidth) + size_t(field)];
        readFetched(row);
    }
    return row.d().values[field];
}

QVariantList TNQuery::rowValues(const Row &row) const
{
    if (row.blockRow >= 0 && m_fetched)
        readFetched(row);
    return row.blockRow < 0 ? row.d().values : fetchedValues(row.blockRow);
}

// Takes the pointers out of the full list only. The storage remains until the rows are cleared, so
// the view may point at a discarded row until the rebuild that follows.
void TNQuery::purgeRows()
{
    m_rows.erase(
        std::remove_if(m_rows.begin(), m_rows.end(), [](const auto &r) { return r->discarded(); }),
        m_rows.end());
}

// --- filter, sort and the visible rows ---------------------------------------------------------

void TNQuery::SetFilter(const QString &filter)
{
    // Parsed before anything else, so the text is turned into a tree while the old filter still
    // stands. With filtering off the tree is merely kept for SetFiltered.
    auto tree = TNFilterExpr::parse(filter);
    if (Active() && m_filtered)
        CheckBrowseMode();
    // After the swap the local holds the previous tree, ready to go back if the rebuild fails.
    std::swap(m_filterTree, tree);
    if (Active() && m_filtered) {
        try {
            rebuildView(GetBookmark());
        } catch (...) {
            m_filterTree = std::move(tree); // an unknown field: the previous filter stays
            throw;
        }
    }
    m_filter = filter;
}

void TNQuery::SetFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    if (Active())
        CheckBrowseMode();
    // Taken after the edit is settled, so that it names the row the cursor finally stands on.
    const quint64 keep = GetBookmark();
    m_filtered = filtered;
    if (Active())
        rebuildView(keep);
}

// Sorts by a list such as "NAME DESC;ID"; an empty text restores the order of the full list. The
// old order is put back if a field is unknown, as every later rebuild would fail on it too.
void TNQuery::SetIndexFieldNames(const QString &names, bool caseInsensitive)
{
    if (Active())
        CheckBrowseMode();
    const QString previous = m_indexFieldNames;
    const bool previousCase = m_indexCaseInsensitive;
    m_indexFieldNames = names;
    m_indexCaseInsensitive = caseInsensitive;
    if (Active()) {
        try {
            rebuildView(GetBookmark());
        } catch (...) {
            m_indexFieldNames = previous; // an unknown field: the previous order stays
            m_indexCaseInsensitive = previousCase;
            throw;
        }
    }
}

// Both the filter text and the handler must accept the row; the text is tried first, so the
// handler is not called for rows it rejects.
bool TNQuery::rowVisible(const Row &row)
{
    if (!m_filtered)
        return true;
    if (m_filterTree) {
        const auto value = [&](const QString &name) {
            return cellAt(row, FieldByName(name)->Index());
        };
        if (!m_filterTree->matches(value))
            return false;
    }
    if (OnFilterRecord) {
        Row *saved = m_calcTarget;
        // Makes field reads inside the handler answer for the row being tested and not for the one
        // under the cursor.
        m_calcTarget = const_cast<Row *>(&row);
        bool accept;
        try {
            accept = OnFilterRecord(*this);
        } catch (...) {
            m_calcTarget = saved;
            throw;
        }
        m_calcTarget = saved;
        return accept;
    }
    return true;
}

// Works out which rows show and in what order, then puts the cursor on the row with `keepId`. If
// that is 0 or no longer visible, the fallback position is used, limited to the last row.
void TNQuery::rebuildView(quint64 keepId, int fallbackCursor)
{
    // Built aside, so that an unknown field in the filter or sort leaves the view as it was.
    struct SortKey
    {
        int field;
        bool descending;
    };
    std::vector<SortKey> keys;
    for (const QString &item : m_indexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString name = item.trimmed();
        if (name.isEmpty())
            continue;
        bool descending = false;
        // A field whose whole name is the item wins over a direction word at its end.
        if (!FindField(name)) {
            // "NAME DESC" splits at the last blank into NAME and the direction. An item without a
            // blank, or with another last word, stays whole and fails in FieldByName if no field
            // has that name.
            const qsizetype blank = name.lastIndexOf(QLatin1Char(' '));
            const QString word = blank > 0 ? name.mid(blank + 1) : QString();
            if (word.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0 ||
                word.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0) {
                descending = word.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
                name = name.left(blank).trimmed();
            }
        }
        keys.push_back({FieldByName(name)->Index(), descending});
    }
    // A plain view stays one: its visible rows are the fetched rows in order.
    if (!m_plain || !keys.empty() || m_filtered) {
        buildLists();
        std::vector<Row *> view;
        view.reserve(m_rows.size());
        for (Row *row : m_rows)
            if (!row->discarded() && row->status() != TNUpdateStatus::Deleted && rowVisible(*row))
                view.push_back(row);
        if (!keys.empty()) {
            const bool noCase = m_indexCaseInsensitive;
            // Later keys decide only when the earlier ones are equal. Rows equal in all keys keep
            // the order of the full list, so repeated rebuilds do not shuffle them.
            std::stable_sort(view.begin(), view.end(), [&](const Row *a, const Row *b) {
                for (const SortKey &k : keys) {
                    const int c = CompareValues(cellAt(*a, k.field), cellAt(*b, k.field), noCase);
                    if (c != 0)
                        return k.descending ? c > 0 : c < 0;
                }
                return false;
            });
        }
        // Reached only when no lookup, filter or comparison threw, so the visible list changes in
        // one step.
        m_view.swap(view);
    }
    int cursor = keepId ? viewIndexOf(keepId) : -1;
    if (cursor < 0)
        cursor = std::clamp(fallbackCursor, 0, viewSize() - 1);
    m_cursor = IsEmpty() ? -1 : cursor;
    m_bof = m_eof = IsEmpty();
    notifyRows();
}

// --- notifications ----------------------------------------------------------------------------

void TNQuery::setState(TNDataSetState state)
{
    // While controls are disabled the state still changes and only the signal waits;
    // EnableControls compares it with the state at the start.
    if (state == m_state)
        return;
    m_state = state;
    if (m_disableCount == 0)
        emit stateChanged();
}

// A null field means that the whole record may have changed. While disabled only the fact is kept,
// so the later signal is for the whole record.
void TNQuery::notifyData(TNField *field)
{
    if (m_disableCount > 0)
        m_pendingData = true;
    else
        emit dataChanged(field);
}

void TNQuery::notifyRows()
{
    if (m_disableCount > 0)
        m_pendingRows = true;
    else
        emit rowsChanged();
}

// Calls nest, and only the outermost one records the state and clears the pending marks.
void TNQuery::DisableControls()
{
    if (m_disableCount++ == 0) {
        m_disableState = m_state;
        m_pendingRows = m_pendingData = false;
    }
}

void TNQuery::EnableControls()
{
    // Only the call that ends the outermost block goes on; one without a matching DisableControls
    // is ignored.
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    if (m_state != m_disableState)
        emit stateChanged();
    // Rows are announced before data, so that views know the new rows before they read values.
    // However many changes were made, each signal goes out once at most, and changed rows imply
    // changed data.
    if (m_pendingRows)
        emit rowsChanged();
    if (m_pendingRows || m_pendingData)
        emit dataChanged(nullptr);
    m_pendingRows = m_pendingData = false;
}

// --- snapshot and row access ------------------------------------------------------------------

std::unique_ptr<TNQuery> TNQuery::CloneSnapshot() const
{
    auto copy = std::make_unique<TNQuery>();
    for (const TNField *field : m_fields) {
        TNField *f = copy->AddField(field->FieldName(), field->DataType(), field->Size());
        f->m_label = field->m_label;
        f->m_displayFormat = field->m_displayFormat;
        f->m_editMask = field->m_editMask;
        f->m_origin = field->m_origin;
        f->m_displayWidth = field->m_displayWidth;
        f->m_alignment = field->m_alignment;
        f->m_required = field->m_required;
        f->m_visible = field->m_visible;
    }
    if (!Active())
        return copy;
    copy->m_inMemory = true;
    // Takes the empty copy out of plain mode, so that the rebuild below shows the rows added to
    // its list.
    copy->buildLists();
    const int count = viewSize();
    for (int i = 0; i < count; ++i) {
        // A fetched row never read is read without keeping its values here.
        const Row *row = m_plain ? fetchedRowIfMade(i) : m_view[size_t(i)];
        Row *r = copy->newRow();
        r->id = copy->m_nextId++;
        r->d().values = !row                 ? fetchedValues(i)
                        : row->blockRow >= 0 ? fetchedValues(row->blockRow)
                                             : row->d().values;
        copy->m_rows.push_back(r);
    }
    copy->rebuildView(0);
    copy->m_bof = true;
    copy->m_eof = copy->IsEmpty();
    // Set directly, so the copy opens without its events or a state signal.
    copy->m_state = TNDataSetState::Browse;
    return copy;
}

// Reads a cell by visible row number without moving the cursor or firing scroll events. It sees
// the stored values, not those of an edit in progress, and gives an invalid value for a row out of
// range.
QVariant TNQuery::RowValue(int row, int field) const
{
    if (row < 0 || row >= viewSize())
        return QVariant();
    return cellAt(*viewRow(row), field);
}
