#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <stdexcept>
#include <vector>

class TNField;
class TNQuery;

// Configuration errors of a key provider.
class ENKeyException : public std::runtime_error
{
public:
    explicit ENKeyException(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// One parsed line of a key list.
struct TNKeyInfo
{
    QString Fields; // the text after "="
    QString Line;
    int Index = -1; // -1 when no line has the id
};

// A key list: lines "ID=TABLE.FIELD[:TABLE.FIELD...]". Line 0 is the current key (sort order and
// first search key). The id is the trimmed text before the first "="; the fields are the text
// after it split at ":", blank pieces dropped, the others kept as written.
class TNKey
{
public:
    QStringList &Strings() { return m_lines; }
    const QStringList &Strings() const { return m_lines; }
    int Count() const { return int(m_lines.size()); }

    // -1 when the line has no "=" or the text before it is not a non-negative integer.
    static int ParseId(const QString &line);
    static QStringList LineFields(const QString &line); // empty for an invalid line
    static int FieldCount(const QString &line) { return int(LineFields(line).size()); }

    // Exchanges the key's line with line 0.
    void MoveKeyFirst(int keyId);
    int CurrentKeyId() const; // -1 when the list is empty
    // Index of the first line with that id (-1 when none or the id is negative).
    int FindLine(int keyId, QString *line = nullptr) const;
    TNKeyInfo KeyInfo(int keyId) const;
    void KeyFields(int keyId, QStringList &target) const;

private:
    QStringList m_lines;
};

enum class TDataOrder { doAscending, doDescending, doNone };

// A lookup table for key edits, the browse dialog and the templates' key checks: a query whose
// rows are the valid values, the keys it can be sorted and searched by, the field a typed value
// is looked up in (SearchField, names separated by ";") and the field describing the located
// row (InfoField). The provider rewrites the query's SQL before each open (BuildSQL).
class TNKeyProvider : public QObject
{
public:
    using NotifyEvent = std::function<void(TNKeyProvider &)>;
    using ParamsEvent = std::function<void(TNKeyProvider &, TNQuery &params)>;
    using RequestSQLEvent = std::function<void(TNKeyProvider &, QString &sql)>;
    using ObjectInstanceEvent = std::function<void(QObject *objectInstance)>;
    using FreeObjectInstanceEvent = std::function<void()>;

    explicit TNKeyProvider(QObject *parent = nullptr);
    ~TNKeyProvider() override;

    bool AutoSizeView = true;
    bool AutoRefresh = false;
    bool AutoSyncFields = false;
    TDataOrder DataOrder = TDataOrder::doAscending;
    bool LiveSearch = true;
    QString SearchField;
    QString InfoField;
    QString Caption;

    NotifyEvent OnKeyChange;
    ParamsEvent OnSetParams;
    ParamsEvent OnSetSearchParams;
    RequestSQLEvent OnRequestSQL;
    ObjectInstanceEvent OnInitObjectInstance;
    FreeObjectInstanceEvent OnFreeObjectInstance;
    ObjectInstanceEvent OnCallObjectInstance;

    TNQuery *Query() const;
    void SetQuery(TNQuery *query);
    TNQuery *SearchQuery() const;
    void SetSearchQuery(TNQuery *query);
    TNKey &KeyList() { return m_keyList; }
    const TNKey &KeyList() const { return m_keyList; }

    bool Active() const { return m_active; }
    void SetActive(bool active);
    void Refresh();
    // Looks the value up in SearchField (exact, case-sensitive); false when not found.
    bool Locate(const QVariant &value);
    QVariant GetLocatedValue() const { return m_locatedValue; }
    QString GetInfoText() const;
    QString GetSearchValues() const;
    QString GetSearchFieldName(int index) const;
    void SetCurrentKey(int keyId);
    void GetKeyFields(int keyId, QList<TNField *> &target) const;
    QString GetKeyCaption(int keyId) const;
    void GetKeyCaptions(QStringList &target) const;
    int GetKeyIdAt(int index);
    void BuildKeyIdList();
    QString FieldText(const QString &fieldName) const;
    QStringList FieldOrigins() const;
    void CheckQuery() const;
    void CheckKeys() const;
    // Rewrites the query text: cut at the first "ORDER", the OnRequestSQL addition on its own
    // line, and for an open the parameters and the ORDER BY of the current key.
    void BuildSQL(bool forOpen);

protected:
    virtual void DoSetParams(TNQuery &params);
    virtual void DoSetSearchParams(TNQuery &params);
    virtual void DoKeyChange();
    virtual void DoRequestSQL(QString &sql);
    virtual void DoInitObjectInstance(QObject *objectInstance);
    virtual void DoFreeObjectInstance();
    virtual void DoCallObjectInstance(QObject *objectInstance);

private:
    void checkKeyLines() const;
    void checkKeyOrigins() const;
    void syncKeyFields();
    bool locateIn(TNQuery &query, const QVariant &value);

    QPointer<TNQuery> m_query;
    QPointer<TNQuery> m_searchQuery;
    QMetaObject::Connection m_queryGone;
    QMetaObject::Connection m_searchQueryGone;
    TNKey m_keyList;
    bool m_active = false;
    QString m_lastRequestSQL;
    QVariant m_locatedValue;
    std::vector<int> m_keyIds;
};
