// The sums the database groups against the same sums added from the typed rows, over random receipts
// whose amounts include half cents in the binary value, texts that are no numbers and spellings that
// differ only in letter case.
#include "tests/support/DataTestCase.h"

#include "data/ADOHelper.h"
#include "stats/ReceiptStatModel.h"
#include "stats/StatFigures.h"

#include <QRandomGenerator>
#include <QTest>

#include <map>

using StatQueries::GroupSums;
using StatQueries::StatConditions;
using StatQueries::StatGroup;

// QTest::addColumn() and QFETCH carry a value through QVariant, which needs the type declared to
// the meta-type system. The macro specialises a Qt template and therefore stands outside any
// namespace.
Q_DECLARE_METATYPE(StatConditions)
Q_DECLARE_METATYPE(StatGroup)

namespace {

// Amounts are held as whole cents, so two results compare exactly and without a tolerance. The
// defaulted operator== also lets two complete SumsByKey maps be compared with a single ==.
struct Sums {
    int receipts = 0;
    qint64 total = 0, deposit = 0;
    bool operator==(const Sums&) const = default;
};
using SumsByKey = std::map<QString, Sums>;

// Quotes a text for use inside an SQL statement, doubling each quote in it: O'Neil becomes
// 'O''Neil'. QString(text) makes a copy because replace() changes the string it is called on.
QString literal(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// Amounts chosen to find the edges: whole cents, values whose hundredfold is a half in binary but not
// in truth (1.115), exact halves (0.125), more decimals, huge and negative ones.
QString randomTotal(QRandomGenerator& random, bool textAllowed) {
    static const char* const edges[] = {"1.115",  "2.675",    "0.125", "-0.375",  "-1.115", "0.285", "1.005",
                                        "10.125", "123.4567", "1e14",  "-2.5e-3", "0",      "NULL"};
    static const char* const texts[] = {"'12abc'", "' 5 '", "'abc'", "''"};
    const int pick = random.bounded(10);
    if (pick < 5)
        return QString::number(random.bounded(-2000, 200000) / 100.0, 'f', 2);
    if (pick < 8 || !textAllowed)
        return QString::fromLatin1(edges[random.bounded(int(std::size(edges)))]);
    return QString::fromLatin1(texts[random.bounded(int(std::size(texts)))]);
}

// One deposit in three is a plain number below 500 with no, one or two decimals, so 499.99 may be
// written as 500.0 or 500. The others come from the list, whose quotes make them arrive as texts.
QString randomDeposit(QRandomGenerator& random) {
    static const char* const odd[] = {
        "'abc'",     "'1e2'",   "''",        "NULL", "'12.345'",        "'+5'",   "'5.'", "'.5'", "'1..'",
        "' 50.5\t'", "'-3.25'", "'0012.30'", "'-'",  "'1234567890123'", "'2.675'"};
    if (random.bounded(3) == 0)
        return QString::number(random.bounded(0, 50000) / 100.0, 'f', random.bounded(3));
    return QString::fromLatin1(odd[random.bounded(int(std::size(odd)))]);
}

// About one receipt in twenty has no date. The rest fall within 500 days from the start of 2025,
// the last possible day being 2026-05-15. UTC has no clock changes, so the offset in seconds
// cannot meet a skipped or doubled hour.
QString randomDate(QRandomGenerator& random) {
    if (random.bounded(20) == 0)
        return QStringLiteral("NULL");
    const QDateTime at =
        QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).addSecs(random.bounded(86400 * 500));
    return literal(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

QString pickText(QRandomGenerator& random, const QStringList& texts) {
    return texts[random.bounded(int(texts.size()))];
}

void addRandomReceipts(const TestFixture& fixture) {
    // The fixed seed makes a run repeatable: a failing receipt is there again when the same build
    // runs once more.
    QRandomGenerator random(44);
    const bool textTotals = !ADOHelper::UsesServer(); // the server's Total holds numbers only
    // The pairs a1/A1 and Ä1/ä1 differ in letter case only, one within ASCII and one beyond it.
    // The empty name makes receipts without a room form a group too.
    const QStringList rooms{"101", "102", "a1", "A1", "203", "", "Ä1", "ä1"};
    const QStringList payees{"张三", "李四", "Bob", "BOB", ""};
    QStringList values;
    // The number fills %1 first, and the other five values go in with one arg() call, so nothing
    // inside a value can be taken for a later place marker.
    for (int n = 0; n < 600; ++n)
        values << QStringLiteral("('N%1', %2, %3, %4, %5, %6)")
                      .arg(n)
                      .arg(randomDate(random), literal(pickText(random, rooms)), randomDeposit(random),
                           literal(pickText(random, payees)), randomTotal(random, textTotals));
    fixture.execRaw(
        QStringLiteral("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, RoomNo, Deposit, Payee, "
                       "Total) values ") +
        values.join(QLatin1Char(',')));
}

// Gives a typed row the key its group has in GroupSums::key. The column numbers belong to the
// select list typedSums() writes: date 0, room 1, payee 2. A missing or unreadable date gives the
// empty key, and a room or payee keeps its exact spelling, so Bob and BOB are two keys here.
QString keyOf(StatGroup group, const ResultSet& rows, int row) {
    switch (group) {
    case StatGroup::All:
        return QString();
    case StatGroup::Day: {
        const QDateTime at = StatQueries::StoredDateTime(rows.utf8At(row, 0));
        return at.isValid() ? at.date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
    }
    case StatGroup::Room:
        return rows.valueAt(row, 1);
    case StatGroup::Payee:
        return rows.valueAt(row, 2);
    }
    return QString();
}

// The typed rule applied row by row to the receipts the statistics keep.
SumsByKey typedSums(const StatConditions& conditions, StatGroup group) {
    // The select list is widened by replacing its text in the statement. If SaleStatStatement()
    // ever words its select differently, replace() changes nothing and the column numbers used
    // below and in keyOf() no longer fit.
    QString statement = StatQueries::SaleStatStatement(conditions);
    statement.replace(QStringLiteral("select RoomNo, Total, Deposit"),
                      QStringLiteral("select ReceiptDate, RoomNo, Payee, Total, Deposit"));
    ResultSet rows;
    ADOHelper::GetQuery(rows, statement, ADOHelper::kAccess);
    SumsByKey sums;
    for (int a = 0; a < rows.recordCount(); ++a) {
        Sums& s = sums[keyOf(group, rows, a)];
        ++s.receipts;
        // Each amount becomes whole cents before it is added, so rounding happens per receipt and
        // never on the sum. The database's sums must round at the same point to agree.
        s.total += StatQueries::AmountOf(rows.utf8At(a, 3)).cents();
        s.deposit += StatQueries::AmountOf(rows.utf8At(a, 4)).cents();
    }
    return sums;
}

SumsByKey groupedSums(const StatConditions& conditions, StatGroup group, bool deposits) {
    SumsByKey sums;
    for (const GroupSums& g : StatQueries::GroupedSums(conditions, group, deposits)) {
        // QVERIFY2 contains a bare return, which a function returning a map cannot have, hence the
        // lambda called on the spot. A key met twice is recorded as a failure; without the check
        // the assignment below would silently replace the first group.
        [&] { QVERIFY2(!sums.count(g.key), qPrintable(g.key)); }();
        sums[g.key] = {g.receipts, g.total.cents(), g.deposit.cents()};
    }
    return sums;
}

QString describe(const SumsByKey& sums) {
    QStringList lines;
    // The map iterates in key order, so the two dumps in a failure message list their groups in
    // the same order and can be compared line by line.
    for (const auto& [key, s] : sums)
        lines << QStringLiteral("%1: %2 %3 %4").arg(key).arg(s.receipts).arg(s.total).arg(s.deposit);
    return lines.join(QLatin1Char('\n'));
}

StatConditions inDays(QDate from, QDate to) {
    StatConditions c;
    c.useReceiptDate = true;
    c.beginDate = from;
    c.endDate = to;
    return c;
}
StatConditions byPayee(const QString& payee) {
    StatConditions c;
    c.usePayee = true;
    c.payee = payee;
    return c;
}

} // namespace

// The tests compare two ways to the same figures over the receipts that prepare() adds to the
// fixture's database. None of them writes to it, so they do not depend on each other's order.
class TestStatSums : public DataTestCase {
    Q_OBJECT

    void prepare() override { addRandomReceipts(*fixture); }

private slots:
    // These four conditions also serve the chart, paging and sales tests below, whose _data
    // functions call this one.
    void groupedSumsAreTheTypedSums_data() {
        QTest::addColumn<StatConditions>("conditions");
        const StatConditions none;
        QTest::newRow("all receipts") << none;
        QTest::newRow("a quarter") << inDays(QDate(2025, 4, 1), QDate(2025, 6, 30));
        // The random payees are spelled Bob and BOB, so the lower-case bob finds them only where
        // the condition ignores case.
        QTest::newRow("a payee, case ignored") << byPayee(QStringLiteral("bob"));
        // The random dates end in May 2026. With no rows typedSums() returns an empty map, so
        // GroupedSums() must return no group either, even for StatGroup::All, where a bare SQL sum
        // would still give one row.
        QTest::newRow("no receipt") << inDays(QDate(2030, 1, 1), QDate(2030, 1, 2));
    }
    void groupedSumsAreTheTypedSums() {
        QFETCH(StatConditions, conditions);
        for (StatGroup group : {StatGroup::All, StatGroup::Day, StatGroup::Room, StatGroup::Payee}) {
            SumsByKey typed = typedSums(conditions, group);
            const SumsByKey grouped = groupedSums(conditions, group, true);
            QVERIFY2(grouped == typed, qPrintable(QStringLiteral("group %1\ngrouped:\n%2\ntyped:\n%3")
                                                      .arg(int(group))
                                                      .arg(describe(grouped), describe(typed))));
            // Without deposits the rest stays the same.
            for (auto& entry : typed)
                entry.second.deposit = 0;
            QVERIFY(groupedSums(conditions, group, false) == typed);
        }
    }

    // The receipt statistics' typed rows give the same total and count as the database's sum.
    void receiptTotalMatchesTheTypedRows() {
        const StatConditions none;
        const StatQueries::ReceiptStatTable table = StatQueries::ReceiptStatistics(none);
        const QVector<GroupSums> all = StatQueries::GroupedSums(none, StatGroup::All);
        // A failed QCOMPARE leaves the test, so all[0] is read only when there is exactly one
        // group.
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0].receipts, table.count());
        QCOMPARE(all[0].total.cents(), table.sum().cents());
    }

    // The chart's series from the database's sums against the same series from the typed rows.
    void chartSeriesMatchTheTypedRows_data() { groupedSumsAreTheTypedSums_data(); }
    void chartSeriesMatchTheTypedRows() {
        QFETCH(StatConditions, conditions);
        const StatQueries::ReceiptStatTable table = StatQueries::ReceiptStatistics(conditions);
        // Against the quarter's condition this range begins after the first days and ends long
        // after the last, so it has sums to leave out as well as dates without receipts.
        const QDate from(2025, 4, 10), to(2026, 1, 1);
        const auto typed = StatQueries::ReceiptTotalsByPeriod(table, from, to);
        const auto grouped = StatQueries::ReceiptTotalsByPeriod(
            StatQueries::GroupedSums(conditions, StatGroup::Day), from, to);
        QCOMPARE(int(grouped.period), int(typed.period));
        // The sizes must agree before the loop indexes both lists with the same number.
        QCOMPARE(grouped.points.size(), typed.points.size());
        for (int p = 0; p < typed.points.size(); ++p) {
            QCOMPARE(grouped.points[p].label, typed.points[p].label);
            QCOMPARE(grouped.points[p].value, typed.points[p].value);
            QCOMPARE(grouped.points[p].partial, typed.points[p].partial);
        }
        // A room's name is the spelling met first, which the two orders may meet differently.
        const auto byRoom = [](const QVector<StatQueries::ChartPoint>& points) {
            // Keyed by the folded label, the points are compared without regard to spelling or
            // order: A1 in one series meets a1 in the other.
            std::map<QString, double> values;
            for (const auto& point : points)
                values[point.label.toCaseFolded()] = point.value;
            return values;
        };
        QCOMPARE(
            byRoom(StatQueries::ReceiptTotalsByRoom(StatQueries::GroupedSums(conditions, StatGroup::Room))),
            byRoom(StatQueries::ReceiptTotalsByRoom(table)));
    }

    // The pages read from the database show what the whole list read at once shows, across pages
    // more than the model keeps.
    void pagesShowTheWholeList_data() { groupedSumsAreTheTypedSums_data(); }
    void pagesShowTheWholeList() {
        QFETCH(StatConditions, conditions);
        const StatQueries::ReceiptStatGridRows whole(std::make_shared<const StatQueries::ReceiptStatTable>(
            StatQueries::ReceiptStatistics(conditions)));
        const auto model = ReceiptStatModel::Open(conditions);
        QCOMPARE(model->rowCount(), whole.rowCount());
        for (int row = 0; row < whole.rowCount(); ++row)
            for (int col = 0; col < 10; ++col)
                QCOMPARE(model->text(col, row), whole.text(col, row));
        // The division rounds up: if a page held 100 rows, 601 rows would allow 7 reads. Going
        // down the list row by row may therefore not read pages over again.
        QVERIFY(model->pagesRead() <=
                (whole.rowCount() + ReceiptStatModel::kPageRows - 1) / ReceiptStatModel::kPageRows);
    }

    // Ordered by the receipt date in the database: the same receipts, dates rising, total row last.
    void sortedByDateInTheDatabase() {
        const StatConditions none;
        const auto model = ReceiptStatModel::Open(none);
        const auto sorted = model->sorted(2, Qt::AscendingOrder);
        QVERIFY(sorted);
        QCOMPARE(sorted->rowCount(), model->rowCount());
        const int last = model->rowCount() - 1;
        QStringList numbers, sortedNumbers, dates;
        for (int row = 0; row < last; ++row) {
            numbers << model->text(1, row);
            sortedNumbers << sorted->text(1, row);
            // Receipts without a date show an empty text. They are left out here, so the check
            // below holds wherever the database places them.
            if (!sorted->text(2, row).isEmpty())
                dates << sorted->text(2, row);
            // Column 0 is the running number. It counts the rows of the new order and does not
            // travel with the receipt.
            QCOMPARE(sorted->text(0, row), QString::number(row + 1));
        }
        QVERIFY(std::is_sorted(dates.begin(), dates.end()));
        // With both lists of numbers sorted the comparison is independent of order: a receipt
        // lost, added or listed twice by the ordered query shows up.
        numbers.sort();
        sortedNumbers.sort();
        QCOMPARE(sortedNumbers, numbers);
        for (int col = 0; col < 9; ++col)
            QCOMPARE(sorted->text(col, last), model->text(col, last));
        QCOMPARE(sorted->text(0, last), StatQueries::kTotalCaption);
    }

    // The sales statistics summed in the database against the tally of every stored row, met in the
    // order they were stored: the earliest receipt's spelling names a room whatever the plan's order.
    void saleStatisticsMatchTheTally_data() { groupedSumsAreTheTypedSums_data(); }
    void saleStatisticsMatchTheTally() {
        QFETCH(StatConditions, conditions);
        ResultSet rows;
        ADOHelper::GetQuery(rows, StatQueries::SaleStatStatement(conditions) + QStringLiteral(" order by ID"),
                            ADOHelper::kAccess);
        StatQueries::SaleTally tally;
        // The three columns are passed in the order of the statement's select list: room, total,
        // deposit.
        for (int a = 0; a < rows.recordCount(); ++a)
            tally.add(rows.utf8At(a, 0), rows.utf8At(a, 1), rows.utf8At(a, 2));
        QCOMPARE(StatQueries::SaleStatTexts(StatQueries::SaleStatistics(conditions)),
                 StatQueries::SaleStatTexts(tally.table()));
    }
};

// QTEST_MAIN supplies main(). The moc output is included because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(TestStatSums)
#include "tst_statsums.moc"
