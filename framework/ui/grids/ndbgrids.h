#pragma once

#include "ui/edits/nfieldexit.h"
#include "ui/graphics/nuiclasses.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QRect>
#include <QStringList>
#include <QTableView>
#include <QVariant>

#include <functional>

class QInputMethodEvent;
class QKeyEvent;
class QLineEdit;
class QMouseEvent;
class QPainter;
class TNDataSetModel;
class TNField;
class TNQuery;

// One cell as the grid is about to draw it. The grid fills the colours it chose (highlight for
// the selected row, the alternate colour on alternate rows of a TNDBGridView, the window colour
// otherwise); a drawing hook may change them and call DefaultDrawColumnCell, or draw by itself.
struct TNGridDrawCell
{
    QPainter *Canvas = nullptr;
    QRect Rect;
    int Row = -1;    // visible row of the dataset, from 0
    int Column = -1; // grid column
    TNField *Field = nullptr;
    QVariant Value; // the raw value of the cell
    QString Text;   // its display text
    bool Selected = false;
    bool Focused = false; // the grid has the focus
    QColor BrushColor;
    QColor FontColor;
    QFont Font;
};

// The framework's data grid: a read-only view of a dataset (one column per visible field, titles
// from the display labels, widths from the display widths) whose current row is the dataset's
// current row both ways. Rows are selected whole, one at a time; there is no row indicator.
//
// Leaving the grid runs the field-exit protocol: OnBeforeExit, then OnValidate while Validate
// stays true, before the standard exit; a failed validation keeps the focus here. Up and Down
// move the row; the form's key rules move the focus out of a grid only with Ctrl.
//
// Border style single (the default) draws a one-pixel frame: DarkColor on the top and left,
// HighColor on the bottom and right.
class TNCustomDBGrid : public QTableView, public TNFieldControl
{
public:
    enum TBorderStyle { bsNone, bsSingle };
    using DrawColumnCellEvent = std::function<void(TNCustomDBGrid &grid, TNGridDrawCell &cell)>;
    using TitleClickEvent = std::function<void(TNCustomDBGrid &grid, int column)>;

    explicit TNCustomDBGrid(QWidget *parent = nullptr);
    ~TNCustomDBGrid() override;

    TNQuery *DataSet() const;
    // The rows shown (not owned); nullptr shows nothing.
    void SetDataSet(TNQuery *dataSet);
    TNDataSetModel *DataModel() const { return m_model; }
    TNField *ColumnField(int column) const; // nullptr when the column shows no field
    TNField *SelectedField() const;         // the field of the current column

    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle style);
    TColor HighColor() const { return m_highColor; }
    void SetHighColor(TColor color);
    TColor DarkColor() const { return m_darkColor; }
    void SetDarkColor(TColor color);

    // With default drawing the grid draws each cell and then runs OnDrawColumnCell (which may
    // draw over it); without it, the grid paints the cell's background and leaves the cell to
    // OnDrawColumnCell (cells are drawn as by default when no hook is assigned).
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void SetDefaultDrawing(bool on);
    DrawColumnCellEvent OnDrawColumnCell;

    // A left click on a column title runs OnTitleClick with the grid column. With SortByTitle on,
    // the dataset is first ordered by the column's field (SetIndexFieldNames), the current record
    // kept; a click on the same title again keeps that order.
    TitleClickEvent OnTitleClick;
    bool SortByTitle() const { return m_sortByTitle; }
    void SetSortByTitle(bool on) { m_sortByTitle = on; }

    // The colour of a column's title, kept by grid column while datasets come and go; an
    // invalid colour draws the title in the header's own.
    QColor TitleColor(int column) const { return m_titleColors.value(column); }
    void SetTitleColor(int column, const QColor &color);

    // Fills the cell with BrushColor and writes Text in Font and FontColor, aligned as the
    // cell's field.
    static void DefaultDrawColumnCell(const TNGridDrawCell &cell);

    // In-cell editing, off by default (the grid is read-only). When on, the current cell of an
    // editable column is edited in place: typing a character (which replaces the text), F2 or a
    // double click opens an editor over the cell and puts the dataset in edit. Enter writes the
    // text and posts the row, Esc cancels the row, Tab and Shift+Tab move between the editable
    // columns (past the row's end to the next row), and moving to another row posts the row.
    // Down on the last row appends a row only with CanAppend; the row being inserted is shown
    // in place. Leaving the grid writes the editor's text into the field without posting, and
    // cancels an appended row nothing was typed into; so does a Post from elsewhere.
    bool CellEditing() const { return m_cellEditing; }
    void SetCellEditing(bool on);
    bool CanAppend() const { return m_canAppend; }
    void SetCanAppend(bool on) { m_canAppend = on; }
    // A column is editable unless its field is read-only or calculated or was switched off here
    // (by field name, case-insensitive).
    void SetFieldEditable(const QString &fieldName, bool editable);
    bool ColumnEditable(int column) const;
    QLineEdit *CellEditor() const; // the editor while it is shown, else nullptr

protected:
    // Background of a cell that is not selected; TNDBGridView alternates it.
    virtual QColor CellBackground(int row) const;
    // Draws one cell: the colours, then default drawing and/or OnDrawColumnCell.
    virtual void DrawCell(TNGridDrawCell &cell);

    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void PaintBackground(TColor color) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void DoExit() override;

private:
    class Delegate;
    friend class Delegate;
    class Model;
    friend class Model;
    void syncFromDataSet();
    void fitColumns();
    void applyFrame();
    void titleClicked(int column);
    bool showEditor(bool keepText);
    void commitEditor();
    void hideEditor();
    void placeEditor();
    void followDataSet();
    bool editKey(QKeyEvent *event);
    bool moveColumn(bool forward);
    int nextEditableColumn(int from, bool forward) const;

    TNDataSetModel *m_model = nullptr;
    Delegate *m_delegate = nullptr;
    TBorderStyle m_borderStyle = bsSingle;
    TColor m_highColor = clBtnHighlight;
    TColor m_darkColor = clBtnShadow;
    bool m_defaultDrawing = true;
    bool m_sortByTitle = false;
    QHash<int, QColor> m_titleColors;
    bool m_syncing = false;
    QString m_columnSignature; // the fields shown, to keep widths while only rows change
    QList<int> m_savedWidths;  // the widths before a reset, which the header forgets
    bool m_cellEditing = false;
    bool m_canAppend = false;
    QStringList m_fixedFields; // upper-case names of the fields switched off for editing
    QLineEdit *m_editor = nullptr;
    int m_editorRow = -1;
    bool m_forwardingKey = false; // a key is being handed to the editor
    int m_editorColumn = -1;
    int m_lastColumn = 0; // the current column, kept across resets of the rows
};

class TNDBGrid : public TNCustomDBGrid
{
public:
    using TNCustomDBGrid::TNCustomDBGrid;
};

// The grid of lists and browse dialogs: every other row (the second, fourth, ...) in
// AlternateColor, so the colours stay with their rows when the grid scrolls.
class TNDBGridView : public TNDBGrid
{
public:
    static constexpr TColor DefaultAlternateColor = 0xF8F8F8;

    using TNDBGrid::TNDBGrid;

    TColor AlternateColor() const { return m_alternateColor; }
    void SetAlternateColor(TColor color);

protected:
    QColor CellBackground(int row) const override;

private:
    TColor m_alternateColor = DefaultAlternateColor;
};
