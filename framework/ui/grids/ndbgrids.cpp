/*
 * Shows a dataset as a table and edits it in place, keeping the dataset's record and the view's
 * current cell together. Dataset signals run syncFromDataSet, which moves the cell; a cell chosen
 * in the view runs currentChanged, which moves the record; m_syncing keeps one from answering the
 * other. Painting passes from the delegate through DrawCell to the default drawing, the hook or
 * both. Editing lays one reusable line editor over the cell while the grid keeps the focus and
 * forwards keys; commitEditor must write its text before the row is posted or left. An m_editorRow
 * of -1 means that no editor is open.
 */
#include "ui/grids/ndbgrids.h"

#include "core/db/ndataset.h"
#include "core/db/ndatasetmodel.h"
#include "ui/edits/ndbctrls.h"
#include "ui/forms/exceptionboundary.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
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
        // Null when the column has no field, so drawing code has to test it before use.
        cell.Field = m_grid->ColumnField(index.column());
        cell.Value = index.data(Qt::EditRole);
        cell.Text = index.data(Qt::DisplayRole).toString();
        cell.Selected = option.state & QStyle::State_Selected;
        // This is the focus of the whole grid, not of the single cell.
        cell.Focused = m_grid->hasFocus();
        cell.Font = option.font;
        const QPalette &palette = m_grid->palette();
        // Selection wins over CellBackground, so a row colour from a subclass does not show on the
        // selected row.
        cell.BrushColor = cell.Selected ? palette.color(QPalette::Highlight)
                                        : m_grid->CellBackground(index.row());
        cell.FontColor = cell.Selected ? palette.color(QPalette::HighlightedText)
                                       : palette.color(QPalette::Text);
        // The painter is shared by the cells of a paint pass; without save and restore, a pen or
        // font set by a hook would leak into the next cell.
        painter->save();
        m_grid->DrawCell(cell);
        painter->restore();
    }

private:
    TNCustomDBGrid *m_grid;
};

// The dataset's rows, with the grid's title colours as the header's foreground.
class TNCustomDBGrid::Model : public TNDataSetModel
{
public:
    Model(TNQuery *dataSet, TNCustomDBGrid *grid) : TNDataSetModel(dataSet, grid), m_grid(grid) {}

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::ForegroundRole && orientation == Qt::Horizontal) {
            const QColor color = m_grid->TitleColor(section);
            // An empty variant lets the header fall back to its own text colour.
            return color.isValid() ? QVariant(QBrush(color)) : QVariant();
        }
        return TNDataSetModel::headerData(section, orientation, role);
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
    // Qt's own item editors stay closed, because editing goes through m_editor and the key
    // handling below.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid until SetCellEditing turns this on.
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

// Replaces the model that links view and dataset. The old model is deleted only after setModel has
// installed the new one, so the view does not hold a deleted model in between.
void TNCustomDBGrid::SetDataSet(TNQuery *dataSet)
{
    if (dataSet == DataSet())
        return;
    TNDataSetModel *old = m_model;
    m_model = nullptr;
    if (dataSet) {
        // The model connects first, so it has followed the dataset when the grid syncs.
        m_model = new Model(dataSet, this);
        // The model is the context object of these connections, so deleting it also cuts the old
        // dataset off from the grid.
        connect(dataSet, &TNQuery::rowsChanged, m_model, [this] { syncFromDataSet(); });
        connect(dataSet, &TNQuery::dataChanged, m_model, [this] { syncFromDataSet(); });
        connect(dataSet, &TNQuery::stateChanged, m_model, [this] { syncFromDataSet(); });
        // The dataset asks for pending input here, and the open editor's text goes into the field
        // in answer.
        connect(dataSet, &TNQuery::updateRecordRequested, m_model, [this] { commitEditor(); });
        m_model->SetShowInsertRow(m_cellEditing);
    }
    setModel(m_model);
    if (m_model) {
        // After setModel: the header resets its sections on a model reset first.
        connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            if (m_model->columnCount() == 0)
                return; // a closed dataset: keep the widths of its last open columns
            // Taken while the header still has its widths; fitColumns puts them back after the
            // reset if the columns are the same.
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

// Gives null without a dataset or when the model's index lies outside the field list, as for a
// closed dataset with no fields.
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
    // With no current cell, the first column stands in.
    return ColumnField(currentIndex().isValid() ? currentIndex().column() : 0);
}

void TNCustomDBGrid::SetTitleColor(int column, const QColor &color)
{
    // A column without an entry yields an invalid colour, so clearing one that was never set also
    // ends here.
    if (m_titleColors.value(column) == color)
        return;
    if (color.isValid())
        m_titleColors.insert(column, color);
    else
        m_titleColors.remove(column);
    // Colours are kept by column position, not by field. One set for a column that does not exist
    // yet is stored, and only the repaint is skipped.
    if (m_model && column < m_model->columnCount())
        emit m_model->headerDataChanged(Qt::Horizontal, column, column);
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
    // Cells are painted on the viewport, which an update of the grid's own frame would not
    // repaint.
    viewport()->update();
}

// Draws with the colours, font and text held in the cell, so a caller that changes those first
// gets its own look with the standard layout.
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
    // Two pixels stay free on each side: an 80 pixel cell leaves 76 for text, and longer text ends
    // in an ellipsis.
    const QRect text = cell.Rect.adjusted(2, 0, -2, 0);
    p.drawText(text, int(align | Qt::AlignVCenter),
               p.fontMetrics().elidedText(cell.Text, Qt::ElideRight, text.width()));
}

QColor TNCustomDBGrid::CellBackground(int) const
{
    return palette().color(QPalette::Base);
}

// With default drawing on, the hook paints over the finished cell. With it off, the hook gets only
// a filled background and must draw the text itself. If no hook is set, the default drawing runs
// either way, so cells are not left blank.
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
    // The base class paints the plain box first; the two-colour lines then cover it. Drawn
    // earlier, they would be painted over.
    const bool result = QTableView::event(event);
    if (event->type() == QEvent::Paint && m_borderStyle == bsSingle) {
        QPainter p(this);
        const QRect r = rect();
        p.setPen(TColorToQColor(m_darkColor));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        // Drawn second, so the bottom-left and top-right corners shared with the dark lines take
        // this colour.
        p.setPen(TColorToQColor(m_highColor));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
    return result;
}

void TNCustomDBGrid::focusInEvent(QFocusEvent *event)
{
    // While suppressed, neither the view nor the field control hears of the focus.
    if (FocusInSuppressed())
        return;
    QTableView::focusInEvent(event);
    FieldFocusIn(event);
}

void TNCustomDBGrid::focusOutEvent(QFocusEvent *event)
{
    // A true result means the field control has dealt with the event, and the view must not see
    // it.
    if (!FieldFocusOut(event))
        QTableView::focusOutEvent(event);
}

// Moves the record after the current cell. Pending editor text is written first, then the dataset
// leaves its row, and a refusal at either step brings the old cell back.
void TNCustomDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Stored before the early returns, so moves made by syncFromDataSet count too; it restores the
    // column after a reset has cleared the current cell.
    if (current.isValid())
        m_lastColumn = current.column();
    TNQuery *dataSet = DataSet();
    if (m_syncing || !current.isValid() || !dataSet || !dataSet->Active())
        return;
    if (m_editorRow >= 0 && (current.row() != m_editorRow || current.column() != m_editorColumn)) {
        // The editor's text goes into the row before the cell changes; a text the field
        // refuses keeps the editor's cell.
        if (!Zemora::guarded([this] {
                commitEditor();
                return true;
            })) {
            // Deferred because the selection model is still in the middle of this change. The row
            // is tested again since the editor may have closed by then.
            QTimer::singleShot(0, this, [this] {
                if (m_editorRow >= 0)
                    setCurrentIndex(m_model->index(m_editorRow, m_editorColumn));
            });
            return;
        }
        hideEditor();
    }
    // Only the column changed, so the record stays.
    if (current.row() == m_model->currentRow())
        return;
    m_syncing = true;
    const bool moved = Zemora::guarded([&] {
        int target = current.row();
        if (dataSet->State() == TNDataSetState::Insert) {
            // The new row is posted (or dropped when nothing was typed) before the move; the
            // rows below it move up when it is dropped.
            const int inserting = m_model->insertRow();
            // A posted row raises the record count and a dropped one does not. With the new row at
            // 3 and a click on row 6, a drop shifts the target to 5, while a post leaves it at 6.
            const int count = dataSet->RecordCount();
            dataSet->CheckBrowseMode();
            if (inserting >= 0 && dataSet->RecordCount() == count && target > inserting)
                --target;
        } else {
            target = m_model->dataSetRow(target);
        }
        // RecNo counts from 1, so row 4 becomes 5. A target beyond the last row ends on the last
        // record.
        dataSet->SetRecNo(std::clamp(target, 0, dataSet->RecordCount() - 1) + 1);
        return true;
    });
    // Reached after a failure too, since guarded reports it as false; a flag left set would stop
    // the grid from following the dataset.
    m_syncing = false;
    if (!moved) // the dataset refused to leave its row (a post that failed): show that row
        QTimer::singleShot(0, this, [this] { syncFromDataSet(); });
    else
        syncFromDataSet(); // a new row dropped on the way reset the rows
}

void TNCustomDBGrid::PaintBackground(TColor)
{
    // The grid keeps its colours while it has the focus.
}

void TNCustomDBGrid::syncFromDataSet()
{
    // Runs even while m_syncing is set, so an editor whose row is gone closes at once.
    followDataSet();
    TNQuery *dataSet = DataSet();
    if (m_syncing || !dataSet || !selectionModel())
        return;
    const int row = dataSet->Active() ? m_model->currentRow() : -1;
    if (row < 0 || row >= m_model->rowCount())
        return;
    // A reset of the rows forgets the current cell: the column stays.
    const int column = currentIndex().isValid()
                           ? currentIndex().column()
                           : std::min(m_lastColumn, m_model->columnCount() - 1);
    const QModelIndex index = m_model->index(row, column);
    // Nothing to do when cell and selection already agree, which keeps repeated dataset signals
    // cheap.
    if (!index.isValid() || (currentIndex() == index && selectionModel()->isRowSelected(row)))
        return;
    // Without the flag, currentChanged would take this move for the user's and try to move the
    // record again.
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
    // Order counts: CODE and NAME give CODE;NAME, and swapping them gives a new signature and
    // freshly computed widths.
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
        // DisplayWidth characters as wide as a digit: codes, numbers and documents fit.
        const int data = field->DisplayWidth() * fm.horizontalAdvance(QLatin1Char('0'));
        const int title = titles.horizontalAdvance(field->DisplayLabel());
        // The wider of data and title wins, plus 8 pixels. Ten digits of 7 pixels against a 50
        // pixel title make 78.
        setColumnWidth(c, std::max(data, title) + 8);
    }
}

// Sorts first, so the hook sees the new order. The hook also runs when sorting is off or no
// dataset is set, and a failure in either stays inside guarded.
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
        // The box reserves the one-pixel border that event() draws over in two colours.
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
    update();
}

// --- in-cell editing --------------------------------------------------------------------------

void TNCustomDBGrid::SetCellEditing(bool on)
{
    if (on == m_cellEditing)
        return;
    if (!on) {
        // Text the field refuses is dropped: the failure ends in guarded and the editor closes
        // regardless.
        Zemora::guarded([this] {
            commitEditor();
            return true;
        });
        hideEditor();
    }
    m_cellEditing = on;
    setTabKeyNavigation(on);
    if (m_model)
        m_model->SetShowInsertRow(on);
    syncFromDataSet();
}

// Names are kept in upper case, so matching ignores case, and the old entry goes first, so
// repeated calls leave no duplicates.
void TNCustomDBGrid::SetFieldEditable(const QString &fieldName, bool editable)
{
    const QString name = fieldName.toUpper();
    m_fixedFields.removeAll(name);
    if (!editable)
        m_fixedFields << name;
    // An editor open on the column closes without writing its text.
    if (!editable && m_editorRow >= 0 && !ColumnEditable(m_editorColumn))
        hideEditor();
}

bool TNCustomDBGrid::ColumnEditable(int column) const
{
    const TNField *field = ColumnField(column);
    return field && !field->ReadOnly() && !field->Calculated() &&
           !m_fixedFields.contains(field->FieldName().toUpper());
}

// The line edit is kept after closing, so the row, not the pointer, tells whether it is in use.
QLineEdit *TNCustomDBGrid::CellEditor() const
{
    return m_editorRow >= 0 ? m_editor : nullptr;
}

// Opens the editor on the current cell and returns false where that is not possible. The dataset
// enters its edit or insert state first, since commitEditor writes only in such a state.
bool TNCustomDBGrid::showEditor(bool keepText)
{
    TNQuery *dataSet = DataSet();
    if (!m_cellEditing || !dataSet || !dataSet->Active() || !isEnabled())
        return false;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    if (!ColumnEditable(column))
        return false;
    if (!dataSet->IsEditing()) {
        if (dataSet->IsEmpty() && !m_canAppend)
            return false;
        if (dataSet->IsEmpty())
            dataSet->Append();
        else
            dataSet->Edit();
    }
    // Append moves to a new row, so the cell must catch up before the row and field are read.
    syncFromDataSet();
    TNField *field = ColumnField(column);
    const int row = m_model->currentRow();
    if (!field || row < 0)
        return false;
    if (!m_editor) {
        // As a child of the viewport it shares the cells' coordinates and is clipped with them.
        m_editor = new QLineEdit(viewport());
        m_editor->setObjectName(QStringLiteral("CellEditor"));
        m_editor->setFrame(false);
        m_editor->setFocusProxy(this); // the grid keeps the focus and hands the keys over
        m_editor->hide();
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_editor,
                [this] { placeEditor(); });
        connect(verticalScrollBar(), &QScrollBar::valueChanged, m_editor,
                [this] { placeEditor(); });
        connect(horizontalHeader(), &QHeaderView::sectionResized, m_editor,
                [this] { placeEditor(); });
    }
    // A text field's size, or the longest number its column holds, bounds the cell's text.
    const int length = IsTextType(field->DataType()) ? field->Size() : field->NumberLength();
    // A length of zero or less sets no limit of its own; 32767 is the usual maximum of a
    // QLineEdit.
    m_editor->setMaxLength(length > 0 ? length : 32767);
    // Opened by typing, the editor starts empty and the typed character replaces the old value.
    m_editor->setText(keepText ? field->AsString() : QString());
    // Only modified text is written back, so opening and closing a cell leaves the field alone.
    m_editor->setModified(false);
    m_editorRow = row;
    m_editorColumn = column;
    placeEditor();
    m_editor->show();
    // The focus proxy keeps real focus on the grid, so the editor is sent a focus event by hand to
    // make it show its caret.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(m_editor, &focusIn);
    m_editor->deselect();
    m_editor->end(false);
    return true;
}

// Writes typed text into the field without posting the row. Does nothing when no editor is open or
// nothing was typed.
void TNCustomDBGrid::commitEditor()
{
    if (m_editorRow < 0 || !m_editor->isModified())
        return;
    TNQuery *dataSet = DataSet();
    TNField *field = ColumnField(m_editorColumn);
    if (!dataSet || !dataSet->IsEditing() || !field)
        return;
    WriteFieldText(this, *field, m_editor->text()); // a refused number stays in the cell
    // Reached only after a successful write, so refused text still counts as modified and is tried
    // again next time.
    m_editor->setModified(false);
}

// Closes without writing; callers that want the text kept must run commitEditor first.
void TNCustomDBGrid::hideEditor()
{
    if (m_editorRow < 0)
        return;
    // Cleared before the focus event, so code it triggers already finds no open editor.
    m_editorRow = m_editorColumn = -1;
    QFocusEvent focusOut(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(m_editor, &focusOut);
    m_editor->hide();
}

void TNCustomDBGrid::placeEditor()
{
    if (m_editorRow < 0 || !m_model)
        return;
    const QRect cell = visualRect(m_model->index(m_editorRow, m_editorColumn));
    // One pixel inside the cell, so the editor does not cover its edges.
    m_editor->setGeometry(cell.adjusted(1, 1, -1, -1));
}

// Keeps the open editor in step with the dataset. It stays only while the dataset is editing the
// same row and the column still has a field.
void TNCustomDBGrid::followDataSet()
{
    if (m_editorRow < 0)
        return;
    TNQuery *dataSet = DataSet();
    TNField *field = ColumnField(m_editorColumn);
    if (!dataSet || !dataSet->IsEditing() || !field || m_model->currentRow() != m_editorRow) {
        hideEditor(); // the row was posted, cancelled or left elsewhere
        return;
    }
    if (!m_editor->isModified() && m_editor->text() != field->AsString())
        m_editor->setText(field->AsString()); // set by code while nothing was typed
    placeEditor();
}

// The starting column is not tested itself. From -1 forwards the search begins at 0, and from a
// count of 4 backwards it begins at 3; -1 means none was found.
int TNCustomDBGrid::nextEditableColumn(int from, bool forward) const
{
    const int count = m_model ? m_model->columnCount() : 0;
    for (int c = forward ? from + 1 : from - 1; c >= 0 && c < count; c += forward ? 1 : -1)
        if (ColumnEditable(c))
            return c;
    return -1;
}

// Steps to the next editable cell, wrapping over row ends. Needs a dataset and model, which
// keyPressEvent has checked.
bool TNCustomDBGrid::moveColumn(bool forward)
{
    TNQuery *dataSet = DataSet();
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const int row = m_model->currentRow();
    const int next = nextEditableColumn(column, forward);
    if (next >= 0 && row >= 0) {
        // Going through setCurrentIndex lets currentChanged close the editor and, on a new row,
        // move the record.
        setCurrentIndex(m_model->index(row, next));
        return true;
    }
    // Past the row's end: the first editable column of the next row (the last of the previous).
    const int edge = nextEditableColumn(forward ? -1 : m_model->columnCount(), forward);
    if (edge < 0)
        return false;
    if (forward && row == m_model->rowCount() - 1) {
        // An untouched new row is not followed by another, so repeated Tab does not pile up empty
        // rows.
        if (!m_canAppend || (dataSet->State() == TNDataSetState::Insert && !dataSet->Modified()))
            return false;
        dataSet->Append();
        // The appended row must be current before its number is read on the next line.
        syncFromDataSet();
        setCurrentIndex(m_model->index(m_model->currentRow(), edge));
        return true;
    }
    const int target = row + (forward ? 1 : -1);
    if (target < 0 || target >= m_model->rowCount())
        return false;
    setCurrentIndex(m_model->index(target, edge));
    return true;
}

// Returns true when the key is used up and false to leave it to the table view. Writes and posts
// may throw from here; keyPressEvent catches that.
bool TNCustomDBGrid::editKey(QKeyEvent *event)
{
    TNQuery *dataSet = DataSet();
    const bool editing = m_editorRow >= 0;
    // Keypad keys carry a modifier of their own, and without this Enter on the keypad would not
    // count as unmodified.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        if (!editing && !dataSet->IsEditing())
            return false;
        // Closed before Cancel, so the typed text is discarded with the row's other changes.
        hideEditor();
        dataSet->Cancel();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods != Qt::NoModifier || (!editing && !dataSet->IsEditing()))
            return false;
        // The text must reach the field before the post. If either call throws, hideEditor is not
        // reached.
        commitEditor();
        dataSet->Post();
        hideEditor();
        return true;
    case Qt::Key_F2:
        return editing || showEditor(true);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (mods & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        commitEditor();
        moveColumn(event->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
        return true; // the grid keeps Tab: it never leaves by it
    case Qt::Key_Down:
        if (mods == Qt::NoModifier && m_canAppend &&
            m_model->currentRow() == m_model->rowCount() - 1) {
            // Written first, because it also marks a new row as modified, and the test below
            // depends on that.
            commitEditor();
            // An appended row nothing was typed into is not followed by another one.
            if (dataSet->State() != TNDataSetState::Insert || dataSet->Modified()) {
                hideEditor();
                dataSet->Append();
            }
            return true;
        }
        // If the field refuses the text, the exception skips the return and the cell does not
        // move.
        commitEditor();
        return false;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        commitEditor();
        return false;
    default:
        break;
    }
    if (editing) {
        // A key the editor leaves unused comes back to the grid: the grid's own handling then.
        if (m_forwardingKey)
            return false;
        // Marks the key as on its way to the editor, so its return through keyPressEvent is
        // recognised and does not loop.
        m_forwardingKey = true;
        QCoreApplication::sendEvent(m_editor, event); // caret keys, deletions and text
        m_forwardingKey = false;
        return true;
    }
    // Only printable text without Ctrl or Alt opens the editor, so shortcuts still reach the table
    // view.
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() &&
        !(mods & (Qt::ControlModifier | Qt::AltModifier)) && showEditor(false)) {
        QCoreApplication::sendEvent(m_editor, event); // the typed character replaces the text
        return true;
    }
    return false;
}

void TNCustomDBGrid::keyPressEvent(QKeyEvent *event)
{
    TNQuery *dataSet = DataSet();
    if (m_cellEditing && dataSet && dataSet->Active()) {
        bool handled = false;
        // A failure counts as handled; passing the key on would let the view move away from text
        // that was just refused.
        if (!Zemora::guarded([&] {
                handled = editKey(event);
                return true;
            }) ||
            handled) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void TNCustomDBGrid::inputMethodEvent(QInputMethodEvent *event)
{
    // Composed text, such as accents or Asian scripts, arrives here and not as key presses, and
    // belongs to the open editor.
    if (m_editorRow >= 0) {
        QCoreApplication::sendEvent(m_editor, event);
        return;
    }
    QTableView::inputMethodEvent(event);
}

void TNCustomDBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    // Only a double click on the current cell opens the editor. With no current cell, a click on
    // the empty area matches as well, since both indexes are invalid.
    if (m_cellEditing && m_editorRow < 0 && indexAt(event->position().toPoint()) == currentIndex())
        Zemora::guarded([this] { return showEditor(true); });
}

void TNCustomDBGrid::DoExit()
{
    if (m_cellEditing) {
        // Not guarded here: text the field refuses throws to the caller, and the rest of the exit
        // is skipped.
        commitEditor();
        hideEditor();
        TNQuery *dataSet = DataSet();
        // A new row nobody typed into is dropped on leaving; one with data stays in its insert
        // state.
        if (dataSet && dataSet->State() == TNDataSetState::Insert && !dataSet->Modified())
            dataSet->Cancel();
    }
    TNFieldControl::DoExit();
}

// --- TNDBGridView ----------------------------------------------------------------------------

void TNDBGridView::SetAlternateColor(TColor color)
{
    m_alternateColor = color;
    viewport()->update();
}

QColor TNDBGridView::CellBackground(int row) const
{
    // Rows count from 0, so the second, fourth and so on get the alternate colour. The row is the
    // position in the view, so the stripes stay put when the data is sorted.
    return row % 2 == 1 ? TColorToQColor(m_alternateColor) : TNDBGrid::CellBackground(row);
}
