#pragma once
// The history list read from the database a page at a time: the grid holds the rows it shows, not the
// whole history; the count, the order and the search for a receipt are the database's work.
#include "data/ResultSet.h"
#include "receipts/ReceiptLists.h"
#include "widgets/StringGridRows.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class HistoryModel : public StringGridRows {
public:
    // Rows in one page, about a screen's worth: every row read is read again after each save. The pages
    // last asked for are kept.
    static constexpr int kPageRows = 64;
    static constexpr int kKeptPages = 8;
    // The most receipts a search names by number.
    static constexpr int kNamedFound = 1000;

    // The receipts of a range position of the history box on the given day, newest number first.
    // Counts them at once; throws EDatabaseError when the database cannot be read.
    // With a search text, only the receipts it finds (ReceiptLists::SearchCondition), in the same orders.
    static std::shared_ptr<const HistoryModel> Open(int range, const QDate& today,
                                                    const QString& search = QString());

    int rowCount() const override;
    // Column 0 is the line number in the order shown.
    QString text(int col, int row) const override;
    // The same receipts ordered by a grid column (the line number's column orders by the list's own order).
    std::shared_ptr<const StringGridRows> sorted(int col, Qt::SortOrder order) const override;
    // Searches the receipt-number column only.
    std::optional<int> findRow(int col, const QString& text) const override;

    // How many statements the model has run; for tests that show what a step reads.
    int statementsRun() const { return m_statements; }

private:
    struct Order {
        QString column; // tb_ReceiptMain's column
        bool descending = true;
    };
    // A row's place in the order: its number, and whether it has a sort value.
    struct Key {
        bool null = false;
        QString receiptNO;
    };
    struct Page {
        int index = 0;
        std::shared_ptr<const ReceiptLists::HistoryList> rows;
        bool reversed = false; // read backwards from the page after it
        Key first, last;       // in the order shown
        quint64 used = 0;
    };

    HistoryModel(QString condition, Order order, int count);
    bool keepFound();
    const Page* pageAt(int index) const;
    Page fetch(int index) const;
    void readPage(Page& page, const QString& statement) const;
    QString rowsStatement(const QStringList& conditions, bool descending, int offset,
                          int limit = kPageRows) const;
    void rememberRowAbovePage(const Key& key, int place) const;
    QString afterOnIndex(const Key& key, bool forward) const;
    QStringList before(const Key& key) const;
    QString where(QStringList conditions) const;
    QString valueOf(const Key& key) const;
    // The place in the order of a row of a result.
    Key keyOf(const ResultSet& rows, int row) const;

    QString m_condition; // the range; empty for every receipt
    Order m_order;
    int m_count = 0;
    bool m_nullsSmallest = true; // SQLite sorts NULL first ascending, the server last
    mutable std::vector<Page> m_pages;
    mutable std::map<int, Key> m_rowsAbovePages; // page index -> the row just above it
    mutable quint64 m_uses = 0;
    mutable int m_statements = 0;
};
