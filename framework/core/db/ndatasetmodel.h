#pragma once

#include <QAbstractTableModel>

class TNQuery;

// A read-only table model over a dataset for grids: one row per visible row, one column per
// visible field; display role is the field's display text (the edit buffer for the row being
// edited), edit role the raw value, header the display label. Follows the dataset's signals.
// With ShowInsertRow the row being inserted is shown at its place (grids that edit in place).
class TNDataSetModel : public QAbstractTableModel
{
public:
    explicit TNDataSetModel(TNQuery *dataSet, QObject *parent = nullptr);

    TNQuery *DataSet() const { return m_dataSet; }
    int fieldIndex(int column) const; // the dataset field shown in `column`, -1 when none
    bool ShowInsertRow() const { return m_showInsertRow; }
    void SetShowInsertRow(bool on);
    int insertRow() const;         // the model row of the row being inserted, -1 when none is shown
    int currentRow() const;        // the model row of the dataset's current row, -1 when none
    int dataSetRow(int row) const; // the visible dataset row of a model row, -1 for the new row

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void reload();
    void fieldChanged();

    TNQuery *m_dataSet;
    int m_rows = 0;
    bool m_showInsertRow = false;
    QList<int> m_columns;
};
