// The statistics as functions of their conditions, over receipts that sit on day boundaries: which
// receipts each condition keeps, the order, the sums and counts, and text deposits that are no numbers.
#include "tests/stats/StatFixture.h"
#include "tests/support/DataTestCase.h"
#include "tests/support/DialogScript.h"

#include "stats/StatFigures.h"
#include "values/MoneyText.h"

#include <QTest>

#include <cmath>

using StatQueries::StatConditions;

// Runs the statistics queries and the code that turns their results into grid texts, typed rows,
// chart points and titles, and compares them with fixed values. StatConditions is registered as a
// metatype so that it can travel through test data columns. Small builders switch on one condition
// at a time, and two helpers turn results into plain string rows that end in a total row. Most
// tests read the same four fixture receipts, so changing one of those shifts expected values in
// several tests. The period, room-case and average tests build their rows in memory instead.
Q_DECLARE_METATYPE(StatConditions)

namespace {

// Relies on a default-constructed StatConditions having its switches off. The first data row,
// which expects all four receipts, would fail if one of them started on.
StatConditions none() {
    return {};
}
// Both days are inclusive up to their last second: from and to both March 1 must still find A001,
// written at 23:59:59. The ends are passed on unchecked, so a backwards range reaches the query as
// it is.
StatConditions receiptDays(QDate from, QDate to) {
    StatConditions c;
    c.useReceiptDate = true;
    c.beginDate = from;
    c.endDate = to;
    return c;
}
// The text is matched as a literal part of the number, ignoring case. An empty text with the
// switch on keeps all receipts, since any number contains it.
StatConditions receiptNO(const QString& text) {
    StatConditions c;
    c.useReceiptNO = true;
    c.receiptNO = text;
    return c;
}
// Unlike the receipt number, the room must match as a whole: "101" finds two receipts and "10"
// finds none.
StatConditions room(const QString& roomNo) {
    StatConditions c;
    c.useRoomNo = true;
    c.roomNo = roomNo;
    return c;
}
// Takes a day, although stored check-ins carry a time. A match is any time from 00:00:00 to
// 23:59:59 of that day.
StatConditions checkIn(QDate day) {
    StatConditions c;
    c.useCheckIn = true;
    c.checkIn = day;
    return c;
}
StatConditions checkOut(QDate day) {
    StatConditions c;
    c.useCheckOut = true;
    c.checkOut = day;
    return c;
}
StatConditions payee(const QString& name) {
    StatConditions c;
    c.usePayee = true;
    c.payee = name;
    return c;
}

// Pins the year to 2026, the year of the fixture's receipts, so expected texts such as
// "2026-03-01" depend on it.
QDate march(int day) {
    return QDate(2026, 3, day);
}

// The lists as their grids show them, total row included.
QVector<QStringList> receiptRows(const StatConditions& conditions) {
    // The grid takes shared ownership of the table, so the temporary result stays alive while the
    // cells are read.
    const StatQueries::ReceiptStatGridRows grid(
        std::make_shared<StatQueries::ReceiptStatTable>(StatQueries::ReceiptStatistics(conditions)));
    QVector<QStringList> rows;
    for (int r = 0; r < grid.rowCount(); ++r) {
        QStringList cells;
        // Nine columns: row number, receipt number, receipt date, room, check-in, check-out,
        // total, payee and remark. The grid's text() takes the column first and the row second,
        // the reverse of how the collected rows are indexed afterwards.
        for (int c = 0; c < 9; ++c)
            cells << grid.text(c, r);
        rows << cells;
    }
    return rows;
}
// Cells here are row number, room, total, deposit, receipt count and average. Tests below pick
// them by position, so a moved column breaks them.
QVector<QStringList> saleRows(const StatConditions& conditions) {
    return StatQueries::SaleStatTexts(StatQueries::SaleStatistics(conditions));
}

// Leaves the total row out, because it holds a count or a sum where the other rows hold a value.
// QStringList::value gives an empty string for a column that does not exist, so a wrong index
// shows up as a failed comparison and not as a crash.
QStringList column(const QVector<QStringList>& rows, int col) {
    QStringList out;
    for (const QStringList& row : rows)
        if (!StatQueries::IsTotalRow(row))
            out << row.value(col);
    return out;
}

} // namespace

class TestStatQueries : public DataTestCase {
    Q_OBJECT

    void prepare() override { StatFixture::AddReceipts(*fixture); }

private slots:
    // Qt Test calls this by its _data suffix and then runs receiptsMeetingConditions once per row.
    // The expected numbers are in result order, newest receipt first, so a row checks the sorting
    // along with the filter.
    void receiptsMeetingConditions_data() {
        QTest::addColumn<StatConditions>("conditions");
        QTest::addColumn<QStringList>("numbers");
        const QStringList all{"X1%_", "A002", "A001", "b003"};
        QTest::newRow("no switch: every receipt, newest first") << none() << all;
        // A001 sits on the last second of March 1 and A002 on the first second of March 2. A range
        // ending at midnight of its last day would lose A001, and one reaching into the next
        // midnight would wrongly add A002.
        QTest::newRow("receipt day keeps 23:59:59") << receiptDays(march(1), march(1)) << QStringList{"A001"};
        QTest::newRow("receipt day keeps 00:00:00") << receiptDays(march(2), march(2)) << QStringList{"A002"};
        QTest::newRow("receipt range")
            << receiptDays(QDate(2026, 2, 28), march(2)) << QStringList{"A002", "A001", "b003"};
        // The ends are not swapped: a range that starts after it ends simply keeps nothing.
        QTest::newRow("receipt range backwards") << receiptDays(march(2), march(1)) << QStringList{};
        QTest::newRow("number in another case") << receiptNO("a00") << QStringList{"A002", "A001"};
        QTest::newRow("number upper for lower") << receiptNO("B0") << QStringList{"b003"};
        // As an SQL wildcard "%" would return all four receipts; taken literally it is found only
        // in X1%_.
        QTest::newRow("percent is no wildcard") << receiptNO("%") << QStringList{"X1%_"};
        // With "_" standing for any character this would match A001 and A002, so an empty result
        // shows that it is escaped or compared literally.
        QTest::newRow("underscore is no wildcard") << receiptNO("A_0") << QStringList{};
        // A quote pasted into the SQL text would end the string literal early. The row expects an
        // ordinary empty result, and the test body also expects that no message was raised.
        QTest::newRow("quote in number") << receiptNO("A'0") << QStringList{};
        QTest::newRow("empty number matches all") << receiptNO("") << all;
        QTest::newRow("room") << room("101") << QStringList{"A002", "A001"};
        QTest::newRow("room is equal, not contained") << room("10") << QStringList{};
        QTest::newRow("check-in keeps 23:59:59") << checkIn(QDate(2026, 2, 28)) << QStringList{"b003"};
        QTest::newRow("check-in keeps 00:00:00") << checkIn(march(2)) << QStringList{"A002"};
        QTest::newRow("check-in drops the day before") << checkIn(march(1)) << QStringList{"A001"};
        QTest::newRow("check-out keeps 00:00:00") << checkOut(march(1)) << QStringList{"b003"};
        QTest::newRow("check-out drops the next day") << checkOut(march(4)) << QStringList{};
        QTest::newRow("payee") << payee("张三") << QStringList{"A001", "b003"};
        // Conditions narrow each other. The payee alone keeps A001 and b003, room 101 alone keeps
        // A002 and A001, and only A001 meets both.
        StatConditions both = payee("张三");
        both.useRoomNo = true;
        both.roomNo = "101";
        QTest::newRow("payee and room") << both << QStringList{"A001"};
        // The range keeps A001 and b003, both with the other payee, so adding this payee leaves
        // nothing although he has receipts on other days.
        StatConditions three = receiptDays(QDate(2026, 2, 28), march(1));
        three.usePayee = true;
        three.payee = "李四";
        QTest::newRow("range and payee: none") << three << QStringList{};
        // Room 999 would match no receipt. Getting all four back proves that the switch decides
        // and that a leftover value is ignored.
        StatConditions off = room("999");
        off.useRoomNo = false;
        QTest::newRow("an unticked switch does not filter") << off << all;
    }
    void receiptsMeetingConditions() {
        QFETCH(StatConditions, conditions);
        QFETCH(QStringList, numbers);
        const QVector<QStringList> rows = receiptRows(conditions);
        // Column 1 is the receipt number. Comparing whole lists checks content, order and absence
        // of duplicates at once.
        QCOMPARE(column(rows, 1), numbers);
        // The total row is there even when no receipt matches, which also makes rows.last() valid
        // for the empty cases.
        QVERIFY(StatQueries::IsTotalRow(rows.last()));
        QCOMPARE(rows.last().value(1), QString::number(numbers.size()));
        // The sales statistics take the same receipts.
        int receipts = 0;
        // Adds up the receipt counts of the rooms. The total row must be skipped, or the receipts
        // would be counted twice.
        for (const QStringList& row : saleRows(conditions))
            if (!StatQueries::IsTotalRow(row))
                receipts += row.value(4).toInt();
        QCOMPARE(receipts, numbers.size());
        QVERIFY(script->messages.isEmpty());
    }

    void receiptRowsAndTotal() {
        const QVector<QStringList> rows = receiptRows(none());
        QCOMPARE(rows.size(), 5);
        // Index 2 is the third newest receipt, so its shown number is "3". The remaining cells fix
        // the column order and the text forms of dates and money.
        QCOMPARE(rows[2], (QStringList{"3", "A001", "2026-03-01 23:59:59", "101", "2026-03-01 14:00:00",
                                       "2026-03-02 12:00:00", "200.00", "张三", "续住"}));
        QCOMPARE(column(rows, 0), (QStringList{"1", "2", "3", "4"}));
        // The total row reuses the receipt number column for the count and the total column for
        // the sum: 200 + 150 + 300 + 80.25 = 730.25.
        QCOMPARE(rows.last(), (QStringList{"合计", "4", "", "", "", "", "730.25", "", ""}));
    }

    void salesPerRoom() {
        // Deposit "abc" and "" count as 0; 101 holds 200 + 150, the highest sum, first.
        const QVector<QStringList> rows = saleRows(none());
        // The last average is the overall total divided by all receipts, 730.25 / 4 = 182.56 after
        // rounding. The mean of the three room averages would be 185.08.
        const QVector<QStringList> expected{{"1", "101", "350.00", "100.00", "2", "175.00"},
                                            {"2", "102", "300.00", "50.50", "1", "300.00"},
                                            {"3", "203", "80.25", "0.00", "1", "80.25"},
                                            {"合计", "", "730.25", "150.50", "4", "182.56"}};
        QCOMPARE(rows, expected);
    }

    void salesRoomsIgnoreLetterCase() {
        // Two spellings of one room, on a day after the fixture's receipts so that the range picks
        // only these two. Later tests expect exactly four receipts again, so these inserts must
        // not outlive this test.
        fixture->execRaw("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, RoomNo, Deposit, Total) values "
                         "('C1', '2026-04-01 10:00:00', 'a8', '5', 10), ('C2', '2026-04-01 11:00:00', 'A8', "
                         "' 7 ', 20)");
        const QVector<QStringList> rows = saleRows(receiptDays(QDate(2026, 4, 1), QDate(2026, 4, 1)));
        // One merged room plus the total row; grouping by exact spelling would give three rows.
        QCOMPARE(rows.size(), 2);
        // mid(2) skips the row number and the room name, so the test leaves open which spelling is
        // shown. The deposit ' 7 ' counts in spite of its blanks: 5 + 7 = 12.00.
        QCOMPARE(rows[0].mid(2), (QStringList{"30.00", "12.00", "2", "15.00"}));
    }

    void emptyResult() {
        const StatConditions nothing = room("none");
        // With no receipts only the total row is left, with zero sums. The sales average must come
        // out as 0.00 and not as a division by zero.
        QCOMPARE(receiptRows(nothing), (QVector<QStringList>{{"合计", "0", "", "", "", "", "0.00", "", ""}}));
        QCOMPARE(saleRows(nothing), (QVector<QStringList>{{"合计", "", "0.00", "0.00", "0", "0.00"}}));
    }

    // Stored amounts to cents, rounded as the money texts round the exact value: a half cent away from
    // zero, a double just below a half cent down.
    void amountOfStoredText_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("whole") << QByteArray("12") << qint64(1200);
        QTest::newRow("whole as a real") << QByteArray("360.0") << qint64(36000);
        QTest::newRow("blanks around") << QByteArray(" 12.5 ") << qint64(1250);
        QTest::newRow("negative") << QByteArray("-3") << qint64(-300);
        // 0.125 is exact in binary, so this is a true half cent and goes up to 13. 1.005 is held
        // as slightly less than it reads and gives 100, while 0.035 is held as slightly more and
        // gives 4.
        QTest::newRow("exact half cent") << QByteArray("0.125") << qint64(13);
        QTest::newRow("negative half cent") << QByteArray("-0.125") << qint64(-13);
        QTest::newRow("just below half") << QByteArray("1.005") << qint64(100);
        QTest::newRow("just above half") << QByteArray("0.035") << qint64(4);
        QTest::newRow("three decimals") << QByteArray("33.333") << qint64(3333);
        QTest::newRow("empty") << QByteArray("") << qint64(0);
        QTest::newRow("letters") << QByteArray("abc") << qint64(0);
        // The whole text has to be a number. A leading part is not used, so "12abc" gives 0 and
        // not 12.00.
        QTest::newRow("number then letters") << QByteArray("12abc") << qint64(0);
        QTest::newRow("two points") << QByteArray("1.2.3") << qint64(0);
        QTest::newRow("nan") << QByteArray("nan") << qint64(0);
        QTest::newRow("infinity") << QByteArray("inf") << qint64(0);
    }
    void amountOfStoredText() {
        QFETCH(QByteArray, stored);
        QFETCH(qint64, cents);
        QCOMPARE(StatQueries::AmountOf(stored).cents(), cents);
        // The grid's text of the cents is the money text of the stored number.
        bool number = false;
        const double value = stored.trimmed().toDouble(&number);
        if (number && std::isfinite(value))
            QCOMPARE(StatQueries::AmountOf(stored).text(), MyHelper::MoneyText(value));
    }

    void storedDateTimes_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("shown");
        // Stored times are read as UTC, so the expected values must name UTC too; local times
        // would make the comparison depend on the machine's time zone.
        const QDateTime late(march(1), QTime(23, 59, 59), Qt::UTC);
        QTest::newRow("time of day") << QByteArray("2026-03-01 23:59:59") << late << "2026-03-01 23:59:59";
        QTest::newRow("midnight as the date")
            << QByteArray("2026-03-02") << QDateTime(march(2), QTime(0, 0), Qt::UTC) << "2026-03-02";
        // Midnight is shown as the bare date, so this text does not come back as it was stored.
        // Both stored forms give the same value and the same shown text.
        QTest::newRow("midnight written out")
            << QByteArray("2026-03-02 00:00:00") << QDateTime(march(2), QTime(0, 0), Qt::UTC) << "2026-03-02";
        QTest::newRow("early year") << QByteArray("0999-12-31 08:05:09")
                                    << QDateTime(QDate(999, 12, 31), QTime(8, 5, 9), Qt::UTC)
                                    << "0999-12-31 08:05:09";
        QTest::newRow("none") << QByteArray() << QDateTime() << "";
        // An impossible day or hour gives an invalid date-time and an empty text. It is not rolled
        // over into March 2 or the next midnight.
        QTest::newRow("no such day") << QByteArray("2026-02-30 10:00:00") << QDateTime() << "";
        QTest::newRow("no such hour") << QByteArray("2026-03-01 24:00:00") << QDateTime() << "";
        QTest::newRow("other form") << QByteArray("2026/03/01 10:00:00") << QDateTime() << "";
    }
    void storedDateTimes() {
        QFETCH(QByteArray, stored);
        QFETCH(QDateTime, value);
        QFETCH(QString, shown);
        QCOMPARE(StatQueries::StoredDateTime(stored), value);
        QCOMPARE(StatQueries::DateTimeText(value), shown);
    }

    void typedRows() {
        const StatQueries::ReceiptStatTable table = StatQueries::ReceiptStatistics(none());
        // The typed table counts receipts only; the total row appears first in the grid, which has
        // five rows for the same result.
        QCOMPARE(table.count(), 4);
        // Rows are counted from zero in query order, so 2 is A001, the receipt shown as number "3"
        // in receiptRowsAndTotal.
        const StatQueries::ReceiptStatRow row = table.row(2);
        QCOMPARE(row.receiptNO, QString("A001"));
        QCOMPARE(row.receiptDate, QDateTime(march(1), QTime(23, 59, 59), Qt::UTC));
        QCOMPARE(row.roomNo, QString("101"));
        QCOMPARE(row.checkIn, QDateTime(march(1), QTime(14, 0), Qt::UTC));
        QCOMPARE(row.checkOut, QDateTime(march(2), QTime(12, 0), Qt::UTC));
        QCOMPARE(row.total.cents(), 20000);
        QCOMPARE(row.payee, QString("张三"));
        QCOMPARE(row.remark, QString("续住"));
        QCOMPARE(table.row(1).checkIn, QDateTime(march(2), QTime(0, 0), Qt::UTC));
        QCOMPARE(table.sum().cents(), 73025);

        const StatQueries::SaleStatTable sales = StatQueries::SaleStatistics(none());
        QCOMPARE(sales.rooms.size(), 3);
        QCOMPARE(sales.rooms[1].roomNo, QString("102"));
        QCOMPARE(sales.rooms[1].deposit.cents(), 5050);
        QCOMPARE(sales.sum.receipts, 4);
        QCOMPARE(sales.sum.average().cents(), 18256); // 182.5625
    }

    void averageRoundsHalfAway_data() {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("receipts");
        QTest::addColumn<qint64>("average");
        QTest::newRow("exact") << qint64(35000) << 2 << qint64(17500);
        // 3 cents over 2 receipts is 1.5 and becomes 2, and -3 cents becomes -2. Plain integer
        // division would cut these to 1 and -1.
        QTest::newRow("half up") << qint64(3) << 2 << qint64(2);
        QTest::newRow("below half") << qint64(73025) << 4 << qint64(18256);
        QTest::newRow("negative half") << qint64(-3) << 2 << qint64(-2);
        QTest::newRow("no receipts") << qint64(500) << 0 << qint64(0);
    }
    void averageRoundsHalfAway() {
        QFETCH(qint64, total);
        QFETCH(int, receipts);
        QFETCH(qint64, average);
        // average() works from total and receipts at the time of the call, so setting these two
        // fields is enough and no database is needed.
        StatQueries::SaleStatRow room;
        room.total = Money::fromCents(total);
        room.receipts = receipts;
        QCOMPARE(room.average().cents(), average);
    }

    void chartPointsFromRows() {
        const StatQueries::ReceiptStatTable table = StatQueries::ReceiptStatistics(none());
        // Without a range, the points run from the oldest to the newest receipt's day, the reverse
        // of the table's order.
        const auto byDay = StatQueries::ReceiptTotalsByPeriod(table);
        QCOMPARE(byDay.period, StatQueries::Period::Day);
        QCOMPARE(byDay.points.size(), 6); // 02-28 to 03-05, the days between without receipts too
        QCOMPARE(byDay.points.first().label, QString("02-28"));
        QCOMPARE(byDay.points.first().tip, QString("2026-02-28"));
        QCOMPARE(byDay.points.last().label, QString("03-05"));
        // Points are oldest first: index 1 is March 1 with A001's 200, and index 3 is March 3, an
        // empty day that still has a point with value 0.
        QCOMPARE(byDay.points[1].value, 200.0);
        QCOMPARE(byDay.points[3].value, 0.0);
        const auto byRoom = StatQueries::ReceiptTotalsByRoom(table);
        QCOMPARE(byRoom.size(), 3);
        QCOMPARE(byRoom.first().label, QString("101"));
        QCOMPARE(byRoom.first().value, 350.0);
        const auto sales = StatQueries::SaleTotalsByRoom(StatQueries::SaleStatistics(none()));
        QCOMPARE(sales.size(), 3);
        QCOMPARE(sales.last().value, 80.25);
    }

    // Rooms in another letter case are one room in the receipt chart, named as first met.
    void chartRoomsIgnoreLetterCase() {
        StatQueries::ReceiptStatTable table;
        // The fields are number, receipt date, room, check-in, check-out, total, payee and remark,
        // given as stored texts.
        table.append({"N1", "2026-04-01 10:00:00", "a8", {}, {}, "10", "a8", {}});
        table.append({"N2", "2026-04-01 11:00:00", "B9", {}, {}, "25", {}, {}});
        table.append({"N3", "2026-04-02 11:00:00", "A8", {}, {}, "20", {}, {}});
        const auto byRoom = StatQueries::ReceiptTotalsByRoom(table);
        QCOMPARE(byRoom.size(), 2);
        QCOMPARE(byRoom[0].label, QString("a8"));
        // 10 + 20 from "a8" and "A8" make 30, ahead of B9's 25. Kept apart, neither spelling would
        // reach 25 and there would be three points.
        QCOMPARE(byRoom[0].value, 30.0);
        QCOMPARE(byRoom[1].label, QString("B9"));
    }

    // The rows fix the step from days to weeks exactly, at 62 against 63 days. The step from weeks
    // to months is only known to lie above 26 weeks and no later than the 14-month case.
    void periodsByRange_data() {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstLabel");
        QTest::addColumn<QDate>("from"); // the days the statistics cover; invalid for open ends
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("lastLabel");
        // A default QDate is invalid, which stands for an open end. Such an end cuts nothing, so
        // the first and last periods get no mark even when receipts start in mid-week.
        const QDate open;
        QTest::newRow("one day") << march(5) << march(5) << int(StatQueries::Period::Day) << 1 << "03-05"
                                 << open << open << "03-05";
        QTest::newRow("62 days") << march(1) << march(1).addDays(61) << int(StatQueries::Period::Day) << 62
                                 << "03-01" << open << open << "05-01";
        // 2026-03-01 is a Sunday: its week starts on Monday 02-23.
        QTest::newRow("63 days") << march(1) << march(1).addDays(62) << int(StatQueries::Period::Week) << 10
                                 << "02-23" << open << open << "04-27";
        QTest::newRow("26 weeks") << march(2) << march(2).addDays(26 * 7 - 1)
                                  << int(StatQueries::Period::Week) << 26 << "03-02" << open << open
                                  << "08-24";
        QTest::newRow("14 months") << QDate(2025, 1, 31) << QDate(2026, 2, 1)
                                   << int(StatQueries::Period::Month) << 14 << "2025-01" << open << open
                                   << "2026-02";
        // Cut by the days asked for: the first week is named by its first day inside; both ends are
        // marked.
        QTest::newRow("63 days cut") << march(1) << march(1).addDays(62) << int(StatQueries::Period::Week)
                                     << 10 << "03-01(不完整)" << march(1) << march(1).addDays(62)
                                     << "04-27(不完整)";
        // 70 days from a Monday end on a Sunday, so ten full weeks are covered and neither end is
        // marked.
        QTest::newRow("weeks from a Monday")
            << march(2) << march(2).addDays(69) << int(StatQueries::Period::Week) << 10 << "03-02" << march(2)
            << march(2).addDays(69) << "05-04";
        // The current month with 4 days: cut by today.
        QTest::newRow("months to today")
            << QDate(2025, 1, 31) << QDate(2026, 2, 4) << int(StatQueries::Period::Month) << 14
            << "2025-01(不完整)" << QDate(2025, 1, 2) << QDate(2026, 2, 4) << "2026-02(不完整)";
        // The newest receipt is on February 1, yet February is whole because the range runs to the
        // 28th. The mark depends on the days asked for and not on where the receipts lie.
        QTest::newRow("whole months")
            << QDate(2025, 1, 31) << QDate(2026, 2, 1) << int(StatQueries::Period::Month) << 14 << "2025-01"
            << QDate(2025, 1, 1) << QDate(2026, 2, 28) << "2026-02";
    }
    // Receipts on the first and the last day only: the periods between are there, empty.
    void periodsByRange() {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(int, period);
        QFETCH(int, count);
        QFETCH(QString, firstLabel);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, lastLabel);
        // The time holds no date format letters, so toString copies it unchanged behind the date.
        const QByteArray lastDay = last.toString("yyyy-MM-dd 10:00:00").toUtf8();
        const QByteArray firstDay = first.toString("yyyy-MM-dd 10:00:00").toUtf8();
        StatQueries::ReceiptStatTable table;
        // Appended newest first, the order in which the query returns receipts. Two receipts share
        // the first day, so that period has to add 1.25 and 1.00 to 2.25.
        table.append({"N1", lastDay, "101", {}, {}, "2.50", {}, {}});
        table.append({"N2", firstDay, "101", {}, {}, "1.25", {}, {}});
        table.append({"N3", firstDay, "101", {}, {}, "1.00", {}, {}});
        const auto totals = StatQueries::ReceiptTotalsByPeriod(table, from, to);
        QCOMPARE(int(totals.period), period);
        QCOMPARE(totals.points.size(), count);
        QCOMPARE(totals.points.first().label, firstLabel);
        QCOMPARE(totals.points.last().label, lastLabel);
        // The flag and the mark in the label must agree, so the expected flag is taken from the
        // expected label.
        QCOMPARE(totals.points.first().partial, firstLabel.endsWith(StatQueries::kPartialMark));
        QCOMPARE(totals.points.last().partial, lastLabel.endsWith(StatQueries::kPartialMark));
        // Only the two end periods can be cut. With one or two points the loop has nothing to
        // check.
        for (int i = 1; i + 1 < totals.points.size(); ++i)
            QVERIFY(!totals.points[i].partial);
        // When both days are the same, the single point is first and last at once and holds all
        // three amounts, 4.75.
        QCOMPARE(totals.points.first().value, first == last ? 4.75 : 2.25);
        QCOMPARE(totals.points.last().value, first == last ? 4.75 : 2.5);
        double sum = 0;
        for (const auto& p : totals.points)
            sum += p.value;
        // Shows that no amount is lost or counted twice in the periods between. The amounts are
        // multiples of a quarter, which doubles add without rounding error.
        QCOMPARE(sum, 4.75);
    }

    // What a chart's title and an export's line say of the conditions.
    void conditionTexts_data() {
        QTest::addColumn<bool>("days");
        QTest::addColumn<QString>("receiptNO");
        QTest::addColumn<bool>("checkIn");
        QTest::addColumn<QString>("payee");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::newRow("none") << false << QString() << false << QString() << "全部日期 每月房费"
                              << "统计条件：开单日期不限";
        QTest::newRow("days and payee") << true << QString() << false << "张三"
                                        << "2026-01-01 至 2026-12-31 每月房费，收款人：张三"
                                        << "统计条件：开单日期 2026-01-01 至 2026-12-31，收款人：张三";
        QTest::newRow("number and check-in")
            << false << "A0" << true << QString() << "全部日期 每月房费，收据编号含“A0”，入住日期：2026-03-05"
            << "统计条件：开单日期不限，收据编号含“A0”，入住日期：2026-03-05";
    }
    void conditionTexts() {
        QFETCH(bool, days);
        QFETCH(QString, receiptNO);
        QFETCH(bool, checkIn);
        QFETCH(QString, payee);
        QFETCH(QString, title);
        QFETCH(QString, line);
        StatQueries::StatConditions c;
        // The dates and the check-in day are filled in even when their switches are off. The
        // "none" row therefore also shows that unused values do not leak into the texts.
        c.useReceiptDate = days;
        c.beginDate = QDate(2026, 1, 1);
        c.endDate = QDate(2026, 12, 31);
        c.useReceiptNO = !receiptNO.isEmpty();
        c.receiptNO = receiptNO;
        c.useCheckIn = checkIn;
        c.checkIn = march(5);
        c.usePayee = !payee.isEmpty();
        c.payee = payee;
        // Both texts list the conditions in the same order but treat the receipt dates
        // differently: the title opens with the period and the chart's name, the line with a fixed
        // prefix.
        QCOMPARE(StatQueries::ChartTitle(c, QStringLiteral("每月房费")), title);
        QCOMPARE(StatQueries::ConditionsLine(c), line);
    }
};

// Supplies main() and runs the private slots. The moc include after it is needed because a class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestStatQueries)
#include "tst_statqueries.moc"
