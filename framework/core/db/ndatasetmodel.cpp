/*
 * Presents a dataset's visible fields and rows as a flat Qt table model. The dataset's signals
 * drive it: a change in the row set rebuilds the cached column list and row count, while a field
 * or state change repaints the current row, or rebuilds if the row count no longer matches. When
 * enabled, a row being inserted appears as an extra model row, so model rows are translated to
 * dataset rows before values are read.
 */
#include "core/db/ndatasetmodel.h"

#include "core/db/ndataset.h"

TNDataSetModel::TNDataSetModel(TNQuery *dataSet, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    connect(dataSet, &TNQuery::rowsChanged, this, &TNDataSetModel::reload);
    connect(dataSet, &TNQuery::dataChanged, this, &TNDataSetModel::fieldChanged);
    connect(dataSet, &TNQuery::stateChanged, this, &TNDataSetModel::fieldChanged);
    // By the time destroyed is emitted the TNQuery part no longer exists, so this resets from the
    // model's own members and makes no call on the dataset.
    connect(dataSet, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_dataSet = nullptr;
        m_rows = 0;
        m_columns.clear();
        endResetModel();
    });
    reload();
}

void TNDataSetModel::reload()
{
    beginResetModel();
    m_columns.clear();
    // An inactive dataset leaves both caches empty, and fieldChanged then returns early.
    m_rows = 0;
    if (m_dataSet && m_dataSet->Active()) {
        const std::vector<TNField *> &fields = m_dataSet->FieldList();
        for (int i = 0; i < int(fields.size()); ++i) // list positions: fields may have moved
            if (fields[i]->Visible())
                m_columns << i;
        m_rows = m_dataSet->RecordCount() + (insertRow() >= 0 ? 1 : 0);
    }
    endResetModel();
}

void TNDataSetModel::SetShowInsertRow(bool on)
{
    if (on == m_showInsertRow)
        return;
    m_showInsertRow = on;
    reload();
}

int TNDataSetModel::insertRow() const
{
    return m_showInsertRow && m_dataSet ? m_dataSet->InsertPosition() : -1;
}

int TNDataSetModel::currentRow() const
{
    if (!m_dataSet)
        return -1;
    const int inserting = insertRow();
    if (inserting >= 0)
        return inserting;
    return m_dataSet->CurrentRow();
}

int TNDataSetModel::dataSetRow(int row) const
{
    // Rows below the insert row shift by one. With the insert at 2, model row 1 stays 1, row 2
    // gives -1 and row 3 gives 2.
    const int inserting = insertRow();
    if (inserting < 0 || row < inserting)
        return row;
    return row == inserting ? -1 : row - 1;
}

void TNDataSetModel::fieldChanged()
{
    if (!m_dataSet || m_columns.isEmpty())
        return;
    // Starting or ending an insert changes the count without necessarily a rowsChanged, and views
    // need a reset before the new row exists for them.
    if (m_dataSet->RecordCount() + (insertRow() >= 0 ? 1 : 0) != m_rows) {
        reload();
        return;
    }
    const int row = currentRow();
    if (row >= 0 && row < m_rows)
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

int TNDataSetModel::fieldIndex(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns.at(column) : -1;
}

int TNDataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TNDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TNDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!m_dataSet || !index.isValid() || index.row() >= m_rows ||
        index.column() >= m_columns.size())
        return QVariant();
    // Columns hold list positions, whereas RowValue needs the field's slot, hence Index() below.
    const TNField *field = m_dataSet->Fields(m_columns.at(index.column()));
    const int row = dataSetRow(index.row());
    // The row under edit or insert is read through the field, which gives its pending values.
    const bool editing =
        row < 0 || (m_dataSet->State() == TNDataSetState::Edit && row == m_dataSet->CurrentRow());
    const QVariant value = editing ? field->Value() : m_dataSet->RowValue(row, field->Index());
    switch (role) {
    case Qt::DisplayRole:
        return field->DisplayTextOf(value);
    case Qt::EditRole:
        return value;
    case Qt::TextAlignmentRole: {
        const Qt::Alignment h = field->Alignment() == TNAlignment::Right    ? Qt::AlignRight
                                : field->Alignment() == TNAlignment::Center ? Qt::AlignHCenter
                                                                            : Qt::AlignLeft;
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    default:
        return QVariant();
    }
}

QVariant TNDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    if (!m_dataSet || section < 0 || section >= m_columns.size())
        return QVariant();
    return m_dataSet->Fields(m_columns.at(section))->DisplayLabel();
}
