/*
 * Answers the grid's cell requests from a small cache of database pages. Open reads the count and
 * sums once; text finds a row's page through pageAt, which queries it when it is not kept, and
 * sorted makes a new model instead of reordering this one. Pages are read later than the figures,
 * so the two can differ when receipts change in between. Const methods change the cache without a
 * lock, so one model must not serve two threads at once.
 */
#include "stats/ReceiptStatModel.h"

#include "stats/StatFigures.h"

#include <algorithm>

namespace {

// The column behind each grid column; none behind the line number.
const char* const kColumns[] = {nullptr,    "ReceiptNO", "ReceiptDate", "RoomNo", "CheckIn",
                                "CheckOut", "Total",     "Payee",       "Remark"};
constexpr int kColumnCount = int(std::size(kColumns));

// Ties go by the receipt number, unique, as the history's indexes hold it; the list's own order by the
// row's age, as the statistics' index holds it.
QString orderBy(int col, bool descending) {
    const QString direction = descending ? QStringLiteral(" desc") : QStringLiteral(" asc");
    if (col <= 0 || col == 2)
        return QStringLiteral("ReceiptDate") + direction + QStringLiteral(", ID") + direction;
    if (col == 1)
        return QStringLiteral("ReceiptNO") + direction;
    // The second key settles ties. Each page is a statement of its own, so receipts with equal
    // values, say two for one room, could otherwise turn up on two pages or on none.
    return QString::fromLatin1(kColumns[col]) + direction + QStringLiteral(", ReceiptNO") + direction;
}

} // namespace

ReceiptStatModel::ReceiptStatModel(StatQueries::StatConditions conditions, QString order, int count,
                                   Money sum, int voided)
    : m_conditions(std::move(conditions)), m_order(std::move(order)), m_count(count), m_sum(sum),
      m_voided(voided) {}

std::shared_ptr<const ReceiptStatModel>
ReceiptStatModel::Open(const StatQueries::StatConditions& conditions) {
    const QVector<StatQueries::GroupSums> all =
        StatQueries::GroupedSums(conditions, StatQueries::StatGroup::All, false);
    const int count = all.isEmpty() ? 0 : all.first().receipts;
    const Money sum = all.isEmpty() ? Money() : all.first().total;
    return std::shared_ptr<const ReceiptStatModel>(
        new ReceiptStatModel(conditions, orderBy(0, true), count, sum, StatQueries::VoidedCount(conditions)));
}

QString ReceiptStatModel::text(int col, int row) const {
    // Tested before the bounds: with no receipts, row 0 is already the total row.
    if (row == m_count)
        return StatQueries::ReceiptTotalText(col, m_count, m_sum, m_voided);
    if (row < 0 || row > m_count || col < 0 || col >= kColumnCount)
        return QString();
    if (col == 0)
        return QString::number(row + 1);
    // Row 130 is found at place 2 of page 2, which starts at row 128.
    const Page& page = pageAt(row / kPageRows);
    const int at = row % kPageRows;
    if (at >= page.rows.count())
        return QString(); // the receipts shrank since they were counted
    return StatQueries::ReceiptCellText(page.rows, at, col, row + 1);
}

std::shared_ptr<const StringGridRows> ReceiptStatModel::sorted(int col, Qt::SortOrder order) const {
    if (col < 0 || col >= kColumnCount)
        return nullptr;
    // The line numbers count down the list's own order, newest first.
    const bool descending = (col == 0) == (order == Qt::AscendingOrder);
    // The new model starts without pages, since the kept ones follow the old order.
    return std::shared_ptr<const ReceiptStatModel>(
        new ReceiptStatModel(m_conditions, orderBy(col, descending), m_count, m_sum, m_voided));
}

// The reference holds only until the next call, which may move or replace the pages.
const ReceiptStatModel::Page& ReceiptStatModel::pageAt(int index) const {
    auto it =
        std::find_if(m_pages.begin(), m_pages.end(), [index](const Page& p) { return p.index == index; });
    if (it == m_pages.end()) {
        Page page{index,
                  StatQueries::ReceiptStatRows(StatQueries::ReceiptStatPageStatement(
                      m_conditions, m_order, kPageRows, index * kPageRows)),
                  0};
        ++m_pagesRead;
        if (int(m_pages.size()) < kKeptPages) {
            m_pages.push_back(std::move(page));
            it = m_pages.end() - 1;
        } else {
            // The cache is full: the page with the lowest use stamp, the one longest unused, gives
            // way.
            it = std::min_element(m_pages.begin(), m_pages.end(),
                                  [](const Page& a, const Page& b) { return a.used < b.used; });
            *it = std::move(page);
        }
    }
    it->used = ++m_uses;
    return *it;
}
