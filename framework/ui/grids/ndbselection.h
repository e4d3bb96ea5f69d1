#pragma once

#include "ui/grids/ndbgrids.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class QLineEdit;
class TNKeyProvider;

// The selection grid: the rows a user picked from a key provider's query, held in an in-memory
// dataset of its own (one field per query field, named by the field's display label, same type
// and size), and turned into SQL for report queries.
//
// Delete removes the current row, Ctrl+Delete every row; with ConfirmDelete the user is asked
// first ("Não" keeps the rows). Each deleted row fires OnAfterDelete.
//
// Values reach SQL through the quoting helper: quoted values have their quotes doubled, unquoted
// ones must be numbers in SQL form ("." decimals) or the text is refused (EDatabaseError).
class TNCustomDBSelection : public TNCustomDBGrid
{
public:
    using DataSetEvent = std::function<void(TNQuery &selection)>;

    explicit TNCustomDBSelection(QWidget *parent = nullptr);
    ~TNCustomDBSelection() override;

    TNKeyProvider *KeyProvider() const;
    void SetKeyProvider(TNKeyProvider *provider);
    bool QuoteValue() const { return m_quoteValue; }
    void SetQuoteValue(bool quote) { m_quoteValue = quote; }
    bool ConfirmDelete() const { return m_confirmDelete; }
    void SetConfirmDelete(bool confirm) { m_confirmDelete = confirm; }
    DataSetEvent OnAfterDelete;

    TNQuery *Selection() const { return m_selection.get(); }
    bool IsEmpty() const;
    void Clear();
    int GetRecordCount() const;
    // Deletes the current row, or every row; asks first with ConfirmDelete. Nothing on an empty
    // selection.
    void DeleteRows(bool all);

    // Raises "KeyProvider missing.", "Source query missing.", "Source fields missing." or
    // "Search field missing in keyprovider.", in this order.
    void CheckProvider() const;
    // Rebuilds the selection's fields from the provider's query, without rows; true when it has
    // fields.
    bool Initialize();
    // Adds the provider query's current row (where the key check left it) for the key typed in
    // `edit`, then empties the edit and focuses it. A key already selected empties the edit and
    // fails with its message (validation exception, focus to the edit).
    void AddKey(QLineEdit *edit);
    // A row of texts, one per selection field in field order; false when a row already holds
    // its search values.
    bool AddValues(const QStringList &values);
    // Whether a row holds these search values: one value, or a list for several search fields.
    bool Locate(const QVariant &keyValues);

    // "(T.F = v)" per search field, joined by " AND " (in parentheses when several), the rows
    // joined by " OR " (in parentheses when several); empty for an empty selection.
    QString GetFilter();
    // The rows' values for an IN list, joined by ","; a row of several search fields gives
    // "(v1,v2)".
    QString GetValueList();
    // The rows' search values, a list per row in search field order.
    QList<QVariantList> GetValueRows();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString sqlValue(const QString &label) const;

    QPointer<TNKeyProvider> m_keyProvider;
    std::unique_ptr<TNQuery> m_selection;
    QStringList m_searchFields; // the provider's search field names
    QStringList m_searchLabels; // their display labels: the selection's field names
    bool m_quoteValue = false;
    bool m_confirmDelete = false;
};

class TNDBSelection : public TNCustomDBSelection
{
public:
    using TNCustomDBSelection::TNCustomDBSelection;
};
