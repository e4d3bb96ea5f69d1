#pragma once

#include "core/db/nfield.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class TNSession;
class TNFilterExpr;
class QSqlQuery;
class TNResult;

enum class TNDataSetState { Inactive, Browse, Edit, Insert };
enum class TNUpdateStatus { Unmodified, Modified, Inserted, Deleted };
enum class TNUpdateKind { Modify, Insert, Delete };
enum TNLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TNLocateOptions = int;
using TNBookmark = quint64; // 0 is no bookmark

// The statements that write a dataset's cached rows. Parameters are `:FIELD` (the row's new
// value) or `:OLD_FIELD` (its value before the change). RefreshSQL, when given, is run after an
// insert or modify and its columns replace the row's values of the same names.
struct TNUpdateSQL
{
    QString InsertSQL;
    QString ModifySQL;
    QString DeleteSQL;
    QString RefreshSQL;
};

// The dataset: a query over a session (SQL text with `:NAME` parameters, rows fetched into a
// client-side buffer on Open) or, without a session, an in-memory dataset whose fields are
// defined with AddField and which CreateDataSet opens empty. Both have the same states,
// navigation, filter, sort, events and cached updates.
//
// Events run in this order: open BeforeOpen, AfterOpen, AfterScroll; append/insert BeforeInsert,
// BeforeScroll, OnNewRecord, AfterInsert, AfterScroll; edit BeforeEdit, AfterEdit; post
// BeforePost, AfterPost; cancel BeforeCancel, AfterCancel; delete BeforeDelete, BeforeScroll,
// AfterDelete, AfterScroll; close BeforeClose, AfterClose. An exception in a Before event
// cancels the operation. Post has finished (state browse, row in the cache) when AfterPost runs,
// so Edit works after an AfterPost that raised.
//
// With CachedUpdates (and for in-memory datasets) Post and Delete touch only the buffer;
// ApplyUpdates runs the update statements of the pending rows in the order they were changed,
// CommitUpdates makes them the current state and CancelUpdates restores the rows. Without
// CachedUpdates a query with an update object writes each posted or deleted row at once.
class TNQuery : public QObject
{
    Q_OBJECT
public:
    using Event = std::function<void(TNQuery &)>;
    using UpdateErrorEvent = std::function<void(TNQuery &, const std::exception &, TNUpdateKind)>;
    using FilterEvent = std::function<bool(TNQuery &)>;

    explicit TNQuery(QObject *parent = nullptr);
    TNQuery(TNSession *session, const QString &sql, QObject *parent = nullptr);
    ~TNQuery() override;

    TNSession *Session() const { return m_session; }
    void SetSession(TNSession *session) { m_session = session; }
    QString SQL() const { return m_sql; }
    void SetSQL(const QString &sql); // closes; keeps the values of parameters whose names remain

    // Parameters, in order of first occurrence; names upper-case, looked up case-insensitively.
    int ParamCount() const { return int(m_paramNames.size()); }
    QStringList ParamNames() const { return m_paramNames; }
    bool HasParam(const QString &name) const;
    QVariant ParamValue(const QString &name) const;
    void SetParam(const QString &name, const QVariant &value); // raises for an unknown name
    void SetParam(int index, const QVariant &value);
    void ClearParams();

    // Defines a field before opening: the columns of an in-memory dataset, a calculated field,
    // or a column of the query whose display properties are set in advance.
    TNField *AddField(const QString &name, TNFieldType type, int size = 0,
                      TNFieldKind kind = TNFieldKind::Data);
    void CreateDataSet(); // opens an in-memory dataset without rows
    void EmptyDataSet();  // removes every row of an in-memory dataset

    void Open();
    // Opens the dataset on every row of a result the caller ran, which it takes over: fields
    // typed from its columns, no session needed (the rows cannot be written back).
    void OpenResult(TNResult &result);
    void Close();
    bool Active() const { return m_state != TNDataSetState::Inactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    void ExecSQL(); // runs the SQL (no result set) with the parameters
    int RowsAffected() const { return m_rowsAffected; }
    TNDataSetState State() const { return m_state; }
    bool IsEditing() const
    {
        return m_state == TNDataSetState::Edit || m_state == TNDataSetState::Insert;
    }
    bool Modified() const { return m_modified; }

    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return viewSize() == 0; }
    int RecordCount() const { return viewSize(); }
    int RecNo() const; // 1-based; 0 when empty or inserting
    void SetRecNo(int recNo);
    TNBookmark GetBookmark() const;
    bool BookmarkValid(TNBookmark bookmark) const;
    void GotoBookmark(TNBookmark bookmark); // raises when the row is gone
    // keyFields "A;B"; keyValues one value or a QVariantList.
    bool Locate(const QString &keyFields, const QVariant &keyValues, TNLocateOptions options = 0);

    int FieldCount() const { return int(m_fields.size()); }
    TNField *Fields(int index) const { return m_fields.at(index); }
    const std::vector<TNField *> &FieldList() const { return m_fields; }
    TNField *FindField(const QString &name) const;   // case-insensitive; nullptr when absent
    TNField *FieldByName(const QString &name) const; // raises when absent
    QVariant FieldValue(const QString &name) const;
    // Moves a field to `position` (clamped) in the field list, the column order that grids and
    // lists show; the others keep their order. Values stay where they are: Index() is the
    // field's slot in a row, not its list position. An open lays the fields out again.
    void MoveField(TNField *field, int position);

    void Append();
    void Insert();
    void Edit(); // on an empty dataset: Insert
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode(); // posts a pending edit
    // Inserting again the current row when it is an insert still in the cache (its values kept,
    // no insert events): after applying it failed. A change of the row still in the cache goes
    // back into an edit (no edit events), the row holding its stored values again, so that a
    // cancel drops the change. Otherwise Edit.
    void ResumeInsert();

    bool CachedUpdates() const { return m_cachedUpdates; }
    void SetCachedUpdates(bool cached) { m_cachedUpdates = cached; }
    TNUpdateSQL *UpdateObject() const { return m_updateObject; }
    void SetUpdateObject(TNUpdateSQL *updateObject) { m_updateObject = updateObject; }
    bool UpdatesPending() const;
    TNUpdateStatus UpdateStatus() const; // of the current row
    void ApplyUpdates();                 // runs on the session without transaction handling
    void CommitUpdates();
    void CancelUpdates();
    // The row the last Delete took out of the view, cached: its bookmark, valid again once
    // CancelUpdates brought the row back (0 when none).
    TNBookmark DeletedBookmark() const { return m_deletedBookmark; }

    // Filter expression: comparisons (= <> < > <= >=, IS [NOT] NULL) of fields with numbers,
    // 'texts' and fields, joined by AND, OR, NOT and parentheses.
    QString Filter() const { return m_filter; }
    void SetFilter(const QString &filter);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered);
    // Sort of the rows by fields "A;B DESC; C ASC" (ascending unless " DESC" follows the name,
    // blanks around items ignored); empty keeps the fetched order. With caseInsensitive, texts
    // compare without regard to case. An unknown field raises and keeps the previous order.
    QString IndexFieldNames() const { return m_indexFieldNames; }
    bool IndexCaseInsensitive() const { return m_indexCaseInsensitive; }
    void SetIndexFieldNames(const QString &names, bool caseInsensitive = false);

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // An in-memory copy of the fields and visible rows, with no session and no events; it may be
    // handed to a worker thread.
    std::unique_ptr<TNQuery> CloneSnapshot() const;

    // Row access without moving the cursor (item models): `row` indexes the visible rows.
    QVariant RowValue(int row, int field) const;
    int CurrentRow() const { return m_cursor; } // -1 when empty
    // Where the row being inserted will stand among the visible rows; -1 when not inserting.
    int InsertPosition() const
    {
        return m_state == TNDataSetState::Insert ? std::clamp(m_insertAt, 0, RecordCount()) : -1;
    }

    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event BeforeInsert, AfterInsert, BeforeEdit, AfterEdit, BeforePost, AfterPost;
    Event BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    Event OnNewRecord, OnCalcFields;
    UpdateErrorEvent OnUpdateError;
    FilterEvent OnFilterRecord; // applies while Filtered, together with Filter

signals:
    void stateChanged();
    // Post is about to run BeforePost: bound controls write their pending text into the row.
    void updateRecordRequested();
    // A field of the current row changed (field set), or the current row did (field null).
    void dataChanged(TNField *field);
    // The set or order of visible rows changed.
    void rowsChanged();

private:
    friend class TNField;
    // What a row holds once its values were read or it was changed.
    struct RowData
    {
        QVariantList values;
        QVariantList original; // values before the pending change; empty when unchanged
        TNUpdateStatus status = TNUpdateStatus::Unmodified;
        quint64 seq = 0;        // order of the pending change
        bool discarded = false; // inserted and deleted again in the cache
        QVariantMap refreshed;  // columns read by RefreshSQL, taken over on CommitUpdates
    };
    // A fetched row not read nor changed is only its id and its place in the fetched values
    // (`blockRow` of m_fetched or of m_block); its data is made when first read or changed.
    // Fetched rows live in chunks made when a row of theirs is first needed.
    struct Row
    {
        quint64 id = 0;
        mutable qint64 blockRow = -1;
        mutable std::unique_ptr<RowData> data;

        Row() = default;
        Row(const Row &other);
        Row(Row &&) noexcept = default;
        Row &operator=(Row &&) noexcept = default;
        RowData &d() const
        {
            if (!data)
                data = std::make_unique<RowData>();
            return *data;
        }
        TNUpdateStatus status() const { return data ? data->status : TNUpdateStatus::Unmodified; }
        bool discarded() const { return data && data->discarded; }
        // The values before the pending change; empty when unchanged.
        const QVariantList &oldValues() const;
    };
    static constexpr int kChunkRows = 256;
    const QVariant &cellAt(const Row &row, int field) const;
    QVariant &cellRef(Row &row, int field);
    QVariantList rowValues(const Row &row) const;
    // The values of fetched row `blockRow` not read yet, without keeping them.
    QVariantList fetchedValues(qint64 blockRow) const;
    // The cell of fetched row `blockRow` not read yet, without keeping it: a PostgreSQL value is
    // converted into `scratch`.
    const QVariant &fetchedCell(qint64 blockRow, int field, QVariant &scratch) const;
    void readFetched(const Row &row) const;
    // Fetched row `index`, its chunk made when missing.
    Row &fetchedRow(qint64 index) const;
    // Fetched row `index` when its chunk exists; nullptr for a row never needed.
    const Row *fetchedRowIfMade(qint64 index) const
    {
        const auto &chunk = m_chunks[size_t(index / kChunkRows)];
        return chunk ? &chunk[size_t(index % kChunkRows)] : nullptr;
    }
    int viewSize() const { return m_plain ? int(m_fetchedCount) : int(m_view.size()); }
    Row *viewRow(int index) const { return m_plain ? &fetchedRow(index) : m_view[size_t(index)]; }
    // Makes the natural-order and view lists of a plain view.
    void buildLists();
    // Calls `f` for every row in natural order that may hold data: in a plain view, the rows of
    // the chunks made.
    template <typename F> void forEachRow(F &&f) const;
    Row *newRow() { return &m_arena.emplace_back(); } // a row made here, not fetched
    void clearRows();

    QVariant currentValue(int field) const;
    void setCurrentValue(int field, const QVariant &value);
    QVariant oldValue(int field) const;
    void setState(TNDataSetState state);
    void notifyData(TNField *field);
    void notifyRows();
    void openOn(TNResult &result, bool inMemory);
    void buildFields(const TNResult &result);
    void fetch(TNResult &result);
    void fetchFirebird(QSqlQuery &query);
    void calcRow(Row &row);
    void rebuildView(quint64 keepId, int fallbackCursor = 0);
    void purgeRows();
    void scrollTo(int viewIndex);
    QVariantMap paramMap() const;
    static QString updateKindText(TNUpdateKind kind);
    bool rowVisible(const Row &row);
    Row *currentRow() const;
    int viewIndexOf(quint64 id) const;
    void startInsert(bool append);
    void applyRow(Row &row, TNResult &last);
    QVariantMap updateParams(const QString &sql, const Row &row) const;
    void checkActive() const;
    void checkRequired() const;

    TNSession *m_session = nullptr;
    QString m_sql;
    QStringList m_paramNames;
    QVariantList m_paramValues;
    std::vector<TNField *> m_fields;
    std::vector<std::unique_ptr<TNField>> m_ownedFields;
    // The rows of the last open, kChunkRows a chunk, until Close: row i has id m_fetchedBase + i.
    mutable std::vector<std::unique_ptr<Row[]>> m_chunks;
    qint64 m_fetchedCount = 0;
    quint64 m_fetchedBase = 0;
    // No list is kept while the rows are the fetched ones in order, none deleted or inserted,
    // none filtered out and no sort.
    bool m_plain = true;
    std::deque<Row> m_arena;       // the rows inserted since, until Close
    std::vector<Row *> m_rows;     // the rows in their natural order; empty in a plain view
    std::vector<QVariant> m_block; // values of the fetched Firebird rows, row after row
    // The PostgreSQL result of the last open: a fetched row's values are converted when first
    // read, so that a search over every row keeps no value it passes.
    std::unique_ptr<TNResult> m_fetched;
    int m_blockWidth = 0;
    std::vector<Row *> m_view; // the visible rows, in order; empty in a plain view
    int m_cursor = -1;
    bool m_bof = true;
    bool m_eof = true;
    TNDataSetState m_state = TNDataSetState::Inactive;
    std::unique_ptr<Row> m_editRow;
    int m_insertAt = -1; // view position of the row being inserted
    bool m_modified = false;
    bool m_inMemory = false;
    bool m_cachedUpdates = false;
    TNUpdateSQL *m_updateObject = nullptr;
    quint64 m_nextId = 1;
    quint64 m_changeSeq = 0;
    TNBookmark m_deletedBookmark = 0;
    Row *m_calcTarget = nullptr;
    QString m_filter;
    std::shared_ptr<const TNFilterExpr> m_filterTree;
    bool m_filtered = false;
    QString m_indexFieldNames;
    bool m_indexCaseInsensitive = false;
    int m_disableCount = 0;
    TNDataSetState m_disableState = TNDataSetState::Inactive;
    bool m_pendingRows = false;
    bool m_pendingData = false;
    QHash<QString, TNField *> m_fieldIndex;
    int m_rowsAffected = 0;
};
