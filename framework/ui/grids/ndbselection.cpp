/*
 * Keeps the picked rows in an in-memory dataset shown by the grid and turns them into SQL text.
 * Initialize has to run before rows are added: it builds the dataset from the provider's query and
 * fills two parallel name lists, one for reading the source and one for reading the selection.
 * AddKey and AddValues both look for a duplicate first, then append and post, cancelling the row
 * when something throws. GetFilter, GetValueList and GetValueRows walk the rows with the dataset's
 * own cursor and leave it at the end.
 */
#include "ui/grids/ndbselection.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfailvalidation.h"
#include "ui/forms/ndialog.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

const char *const SDuplicateKey =
    "O código que você está tentando incluir na seleção já foi informado.";
const char *const SConfirmDelete = "Confirma a exclusão ";
const char *const SDeleteOne = "do ítem selecionado?";
const char *const SDeleteAll = "de todos os ítens da seleção ?";

// Enables the dataset's controls again whatever happens.
struct ControlsDisabled
{
    // Held as a local by the loops below, so that an exception in mid-loop, such as a refused
    // number, still enables the controls.
    explicit ControlsDisabled(TNQuery &dataSet) : m_dataSet(dataSet) { dataSet.DisableControls(); }
    ~ControlsDisabled() { m_dataSet.EnableControls(); }
    TNQuery &m_dataSet;
};

// One value goes to Locate bare and several as a list: {"7"} gives the string "7", {"7", "A"} a
// list of two.
QVariant searchKey(const QStringList &values)
{
    return values.size() == 1 ? QVariant(values.first())
                              : QVariant(QVariantList(values.begin(), values.end()));
}

} // namespace

TNCustomDBSelection::TNCustomDBSelection(QWidget *parent) : TNCustomDBGrid(parent)
{
    // Created at once so that m_selection can be dereferenced before Initialize; until then the
    // methods go by Active().
    m_selection = std::make_unique<TNQuery>();
}

TNCustomDBSelection::~TNCustomDBSelection()
{
    // The base class destructor runs after m_selection is freed, so the grid lets go of the
    // dataset while it still exists.
    SetDataSet(nullptr);
}

TNKeyProvider *TNCustomDBSelection::KeyProvider() const
{
    return m_keyProvider;
}

void TNCustomDBSelection::SetKeyProvider(TNKeyProvider *provider)
{
    m_keyProvider = provider;
}

bool TNCustomDBSelection::IsEmpty() const
{
    return !m_selection->Active() || m_selection->IsEmpty();
}

int TNCustomDBSelection::GetRecordCount() const
{
    return m_selection->Active() ? m_selection->RecordCount() : 0;
}

void TNCustomDBSelection::Clear()
{
    if (!m_selection->Active())
        return;
    ControlsDisabled disabled(*m_selection);
    m_selection->First();
    // Deleting row by row, instead of rebuilding the dataset, is what makes AfterDelete run for
    // each one.
    while (!m_selection->IsEmpty())
        m_selection->Delete();
}

void TNCustomDBSelection::DeleteRows(bool all)
{
    if (IsEmpty())
        return;
    if (m_confirmDelete) {
        const QString text =
            QString::fromUtf8(SConfirmDelete) + QString::fromUtf8(all ? SDeleteAll : SDeleteOne);
        if (ShowDialog(text, QStringLiteral("Atenção"), doYesNo, diInformation, dbDefault) != drYes)
            return;
    }
    if (all)
        Clear();
    else
        m_selection->Delete();
}

void TNCustomDBSelection::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is masked out so that Ctrl with the keypad's Delete also counts as
    // Ctrl+Delete. Other combinations, such as Ctrl+Shift+Delete, remove the current row only.
    if (event->key() == Qt::Key_Delete) {
        // Ctrl+Delete clears the selection; the grid's own record deletion never runs.
        const bool all = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
        event->accept();
        DeleteRows(all);
        return;
    }
    TNCustomDBGrid::keyPressEvent(event);
}

void TNCustomDBSelection::CheckProvider() const
{
    // The order matters beyond the messages: each test dereferences what an earlier one found
    // present. The provider is held by QPointer, so one destroyed elsewhere is reported as missing
    // too.
    if (!m_keyProvider)
        throw std::runtime_error("KeyProvider missing.");
    if (!m_keyProvider->Query())
        throw std::runtime_error("Source query missing.");
    if (m_keyProvider->Query()->FieldCount() == 0)
        throw std::runtime_error("Source fields missing.");
    if (m_keyProvider->SearchField.trimmed().isEmpty())
        throw std::runtime_error("Search field missing in keyprovider.");
}

bool TNCustomDBSelection::Initialize()
{
    CheckProvider();
    TNQuery *source = m_keyProvider->Query();
    // Built aside, so that a throw while the fields are added leaves the dataset on show in place.
    // The display labels become the field names, and later lookups by label need them to be
    // distinct.
    auto selection = std::make_unique<TNQuery>();
    for (const TNField *field : source->FieldList())
        selection->AddField(field->DisplayLabel(), field->DataType(), field->Size())
            ->SetDisplayLabel(field->DisplayLabel());
    selection->CreateDataSet();
    // The handler is looked up at each deletion, so one assigned after Initialize is still called.
    selection->AfterDelete = [this](TNQuery &dataSet) {
        if (OnAfterDelete)
            OnAfterDelete(dataSet);
    };

    m_searchFields.clear();
    m_searchLabels.clear();
    // Both lists grow together, so position i means the same field in each: "ID;CODE" gives two
    // names and their two labels.
    for (const QString &name :
         m_keyProvider->SearchField.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        m_searchFields << name.trimmed();
        m_searchLabels << source->FieldByName(name.trimmed())->DisplayLabel();
    }
    // The grid must move to the new dataset before the assignment below frees the old one.
    SetDataSet(selection.get());
    m_selection = std::move(selection);
    return m_selection->FieldCount() > 0;
}

bool TNCustomDBSelection::Locate(const QVariant &keyValues)
{
    if (IsEmpty() || m_searchLabels.isEmpty())
        return false;
    // The selection knows its fields by label, not by source name; the values have to come in
    // search field order.
    return m_selection->Locate(m_searchLabels.join(QLatin1Char(';')), keyValues);
}

void TNCustomDBSelection::AddKey(QLineEdit *edit)
{
    CheckProvider();
    if (!edit || edit->text().trimmed().isEmpty())
        return;
    // The search values of the provider's row, taken as values rather than as the ";"-joined
    // text, so that a value holding ";" or a decimal comma compares as itself.
    TNQuery *source = m_keyProvider->Query();
    QVariantList values;
    for (const QString &name : std::as_const(m_searchFields))
        values << source->FieldByName(name)->Value();
    if (Locate(values.size() == 1 ? values.first() : QVariant(values))) {
        // Emptied first, because FailValidation leaves by an exception and nothing after it runs
        // for a duplicate.
        edit->clear();
        FailValidation(edit, QString::fromUtf8(SDuplicateKey), QStringLiteral("Atenção"));
    }
    m_selection->Append();
    try {
        // Copies every source field, not just the search fields, pairing the two datasets by
        // display label.
        for (const TNField *field : source->FieldList())
            m_selection->FieldByName(field->DisplayLabel())->SetValue(field->Value());
        m_selection->Post();
    } catch (...) {
        // Drops the half-filled row before the error goes on to the caller.
        m_selection->Cancel();
        throw;
    }
    edit->clear();
    // Called from the edit's exit as a rule: the focus stays for the next key.
    if (auto *field = dynamic_cast<TNFieldControl *>(edit))
        field->KeepFocus();
    edit->setFocus();
}

bool TNCustomDBSelection::AddValues(const QStringList &values)
{
    if (!m_selection->Active())
        return false;
    QStringList key;
    for (const QString &label : m_searchLabels) {
        // The texts come in field order, so each search label is turned into its field index. With
        // search fields at 2 and 0, {"a", "b", "c"} gives the key {"c", "a"}; a text that is not
        // there counts as empty.
        const int index = m_selection->FieldByName(label)->Index();
        key << values.value(index);
    }
    if (Locate(searchKey(key)))
        return false;
    m_selection->Append();
    try {
        // Extra texts are ignored and missing ones leave their fields unset: 3 texts for 5 fields
        // write fields 0 to 2.
        const int count = std::min(int(values.size()), m_selection->FieldCount());
        for (int i = 0; i < count; ++i)
            m_selection->Fields(i)->SetAsString(values.at(i));
        m_selection->Post();
    } catch (...) {
        m_selection->Cancel();
        throw;
    }
    return true;
}

QString TNCustomDBSelection::sqlValue(const QString &label) const
{
    return SQLFieldValue(*m_selection->FieldByName(label), m_quoteValue);
}

QString TNCustomDBSelection::GetFilter()
{
    CheckProvider();
    if (IsEmpty())
        return QString();
    TNQuery *source = m_keyProvider->Query();
    // Kept in search field order, so that origins.at(i) pairs with m_searchLabels.at(i): the
    // column comes from the source, the value from the selection.
    QStringList origins;
    for (const QString &name : m_searchFields)
        origins << source->FieldByName(name)->Origin();
    QStringList rows;
    ControlsDisabled disabled(*m_selection);
    for (m_selection->First(); !m_selection->Eof(); m_selection->Next()) {
        QStringList parts;
        for (int i = 0; i < m_searchLabels.size(); ++i)
            parts << SQLEquals(origins.at(i), *m_selection->FieldByName(m_searchLabels.at(i)),
                               m_quoteValue);
        const QString row = parts.join(QStringLiteral(" AND "));
        rows << (parts.size() > 1 ? QLatin1Char('(') + row + QLatin1Char(')') : row);
    }
    const QString filter = rows.join(QStringLiteral(" OR "));
    // The outer parentheses keep the ORs together when the caller adds conditions with AND. Rows
    // (1, 2) and (3, 4) on columns A and B give "(((A = 1) AND (B = 2)) OR ((A = 3) AND (B =
    // 4)))".
    return rows.size() > 1 ? QLatin1Char('(') + filter + QLatin1Char(')') : filter;
}

QList<QVariantList> TNCustomDBSelection::GetValueRows()
{
    CheckProvider();
    QList<QVariantList> rows;
    if (IsEmpty())
        return rows;
    ControlsDisabled disabled(*m_selection);
    for (m_selection->First(); !m_selection->Eof(); m_selection->Next()) {
        // These are the raw values, without the quoting or number check that GetValueList applies.
        QVariantList values;
        for (const QString &label : m_searchLabels)
            values << m_selection->FieldByName(label)->Value();
        rows << values;
    }
    return rows;
}

QString TNCustomDBSelection::GetValueList()
{
    CheckProvider();
    if (IsEmpty())
        return QString();
    QStringList rows;
    ControlsDisabled disabled(*m_selection);
    for (m_selection->First(); !m_selection->Eof(); m_selection->Next()) {
        QStringList values;
        for (const QString &label : m_searchLabels)
            values << sqlValue(label);
        const QString row = values.join(QLatin1Char(','));
        // One search field with rows 1 and 2 ends up as "1,2"; two search fields give
        // "(1,2),(3,4)". The parentheses around the whole list are left to the caller.
        rows << (values.size() > 1 ? QLatin1Char('(') + row + QLatin1Char(')') : row);
    }
    return rows.join(QLatin1Char(','));
}
