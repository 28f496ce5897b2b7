#include "receipts/HistoryModel.h"

#include "data/ADOHelper.h"
#include "data/ResultSet.h"

#include <algorithm>
#include <exception>

namespace {

// The column behind each grid column; none behind the line number.
const char* const kColumns[] = {nullptr, "ReceiptNO", "ReceiptDate", "RoomNo", "CheckIn", "CheckOut",
                                "Total", "Deposit",   "Payee",       "Remark", "Payment", "VoidReason"};
constexpr int kColumnCount = int(std::size(kColumns));
constexpr int kNumberColumn = 1;
const QString kReceiptNO = QStringLiteral("ReceiptNO");

int countOf(const QString& statement) {
    ResultSet rows;
    ADOHelper::GetQuery(rows, statement, ADOHelper::kAccess);
    rows.first();
    return rows.eof() ? 0 : rows.fieldAsInteger(QStringLiteral("RowTotal"));
}

} // namespace

HistoryModel::HistoryModel(QString condition, Order order, int count)
    : m_condition(std::move(condition)), m_order(std::move(order)), m_count(count),
      m_nullsSmallest(!ADOHelper::UsesServer()) {}

std::shared_ptr<const HistoryModel> HistoryModel::Open(int range, const QDate& today, const QString& search) {
    const QString rangeCondition = ReceiptLists::RangeCondition(range, today);
    const QString searchCondition = ReceiptLists::SearchCondition(search);
    QStringList parts{rangeCondition, searchCondition};
    parts.removeAll(QString());
    std::shared_ptr<HistoryModel> model(
        new HistoryModel(parts.join(QStringLiteral(" and ")), Order{kReceiptNO, true}, 0));
    if (!searchCondition.isEmpty() && model->keepFound())
        return model;
    model->m_count =
        countOf(QStringLiteral("select count(*) as RowTotal from tb_ReceiptMain") + model->where({}));
    model->m_statements = 1;
    return model;
}

// A search may walk the guests: its receipts are found once and then named by number, so that the
// count and every page read them along the number's index instead of walking again. A search that finds
// too many to name keeps its own condition.
bool HistoryModel::keepFound() {
    ResultSet rows;
    ADOHelper::GetQuery(rows,
                        QStringLiteral("select ReceiptNO from tb_ReceiptMain") + where({}) +
                            QStringLiteral(" limit %1").arg(kNamedFound + 1),
                        ADOHelper::kAccess);
    m_statements = 1;
    const int count = rows.recordCount();
    if (count > kNamedFound)
        return false;
    QStringList numbers;
    const int column = ReceiptLists::ColumnOf(rows, kReceiptNO);
    for (int r = 0; r < count; ++r)
        numbers << ADOHelper::Quoted(rows.valueAt(r, column));
    const QString found = numbers.isEmpty() ? QStringLiteral("ReceiptNO is null and ReceiptNO is not null")
                                            : QStringLiteral("ReceiptNO in (") + numbers.join(u',') + u')';
    m_condition = found;
    m_count = count;
    return true;
}

int HistoryModel::rowCount() const {
    return m_count;
}

QString HistoryModel::text(int col, int row) const {
    if (row < 0 || row >= m_count || col < 0 || col >= kColumnCount)
        return QString();
    if (col == 0)
        return QString::number(row + 1);
    const Page* page = nullptr;
    try {
        page = pageAt(row / kPageRows);
    } catch (const std::exception&) {
        return QString(); // a paint cannot stop for it; the next paint asks again
    }
    const int size = page->rows->rowCount();
    const int at = row % kPageRows;
    if (at >= size)
        return QString(); // the history shrank since it was counted
    return page->rows->text(col, page->reversed ? size - 1 - at : at);
}

std::shared_ptr<const StringGridRows> HistoryModel::sorted(int col, Qt::SortOrder order) const {
    if (col < 0 || col >= kColumnCount)
        return nullptr;
    // The line numbers count down the list's own order, newest number first.
    const Order wanted = col == 0 ? Order{kReceiptNO, order == Qt::AscendingOrder}
                                  : Order{QString::fromLatin1(kColumns[col]), order == Qt::DescendingOrder};
    return std::shared_ptr<const HistoryModel>(new HistoryModel(m_condition, wanted, m_count));
}

std::optional<int> HistoryModel::findRow(int col, const QString& text) const {
    if (col != kNumberColumn)
        return std::nullopt;
    ResultSet rows;
    ADOHelper::GetQuery(rows,
                        QStringLiteral("select ReceiptNO, %1 from tb_ReceiptMain").arg(m_order.column) +
                            where({QStringLiteral("ReceiptNO = ") + ADOHelper::Quoted(text)}),
                        ADOHelper::kAccess);
    ++m_statements;
    rows.first();
    // The grid matches cells exactly; the column ignores letter case.
    if (rows.eof() || rows.fieldAsString(kReceiptNO) != text)
        return -1;
    const Key key = keyOf(rows, 0);
    int place = 0;
    for (const QString& range : before(key)) {
        ++m_statements;
        place += countOf(QStringLiteral("select count(*) as RowTotal from tb_ReceiptMain") + where({range}));
    }
    rememberRowAbovePage(key, place);
    return place;
}

// A receipt found far down is shown next, and its page would be counted off from the top: the row just
// above that page, read back along the index from the receipt, lets the page be read on from there.
void HistoryModel::rememberRowAbovePage(const Key& key, int place) const {
    const int index = place / kPageRows;
    const QString back = index > 0 ? afterOnIndex(key, false) : QString();
    if (back.isEmpty())
        return;
    const int wanted = place % kPageRows + 1;
    ResultSet rows;
    ADOHelper::GetQuery(rows, rowsStatement({back}, !m_order.descending, 0, wanted), ADOHelper::kAccess);
    ++m_statements;
    // Fewer rows mean rows without a value lie between, beyond the index's reach.
    if (rows.recordCount() == wanted)
        m_rowsAbovePages[index] = keyOf(rows, wanted - 1);
}

const HistoryModel::Page* HistoryModel::pageAt(int index) const {
    auto it =
        std::find_if(m_pages.begin(), m_pages.end(), [index](const Page& p) { return p.index == index; });
    if (it == m_pages.end()) {
        Page page = fetch(index);
        if (int(m_pages.size()) < kKeptPages) {
            m_pages.push_back(std::move(page));
            it = m_pages.end() - 1;
        } else {
            it = std::min_element(m_pages.begin(), m_pages.end(),
                                  [](const Page& a, const Page& b) { return a.used < b.used; });
            *it = std::move(page);
        }
    }
    it->used = ++m_uses;
    return &*it;
}

// A page next to a kept one, or below a row whose place is known, continues from that row on the order's
// index; any other page is counted off from the top.
HistoryModel::Page HistoryModel::fetch(int index) const {
    const auto kept = [this](int wanted) {
        return std::find_if(m_pages.begin(), m_pages.end(),
                            [wanted](const Page& p) { return p.index == wanted; });
    };
    Page page;
    page.index = index;
    QString statement;
    std::optional<Key> above;
    if (const auto before = kept(index - 1); before != m_pages.end())
        above = before->last;
    else if (const auto found = m_rowsAbovePages.find(index); found != m_rowsAbovePages.end())
        above = found->second;
    if (above)
        if (const QString rest = afterOnIndex(*above, true); !rest.isEmpty())
            statement = rowsStatement({rest}, m_order.descending, 0);
    if (const auto behind = kept(index + 1); statement.isEmpty() && behind != m_pages.end())
        if (const QString rest = afterOnIndex(behind->first, false); !rest.isEmpty()) {
            page.reversed = true;
            statement = rowsStatement({rest}, !m_order.descending, 0);
        }
    const QString byPosition = rowsStatement({}, m_order.descending, index * kPageRows);
    readPage(page, statement.isEmpty() ? byPosition : statement);
    // Rows without a sort value lie beyond the index's reach: such a page is read by its position.
    const int expected = std::min(kPageRows, m_count - index * kPageRows);
    if (!statement.isEmpty() && page.rows->rowCount() < expected) {
        page.reversed = false;
        readPage(page, byPosition);
    }
    return page;
}

void HistoryModel::readPage(Page& page, const QString& statement) const {
    ResultSet rows;
    ADOHelper::GetQuery(rows, statement, ADOHelper::kAccess);
    ++m_statements;
    // The edges' keys, read before the rows go to the list.
    const int count = rows.recordCount();
    const Key firstRead = count > 0 ? keyOf(rows, 0) : Key{};
    const Key lastRead = count > 0 ? keyOf(rows, count - 1) : Key{};
    page.first = page.reversed ? lastRead : firstRead;
    page.last = page.reversed ? firstRead : lastRead;
    page.rows = std::make_shared<const ReceiptLists::HistoryList>(std::move(rows));
}

QString HistoryModel::rowsStatement(const QStringList& conditions, bool descending, int offset,
                                    int limit) const {
    const QString direction = descending ? QStringLiteral(" desc") : QStringLiteral(" asc");
    QString order = m_order.column + direction;
    if (m_order.column != kReceiptNO)
        order += QStringLiteral(", ReceiptNO") + direction;
    QString statement = QStringLiteral("select ReceiptNO, ReceiptDate, RoomNo, CheckIn, CheckOut, Total, "
                                       "Deposit, Payee, Remark, Payment, VoidReason from tb_ReceiptMain") +
                        where(conditions) + QStringLiteral(" order by ") + order +
                        QStringLiteral(" limit %1").arg(limit);
    if (offset > 0)
        statement += QStringLiteral(" offset %1").arg(offset);
    return statement;
}

// The rows before the key in the order shown, as ranges that do not overlap, each a walk along the order's
// index: one condition with OR between them would make the database collect and merge row sets instead.
QStringList HistoryModel::before(const Key& key) const {
    const QString op = m_order.descending ? QStringLiteral(" > ") : QStringLiteral(" < ");
    const QString number = kReceiptNO + op + ADOHelper::Quoted(key.receiptNO);
    if (m_order.column == kReceiptNO)
        return {number};
    const QString& column = m_order.column;
    const QString isNull = column + QStringLiteral(" is null");
    // The engines put the rows without a value at opposite ends.
    const bool nullsFirst = m_nullsSmallest != m_order.descending;
    if (key.null) {
        const QString nullsBefore = isNull + QStringLiteral(" and ") + number;
        return nullsFirst ? QStringList{nullsBefore}
                          : QStringList{column + QStringLiteral(" is not null"), nullsBefore};
    }
    const QString value = valueOf(key);
    QStringList ranges{column + op + value, QStringLiteral("%1 = %2 and %3").arg(column, value, number)};
    if (nullsFirst)
        ranges << isNull;
    return ranges;
}

// The same rows as far as the index reaches them from the key, so the database starts its walk at the key
// instead of the top. Rows without a value are left out; a page that comes back short is read by its
// position instead. Empty when the index cannot start at the key.
QString HistoryModel::afterOnIndex(const Key& key, bool forward) const {
    const bool descending = forward == m_order.descending;
    const QString op = descending ? QStringLiteral(" < ") : QStringLiteral(" > ");
    const QString number = kReceiptNO + op + ADOHelper::Quoted(key.receiptNO);
    if (m_order.column == kReceiptNO)
        return number;
    // After a key without a value come only rows without one, where the engine puts them last.
    if (key.null)
        return m_nullsSmallest == descending
                   ? QStringLiteral("(%1 is null and %2)").arg(m_order.column, number)
                   : QString();
    // One comparison of the pair lets the database seek to the key within a run of equal values; spelt
    // out with OR it walks the whole run from its top.
    return QStringLiteral("(%1, %2)%3(%4, %5)")
        .arg(m_order.column, kReceiptNO, op, valueOf(key), ADOHelper::Quoted(key.receiptNO));
}

HistoryModel::Key HistoryModel::keyOf(const ResultSet& rows, int row) const {
    return Key{rows.isNullAt(row, ReceiptLists::ColumnOf(rows, m_order.column)),
               rows.valueAt(row, ReceiptLists::ColumnOf(rows, kReceiptNO))};
}

// The key row's own value, read by the database: a value passed as text could miss it by a digit or by
// the reading of a date at midnight as the day alone. A key row gone meanwhile matches nothing, so the
// page comes back short and is read by its position.
QString HistoryModel::valueOf(const Key& key) const {
    return QStringLiteral("(select %1 from tb_ReceiptMain where ReceiptNO = %2)")
        .arg(m_order.column, ADOHelper::Quoted(key.receiptNO));
}

QString HistoryModel::where(QStringList conditions) const {
    if (!m_condition.isEmpty())
        conditions.prepend(m_condition);
    return conditions.isEmpty() ? QString()
                                : QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
}
