#pragma once
// Read-only data rows that a StringGrid shows without holding their texts: a long list keeps one
// compact copy of its values (a database result, say) and the grid asks only for the cells it paints,
// sorts or hands out. Rows count from 0 here.
#include <QString>

#include <memory>
#include <optional>

class StringGridRows {
public:
    virtual ~StringGridRows() = default;
    virtual int rowCount() const = 0;
    // A column the rows do not have reads as "".
    virtual QString text(int col, int row) const = 0;

    // Rows that order themselves (a database does it on an index) give the same rows ordered by a
    // column; null leaves the sorting to the grid, which then reads every value of the column.
    virtual std::shared_ptr<const StringGridRows> sorted(int col, Qt::SortOrder order) const {
        (void)col;
        (void)order;
        return nullptr;
    }
    // The first row whose cell in col equals text, -1 when none does; nullopt leaves the search to the
    // grid, which then reads the column row by row.
    virtual std::optional<int> findRow(int col, const QString& text) const {
        (void)col;
        (void)text;
        return std::nullopt;
    }
};
