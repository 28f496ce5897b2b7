// The statistics as functions of their conditions, over receipts that sit on day boundaries: which
// receipts each condition keeps, the order, the sums and counts, and text deposits that are no numbers.
#include "tests/stats/StatFixture.h"
#include "tests/support/DataTestCase.h"
#include "tests/support/DialogScript.h"

#include "stats/StatQueries.h"

#include <QTest>

using StatQueries::StatConditions;

Q_DECLARE_METATYPE(StatConditions)

namespace {

StatConditions none() {
    return {};
}
StatConditions receiptDays(QDate from, QDate to) {
    StatConditions c;
    c.useReceiptDate = true;
    c.beginDate = from;
    c.endDate = to;
    return c;
}
StatConditions receiptNO(const QString& text) {
    StatConditions c;
    c.useReceiptNO = true;
    c.receiptNO = text;
    return c;
}
StatConditions room(const QString& roomNo) {
    StatConditions c;
    c.useRoomNo = true;
    c.roomNo = roomNo;
    return c;
}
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

QDate march(int day) {
    return QDate(2026, 3, day);
}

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
    void receiptsMeetingConditions_data() {
        QTest::addColumn<StatConditions>("conditions");
        QTest::addColumn<QStringList>("numbers");
        const QStringList all{"X1%_", "A002", "A001", "b003"};
        QTest::newRow("no switch: every receipt, newest first") << none() << all;
        QTest::newRow("receipt day keeps 23:59:59") << receiptDays(march(1), march(1)) << QStringList{"A001"};
        QTest::newRow("receipt day keeps 00:00:00") << receiptDays(march(2), march(2)) << QStringList{"A002"};
        QTest::newRow("receipt range")
            << receiptDays(QDate(2026, 2, 28), march(2)) << QStringList{"A002", "A001", "b003"};
        QTest::newRow("receipt range backwards") << receiptDays(march(2), march(1)) << QStringList{};
        QTest::newRow("number in another case") << receiptNO("a00") << QStringList{"A002", "A001"};
        QTest::newRow("number upper for lower") << receiptNO("B0") << QStringList{"b003"};
        QTest::newRow("percent is no wildcard") << receiptNO("%") << QStringList{"X1%_"};
        QTest::newRow("underscore is no wildcard") << receiptNO("A_0") << QStringList{};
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
        StatConditions both = payee("张三");
        both.useRoomNo = true;
        both.roomNo = "101";
        QTest::newRow("payee and room") << both << QStringList{"A001"};
        StatConditions three = receiptDays(QDate(2026, 2, 28), march(1));
        three.usePayee = true;
        three.payee = "李四";
        QTest::newRow("range and payee: none") << three << QStringList{};
        StatConditions off = room("999");
        off.useRoomNo = false;
        QTest::newRow("an unticked switch does not filter") << off << all;
    }
    void receiptsMeetingConditions() {
        QFETCH(StatConditions, conditions);
        QFETCH(QStringList, numbers);
        const QVector<QStringList> rows = StatQueries::ReceiptStatistics(conditions);
        QCOMPARE(column(rows, 1), numbers);
        QVERIFY(StatQueries::IsTotalRow(rows.last()));
        QCOMPARE(rows.last().value(1), QString::number(numbers.size()));
        // The sales statistics take the same receipts.
        int receipts = 0;
        for (const QStringList& row : StatQueries::SaleStatistics(conditions))
            if (!StatQueries::IsTotalRow(row))
                receipts += row.value(4).toInt();
        QCOMPARE(receipts, numbers.size());
        QVERIFY(script->messages.isEmpty());
    }

    void receiptRowsAndTotal() {
        const QVector<QStringList> rows = StatQueries::ReceiptStatistics(none());
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[2], (QStringList{"3", "A001", "2026-03-01 23:59:59", "101", "2026-03-01 14:00:00",
                                       "2026-03-02 12:00:00", "200.00", "张三", "续住"}));
        QCOMPARE(column(rows, 0), (QStringList{"1", "2", "3", "4"}));
        QCOMPARE(rows.last(), (QStringList{"合计", "4", "", "", "", "", "730.25", "", ""}));
    }

    void salesPerRoom() {
        // Deposit "abc" and "" count as 0; 101 holds 200 + 150, the highest sum, first.
        const QVector<QStringList> rows = StatQueries::SaleStatistics(none());
        const QVector<QStringList> expected{{"1", "101", "350.00", "100.00", "2", "175.00"},
                                            {"2", "102", "300.00", "50.50", "1", "300.00"},
                                            {"3", "203", "80.25", "0.00", "1", "80.25"},
                                            {"合计", "", "730.25", "150.50", "4", "182.56"}};
        QCOMPARE(rows, expected);
    }

    void salesRoomsIgnoreLetterCase() {
        fixture->execRaw("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, RoomNo, Deposit, Total) values "
                         "('C1', '2026-04-01 10:00:00', 'a8', '5', 10), ('C2', '2026-04-01 11:00:00', 'A8', "
                         "' 7 ', 20)");
        const QVector<QStringList> rows =
            StatQueries::SaleStatistics(receiptDays(QDate(2026, 4, 1), QDate(2026, 4, 1)));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].mid(2), (QStringList{"30.00", "12.00", "2", "15.00"}));
    }

    void emptyResult() {
        const StatConditions nothing = room("none");
        QCOMPARE(StatQueries::ReceiptStatistics(nothing),
                 (QVector<QStringList>{{"合计", "0", "", "", "", "", "0.00", "", ""}}));
        QCOMPARE(StatQueries::SaleStatistics(nothing),
                 (QVector<QStringList>{{"合计", "", "0.00", "0.00", "0", "0.00"}}));
    }

    void amountOfStoredText_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<double>("amount");
        QTest::newRow("whole") << QByteArray("12") << 12.0;
        QTest::newRow("blanks around") << QByteArray(" 12.5 ") << 12.5;
        QTest::newRow("negative") << QByteArray("-3") << -3.0;
        QTest::newRow("empty") << QByteArray("") << 0.0;
        QTest::newRow("letters") << QByteArray("abc") << 0.0;
        QTest::newRow("number then letters") << QByteArray("12abc") << 0.0;
        QTest::newRow("two points") << QByteArray("1.2.3") << 0.0;
        QTest::newRow("nan") << QByteArray("nan") << 0.0;
        QTest::newRow("infinity") << QByteArray("inf") << 0.0;
    }
    void amountOfStoredText() {
        QFETCH(QByteArray, stored);
        QFETCH(double, amount);
        QCOMPARE(StatQueries::AmountOf(stored), amount);
    }

    void chartPointsFromRows() {
        const QVector<QStringList> rows = StatQueries::ReceiptStatistics(none());
        const auto byDay = StatQueries::ReceiptTotalsByPeriod(rows);
        QCOMPARE(byDay.period, StatQueries::Period::Day);
        QCOMPARE(byDay.points.size(), 6); // 02-28 to 03-05, the days between without receipts too
        QCOMPARE(byDay.points.first().label, QString("02-28"));
        QCOMPARE(byDay.points.first().tip, QString("2026-02-28"));
        QCOMPARE(byDay.points.last().label, QString("03-05"));
        QCOMPARE(byDay.points[1].value, 200.0);
        QCOMPARE(byDay.points[3].value, 0.0);
        const auto byRoom = StatQueries::ReceiptTotalsByRoom(rows);
        QCOMPARE(byRoom.size(), 3);
        QCOMPARE(byRoom.first().label, QString("101"));
        QCOMPARE(byRoom.first().value, 350.0);
        const auto sales = StatQueries::SaleTotalsByRoom(StatQueries::SaleStatistics(none()));
        QCOMPARE(sales.size(), 3);
        QCOMPARE(sales.last().value, 80.25);
    }

    void periodsByRange_data() {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstLabel");
        QTest::newRow("one day") << march(5) << march(5) << int(StatQueries::Period::Day) << 1 << "03-05";
        QTest::newRow("62 days") << march(1) << march(1).addDays(61) << int(StatQueries::Period::Day) << 62
                                 << "03-01";
        // 2026-03-01 is a Sunday: its week starts on Monday 02-23.
        QTest::newRow("63 days") << march(1) << march(1).addDays(62) << int(StatQueries::Period::Week) << 10
                                 << "02-23";
        QTest::newRow("26 weeks") << march(2) << march(2).addDays(26 * 7 - 1)
                                  << int(StatQueries::Period::Week) << 26 << "03-02";
        QTest::newRow("14 months") << QDate(2025, 1, 31) << QDate(2026, 2, 1)
                                   << int(StatQueries::Period::Month) << 14 << "2025-01";
    }
    // Receipts on the first and the last day only: the periods between are there, empty.
    void periodsByRange() {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(int, period);
        QFETCH(int, count);
        QFETCH(QString, firstLabel);
        const auto row = [](const QDate& day, const QString& total) {
            return QStringList{"1", "N", day.toString("yyyy-MM-dd") + " 10:00:00", "101", "", "", total,
                               "",  ""};
        };
        const auto totals = StatQueries::ReceiptTotalsByPeriod({row(last, "2.50"),
                                                                row(first, "1.25"),
                                                                row(first, "1.00"),
                                                                {"合计", "3", "", "", "", "", "4.75"}});
        QCOMPARE(int(totals.period), period);
        QCOMPARE(totals.points.size(), count);
        QCOMPARE(totals.points.first().label, firstLabel);
        QCOMPARE(totals.points.first().value, first == last ? 4.75 : 2.25);
        QCOMPARE(totals.points.last().value, first == last ? 4.75 : 2.5);
        double sum = 0;
        for (const auto& p : totals.points)
            sum += p.value;
        QCOMPARE(sum, 4.75);
    }
};

QTEST_MAIN(TestStatQueries)
#include "tst_statqueries.moc"
