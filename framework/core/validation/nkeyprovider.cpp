#include "core/validation/nkeyprovider.h"

#include "core/db/ndataset.h"

#include <algorithm>

namespace {

// The lines of a text as a string list holds them: a final line break adds no empty line.
QStringList textLines(const QString &text)
{
    QString normal = text;
    // CRLF goes first; replacing lone carriage returns before it would turn each CRLF into two
    // line breaks.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normal.split(QLatin1Char('\n'));
    // Only one trailing piece goes, so a text ending in two line breaks keeps one empty line. An
    // empty text splits into one empty piece and so ends as no lines.
    if (normal.endsWith(QLatin1Char('\n')) || normal.isEmpty())
        lines.removeLast();
    return lines;
}

QString linesText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    return text;
}

// Restores a value when the scope ends.
template <typename T> class Restore
{
public:
    // The copy is written back in the destructor, so the value also returns when an exception
    // leaves the scope. The variable must outlive this object.
    explicit Restore(T &ref) : m_ref(ref), m_saved(ref) {}
    ~Restore() { m_ref = m_saved; }

private:
    T &m_ref;
    T m_saved;
};

} // namespace

ENKeyException::ENKeyException(const QString &message) : std::runtime_error(message.toStdString())
{
}

// --- TNKey ----------------------------------------------------------------------------------

int TNKey::ParseId(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return -1;
    bool ok = false;
    const int id = line.left(eq).trimmed().toInt(&ok);
    // A negative or non-numeric id, as in "-1=T.A" or "A=T.A", gives -1, the mark of an invalid
    // line.
    return ok && id >= 0 ? id : -1;
}

QStringList TNKey::LineFields(const QString &line)
{
    if (ParseId(line) < 0)
        return {};
    QStringList fields;
    const QStringList pieces = line.mid(line.indexOf(QLatin1Char('=')) + 1).split(QLatin1Char(':'));
    for (const QString &piece : pieces) {
        // The blank test trims, but the piece is stored as written because syncKeyFields compares
        // it that way; checkKeyOrigins and GetKeyFields trim for themselves.
        if (!piece.trimmed().isEmpty())
            fields.append(piece);
    }
    return fields;
}

void TNKey::MoveKeyFirst(int keyId)
{
    const int index = FindLine(keyId);
    // Leaves out both an unknown id (-1) and a key that is already first (0). Moving key 2 in the
    // order 1, 0, 2 gives 2, 0, 1.
    if (index > 0)
        m_lines.swapItemsAt(0, index);
}

int TNKey::CurrentKeyId() const
{
    return m_lines.isEmpty() ? -1 : ParseId(m_lines.first());
}

int TNKey::FindLine(int keyId, QString *line) const
{
    // Invalid lines also parse to -1, so without this guard a search for -1 would match the first
    // of them.
    if (keyId >= 0) {
        for (int i = 0; i < m_lines.size(); ++i) {
            if (ParseId(m_lines.at(i)) == keyId) {
                if (line)
                    *line = m_lines.at(i);
                return i;
            }
        }
    }
    if (line)
        line->clear();
    return -1;
}

TNKeyInfo TNKey::KeyInfo(int keyId) const
{
    TNKeyInfo info;
    info.Index = FindLine(keyId, &info.Line);
    if (info.Index >= 0)
        info.Fields = info.Line.mid(info.Line.indexOf(QLatin1Char('=')) + 1);
    return info;
}

void TNKey::KeyFields(int keyId, QStringList &target) const
{
    QString line;
    target = FindLine(keyId, &line) >= 0 ? LineFields(line) : QStringList();
}

// --- TNKeyProvider --------------------------------------------------------------------------

TNKeyProvider::TNKeyProvider(QObject *parent) : QObject(parent) {}

TNKeyProvider::~TNKeyProvider()
{
    // The handlers write to members, and members are destroyed before the QObject base would end
    // the connections by itself.
    disconnect(m_queryGone);
    disconnect(m_searchQueryGone);
}

TNQuery *TNKeyProvider::Query() const
{
    return m_query;
}

TNQuery *TNKeyProvider::SearchQuery() const
{
    return m_searchQuery;
}

void TNKeyProvider::SetQuery(TNQuery *query)
{
    // Without this, the later destruction of a replaced query would clear the new query and the
    // key list.
    disconnect(m_queryGone);
    m_query = query;
    if (query) {
        // Losing the query also empties the key list, so the keys must be set again along with a
        // new query.
        m_queryGone = connect(query, &QObject::destroyed, this, [this] {
            m_query = nullptr;
            m_active = false;
            m_keyList.Strings().clear();
        });
    }
}

void TNKeyProvider::SetSearchQuery(TNQuery *query)
{
    disconnect(m_searchQueryGone);
    m_searchQuery = query;
    if (query) {
        m_searchQueryGone =
            connect(query, &QObject::destroyed, this, [this] { m_searchQuery = nullptr; });
    }
}

void TNKeyProvider::CheckQuery() const
{
    if (!m_query)
        throw ENKeyException(QStringLiteral("Query property is missing."));
}

QStringList TNKeyProvider::FieldOrigins() const
{
    CheckQuery();
    if (m_query->FieldCount() == 0)
        throw ENKeyException(
            QStringLiteral("Field objects not found in \"%1\"").arg(m_query->objectName()));
    QStringList origins;
    for (const TNField *field : m_query->FieldList())
        origins.append(field->Origin());
    return origins;
}

void TNKeyProvider::checkKeyLines() const
{
    if (m_keyList.Count() == 0)
        throw ENKeyException(
            QStringLiteral("Key definition is missing in \"%1\"").arg(objectName()));
    for (const QString &line : m_keyList.Strings()) {
        // No fields means either a bad id or a line such as "1=", because LineFields returns an
        // empty list for both.
        if (TNKey::FieldCount(line) == 0)
            throw ENKeyException(
                QStringLiteral("Invalid key definition in \"%1\"").arg(objectName()));
    }
}

void TNKeyProvider::checkKeyOrigins() const
{
    const QStringList origins = FieldOrigins();
    for (const QString &line : m_keyList.Strings()) {
        for (const QString &field : TNKey::LineFields(line)) {
            const QString wanted = field.trimmed();
            // Ignores case and outer blanks, unlike syncKeyFields, so a key written in lower case
            // can pass here and still move no column.
            const bool found = std::any_of(origins.begin(), origins.end(), [&](const QString &o) {
                return o.trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
            });
            if (!found)
                throw ENKeyException(
                    QStringLiteral("Key \"ID:%1\" defined in \"%2\" references field \"%3\" which "
                                   "is not found in current dataset.")
                        .arg(TNKey::ParseId(line))
                        .arg(objectName(), field));
        }
    }
}

void TNKeyProvider::CheckKeys() const
{
    // The lines come first, so a missing or malformed definition is reported before the query is
    // looked at.
    checkKeyLines();
    checkKeyOrigins();
}

void TNKeyProvider::BuildSQL(bool forOpen)
{
    CheckQuery();
    QString text = m_query->SQL();
    qsizetype cut = text.indexOf(QLatin1String("ORDER"), 0, Qt::CaseInsensitive);
    if (cut >= 0)
        text.truncate(cut);
    // Takes out the addition of the previous build, which would otherwise pile up with each
    // reopen. The trim removes the blank that was put in front of it.
    if (!m_lastRequestSQL.isEmpty()) {
        cut = text.indexOf(m_lastRequestSQL, 0, Qt::CaseInsensitive);
        if (cut >= 0)
            text.truncate(cut);
        text = text.trimmed();
    }
    QString request;
    DoRequestSQL(request);
    QStringList lines;
    if (!request.trimmed().isEmpty()) {
        cut = text.indexOf(request, 0, Qt::CaseInsensitive);
        if (cut >= 0)
            text.truncate(cut);
        m_lastRequestSQL = request;
        lines = textLines(text);
        lines.append(QLatin1Char(' ') + request + QStringLiteral("  "));
    } else {
        lines = textLines(text);
    }
    // Must come before the parameter step, since the addition can bring parameters of its own,
    // such as ":MINIMO".
    m_query->SetSQL(linesText(lines));
    if (!forOpen)
        return;
    if (m_query->ParamCount() > 0)
        DoSetParams(*m_query);
    if (text.contains(QLatin1String("SELECT"), Qt::CaseInsensitive) &&
        DataOrder != TDataOrder::doNone) {
        QStringList fields;
        // SetActive has already made sure that the current key has fields; a direct caller of
        // BuildSQL has to see to that itself.
        m_keyList.KeyFields(m_keyList.CurrentKeyId(), fields);
        // Every field of a descending key sorts descending.
        if (DataOrder == TDataOrder::doDescending) {
            for (QString &field : fields)
                field += QStringLiteral(" DESC");
        }
        lines.append(QStringLiteral("ORDER BY"));
        // The key "1=T.NOME:T.PK" gives the lines "ORDER BY" and "T.NOME,T.PK" and a blank one,
        // which the cut at "ORDER" removes again in the next build.
        lines.append(fields.join(QLatin1Char(',')) + QLatin1Char('\n'));
        m_query->SetSQL(linesText(lines));
    }
}

void TNKeyProvider::SetActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    try {
        CheckQuery();
        checkKeyLines();
        // Field objects exist once the query was opened; a first open checks the origins after.
        const bool haveFields = m_query->FieldCount() > 0;
        if (haveFields)
            checkKeyOrigins();
        m_query->Close();
        if (active) {
            BuildSQL(true);
            m_query->Open();
            if (!haveFields)
                checkKeyOrigins();
            if (AutoSyncFields)
                syncKeyFields();
        } else {
            BuildSQL(false);
        }
    } catch (...) {
        // The flag was changed before the work began, so it is put back here. The query may
        // already be open when the origin check fails after Open, and it may be null when
        // CheckQuery was what threw.
        m_active = false;
        if (m_query)
            m_query->Close();
        throw;
    }
}

void TNKeyProvider::Refresh()
{
    // SetActive returns at once when the state does not change, so a reopen has to pass through
    // inactive. On an inactive provider the first call does nothing and this is a plain open.
    SetActive(false);
    SetActive(true);
}

bool TNKeyProvider::locateIn(TNQuery &query, const QVariant &value)
{
    try {
        // An exception during the lookup counts as "not found", whereas a failed open in Locate
        // still reaches the caller.
        return query.Locate(SearchField, value);
    } catch (const std::exception &) {
        return false;
    }
}

bool TNKeyProvider::Locate(const QVariant &value)
{
    CheckQuery();
    // The reopen needs no sorting. DataOrder comes back on every way out, but the query text stays
    // without ORDER BY until the next build.
    Restore<TDataOrder> keepOrder(DataOrder);
    DataOrder = TDataOrder::doNone;
    m_locatedValue = value;
    // With a search query the main query is neither opened nor moved, and LiveSearch plays no
    // part.
    if (m_searchQuery) {
        m_searchQuery->Close();
        if (m_searchQuery->ParamCount() > 0)
            DoSetSearchParams(*m_searchQuery);
        m_searchQuery->Open();
        return locateIn(*m_searchQuery, value);
    }
    TNQuery &query = *m_query;
    query.DisableControls();
    try {
        // With LiveSearch off, an open query is searched in the rows it already holds, so rows
        // added to the table since then are not found.
        if (LiveSearch || !query.Active())
            Refresh();
        const bool found = locateIn(query, value);
        query.EnableControls();
        return found;
    } catch (...) {
        // DisableControls needs its counterpart on the failing path too, or the controls would
        // stay disabled.
        query.EnableControls();
        throw;
    }
}

QString TNKeyProvider::GetInfoText() const
{
    // Reads from the query that Locate positioned, so the search query must also contain
    // InfoField.
    const TNQuery *query = m_searchQuery ? m_searchQuery.data() : m_query.data();
    if (!query)
        return {};
    return query->FieldByName(InfoField)->AsString();
}

QString TNKeyProvider::GetSearchValues() const
{
    CheckQuery();
    QStringList values;
    for (const QString &name : SearchField.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        values.append(m_query->FieldByName(name.trimmed())->AsString());
    return values.join(QLatin1Char(';'));
}

QString TNKeyProvider::GetSearchFieldName(int index) const
{
    const QStringList names = SearchField.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return index >= 0 && index < names.size() ? names.at(index).trimmed() : QString();
}

void TNKeyProvider::SetCurrentKey(int keyId)
{
    if (keyId == m_keyList.CurrentKeyId())
        return;
    m_keyList.MoveKeyFirst(keyId);
    // A reopen syncs the columns itself, so the direct sync is needed only without AutoRefresh.
    if (AutoRefresh)
        Refresh();
    else if (AutoSyncFields)
        syncKeyFields();
    DoKeyChange();
}

void TNKeyProvider::GetKeyFields(int keyId, QList<TNField *> &target) const
{
    target.clear();
    if (!m_query)
        return;
    QStringList fields;
    m_keyList.KeyFields(keyId, fields);
    for (const QString &origin : fields) {
        // Without a dot indexOf gives -1 and the whole text is the column. Names the query does
        // not have are left out of the result.
        const QString column = origin.mid(origin.indexOf(QLatin1Char('.')) + 1).trimmed();
        if (TNField *field = m_query->FindField(column))
            target.append(field);
    }
}

QString TNKeyProvider::GetKeyCaption(int keyId) const
{
    QList<TNField *> fields;
    GetKeyFields(keyId, fields);
    QString caption;
    for (int i = 0; i < fields.size(); ++i) {
        // Two labels give "A e B", three give "A, B e C".
        if (i > 0)
            caption += i == fields.size() - 1 ? QStringLiteral(" e ") : QStringLiteral(", ");
        caption += fields.at(i)->DisplayLabel();
    }
    return caption;
}

void TNKeyProvider::GetKeyCaptions(QStringList &target) const
{
    target.clear();
    for (const QString &line : m_keyList.Strings())
        target.append(GetKeyCaption(TNKey::ParseId(line)));
}

int TNKeyProvider::GetKeyIdAt(int index)
{
    // The ids are cached and rebuilt here only when the number of lines differs. A swap keeps that
    // number, so the cached order stays until BuildKeyIdList is called.
    if (int(m_keyIds.size()) != m_keyList.Count())
        BuildKeyIdList();
    return index >= 0 && index < int(m_keyIds.size()) ? m_keyIds.at(index) : -1;
}

void TNKeyProvider::BuildKeyIdList()
{
    m_keyIds.clear();
    for (const QString &line : m_keyList.Strings())
        m_keyIds.push_back(TNKey::ParseId(line));
}

QString TNKeyProvider::FieldText(const QString &fieldName) const
{
    CheckQuery();
    return m_query->FieldByName(fieldName)->AsString();
}

// The i-th field of the current key becomes column i: the query field whose origin equals it
// exactly (case-sensitive, as written in the key list).
void TNKeyProvider::syncKeyFields()
{
    if (!m_query)
        return;
    QStringList fields;
    m_keyList.KeyFields(m_keyList.CurrentKeyId(), fields);
    int column = 0;
    for (const QString &origin : std::as_const(fields)) {
        for (TNField *field : m_query->FieldList()) {
            if (field->Origin() == origin) {
                m_query->MoveField(field, column);
                // MoveField has just changed the order of the list being walked, so the walk ends
                // here.
                break;
            }
        }
        // Also counts a key field without a match, so the fields after it still go to their own
        // position in the key.
        ++column;
    }
}

// Like the other Do methods, this forwards to the handler when one is set; a subclass can override
// it to replace or extend that step.
void TNKeyProvider::DoSetParams(TNQuery &params)
{
    if (OnSetParams)
        OnSetParams(*this, params);
}

void TNKeyProvider::DoSetSearchParams(TNQuery &params)
{
    if (OnSetSearchParams)
        OnSetSearchParams(*this, params);
}

void TNKeyProvider::DoKeyChange()
{
    if (OnKeyChange)
        OnKeyChange(*this);
}

void TNKeyProvider::DoRequestSQL(QString &sql)
{
    if (OnRequestSQL)
        OnRequestSQL(*this, sql);
}

void TNKeyProvider::DoInitObjectInstance(QObject *objectInstance)
{
    if (OnInitObjectInstance)
        OnInitObjectInstance(objectInstance);
}

void TNKeyProvider::DoFreeObjectInstance()
{
    if (OnFreeObjectInstance)
        OnFreeObjectInstance();
}

void TNKeyProvider::DoCallObjectInstance(QObject *objectInstance)
{
    if (OnCallObjectInstance)
        OnCallObjectInstance(objectInstance);
}
