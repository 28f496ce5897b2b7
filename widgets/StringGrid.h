#pragma once
// A string grid in the manner of the platform grids the windows were designed around: cells are
// addressed as (column, row), row 0 is the header row (shown in the horizontal header view) and data
// rows start at 1. Row and column counts, hidden columns (width -1), per-cell alignment, whole-row
// selection, sorting by clicking a column title, in-place drop-down editors and fast bulk filling.
#include "widgets/StringGridRows.h"

#include <QColor>
#include <QStringList>
#include <QTableView>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class CellPictures;
class StringGridModel;

class StringGrid : public QTableView {
    Q_OBJECT

public:
    // Alignment of the cell (col, row); row 0 is the header. A result without a vertical flag is
    // centred vertically, as every grid cell of the program is.
    using AlignmentCallback = std::function<Qt::Alignment(int col, int row)>;
    // Text colour of a data cell; an invalid colour keeps the normal one.
    using TextColorCallback = std::function<QColor(int col, int row)>;
    // Tool tip of a data cell; an empty text shows none.
    using ToolTipCallback = std::function<QString(int col, int row)>;

    // How a column's values compare when sorted.
    enum class SortKind { Number, Date, Text };

    explicit StringGrid(QWidget* parent = nullptr);
    ~StringGrid() override;

    // Cell text; reading outside the grid gives "", writing outside it is ignored.
    QString Cells(int col, int row) const;
    void setCells(int col, int row, const QString& text);

    // RowCount includes the header row: 1 means a header and no data rows.
    int RowCount() const;
    void setRowCount(int count);
    int ColCount() const;
    void setColCount(int count);

    // Width in pixels; -1 (or 0) hides the column, and a hidden column reports -1.
    int ColWidth(int col) const;
    void setColWidth(int col, int width);
    void setColWidths(const QList<int>& widths);
    bool isColHidden(int col) const;
    // Widths that give way to the grid's own width: while the designed widths fit beside each other
    // they are the widths; when they do not, the columns give up the missing pixels in proportion to
    // what each has above its least width (the least given, or its title's, whichever is wider), so
    // every column shows without scrolling sideways. Only below the least widths does the grid scroll.
    // Refitted at every resize; setColWidths ends it.
    void setFittingColWidths(const QList<int>& designed, const QList<int>& least = {});
    // The fitting itself: designed widths into room pixels, none below its least.
    static QList<int> FittedColWidths(const QList<int>& designed, const QList<int>& least, int room);

    int defaultRowHeight() const;
    void setDefaultRowHeight(int height); // every data row has this height (30 by default)
    int headerHeight() const;
    void setHeaderHeight(int height); // 30 by default

    void setAlignmentCallback(AlignmentCallback callback);
    Qt::Alignment cellAlignment(int col, int row) const; // what the callback gives, completed

    // Current cell. Row() is 0 when no data row is current (an empty grid).
    int Row() const;
    void setRow(int row);
    int Col() const;
    void setCol(int col);

    // The column that tells rows apart (an ID, a receipt number); -1 (the default) for none. With a key,
    // a reload keeps the same row current by its key, or none when it is gone, and keeps the sort.
    int rowKeyColumn() const;
    void setRowKeyColumn(int col);
    // The first data row whose cell in col equals text; 0 when there is none.
    int findRow(int col, const QString& text) const;

    // Replaces every data row at once: RowCount becomes rows.size() + 1; the header stays.
    void setRows(QVector<QStringList> rows);
    // The same with rows the grid reads from instead of copying them. Sorting then orders row numbers
    // only; the first write to a cell (or a change of the row count) turns the rows into texts of the
    // grid's own.
    void setRowSource(std::shared_ptr<const StringGridRows> rows);
    QStringList rowTexts(int row) const;
    // Drops every data row, keeping the header (RowCount 1).
    void clearRows();
    // Empties every cell below the header outside the fixed columns; counts stay.
    void clearNormalCells();

    // Columns before this index are fixed: never edited and drawn like the header.
    int fixedCols() const;
    void setFixedCols(int count);

    // In-place editing of non-fixed cells (off by default: lists are read-only).
    bool isEditable() const;
    void setEditable(bool editable);
    // Enter (also in a cell's editor) moves to the cell below and opens it for editing (off by default).
    bool enterMovesDown() const;
    void setEnterMovesDown(bool on);
    // Whole-row selection (on by default); editable grids usually turn it off.
    bool rowSelect() const;
    void setRowSelect(bool on);

    // An editable drop-down editor for one column; an empty list gives the plain text editor back.
    void setPickList(int col, const QStringList& items);
    // A column of an editable grid that cannot be edited, drawn like the other data cells.
    void setColReadOnly(int col, bool readOnly);
    void setTextColorCallback(TextColorCallback callback);
    void setToolTipCallback(ToolTipCallback callback);
    QStringList pickList(int col) const;

    // Sorting by clicking a column title (on by default). The header row stays on top; whole rows move,
    // the current row with them; the sort is stable.
    bool isSortable() const;
    void setSortable(bool on);
    // Sorts the data rows by one column and shows the header's sort indicator; a later click on that
    // column's title sorts the other way.
    void sortRows(int col, Qt::SortOrder order);
    // Number when every non-empty value is a finite number, Date when every non-empty value is a date
    // "yyyy-MM-dd" optionally followed by " HH:mm" or " HH:mm:ss", otherwise Text. Empty values sort
    // first in ascending order.
    static SortKind detectSortKind(const QStringList& values);

    // Cells are drawn again from pictures of their last paint (on by default); off paints every cell
    // anew, which gives the same pixels more slowly.
    bool keepsCellPictures() const;
    void setKeepsCellPictures(bool on);
    // How many pictures are kept now; for tests and benchmarks.
    int keptCellPictures() const;

signals:
    // A mouse click on a data cell (row >= 1).
    void cellClicked(int col, int row);
    // A double click anywhere in the grid's area; row is the current row then (0 when none).
    void rowDoubleClicked(int row);
    // The current data row changed; 0 when none is current.
    void currentRowChanged(int row);
    // A click on a column title, after any sort it caused.
    void headerClicked(int col);
    // An in-place edit of a data cell ended and its text was put into the cell.
    void cellEdited(int col, int row);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool focusNextPrevChild(bool next) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Opens the current cell's editor at once and hands it the event that types into it.
    bool typeIntoCurrentCell(QEvent* event);
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    // Swaps every data row through replace, keeping the current row where it can and freeing memory;
    // the rows are sorted again unless replace put them in the kept order.
    void replaceAllRows(const std::function<void()>& replace, bool inKeptOrder = false);
    void onHeaderClicked(int section);
    void restoreCurrentRow(int row, int col);
    void restoreKeyedRow(int row, int col, const QString& key);
    void reportCurrentRow();
    void clearSortIndicator();
    void applyEditTriggers();
    void fitCellPicturesRoom();
    void applyFittingColWidths();
    void editCellBelow();
    int firstVisibleColumn() const;
    int lastVisibleColumn() const;

    // Replacing more rows than this gives the freed memory back to the system.
    static constexpr int kLargeRowCount = 10000;

    StringGridModel* m_model;
    std::unique_ptr<CellPictures> m_cellPictures;
    bool m_keepsCellPictures = true;
    int m_lastRow = 0;
    int m_keyCol = -1;
    QString m_currentKey;              // the current row's key, read when it became current
    std::optional<QString> m_foundKey; // the key a row being made current was found by
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_sortable = true;
    bool m_rowSelect = true;
    bool m_enterMovesDown = false;
    bool m_muteCurrent = false;
    QList<int> m_fittingDesigned; // empty: the widths are fixed
    QList<int> m_fittingLeast;
};
