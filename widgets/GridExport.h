#pragma once
// Writes a StringGrid's content, header row included and hidden columns left out, to an Office Open
// XML workbook (.xlsx), an Office Open XML document with the grid as a table (.docx) or a UTF-8 HTML
// page (.html). Each call reports failure with a readable text instead of throwing; a failed export
// leaves an existing file at that path as it was.
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class StringGrid;

namespace GridExport {

enum class Format { Xlsx, Docx, Html };

// Whether the data cell at (column, row) is written as a number when its text is a number in full.
using NumberCells = std::function<bool(int col, int row)>;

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
