#include "ui/grids/ndbgrids.h"

#include "core/db/ndataset.h"
#include "core/db/ndatasetmodel.h"
#include "ui/forms/exceptionboundary.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

// Draws every cell through the grid, so that colours and hooks are the grid's.
class TNCustomDBGrid::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(TNCustomDBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        TNGridDrawCell cell;
        cell.Canvas = painter;
        cell.Rect = option.rect;
        cell.Row = index.row();
        cell.Column = index.column();
        cell.Field = m_grid->ColumnField(index.column());
        cell.Value = index.data(Qt::EditRole);
        cell.Text = index.data(Qt::DisplayRole).toString();
        cell.Selected = option.state & QStyle::State_Selected;
        cell.Focused = m_grid->hasFocus();
        cell.Font = option.font;
        const QPalette &palette = m_grid->palette();
        cell.BrushColor = cell.Selected ? palette.color(QPalette::Highlight)
                                        : m_grid->CellBackground(index.row());
        cell.FontColor = cell.Selected ? palette.color(QPalette::HighlightedText)
                                       : palette.color(QPalette::Text);
        painter->save();
        m_grid->DrawCell(cell);
        painter->restore();
    }

private:
    TNCustomDBGrid *m_grid;
};

TNCustomDBGrid::TNCustomDBGrid(QWidget *parent) : QTableView(parent), TNFieldControl(this)
{
    m_delegate = new Delegate(this);
    setItemDelegate(m_delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setShowGrid(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { titleClicked(column); });
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    applyFrame();
}

TNCustomDBGrid::~TNCustomDBGrid() = default;

TNQuery *TNCustomDBGrid::DataSet() const
{
    return m_model ? m_model->DataSet() : nullptr;
}

void TNCustomDBGrid::SetDataSet(TNQuery *dataSet)
{
    if (dataSet == DataSet())
        return;
    TNDataSetModel *old = m_model;
    m_model = nullptr;
    if (dataSet) {
        // The model connects first, so it has followed the dataset when the grid syncs.
        m_model = new TNDataSetModel(dataSet, this);
        connect(dataSet, &TNQuery::rowsChanged, m_model, [this] { syncFromDataSet(); });
        connect(dataSet, &TNQuery::dataChanged, m_model, [this] { syncFromDataSet(); });
        connect(dataSet, &TNQuery::stateChanged, m_model, [this] { syncFromDataSet(); });
    }
    setModel(m_model);
    if (m_model) {
        // After setModel: the header resets its sections on a model reset first.
        connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            if (m_model->columnCount() == 0)
                return; // a closed dataset: keep the widths of its last open columns
            m_savedWidths.clear();
            for (int c = 0; c < m_model->columnCount(); ++c)
                m_savedWidths << columnWidth(c);
        });
        connect(m_model, &QAbstractItemModel::modelReset, this, [this] { fitColumns(); });
    }
    delete old;
    fitColumns();
    syncFromDataSet();
}

TNField *TNCustomDBGrid::ColumnField(int column) const
{
    TNQuery *dataSet = DataSet();
    if (!dataSet)
        return nullptr;
    const int index = m_model->fieldIndex(column);
    return index >= 0 && index < dataSet->FieldCount() ? dataSet->Fields(index) : nullptr;
}

TNField *TNCustomDBGrid::SelectedField() const
{
    return ColumnField(currentIndex().isValid() ? currentIndex().column() : 0);
}

void TNCustomDBGrid::SetBorderStyle(TBorderStyle style)
{
    m_borderStyle = style;
    applyFrame();
}

void TNCustomDBGrid::SetHighColor(TColor color)
{
    m_highColor = color;
    update();
}

void TNCustomDBGrid::SetDarkColor(TColor color)
{
    m_darkColor = color;
    update();
}

void TNCustomDBGrid::SetDefaultDrawing(bool on)
{
    m_defaultDrawing = on;
    viewport()->update();
}

void TNCustomDBGrid::DefaultDrawColumnCell(const TNGridDrawCell &cell)
{
    QPainter &p = *cell.Canvas;
    p.fillRect(cell.Rect, cell.BrushColor);
    p.setPen(cell.FontColor);
    p.setFont(cell.Font);
    Qt::Alignment align = Qt::AlignLeft;
    if (cell.Field && cell.Field->Alignment() == TNAlignment::Right)
        align = Qt::AlignRight;
    else if (cell.Field && cell.Field->Alignment() == TNAlignment::Center)
        align = Qt::AlignHCenter;
    const QRect text = cell.Rect.adjusted(2, 0, -2, 0);
    p.drawText(text, int(align | Qt::AlignVCenter),
               p.fontMetrics().elidedText(cell.Text, Qt::ElideRight, text.width()));
}

QColor TNCustomDBGrid::CellBackground(int) const
{
    return palette().color(QPalette::Base);
}

void TNCustomDBGrid::DrawCell(TNGridDrawCell &cell)
{
    if (m_defaultDrawing || !OnDrawColumnCell) {
        DefaultDrawColumnCell(cell);
        if (OnDrawColumnCell)
            OnDrawColumnCell(*this, cell);
        return;
    }
    cell.Canvas->fillRect(cell.Rect, cell.BrushColor);
    OnDrawColumnCell(*this, cell);
}

bool TNCustomDBGrid::event(QEvent *event)
{
    const bool result = QTableView::event(event);
    if (event->type() == QEvent::Paint && m_borderStyle == bsSingle) {
        QPainter p(this);
        const QRect r = rect();
        p.setPen(TColorToQColor(m_darkColor));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(TColorToQColor(m_highColor));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
    return result;
}

void TNCustomDBGrid::focusInEvent(QFocusEvent *event)
{
    if (FocusInSuppressed())
        return;
    QTableView::focusInEvent(event);
    FieldFocusIn(event);
}

void TNCustomDBGrid::focusOutEvent(QFocusEvent *event)
{
    if (!FieldFocusOut(event))
        QTableView::focusOutEvent(event);
}

void TNCustomDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    TNQuery *dataSet = DataSet();
    if (m_syncing || !current.isValid() || !dataSet || !dataSet->Active() ||
        current.row() == dataSet->CurrentRow())
        return;
    m_syncing = true;
    const bool moved = Zemora::guarded([&] {
        dataSet->SetRecNo(current.row() + 1);
        return true;
    });
    m_syncing = false;
    if (!moved) // the dataset refused to leave its row (a post that failed): show that row
        QTimer::singleShot(0, this, [this] { syncFromDataSet(); });
}

void TNCustomDBGrid::PaintBackground(TColor)
{
    // The grid keeps its colours while it has the focus.
}

void TNCustomDBGrid::syncFromDataSet()
{
    TNQuery *dataSet = DataSet();
    if (m_syncing || !dataSet || !selectionModel())
        return;
    const int row = dataSet->Active() ? dataSet->CurrentRow() : -1;
    if (row < 0 || row >= m_model->rowCount())
        return;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex index = m_model->index(row, column);
    if (!index.isValid() || (currentIndex() == index && selectionModel()->isRowSelected(row)))
        return;
    m_syncing = true;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    m_syncing = false;
}

void TNCustomDBGrid::fitColumns()
{
    if (!m_model)
        return;
    // Only when the columns changed: a grid whose rows change keeps the user's widths.
    QStringList names;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (TNField *field = ColumnField(c))
            names << field->FieldName();
    if (names.isEmpty())
        return; // closed: the next open with the same fields gets its widths back
    const QString signature = names.join(QLatin1Char(';'));
    if (signature == m_columnSignature) {
        // The header resets its sections with the model: give the columns their widths back.
        if (m_savedWidths.size() == m_model->columnCount())
            for (int c = 0; c < m_model->columnCount(); ++c)
                setColumnWidth(c, m_savedWidths.at(c));
        return;
    }
    m_columnSignature = signature;
    const QFontMetrics fm(font());
    const QFontMetrics titles(horizontalHeader()->font());
    for (int c = 0; c < m_model->columnCount(); ++c) {
        TNField *field = ColumnField(c);
        if (!field)
            continue;
        const int data = field->DisplayWidth() * fm.averageCharWidth();
        const int title = titles.horizontalAdvance(field->DisplayLabel());
        setColumnWidth(c, std::max(data, title) + 8);
    }
}

void TNCustomDBGrid::titleClicked(int column)
{
    Zemora::guarded([&] {
        TNQuery *dataSet = DataSet();
        TNField *field = ColumnField(column);
        if (m_sortByTitle && field && dataSet && dataSet->Active())
            dataSet->SetIndexFieldNames(field->FieldName());
        if (OnTitleClick)
            OnTitleClick(*this, column);
        return true;
    });
}

void TNCustomDBGrid::applyFrame()
{
    if (m_borderStyle == bsSingle) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
    update();
}

// --- TNDBGridView ----------------------------------------------------------------------------

void TNDBGridView::SetAlternateColor(TColor color)
{
    m_alternateColor = color;
    viewport()->update();
}

QColor TNDBGridView::CellBackground(int row) const
{
    return row % 2 == 1 ? TColorToQColor(m_alternateColor) : TNDBGrid::CellBackground(row);
}
