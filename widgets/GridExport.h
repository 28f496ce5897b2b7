#pragma once
// Writes a StringGrid's content, header row included and hidden columns left out, to an Office Open
// XML workbook (.xlsx), an Office Open XML document with the grid as a table (.docx) or a UTF-8 HTML
// page (.html). Each call reports failure with a readable text instead of throwing; a failed or stopped
// export leaves an existing file at that path as it was, and no file where there was none.
//
// A window exports in two steps: Snapshot copies the cells on the window thread, Write makes the file
// from the copy on any thread while the grid goes on changing.
#include "widgets/WorkProgress.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
class StringGrid;

namespace GridExport {

enum class Format { Xlsx, Docx, Html };

// Whether the data cell at (column, row) is written as a number when its text is a number in full.
using NumberCells = std::function<bool(int col, int row)>;

enum class HAlign : unsigned char { Left, Center, Right };

// The visible cells of a grid, header row first, each with what the file needs of it.
struct Table {
    struct Cell {
        QString text;
        HAlign align = HAlign::Left;
        bool number = false; // written to a workbook as a number when the text is one in full
    };
    QList<int> widths; // of the visible columns, in pixels
    QList<Cell> cells; // row after row
    // A line written above the table (what the figures are of); none when empty.
    QString caption;

    int colCount() const { return int(widths.size()); }
    int rowCount() const { return widths.isEmpty() ? 0 : int(cells.size() / widths.size()); }
    const Cell& at(int x, int row) const { return cells[qsizetype(row) * widths.size() + x]; }
};

// numberCells: which data cells are marked as numbers; none when empty.
Table Snapshot(const StringGrid& grid, const NumberCells& numberCells = {});

// progress, when given, counts the rows written and is asked after each whether to stop; a stopped
// export returns false and writes no file.
bool Write(const Table& table, const QString& fileName, Format format, QString* error,
           WorkProgress* progress = nullptr);

struct Outcome {
    bool written = false;
    bool stopped = false; // the clerk cancelled: nothing to report
    QString error;
};
// What a window's export does: the cells are copied here, on the window thread, and written on a
// thread of its own behind a busy dialog with Cancel, so that a grid of 100 000 rows never freezes the
// window.
// caption: the line above the table, see Table.
Outcome WriteOffWindowThread(QWidget* parent, const StringGrid& grid, const QString& fileName, Format format,
                             const NumberCells& numberCells = {}, const QString& caption = {});

// numberColumns: data cells of these columns that hold a number in full are written as numbers (two
// decimals kept when shown), so that a spreadsheet can sum them; other cells stay texts.
bool SaveToXlsx(const StringGrid& grid, const QString& fileName, QString* error = nullptr,
                const QList<int>& numberColumns = {});
// The same with the choice made per cell, for a column that holds numbers in some rows only.
bool SaveToXlsx(const StringGrid& grid, const QString& fileName, QString* error,
                const NumberCells& numberCells);
bool SaveToDocx(const StringGrid& grid, const QString& fileName, QString* error = nullptr);
// title: the page's <title>; empty gives the file's base name.
bool SaveToHtml(const StringGrid& grid, const QString& fileName, QString* error = nullptr,
                const QString& title = QString());

bool Save(const StringGrid& grid, const QString& fileName, Format format, QString* error = nullptr,
          const QList<int>& numberColumns = {});
bool Save(const StringGrid& grid, const QString& fileName, Format format, QString* error,
          const NumberCells& numberCells);
// The format named by the file's extension (xlsx, docx, html or htm, any case).
std::optional<Format> FormatForFile(const QString& fileName);

} // namespace GridExport
