#pragma once
// The receipt statistics read from the database a page at a time, as the history list is: the grid
// holds the rows it shows; the count, the sum, the order and the pages are the database's work.
#include "stats/StatQueries.h"
#include "widgets/StringGridRows.h"

#include <memory>
#include <vector>

class ReceiptStatModel : public StringGridRows {
public:
    static constexpr int kPageRows = 64;
    static constexpr int kKeptPages = 8;

    // The receipts the conditions keep, newest first, with their count and sum (and the voided ones'
    // count) read at once.
    static std::shared_ptr<const ReceiptStatModel> Open(const StatQueries::StatConditions& conditions);

    // The receipts and then the total row.
    int rowCount() const override { return m_count + 1; }
    QString text(int col, int row) const override;
    // The same receipts ordered by a grid column, the total row still last; the line number's column
    // orders by the list's own order.
    std::shared_ptr<const StringGridRows> sorted(int col, Qt::SortOrder order) const override;

    int receiptCount() const { return m_count; }
    // The receipt number of a receipt row (from 0); "" for the total row or beyond.
    QString receiptNO(int row) const { return row < m_count ? text(1, row) : QString(); }
    // How many page statements the model has run; for tests that show what a step reads.
    int pagesRead() const { return m_pagesRead; }

private:
    struct Page {
        int index = 0;
        StatQueries::ReceiptStatTable rows;
        quint64 used = 0;
    };
    ReceiptStatModel(StatQueries::StatConditions conditions, QString order, int count, Money sum, int voided);
    const Page& pageAt(int index) const;

    StatQueries::StatConditions m_conditions;
    QString m_order; // the statement's order by
    int m_count = 0;
    Money m_sum;
    int m_voided = 0; // the voided receipts the conditions take, counted apart
    mutable std::vector<Page> m_pages;
    mutable quint64 m_uses = 0;
    mutable int m_pagesRead = 0;
};
