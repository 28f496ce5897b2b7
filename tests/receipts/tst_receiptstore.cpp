// Receipts written to and read from the database without a window: the collected record, the stored
// values, the one-transaction writer, the duplicate test and the history's ranges.
#include "data/ADOHelper.h"
#include "data/ResultSet.h"
#include "receipts/ReceiptLists.h"
#include "receipts/ReceiptStore.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"

#include <QtTest>

using namespace ReceiptStore;
using namespace Qt::StringLiterals;

namespace {

ReceiptInput sampleInput(const QString& number = u"A0001"_s) {
    ReceiptInput in;
    in.receiptNO = number;
    in.roomNo = u" 101 "_s; // the header is stored untrimmed
    in.deposit = u"200"_s;
    in.checkInDate = u"2016-08-28"_s;
    in.checkInTime = u"14:00"_s;
    in.checkOutDate = u"2016-08-29"_s;
    in.checkOutTime = u"12:00"_s;
    in.payee = u"管理员"_s;
    in.total = u"360.00"_s;
    in.totalBig = u"叁佰陆拾零元零角零分"_s;
    in.remark = u"O'Brien 的备注"_s;
    return in;
}

QStringList row(const TestFixture& f, const QString& columns, const QString& where) {
    QStringList values;
    for (const QString& column : columns.split(u','))
        values << f.queryRaw(u"select "_s + column + u" from tb_ReceiptMain where "_s + where).value(0);
    return values;
}

bool store(const TReceipt& receipt, const QVector<TGuest>& guests, const QString& replacing = {}) {
    ReceiptWriter writer;
    if (!replacing.isNull())
        writer.DeleteReceipt(replacing);
    writer.InsertReceiptMain(receipt);
    writer.InsertReceiptDetails(guests);
    return writer.Commit();
}

const QString kRefuseGuest = u"CREATE TRIGGER refuse_guest BEFORE INSERT ON tb_ReceiptDetail "
                             "WHEN NEW.Name = '拒绝' BEGIN SELECT RAISE(ABORT, 'refused'); END;"_s;

} // namespace

class TestReceiptStore : public QObject {
    Q_OBJECT

private slots:
    void init() { script = &DialogScript::Install(); }

    void storedValues() {
        TestFixture f;
        const QDateTime now(QDate(2016, 8, 28), QTime(9, 5, 7));
        const TReceipt r = CollectReceipt(sampleInput(), now);
        QCOMPARE(r.Total, u"360.00"_s); // unquoted: the one numeric column
        QVERIFY(store(r, {}));
        QCOMPARE(
            row(f, u"ReceiptNO,ReceiptDate,RoomNo,Deposit,CheckIn,CheckOut,Payee,Remark"_s, u"1=1"_s),
            (QStringList{u"A0001"_s, u"2016-08-28 09:05:07"_s, u" 101 "_s, u"200"_s, u"2016-08-28 14:00:00"_s,
                         u"2016-08-29 12:00:00"_s, u"管理员"_s, u"O'Brien 的备注"_s}));
        QCOMPARE(f.queryRaw(u"select typeof(Total) || ' ' || Total from tb_ReceiptMain"_s),
                 QStringList{u"real 360.0"_s});
        QCOMPARE(row(f, u"TotalBig,TotalBig1,TotalBig2,TotalBig3,TotalBig4,TotalBig5,TotalBig6,TotalBig9"_s,
                     u"1=1"_s),
                 (QStringList{u"叁佰陆拾零元零角零分"_s, u"零"_s, u"零"_s, u"零"_s, u"陆"_s, u"叁"_s, u""_s,
                              u""_s}));
        QVERIFY(script->messages.isEmpty());
    }

    void negativeTotalPutsTheYuanSignAboveItsHighestDigit() {
        ReceiptInput in = sampleInput();
        in.total = u"-12.50"_s;
        in.totalBig = u"负壹拾贰元伍角零分"_s;
        const TReceipt r = CollectReceipt(in, QDateTime::currentDateTime());
        QCOMPARE((QStringList{r.TotalBig1, r.TotalBig2, r.TotalBig3, r.TotalBig4, r.TotalBig5, r.TotalBig6}),
                 (QStringList{u"'零'"_s, u"'伍'"_s, u"'贰'"_s, u"'壹'"_s, u"'￥'"_s, u"''"_s}));
    }

    void guestLines() {
        TestFixture f;
        const QVector<QStringList> lines{
            {u" 张三 "_s, u" 138 "_s, u"ID1"_s, u"浙A1"_s, u"杭州"_s, u"是"_s},
            {u"   "_s, u"139"_s, u"ID2"_s, u""_s, u""_s,
             u""_s}, // a blank name is no guest, whatever else it holds
            {u"李四"_s, u""_s, u""_s, u""_s, u"O'Hare"_s, u"随便"_s},
            {},
            {u"王五"_s},
        };
        const TReceipt r = CollectReceipt(sampleInput(), QDateTime::currentDateTime());
        const QVector<TGuest> guests = CollectGuests(lines, r.ReceiptNO);
        QVERIFY(store(r, guests));
        QCOMPARE(
            f.queryRaw(
                u"select [index] || '|' || ReceiptNO || '|' || Name || '|' || Phone || '|' || Address || "
                "'|' || VIP from tb_ReceiptDetail order by ID"_s),
            (QStringList{u"1|A0001|张三|138|杭州|是"_s, u"3|A0001|李四||O'Hare|随便"_s,
                         u"5|A0001|王五|||"_s}));
    }

    // A receipt is stored with all its guests or not at all; a change keeps the old receipt unless the
    // new one is stored.
    void refusedSaveStoresNothing_data() {
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("badCheckIn"); // else a guest row is refused
        QTest::newRow("add, main row refused") << false << true;
        QTest::newRow("add, guest row refused") << false << false;
        QTest::newRow("change, main row refused") << true << true;
        QTest::newRow("change, guest row refused") << true << false;
    }
    void refusedSaveStoresNothing() {
        QFETCH(bool, change);
        QFETCH(bool, badCheckIn);
        TestFixture f;
        f.execRaw(kRefuseGuest);
        const TReceipt old = CollectReceipt(sampleInput(u"B1"_s), QDateTime::currentDateTime());
        QVERIFY(store(old, CollectGuests({{u"老客人"_s}}, old.ReceiptNO)));

        ReceiptInput in = sampleInput(u"B1"_s);
        if (badCheckIn)
            in.checkInDate = u"2016-13-45"_s;
        const TReceipt r = CollectReceipt(in, QDateTime::currentDateTime());
        const QVector<TGuest> guests =
            CollectGuests({{u"新客人"_s}, {badCheckIn ? u"又一位"_s : u"拒绝"_s}}, r.ReceiptNO);
        QVERIFY(!store(r, guests, change ? u"B1"_s : QString()));

        QCOMPARE(script->messages.size(), 1);
        QVERIFY(script->messages[0].text.startsWith(u"函数名：ExecTransaction"_s));
        QCOMPARE(f.queryRaw(u"select CheckIn from tb_ReceiptMain"_s), QStringList{u"2016-08-28 14:00:00"_s});
        QCOMPARE(f.queryRaw(u"select Name from tb_ReceiptDetail"_s), QStringList{u"老客人"_s});
    }

    void changeReplacesTheRows() {
        TestFixture f;
        const TReceipt old = CollectReceipt(sampleInput(u"C1"_s), QDateTime::currentDateTime());
        QVERIFY(store(old, CollectGuests({{u"甲"_s}, {u"乙"_s}}, old.ReceiptNO)));
        QVERIFY(store(CollectReceipt(sampleInput(u"C2"_s), QDateTime::currentDateTime()), {}));
        ReceiptInput in = sampleInput(u"C1"_s);
        in.roomNo = u"202"_s;
        const TReceipt r = CollectReceipt(in, QDateTime::currentDateTime());
        QVERIFY(store(r, CollectGuests({{u"丙"_s}}, r.ReceiptNO), u"C1"_s));
        QCOMPARE(f.queryRaw(u"select ReceiptNO || RoomNo from tb_ReceiptMain order by ReceiptNO"_s),
                 (QStringList{u"C1202"_s, u"C2 101 "_s}));
        QCOMPARE(f.queryRaw(u"select Name from tb_ReceiptDetail"_s), QStringList{u"丙"_s});
    }

    void deleteStatements() {
        TestFixture f;
        for (const QString& number : {u"D'1"_s, u"D2"_s}) {
            const TReceipt r = CollectReceipt(sampleInput(number), QDateTime::currentDateTime());
            QVERIFY(store(r, CollectGuests({{u"客"_s}, {u"人"_s}}, r.ReceiptNO)));
        }
        f.execRaw(u"insert into tb_Room (RoomNo) values ('101')"_s);
        ReceiptWriter writer;
        writer.DeleteReceipt(u"D'1"_s);
        QVERIFY(writer.Commit());
        QCOMPARE(f.queryRaw(u"select ReceiptNO from tb_ReceiptDetail group by ReceiptNO"_s),
                 QStringList{u"D2"_s});
        QCOMPARE(f.queryRaw(u"select ReceiptNO from tb_ReceiptMain"_s), QStringList{u"D2"_s});
        writer.DeleteAllReceipts();
        QVERIFY(writer.Commit());
        QCOMPARE(f.queryRaw(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"0"_s});
        QCOMPARE(f.queryRaw(u"select count(*) from tb_ReceiptDetail"_s), QStringList{u"0"_s});
        QCOMPARE(f.queryRaw(u"select count(*) from tb_Room"_s),
                 QStringList{u"1"_s}); // other tables untouched
        QVERIFY(script->messages.isEmpty());
    }

    void numberTakenIgnoresLetterCase_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::newRow("same") << u"A0001"_s << u"A0001"_s << true;
        QTest::newRow("other case") << u"a0001"_s << u"A0001"_s << true;
        QTest::newRow("other number") << u"A0001"_s << u"A00011"_s << false;
        QTest::newRow("quote inside") << u"X'y"_s << u"x'Y"_s << true;
        QTest::newRow("trailing blank counts") << u"A0001"_s << u"A0001 "_s << false;
    }
    void numberTakenIgnoresLetterCase() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        TestFixture f;
        QVERIFY(store(CollectReceipt(sampleInput(stored), QDateTime::currentDateTime()), {}));
        QCOMPARE(ReceiptNOExists(CollectReceipt(sampleInput(typed), QDateTime::currentDateTime())), taken);
        QVERIFY(script->messages.isEmpty());
    }

    // Which stored receipt dates a range lists, on a fixed day.
    void ranges_data() {
        QTest::addColumn<int>("range");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("listed");
        const QStringList all{u"2016-07-31 23:59:59"_s, u"2016-08-01 00:00:00"_s, u"2016-08-30 23:59:59"_s,
                              u"2016-08-31 00:00:00"_s, u"2016-08-31 23:59:59"_s, u"2016-09-01 00:00:00"_s};
        QTest::newRow("all") << 0 << QDate(2016, 8, 31) << all;
        QTest::newRow("today") << 1 << QDate(2016, 8, 31)
                               << QStringList{u"2016-08-31 00:00:00"_s, u"2016-08-31 23:59:59"_s};
        QTest::newRow("another day") << 1 << QDate(2016, 8, 30) << QStringList{u"2016-08-30 23:59:59"_s};
        QTest::newRow("this month on its last day") << 2 << QDate(2016, 8, 31) << all.mid(1, 4);
        QTest::newRow("this month on its first day") << 2 << QDate(2016, 8, 1) << all.mid(1, 4);
        QTest::newRow("previous month") << 2 << QDate(2016, 7, 15) << QStringList{all.first()};
    }
    void ranges() {
        QFETCH(int, range);
        QFETCH(QDate, today);
        QFETCH(QStringList, listed);
        TestFixture f;
        int n = 0;
        for (const QString& date :
             {u"2016-07-31 23:59:59"_s, u"2016-08-01 00:00:00"_s, u"2016-08-30 23:59:59"_s,
              u"2016-08-31 00:00:00"_s, u"2016-08-31 23:59:59"_s, u"2016-09-01 00:00:00"_s})
            f.execRaw(u"insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, Total) values ('%1', '%2', 1)"_s
                          .arg(++n)
                          .arg(date));
        ResultSet rows;
        ADOHelper::GetQuery(rows, ReceiptLists::ReceiptListStatement(range, today), ADOHelper::kAccess);
        QStringList dates;
        for (const QStringList& r : ReceiptLists::HistoryRows(rows))
            dates.prepend(r[2]); // the list comes newest number first
        for (QString& d : dates)
            if (d.size() == 10)
                d += u" 00:00:00"_s; // midnight reads back as the date alone
        QCOMPARE(dates, listed);
    }

    void rangeLineAcrossMonthEnds_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("line");
        QTest::newRow("leap February")
            << QDate(2016, 2, 10)
            << u" where ReceiptDate between #2016-02-01 00:00:00# and #2016-02-29 23:59:59#"_s;
        QTest::newRow("December")
            << QDate(2016, 12, 31)
            << u" where ReceiptDate between #2016-12-01 00:00:00# and #2016-12-31 23:59:59#"_s;
    }
    void rangeLineAcrossMonthEnds() {
        QFETCH(QDate, today);
        QFETCH(QString, line);
        QCOMPARE(
            ReceiptLists::ReceiptListStatement(ReceiptLists::MonthsReceipts, today).split(u"\r\n"_s).value(2),
            line);
    }

    // Totals come back as the engine itself writes them, whole amounts included.
    void totalsReadBackAsStored_data() {
        QTest::addColumn<QString>("total");
        for (const char* total : {"360.00", "-5", "0", "0.125", "1e15", "999999999999999", "12.5", "1e-7"})
            QTest::newRow(total) << QString::fromLatin1(total);
    }
    void totalsReadBackAsStored() {
        QFETCH(QString, total);
        TestFixture f;
        f.execRaw(u"insert into tb_ReceiptMain (ReceiptNO, Total) values ('T', %1)"_s.arg(total));
        ResultSet rows;
        ADOHelper::GetQuery(rows, u" select * from tb_ReceiptMain"_s, ADOHelper::kAccess);
        QCOMPARE(rows.fieldAsString(u"Total"_s),
                 f.queryRaw(u"select cast(Total as text) from tb_ReceiptMain"_s).value(0));
        QCOMPARE(rows.fieldAsFloat(u"Total"_s), total.toDouble());
    }

    void historyRowsShowTheStoredTexts() {
        TestFixture f;
        f.execRaw(
            u"insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, RoomNo, CheckIn, CheckOut, Total, Deposit, "
            "Payee, Remark) values ('N1', '2016-08-28 10:00:00', '101', '2016-08-28 00:00:00', "
            "'2016-08-29 12:00:00', 360, '200.5', '张三', '备注'), ('N2', '2016-08-28 11:00:00', '', "
            "'2016-08-28 14:00:00', '2016-08-28 14:00:00', 0.125, '', '', '')"_s);
        ResultSet rows;
        ADOHelper::GetQuery(rows, ReceiptLists::ReceiptListStatement(0, QDate::currentDate()),
                            ADOHelper::kAccess);
        const QVector<QStringList> list = ReceiptLists::HistoryRows(rows);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[1],
                 (QStringList{u"2"_s, u"N1"_s, u"2016-08-28 10:00:00"_s, u"101"_s, u"2016-08-28"_s,
                              u"2016-08-29 12:00:00"_s, u"360.00"_s, u"200.5"_s, u"张三"_s, u"备注"_s}));
        QCOMPARE(list[0][0], u"1"_s);
        QCOMPARE(list[0][6], u"0.13"_s);
    }

private:
    DialogScript* script = nullptr;
};

QTEST_MAIN(TestReceiptStore)
#include "tst_receiptstore.moc"
