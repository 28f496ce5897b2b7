#pragma once
// Read-only data rows that a StringGrid shows without holding their texts: a long list keeps one
// compact copy of its values (a database result, say) and the grid asks only for the cells it paints,
// sorts or hands out. Rows count from 0 here.
#include <QString>

class StringGridRows {
public:
    virtual ~StringGridRows() = default;
    virtual int rowCount() const = 0;
    // A column the rows do not have reads as "".
    virtual QString text(int col, int row) const = 0;
};
