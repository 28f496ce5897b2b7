#include "receipts/ReceiptLists.h"

#include "core/AppErrors.h"
#include "data/ADOHelper.h"
#include "data/ResultSet.h"
#include "values/MoneyText.h"
#include "values/TextConversion.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ReceiptLists {

using ADOHelper::JoinLines;
using ADOHelper::Quoted;

namespace {

// The stored total as a number; a NULL total reads as 0. SQLite writes a REAL as plain digits with a
// point, which is read straight from the bytes; any other text takes the general conversion.
double totalOf(QByteArrayView stored) {
    if (stored.isEmpty())
        return 0.0;
    const char* begin = stored.data();
    const char* end = begin + stored.size();
    // This filter keeps out texts such as "inf" or "1e5", which from_chars would accept. A text
    // like "1-2" passes it, but parsing then stops before the end and the general conversion
    // decides.
    const bool plain =
        std::all_of(begin, end, [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; });
    double value = 0;
    if (plain) {
        const auto [ptr, ec] = std::from_chars(begin, end, value);
        if (ec == std::errc() && ptr == end && std::isfinite(value))
            return value;
    }
    return TextConversion::StrToFloat(QString::fromUtf8(stored));
}

// The result column behind each history grid column; none behind the line number.
const char* const kHistoryFields[] = {nullptr, "ReceiptNO", "ReceiptDate", "RoomNo", "CheckIn", "CheckOut",
                                      "Total", "Deposit",   "Payee",       "Remark", "Payment", "VoidReason"};
constexpr int kHistoryTotalColumn = 6;
constexpr int kHistoryVoidColumn = 11;

// A missing field makes ColumnOf throw, so -1 stands for the line number alone.
QVector<int> historyColumns(const ResultSet& rows) {
    QVector<int> columns;
    for (const char* field : kHistoryFields)
        columns << (field ? ColumnOf(rows, QString::fromLatin1(field)) : -1);
    return columns;
}

// Hands out one shared text per distinct stored value, made from its bytes only the first time; stops
// collecting when a column turns out to hold mostly different values, so the table stays small.
class SharedTexts {
public:
    explicit SharedTexts(std::function<QString(QByteArrayView)> make = {}) : m_make(std::move(make)) {}

    QString operator()(QByteArrayView utf8) {
        const std::string_view key(utf8.data(), size_t(utf8.size()));
        // The lookup takes the bytes as a view, so a value already in the table costs no new
        // string. The view is copied into an owned key only when the text is stored.
        if (const auto it = m_texts.find(key); it != m_texts.end())
            return it->second;
        QString text = m_make ? m_make(utf8) : QString::fromUtf8(utf8);
        // Once 4096 values are held, a new value is made afresh at each call, while those already
        // stored are still shared.
        if (m_texts.size() < kLimit)
            m_texts.emplace(std::string(key), text);
        return text;
    }

private:
    // Heterogeneous find needs is_transparent here as well as std::equal_to<> in the map; without
    // either, each lookup would have to build a std::string.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    static constexpr size_t kLimit = 4096;
    std::function<QString(QByteArrayView)> m_make;
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_texts;
};

QString dayStart(const QDate& day) {
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}
QString dayEnd(const QDate& day) {
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
}

} // namespace

QString RoomNoListStatement() {
    return JoinLines({QStringLiteral(" select top 30 * "), QStringLiteral(" from tb_Room    "),
                      QStringLiteral(" order by RoomNo asc ")});
}

QString RoomLookupStatement(const QString& roomText) {
    return JoinLines({QStringLiteral(" select * "), QStringLiteral(" from tb_Room    "),
                      QStringLiteral(" where RoomNo like ") +
                          Quoted(QLatin1Char('%') + roomText.trimmed() + QLatin1Char('%')),
                      QStringLiteral(" order by ID ")});
}

// Any position other than the first two is treated as the month of today. Both bounds are
// inclusive, from 00:00:00 on the first day to 23:59:59 on the last.
QString RangeCondition(int range, const QDate& today) {
    if (range == AllReceipts)
        return QString();
    QString from, to;
    if (range == TodaysReceipts) {
        from = dayStart(today);
        to = dayEnd(today);
    } else {
        // Going one month on from the first and one day back finds the last day of any month:
        // 2024-02-10 gives 2024-02-01, then 2024-03-01, then 2024-02-29.
        const QDate first(today.year(), today.month(), 1);
        from = dayStart(first);
        to = dayEnd(first.addMonths(1).addDays(-1));
    }
    return QStringLiteral("ReceiptDate between ") + QLatin1Char('#') + from + QLatin1Char('#') +
           QStringLiteral(" and ") + QLatin1Char('#') + to + QLatin1Char('#');
}

QString SearchCondition(const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return QString();
    const QString quoted = Quoted(text);
    // The ID number has an index; a name, a phone and the tails are a walk through the guests, so each is
    // asked for only where the text can be one: names hold no digits, phones are 7 to 12 digits.
    QStringList guest{QStringLiteral("IDCard = ") + quoted};
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    static const QRegularExpression wildcard(QStringLiteral("[%_\\\\]"));
    if (!digit.match(text).hasMatch()) // a text with a wildcard of its own is a whole name, not a pattern
        guest << (wildcard.match(text).hasMatch()
                      ? QStringLiteral("Name = ") + quoted
                      : QStringLiteral("Name like ") + Quoted(u'%' + text + u'%'));
    static const QRegularExpression wholePhone(QStringLiteral("^[0-9]{7,12}$"));
    if (wholePhone.match(text).hasMatch())
        guest << QStringLiteral("Phone = ") + quoted;
    static const QRegularExpression phoneTail(QStringLiteral("^[0-9]{4}$"));
    if (phoneTail.match(text).hasMatch())
        guest << QStringLiteral("Phone like ") + Quoted(u'%' + text);
    static const QRegularExpression idTail(QStringLiteral("^[0-9]{5}[0-9Xx]$"));
    if (idTail.match(text).hasMatch())
        guest << QStringLiteral("IDCard like ") + Quoted(u'%' + text);
    // Each part on its own index where it has one, joined before the history reads them: spelt out with
    // OR on tb_ReceiptMain the database would walk every receipt.
    return QStringLiteral("ReceiptNO in (select ReceiptNO from tb_ReceiptMain where ReceiptNO = %1 "
                          "union select ReceiptNO from tb_ReceiptMain where RoomNo = %1 "
                          "union select ReceiptNO from tb_ReceiptDetail where %2)")
        .arg(quoted, guest.join(QStringLiteral(" or ")));
}

QString ReceiptListStatement(int range, const QDate& today) {
    QStringList lines{QStringLiteral(" select * "), QStringLiteral(" from tb_ReceiptMain")};
    // The condition is empty for all receipts, so the "where" has to be left out with it.
    if (range != AllReceipts)
        lines << QStringLiteral(" where ") + RangeCondition(range, today);
    lines << QStringLiteral("  order by  ReceiptNO desc ");
    return JoinLines(lines);
}

QString ReceiptGuestsStatement(const QString& receiptNO) {
    return JoinLines({QStringLiteral(" select * "), QStringLiteral(" from   tb_ReceiptDetail "),
                      QStringLiteral(" where  ReceiptNO =") + Quoted(receiptNO),
                      QStringLiteral(" order  by ID asc ")});
}

// Compares against the field names one by one, so callers look a column up before their row loop,
// not inside it.
int ColumnOf(const ResultSet& rows, const QString& name) {
    const QStringList fields = rows.fieldNames();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw EDatabaseError(QStringLiteral("找不到字段“%1”。").arg(name));
}

QString VoidMark(const QString& reason) {
    return reason.isEmpty() ? QString() : QStringLiteral("作废：") + reason;
}

QVector<QStringList> HistoryRows(const ResultSet& rows) {
    const int count = rows.recordCount();
    const QVector<int> columns = historyColumns(rows);

    // Rooms, days, amounts, payees and remarks repeat from receipt to receipt: each distinct value is
    // made into a text once and shared by its rows, which spares the allocations of a large list and
    // its freeing. Numbers and receipt dates differ from row to row.
    std::vector<SharedTexts> shared(columns.size());
    shared[kHistoryTotalColumn] =
        SharedTexts([](QByteArrayView stored) { return MyHelper::MoneyText(totalOf(stored)); });
    shared[kHistoryVoidColumn] =
        SharedTexts([](QByteArrayView stored) { return VoidMark(QString::fromUtf8(stored)); });
    QVector<QStringList> out;
    out.reserve(count);
    for (int a = 0; a < count; ++a) {
        QStringList cells{QString::number(a + 1), rows.valueAt(a, columns[1]), rows.valueAt(a, columns[2])};
        for (int c = 3; c < columns.size(); ++c)
            cells << shared[size_t(c)](rows.utf8At(a, columns[c]));
        out.append(std::move(cells));
    }
    return out;
}

// The parameter has been moved from by the time the body runs, so everything is read through
// m_rows. Converting all totals here makes a bad one fail at construction, before a grid can hold
// the list.
HistoryList::HistoryList(ResultSet rows) : m_rows(std::move(rows)) {
    const int count = m_rows.recordCount();
    m_columns = historyColumns(m_rows);
    m_totals.reserve(size_t(count));
    for (int a = 0; a < count; ++a)
        m_totals.push_back(totalOf(m_rows.utf8At(a, m_columns[kHistoryTotalColumn])));
}

int HistoryList::rowCount() const {
    return int(m_totals.size());
}

QString HistoryList::text(int col, int row) const {
    if (col < 0 || col >= m_columns.size() || row < 0 || row >= rowCount())
        return QString();
    if (col == 0)
        return QString::number(row + 1);
    if (col == kHistoryTotalColumn)
        return MyHelper::MoneyText(m_totals[size_t(row)]);
    if (col == kHistoryVoidColumn)
        return VoidMark(m_rows.valueAt(row, m_columns[col]));
    return m_rows.valueAt(row, m_columns[col]);
}

QVector<QStringList> GuestLines(const ResultSet& rows) {
    const int count = rows.recordCount();
    // The order is that of the guest grid: the editor puts cell c of a line into grid column c +
    // 1.
    static const char* const names[] = {"Name", "Phone", "IDCard", "PlateNo", "Address", "VIP"};
    int columns[6];
    // Resolved before the rows are read, so a missing field throws even when the receipt has no
    // guests.
    for (int i = 0; i < 6; ++i)
        columns[i] = ColumnOf(rows, QString::fromLatin1(names[i]));
    QVector<QStringList> out;
    out.reserve(count);
    for (int t = 0; t < count; ++t) {
        QStringList cells;
        for (int column : columns)
            cells << rows.valueAt(t, column);
        out.append(cells);
    }
    return out;
}

} // namespace ReceiptLists
