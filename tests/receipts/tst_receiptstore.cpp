// Receipts written to and read from the database without a window: the collected record, the stored
// values, the one-transaction writer, the duplicate test, unique numbers (two programs adding at once
// included) and the history's ranges. Run with "--add-receipts <program folder> <count>" the executable
// is the second program: it adds receipts as the editor does, each under the number the counter shows.
#include "core/AppErrors.h"
#include "data/ADOHelper.h"
#include "data/AppPaths.h"
#include "data/JetSql.h"
#include "data/ResultSet.h"
#include "data/Settings.h"
#include "data/SqliteFile.h"
#include "receipts/ReceiptLists.h"
#include "receipts/ReceiptNumbering.h"
#include "receipts/ReceiptStore.h"
#include "tests/support/DialogScript.h"
#include "tests/support/SampleReceipt.h"
#include "tests/support/TestFixture.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

using namespace ReceiptStore;
using namespace Qt::StringLiterals;

namespace {

// Gives a complete input that a test then changes in the one field it is about. It holds no guest
// lines, so tests that need guests add their own.
ReceiptInput sampleInput(const QString& number = u"A0001"_s) {
    ReceiptInput in = SampleReceiptInput(number);
    in.roomNo = u" 101 "_s; // the header is stored untrimmed
    return in;
}

// Runs one query per column and takes the first row's value. When no row matches, the list holds
// empty strings and does not get shorter, so a missing row shows up as a failed comparison. The
// list of columns is split at commas, so a column may not contain one.
QStringList row(const TestFixture& f, const QString& columns, const QString& where) {
    QStringList values;
    for (const QString& column : columns.split(u','))
        values << f.queryRaw(u"select "_s + column + u" from tb_ReceiptMain where "_s + where).value(0);
    return values;
}

// Takes the input by value, so the caller's record stays as it was.
ReceiptInput withGuests(ReceiptInput in, const QVector<QStringList>& guests) {
    in.guests = guests;
    return in;
}

// Adds the receipt, or changes the stored one replacing, as the editor's buttons do.
bool store(const ReceiptInput& in, const QString& replacing = {},
           const QDateTime& now = QDateTime::currentDateTime()) {
    // A null string means add, while an empty string that is not null would count as a change.
    // Only the flag is returned, so tests that look at the refusal or the number given call
    // AddReceipt or ChangeReceipt themselves.
    return (replacing.isNull() ? AddReceipt(in, now) : ChangeReceipt(replacing, in, now)).stored;
}

// Sets the numbers to an R and a running part without a date. The running part is kept as text and
// its leading zeros set the width: with "0003" the next number is R0003 and the counter goes on to
// "0004".
void setNumbering(const QString& running) {
    Settings::Write(Settings::ReceiptNOPreCustom, u"R"_s);
    Settings::Write(Settings::ReceiptNOPreDate, u"0"_s);
    Settings::Write(Settings::ReceiptNOBeginNum, running);
}

// The guest line lets a test check that the detail row carries the number the receipt was finally
// stored under.
ReceiptInput inputWithGuest(const QString& number, const QString& guest = u"客人"_s) {
    ReceiptInput in = sampleInput(number);
    in.guests = {{guest, u"138"_s}};
    return in;
}

// The second program: count adds, each under the number the counter shows when it starts. Prints how
// many were stored; an add refused because the other program held the database too long is no error
// here (the clerk is told and stores again), a refusal for any other reason is.
int addReceiptsAsSecondProgram(const QString& programFolder, int count) {
    // The script has to be in place before the first add, since this process has nobody to answer
    // a message and a real dialog would hold it up for good.
    DialogScript& script = DialogScript::Install();
    AppPaths::SetProgramFolder(programFolder);
    int stored = 0;
    for (int i = 0; i < count; ++i) {
        // Drops the messages of the add before, so that the test for a locked database below looks
        // at this add alone.
        script.clear();
        // The number is read before the add begins, so the other program can take it in between.
        // That is the case wanted here: AddReceipt then has to find another number.
        const SaveOutcome outcome =
            AddReceipt(inputWithGuest(ReceiptNumbering::GetReceiptNO()), QDateTime::currentDateTime());
        if (outcome.stored)
            ++stored;
        else if (!script.texts().join(u'|').contains(u"database is locked"_s))
            return 1;
    }
    // The test that started this process reads the count from standard output. It is printed only
    // after all adds were made, and endl flushes it before the process ends.
    QTextStream(stdout) << stored << Qt::endl;
    return 0;
}

} // namespace

// Tests that touch the database build a TestFixture of their own, so no stored row or counter
// passes from one to the next. Most also check the recorded messages: an empty list means that the
// database layer had nothing to report.
class TestReceiptStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { LANTING_REQUIRE_TEST_ENGINE(); }
    // QtTest calls this before each test function and each of its data rows, so script is set
    // whenever a test reads it.
    void init() { script = &DialogScript::Install(); }

    void storedValues() {
        TestFixture f;
        // A fixed time with single-digit parts shows that the stored text is padded with zeros:
        // 9:05:07 becomes 09:05:07.
        const QDateTime now(QDate(2016, 8, 28), QTime(9, 5, 7));
        QVERIFY(store(sampleInput(), {}, now));
        // The condition 1=1 takes the one row there is. The remark holds an apostrophe, which has
        // to come back as typed.
        QCOMPARE(
            row(f, u"ReceiptNO,ReceiptDate,RoomNo,Deposit,CheckIn,CheckOut,Payee,Remark"_s, u"1=1"_s),
            (QStringList{u"A0001"_s, u"2016-08-28 09:05:07"_s, u" 101 "_s, u"200"_s, u"2016-08-28 14:00:00"_s,
                         u"2016-08-29 12:00:00"_s, u"管理员"_s, u"O'Brien 的备注"_s}));
        // Stored as a number, not as the text typed.
        QCOMPARE(f.queryRaw(u"select "_s + TestFixture::TypedNumber(u"Total"_s) + u" from tb_ReceiptMain"_s),
                 QStringList{u"real 360.0"_s});
        // TotalBig1 is the second decimal and each further column one place higher. The digits of
        // 360.00 therefore read 零, 零, 零, 陆, 叁 from column 1 to column 5, and the places above the
        // highest digit are stored empty.
        QCOMPARE(row(f, u"TotalBig,TotalBig1,TotalBig2,TotalBig3,TotalBig4,TotalBig5,TotalBig6,TotalBig9"_s,
                     u"1=1"_s),
                 (QStringList{u"叁佰陆拾零元零角零分"_s, u"零"_s, u"零"_s, u"零"_s, u"陆"_s, u"叁"_s, u""_s,
                              u""_s}));
        QVERIFY(script->messages.isEmpty());
    }

    // Looks at the collected record alone, without a database. For -12.50 the places from the
    // lowest are 零, 伍, 贰 and 壹, the fifth holds ￥ and the sixth stays empty. The minus appears
    // only in the written-out amount, as 负.
    void negativeTotalPutsTheYuanSignAboveItsHighestDigit() {
        ReceiptInput in = sampleInput();
        in.total = u"-12.50"_s;
        const Receipt r = CollectReceipt(in, QDateTime::currentDateTime());
        QCOMPARE(r.totalBig(), u"负壹拾贰元伍角零分"_s);
        QCOMPARE((QStringList{r.totalBigPlace(1), r.totalBigPlace(2), r.totalBigPlace(3), r.totalBigPlace(4),
                              r.totalBigPlace(5), r.totalBigPlace(6)}),
                 (QStringList{u"零"_s, u"伍"_s, u"贰"_s, u"壹"_s, u"￥"_s, u""_s}));
    }

    void guestLines() {
        TestFixture f;
        // Five lines, of which the second and fourth are no guests. The lists may be shorter than
        // six fields, as in the last line, and the fields that are missing count as empty.
        const QVector<QStringList> lines{
            {u" 张三 "_s, u" 138 "_s, u"ID1"_s, u"浙A1"_s, u"杭州"_s, u"是"_s},
            {u"   "_s, u""_s, u" "_s, u""_s, u""_s,
             u"否"_s}, // a blank name with nothing but a VIP pick is no guest
            {u"李四"_s, u""_s, u""_s, u""_s, u"O'Hare"_s, u"随便"_s},
            {},
            {u"王五"_s},
        };
        QVERIFY(store(withGuests(sampleInput(), lines)));
        // The index is the line's place in the input, so the lines passed over leave gaps: 1, 3,
        // 5. Joining a NULL would make the whole text NULL, so the last expected row also shows
        // that missing fields are stored as empty text.
        QCOMPARE(
            f.queryRaw(
                u"select \"index\" || '|' || ReceiptNO || '|' || Name || '|' || Phone || '|' || Address || "
                "'|' || VIP from tb_ReceiptDetail order by ID"_s),
            (QStringList{u"1|A0001|张三|138|杭州|是"_s, u"3|A0001|李四||O'Hare|随便"_s,
                         u"5|A0001|王五|||"_s}));
    }

    // The charge and days go with the receipt, as numbers typed; what is no number is kept as not known.
    void chargeAndDaysStored_data() {
        // The sign ∅ stands for a NULL in the database. It keeps a value that is not known apart
        // from an empty text or a zero.
        QTest::addColumn<QString>("charge");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("stored");
        QTest::newRow("typed") << u"188"_s << u"2"_s << u"188|2"_s;
        // The surrounding blanks go, but the third decimal stays: these two values are not rounded
        // to two decimals as the total is.
        QTest::newRow("blanks and a fraction") << u" 99.995 "_s << u"1.5"_s << u"99.995|1.5"_s;
        QTest::newRow("not known") << u""_s << u""_s << u"∅|∅"_s;
        QTest::newRow("no numbers") << u"."_s << u"abc"_s << u"∅|∅"_s;
        // The apostrophe sits in the charge, so the charge alone becomes not known, and the days
        // beside it are still stored.
        QTest::newRow("quote") << u"1'0"_s << u"2"_s << u"∅|2"_s;
    }
    void chargeAndDaysStored() {
        QFETCH(QString, charge);
        QFETCH(QString, days);
        QFETCH(QString, stored);
        TestFixture f;
        ReceiptInput in = sampleInput(u"D1"_s);
        in.charge = charge;
        in.days = days;
        QVERIFY(store(in));
        // Without coalesce a single NULL would turn the joined text into NULL and hide the other
        // value.
        const QString both =
            u"select coalesce(Charge, '∅') || '|' || coalesce(Days, '∅') from tb_ReceiptMain"_s;
        QCOMPARE(f.queryRaw(both), QStringList{stored});
        // The receipt was stored as D1 and is read as d1, so the lookup disregards letter case. A
        // NULL comes back as an empty string: a stored "∅|2" reads as "|2".
        const StoredAmounts read = ReadAmounts(u"d1"_s);
        QCOMPARE(read.charge + u'|' + read.days, QString(stored).replace(u"∅"_s, QString()));
        // A change stores them anew.
        in.charge = u"120"_s;
        in.days = u"3"_s;
        // Both values go from whatever the row held to 120 and 3, so in the rows that began with
        // NULL this also shows that a change can fill in a missing amount.
        QVERIFY(store(in, u"D1"_s));
        QCOMPARE(f.queryRaw(both), QStringList{u"120|3"_s});
        QVERIFY(script->messages.isEmpty());
    }

    // A line with data but no name is refused by both flows before anything is stored.
    void namelessLineRefused_data() {
        QTest::addColumn<bool>("change");
        QTest::newRow("add") << false;
        QTest::newRow("change") << true;
    }
    void namelessLineRefused() {
        QFETCH(bool, change);
        TestFixture f;
        QVERIFY(store(withGuests(sampleInput(u"E1"_s), {{u"甲"_s}})));
        // A change edits E1 itself and an add uses the free number E2, so the number cannot be the
        // reason for the refusal. The third line has a name of blanks and a tab but a plate, which
        // makes it a line with data.
        const ReceiptInput in = withGuests(sampleInput(change ? u"E1"_s : u"E2"_s),
                                           {{u"乙"_s}, {}, {u" \t "_s, u""_s, u""_s, u"浙A1"_s}});
        const SaveOutcome outcome = change ? ChangeReceipt(u"E1"_s, in, QDateTime::currentDateTime())
                                           : AddReceipt(in, QDateTime::currentDateTime());
        QVERIFY(!outcome.stored);
        QCOMPARE(outcome.refusal, u"第 3 行客人没有姓名"_s);
        // E2 must not appear, and E1 must still have its first guest, who would be gone if a
        // change deleted the old rows before checking the new ones.
        QCOMPARE(f.queryRaw(u"select ReceiptNO from tb_ReceiptMain"_s), QStringList{u"E1"_s});
        QCOMPARE(f.queryRaw(u"select Name from tb_ReceiptDetail"_s), QStringList{u"甲"_s});
    }

    // Room, remark and guest fields are stored as one line; the header stays untrimmed.
    void singleLineFieldsStoredAsOneLine() {
        TestFixture f;
        // The plate literal is split after \x01 because a hex escape takes in every hex digit that
        // follows. Written in one piece, the A would become part of the escape.
        ReceiptInput in = withGuests(sampleInput(u"F1"_s), {{u"黄\t磊\n"_s, u"138\r\n0"_s, u""_s,
                                                             u"浙\x01"
                                                             u"A"_s,
                                                             u"杭州\u2028西湖"_s, u"是"_s}});
        in.roomNo = u" 1\t01 "_s;
        in.remark = u"含早\n押金"_s;
        QVERIFY(store(in));
        // A tab or line break inside the text becomes a blank. The blanks around the room number
        // stay, so " 1", a tab and "01 " give " 1 01 ".
        QCOMPARE(row(f, u"RoomNo,Remark"_s, u"1=1"_s), (QStringList{u" 1 01 "_s, u"含早 押金"_s}));
        // Each control character is replaced by one blank of its own, so the carriage return and
        // line feed in the phone number leave two. Guest fields are trimmed as well, which is why
        // the name loses its final line break.
        QCOMPARE(f.queryRaw(u"select Name || '|' || Phone || '|' || PlateNo || '|' || Address from "
                            "tb_ReceiptDetail"_s),
                 QStringList{u"黄 磊|138  0|浙 A|杭州 西湖"_s});
    }

    // A receipt is stored with all its guests or not at all; a change keeps the old receipt unless the
    // new one is stored.
    void refusedSaveStoresNothing_data() {
        // The rows cross the two flows with the two places where the database can refuse: the main
        // row itself, or a guest row that follows it.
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
        // Makes the database refuse any guest of that name. The rule is set before the first
        // receipt is stored, which goes through because its guest has another name.
        f.refuseRows(u"insert"_s, u"tb_ReceiptDetail"_s, u"NEW.Name = '拒绝'"_s);
        QVERIFY(store(withGuests(sampleInput(u"B1"_s), {{u"老客人"_s}})));

        // The guest to be refused is the second one, so the main row and one good guest come
        // before the failure and have to be undone with it.
        ReceiptInput in =
            withGuests(sampleInput(u"B1"_s), {{u"新客人"_s}, {badCheckIn ? u"又一位"_s : u"拒绝"_s}});
        // Month 13 makes the database refuse the main row. The text passes the checks made before
        // the statements run, otherwise there would be a refusal and no message.
        if (badCheckIn)
            in.checkInDate = u"2016-13-45"_s;
        QVERIFY(!store(in, change ? u"B1"_s : QString()));

        // Exactly one message, and it comes from the transaction: the failure was met while the
        // statements ran and reported once.
        QCOMPARE(script->messages.size(), 1);
        QVERIFY(script->messages[0].text.startsWith(u"函数名：ExecTransaction"_s));
        // One CheckIn and one guest are left, both from the first store. A half-stored add would
        // show a second row, and a half-done change would have lost the old one.
        QCOMPARE(f.queryRaw(u"select CheckIn from tb_ReceiptMain"_s), QStringList{u"2016-08-28 14:00:00"_s});
        QCOMPARE(f.queryRaw(u"select Name from tb_ReceiptDetail"_s), QStringList{u"老客人"_s});
    }

    // A change swaps the main row and all guest rows of one number. Two guests become one, and the
    // neighbouring receipt C2 must stay as it is.
    void changeReplacesTheRows() {
        TestFixture f;
        QVERIFY(store(withGuests(sampleInput(u"C1"_s), {{u"甲"_s}, {u"乙"_s}})));
        QVERIFY(store(sampleInput(u"C2"_s)));
        ReceiptInput in = withGuests(sampleInput(u"C1"_s), {{u"丙"_s}});
        in.roomNo = u"202"_s;
        QVERIFY(store(in, u"C1"_s));
        // Number and room are joined without a sign between them: C1 with room 202 reads C1202,
        // and C2 still has its untrimmed " 101 ".
        QCOMPARE(f.queryRaw(u"select ReceiptNO || RoomNo from tb_ReceiptMain order by ReceiptNO"_s),
                 (QStringList{u"C1202"_s, u"C2 101 "_s}));
        // C2 was stored without guests, so the only guest left must be the new one of C1.
        QCOMPARE(f.queryRaw(u"select Name from tb_ReceiptDetail"_s), QStringList{u"丙"_s});
    }

    void deleteStatements() {
        TestFixture f;
        // The first number contains an apostrophe, so the delete works only if the number is
        // quoted properly. Two guests each make sure that all detail rows go and not just the
        // first.
        for (const QString& number : {u"D'1"_s, u"D2"_s})
            QVERIFY(store(withGuests(sampleInput(number), {{u"客"_s}, {u"人"_s}})));
        f.execRaw(u"insert into tb_Room (RoomNo) values ('101')"_s);
        ReceiptWriter writer;
        writer.DeleteReceipt(u"D'1"_s);
        QVERIFY(writer.Commit());
        // Grouping folds the two guest rows of D2 into one line, so the result lists which
        // receipts still have guests.
        QCOMPARE(f.queryRaw(u"select ReceiptNO from tb_ReceiptDetail group by ReceiptNO"_s),
                 QStringList{u"D2"_s});
        QCOMPARE(f.queryRaw(u"select ReceiptNO from tb_ReceiptMain"_s), QStringList{u"D2"_s});
        // The same writer takes a second batch after its Commit, this time to empty both receipt
        // tables.
        writer.DeleteAllReceipts();
        QVERIFY(writer.Commit());
        QCOMPARE(f.queryRaw(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"0"_s});
        QCOMPARE(f.queryRaw(u"select count(*) from tb_ReceiptDetail"_s), QStringList{u"0"_s});
        QCOMPARE(f.queryRaw(u"select count(*) from tb_Room"_s),
                 QStringList{u"1"_s}); // other tables untouched
        QVERIFY(script->messages.isEmpty());
    }

    // The data rows name a stored number and a typed one and say whether the two count as the
    // same.
    void numberTakenIgnoresLetterCase_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::newRow("same") << u"A0001"_s << u"A0001"_s << true;
        QTest::newRow("other case") << u"a0001"_s << u"A0001"_s << true;
        QTest::newRow("other number") << u"A0001"_s << u"A00011"_s << false;
        QTest::newRow("quote inside") << u"X'y"_s << u"x'Y"_s << true;
        QTest::newRow("trailing blank trimmed") << u"A0001"_s << u"A0001 "_s << true;
    }
    void numberTakenIgnoresLetterCase() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        TestFixture f;
        QVERIFY(store(sampleInput(stored)));
        // A number that is taken does not make the add fail. The receipt is stored under another
        // number, and the number returned is what tells the caller.
        const SaveOutcome outcome = AddReceipt(sampleInput(typed), QDateTime::currentDateTime());
        QVERIFY(outcome.stored);
        QCOMPARE(outcome.receiptNO != typed, taken);
        QVERIFY(script->messages.isEmpty());
    }

    // A new receipt never takes a number that is stored already, its letter case disregarded.
    void addFindsAFreeNumber_data() {
        // Each row gives the numbers stored, the number typed and the counter, then the number the
        // receipt must get and where the counter must stand afterwards.
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QString>("savedAs");
        QTest::addColumn<QString>("counterAfter");
        // The typed number is free and is used, yet the counter moves on from 0002 to 0003: each
        // stored add advances it, whether its number was taken or not.
        QTest::newRow("free typed number")
            << QStringList{u"R0001"_s} << u"X9"_s << u"0002"_s << u"X9"_s << u"0003"_s;
        // R0001 is taken, so the counter's number R0003 is used and the counter goes to 0004.
        QTest::newRow("typed number taken")
            << QStringList{u"R0001"_s, u"R0002"_s} << u"R0001"_s << u"0003"_s << u"R0003"_s << u"0004"_s;
        // The counter starts at a number in use and has to step on: R0005 is taken, R0006 is taken
        // as r0006, R0007 is free. The counter ends at 0008.
        QTest::newRow("counter points at taken numbers")
            << QStringList{u"R0001"_s, u"R0005"_s, u"r0006"_s} << u"R0001"_s << u"0005"_s << u"R0007"_s
            << u"0008"_s;
        // The full-width letters are read as plain ones, giving RA1, which is the stored Ra1 in
        // another case. The counter then passes the taken R0004, uses R0005 and ends at 0006.
        QTest::newRow("taken in full-width letters")
            << QStringList{u"Ra1"_s, u"R0004"_s} << u"ＲＡ1"_s << u"0004"_s << u"R0005"_s << u"0006"_s;
    }
    void addFindsAFreeNumber() {
        QFETCH(QStringList, stored);
        QFETCH(QString, typed);
        QFETCH(QString, counter);
        QFETCH(QString, savedAs);
        QFETCH(QString, counterAfter);
        TestFixture f;
        // These rows are written straight to the table, because AddReceipt would move the counter
        // and could store a number other than the one the case needs.
        for (const QString& number : stored)
            f.execRaw(u"insert into tb_ReceiptMain (ReceiptNO, Total) values ('%1', 1)"_s.arg(number));
        setNumbering(counter);
        const SaveOutcome outcome = AddReceipt(inputWithGuest(typed), QDateTime::currentDateTime());
        QVERIFY(outcome.stored);
        QCOMPARE(outcome.receiptNO, savedAs);
        // Ordering by ID gives the order of writing, so the new receipt must be last and the
        // earlier numbers unchanged.
        QCOMPARE(f.queryRaw(u"select ReceiptNO from tb_ReceiptMain order by ID"_s),
                 stored + QStringList{savedAs});
        // The guest row has to carry the number finally given. With the typed one it would hang on
        // another receipt.
        QCOMPARE(f.queryRaw(u"select ReceiptNO || Name from tb_ReceiptDetail"_s),
                 QStringList{savedAs + u"客人"_s});
        QCOMPARE(ReceiptNumbering::ReadBeginNum(), counterAfter);
        QVERIFY(script->messages.isEmpty());
    }

    // What stops an add stores nothing and says why.
    void addRefused_data() {
        QTest::addColumn<QString>("counter");
        QTest::addColumn<bool>("readOnlyConfig");
        QTest::addColumn<QString>("refusal");
        // The typed number is taken, so the counter is needed, and a counter that is no whole
        // number cannot give one.
        QTest::newRow("counter no number") << u"12x"_s << false << u"'12x' 不是有效的整数值"_s;
        // The counter's own number and the 1000 after it are tried, which for 0001 is R0001 to
        // R1001. The test fills exactly these 1001 numbers.
        QTest::newRow("no free number") << u"0001"_s << false << u"其后 1000 个编号也都已被使用"_s;
        // Nothing is stored beforehand in this case, so the typed number is free. The add must
        // still fail, because the counter cannot be moved on.
        QTest::newRow("Config.ini read-only") << u"0001"_s << true << u"无法写入配置文件"_s;
    }
    void addRefused() {
        QFETCH(QString, counter);
        QFETCH(bool, readOnlyConfig);
        QFETCH(QString, refusal);
        if (readOnlyConfig)
            LANTING_EMBEDDED_ONLY("the server keeps the counter in the database, not in Config.ini");
        TestFixture f;
        setNumbering(counter);
        QString typed = u"R0001"_s;
        // A recursive query writes the rows in one statement. It counts i from 1 while i is below
        // 1001, so it ends with 1001, and the number is padded to four digits.
        if (QByteArray(QTest::currentDataTag()) == "no free number")
            f.execRaw(u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 1001) "
                      "insert into tb_ReceiptMain (ReceiptNO, Total) select "_s +
                      TestFixture::ForEngine(u"printf('R%04d', i)"_s, u"'R' || lpad(i::text, 4, '0')"_s) +
                      u", 1 from n"_s);
        else if (!readOnlyConfig)
            f.execRaw(u"insert into tb_ReceiptMain (ReceiptNO, Total) values ('R0001', 1)"_s);
        // Taking away the write permission comes after setNumbering, which has to write the
        // counter to this file itself.
        if (readOnlyConfig)
            QVERIFY(QFile::setPermissions(f.configFile(), QFile::ReadOwner | QFile::ReadGroup));
        // The count differs from case to case, 1001, 1 or 0, so it is taken before the add and not
        // written as a fixed number.
        const QStringList before = f.queryRaw(u"select count(*) from tb_ReceiptMain"_s);
        const SaveOutcome outcome = AddReceipt(inputWithGuest(typed), QDateTime::currentDateTime());
        // Write permission is given back before the checks, because a failed check leaves the
        // function at once and the file would stay read-only.
        QFile::setPermissions(f.configFile(), QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(!outcome.stored);
        QVERIFY2(outcome.refusal.contains(refusal), qPrintable(outcome.refusal));
        // Each refusal ends with the same sentence, so the user reads after any of these reasons
        // that the receipt was not saved.
        QVERIFY(outcome.refusal.endsWith(u"收据未保存。"_s));
        QCOMPARE(f.queryRaw(u"select count(*) from tb_ReceiptMain"_s), before);
        QCOMPARE(f.queryRaw(u"select count(*) from tb_ReceiptDetail"_s), QStringList{u"0"_s});
        QVERIFY(script->messages.isEmpty()); // the caller shows the refusal
    }

    // What cannot be stored as it is, is refused before any statement runs: nothing stored, the counter
    // where it was, no message of the database layer.
    void refusedBeforeAnyStatement_data() {
        QTest::addColumn<bool>("change");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("refusal");
        // The lone surrogate is the first half of a UTF-16 pair without its second half. Such a
        // string has no valid UTF-8 form, so it cannot be stored as typed.
        const QString ok = u"360.00"_s, remark = u"备注"_s, lone = QString(QChar(0xD83D));
        QTest::newRow("empty number") << false << u""_s << ok << remark << u"收据编号为空"_s;
        // A tab and an ideographic blank count as blanks, so nothing is left of this number after
        // trimming.
        QTest::newRow("blank number") << false << u" \t　"_s << ok << remark << u"收据编号为空"_s;
        // A zero-width space and a byte order mark take no room on screen. The receipt would look
        // as if it had no number, so this counts as empty too.
        QTest::newRow("invisible number") << false << u"\u200B\uFEFF"_s << ok << remark << u"收据编号为空"_s;
        QTest::newRow("change to empty") << true << u"  "_s << ok << remark << u"收据编号为空"_s;
        const QString noNumber = u"不是有效的数字"_s;
        // The total has to read as a number as a whole. Text that a database would evaluate as an
        // expression is refused here and gets into no statement.
        QTest::newRow("subquery total")
            << false << u"T1"_s << u"(select PWD from tb_User)"_s << remark << noNumber;
        QTest::newRow("sleeping total") << false << u"T1"_s << u"pg_sleep(3)"_s << remark << noNumber;
        QTest::newRow("closing total")
            << true << u"T1"_s << u"1, '', '', '', '', '', '', '', '', '', '')--"_s << remark << noNumber;
        // Common number parsers accept nan and inf, so reading the text without an error is not
        // enough: the value must be finite as well.
        QTest::newRow("NaN total") << false << u"T1"_s << u"nan"_s << remark << noNumber;
        QTest::newRow("infinite total") << false << u"T1"_s << u"inf"_s << remark << noNumber;
        // The largest double is about 1.8e308, so 1e999 has the form of a number but no finite
        // value.
        QTest::newRow("total beyond double") << false << u"T1"_s << u"1e999"_s << remark << noNumber;
        QTest::newRow("empty total") << false << u"T1"_s << u""_s << remark << noNumber;
        QTest::newRow("lone surrogate in remark")
            << false << u"T1"_s << ok << u"房"_s + lone + u"间"_s << u"不成对的 UTF-16 代理项"_s;
        QTest::newRow("lone surrogate in number")
            << false << u"T"_s + lone << ok << remark << u"不成对的 UTF-16 代理项"_s;
    }
    void refusedBeforeAnyStatement() {
        QFETCH(bool, change);
        QFETCH(QString, number);
        QFETCH(QString, total);
        QFETCH(QString, remark);
        QFETCH(QString, refusal);
        TestFixture f;
        setNumbering(u"0001"_s);
        // A change needs a stored receipt to work on. This add moves the counter, which is why the
        // counter to compare with is read further down and not assumed to be 0001.
        if (change)
            QVERIFY(store(sampleInput(u"T1"_s)));
        ReceiptInput in = inputWithGuest(number);
        in.total = total;
        in.remark = remark;
        const QStringList before = f.queryRaw(u"select ReceiptNO || '|' || Total from tb_ReceiptMain"_s);
        const QString counter = ReceiptNumbering::ReadBeginNum();
        const SaveOutcome outcome = change ? ChangeReceipt(u"T1"_s, in, QDateTime::currentDateTime())
                                           : AddReceipt(in, QDateTime::currentDateTime());
        QVERIFY(!outcome.stored);
        QVERIFY2(outcome.refusal.contains(refusal), qPrintable(outcome.refusal));
        QVERIFY(outcome.refusal.endsWith(u"收据未保存。"_s));
        // Together with the unchanged rows and counter this tells the case from
        // refusedSaveStoresNothing, where the database itself refuses and a message is recorded.
        QVERIFY(script->messages.isEmpty());
        QCOMPARE(f.queryRaw(u"select ReceiptNO || '|' || Total from tb_ReceiptMain"_s), before);
        // The receipt stored for a change has no guests, so any guest row here would come from the
        // refused input.
        QCOMPARE(f.queryRaw(u"select count(*) from tb_ReceiptDetail"_s), QStringList{u"0"_s});
        QCOMPARE(ReceiptNumbering::ReadBeginNum(), counter);
    }

    // The insert carries the total quoted like every other value, as the double its money text reads as.
    void totalIsQuotedInTheInsert_data() {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("whole") << u"360.00"_s << u"'360',"_s;
        // A double holds 0.10 only nearly, and written with 17 significant digits it shows as
        // 0.10000000000000001. Those digits are enough to read the same double back.
        QTest::newRow("cents") << u"0.10"_s << u"'0.10000000000000001',"_s;
        QTest::newRow("negative") << u"-12.50"_s << u"'-12.5',"_s;
        // The total is first rounded to two decimals, so 0.125 becomes 0.13. Its 17 digits end in
        // zeros, which are dropped.
        QTest::newRow("third decimal rounds") << u"0.125"_s << u"'0.13',"_s;
    }
    void totalIsQuotedInTheInsert() {
        QFETCH(QString, total);
        QFETCH(QString, inserted);
        ReceiptInput in = sampleInput();
        in.total = total;
        const QStringList lines =
            MainInsertStatement(CollectReceipt(in, QDateTime::currentDateTime())).split(u"\r\n"_s);
        // The total stands on the statement's 29th line, index 28, counted after splitting at the
        // line breaks. A line added or removed above it moves the index, and a statement that is
        // too short gives an empty text and fails the comparison.
        QCOMPARE(lines.value(28).trimmed(), inserted);
    }

    // Numbers that look alike are one number, the same on both engines; the stored form is the plain one.
    void lookAlikeNumbersAreOneReceipt_data() {
        // Each row writes N-777 in a way that is hard or impossible to tell from the plain one on
        // screen, with blanks, invisible marks or full-width characters.
        QTest::addColumn<QString>("typed");
        QTest::newRow("trailing blank") << u"N-777 "_s;
        QTest::newRow("leading blank") << u" N-777"_s;
        QTest::newRow("ideographic blanks") << u"　N-777　"_s;
        QTest::newRow("right-to-left mark") << u"N-777\u200F"_s;
        // The invisible characters are taken out from the middle of the number too, not just from
        // its ends.
        QTest::newRow("zero-width space") << u"N-\u200B777"_s;
        QTest::newRow("word joiner and BOM") << u"\uFEFFN\u2060-777"_s;
        QTest::newRow("full-width digits") << u"N-７７７"_s;
        // The full-width hyphen becomes a plain one along with the letter and digits. The letter
        // keeps its case, so the stored form is n-777.
        QTest::newRow("full-width letter, other case") << u"ｎ－７７７"_s;
    }
    void lookAlikeNumbersAreOneReceipt() {
        QFETCH(QString, typed);
        TestFixture f;
        // The first add uses the typed number and still moves the counter from 0005 to 0006, which
        // is where the R0006 of the second add comes from.
        setNumbering(u"0005"_s);
        const SaveOutcome first = AddReceipt(inputWithGuest(typed), QDateTime::currentDateTime());
        QVERIFY(first.stored);
        // The tag is a plain character pointer, and comparing it with a QByteArray compares the
        // text and not the address.
        const QString plain =
            QTest::currentDataTag() == QByteArray("full-width letter, other case") ? u"n-777"_s : u"N-777"_s;
        QCOMPARE(first.receiptNO, plain);
        QCOMPARE(NormalizedReceiptNO(typed), plain);
        // The plain form, typed again, is taken: the counter's number is used instead.
        const SaveOutcome second = AddReceipt(inputWithGuest(u"N-777"_s), QDateTime::currentDateTime());
        // A number that is taken leads to a new one and not to a refusal, even if only the
        // normalised forms are equal.
        QVERIFY(second.stored);
        QCOMPARE(second.receiptNO, u"R0006"_s);
        QCOMPARE(f.queryRaw(u"select ReceiptNO from tb_ReceiptMain order by ID"_s),
                 (QStringList{plain, u"R0006"_s}));
        // The guest rows must hold the normalised number as well. With the typed form they would
        // no longer match their receipt.
        QCOMPARE(f.queryRaw(u"select ReceiptNO from tb_ReceiptDetail order by ID"_s),
                 (QStringList{plain, u"R0006"_s}));
        QVERIFY(script->messages.isEmpty());
    }

    // "修改" never moves a receipt onto the number of another one.
    void changeOntoAnotherNumber_data() {
        QTest::addColumn<QString>("edited");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QStringList>("numbers");
        const QStringList unchanged{u"C1"_s, u"C2"_s};
        // A change does not look for a free number as an add does. If the edited number belongs to
        // another receipt, nothing is stored.
        QTest::newRow("another receipt's number") << u"C2"_s << false << unchanged;
        QTest::newRow("another receipt's, other case") << u"c2"_s << false << unchanged;
        // A receipt may match its own number, so a change of letter case alone goes through and
        // the new spelling is stored.
        QTest::newRow("its own number, other case") << u"c1"_s << true << QStringList{u"c1"_s, u"C2"_s};
        QTest::newRow("a free number") << u"C3"_s << true << QStringList{u"C2"_s, u"C3"_s};
    }
    void changeOntoAnotherNumber() {
        QFETCH(QString, edited);
        QFETCH(bool, stored);
        QFETCH(QStringList, numbers);
        TestFixture f;
        // The two receipts get different guests, so the names show later which of them was
        // rewritten.
        QVERIFY(AddReceipt(inputWithGuest(u"C1"_s, u"甲"_s), QDateTime::currentDateTime()).stored);
        QVERIFY(AddReceipt(inputWithGuest(u"C2"_s, u"乙"_s), QDateTime::currentDateTime()).stored);
        const SaveOutcome outcome =
            ChangeReceipt(u"C1"_s, inputWithGuest(edited, u"丙"_s), QDateTime::currentDateTime());
        QCOMPARE(outcome.stored, stored);
        QCOMPARE(f.queryRaw(u"select ReceiptNO from tb_ReceiptMain order by ReceiptNO"_s), numbers);
        // The expected lists are in code point order, where 丙 comes before 乙 and 乙 before 甲. After
        // a refusal 甲 is still there, so the old rows of C1 were kept.
        QCOMPARE(f.queryRaw(u"select Name from tb_ReceiptDetail order by Name"_s),
                 stored ? (QStringList{u"丙"_s, u"乙"_s}) : (QStringList{u"乙"_s, u"甲"_s}));
        // The refusal text is empty exactly when the change was stored, so a caller can show it
        // whenever there is one.
        QCOMPARE(outcome.refusal.isEmpty(), stored);
        QVERIFY(script->messages.isEmpty());
    }

    // An existing database gets the unique index at start-up unless it already holds a number twice.
    void uniqueIndexForAnExistingDatabase() {
        TestFixture f;
        // Dropping the index gives a database as it was before the index existed, which also lets
        // the next statement store a number twice.
        f.execRaw(u"drop index ux_ReceiptMain_ReceiptNO"_s);
        f.execRaw(u"insert into tb_ReceiptMain (ReceiptNO, Total) values ('D1', 1), ('d1', 1)"_s);
        // Two numbers that differ in letter case alone already stand in the way of the index. The
        // call reports this by its result and shows no message, so the start can go on.
        QVERIFY(!EnsureUniqueReceiptNO());
        QVERIFY(script->messages.isEmpty());
        // The ID makes sure that just the second row goes, whichever way the column compares
        // letter case.
        f.execRaw(u"delete from tb_ReceiptMain where ReceiptNO = 'd1' and ID = 2"_s);
        QVERIFY(EnsureUniqueReceiptNO());
        // With D1 stored, d1 must now be refused by the database itself, so the index disregards
        // letter case as the number search does.
        QVERIFY(!ADOHelper::ExecQuietly(u" insert into tb_ReceiptMain (ReceiptNO) values ('d1')"_s));
        QCOMPARE(f.queryRaw(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"1"_s});
    }

    // Two programs adding on one database at once: every number once, every receipt with its guest, the
    // counter just past the last number.
    void twoProgramsAddingAtOnce() {
        // Both child processes get the folder of this fixture and so share its database and its
        // counter.
        TestFixture f;
        setNumbering(u"0001"_s);
        // Each program makes 60 adds, so at most 120 receipts can be stored. Fewer is allowed,
        // since an add that waited too long for the other program is not counted as an error.
        constexpr int kEach = 60;
        QProcess first, second;
        // Starts this same executable twice, with the arguments that main() looks for. Standard
        // output is kept for the count, while error output goes straight to the test's own.
        for (QProcess* p : {&first, &second}) {
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(),
                     {u"--add-receipts"_s, f.programFolder(), QString::number(kEach)});
        }
        int stored = 0;
        for (QProcess* p : {&first, &second}) {
            // The first wait does not hold the second process up, as both were started before. The
            // limit of five minutes keeps a hanging child from blocking the test run.
            QVERIFY(p->waitForFinished(300000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
            stored += p->readAllStandardOutput().trimmed().toInt();
        }
        // One program alone can store 60 at most, so a larger sum proves that both of them stored
        // receipts.
        QVERIFY(stored > kEach);
        // Both places marked %1 get the same value. With 118 stored, the rows and the distinct
        // numbers must both be 118, so no number was given out twice, not even in another letter
        // case.
        QCOMPARE(
            f.queryRaw(u"select count(*) || ' ' || count(distinct lower(ReceiptNO)) from tb_ReceiptMain"_s),
            QStringList{u"%1 %1"_s.arg(stored)});
        QCOMPARE(f.queryRaw(u"select count(*) from tb_ReceiptMain m where exists (select 1 from "
                            "tb_ReceiptDetail d where d.ReceiptNO = m.ReceiptNO)"_s),
                 QStringList{QString::number(stored)});
        // The numbers run without gaps and the counter stands just past the last one.
        QCOMPARE(f.queryRaw(u"select max(ReceiptNO) from tb_ReceiptMain"_s),
                 QStringList{u"R%1"_s.arg(stored, 4, 10, QLatin1Char('0'))});
        // With 118 stored the last number is R0118 and the counter reads 0119. The padding to four
        // digits is also what makes the largest text the largest number.
        QCOMPARE(ReceiptNumbering::ReadBeginNum(), u"%1"_s.arg(stored + 1, 4, 10, QLatin1Char('0')));
    }

    // Which stored receipt dates a range lists, on a fixed day.
    void ranges_data() {
        QTest::addColumn<int>("range");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("listed");
        // The dates lie on both sides of each border: the last second of July, the first and last
        // moments of August, and the first of September. A range that is off by one second takes
        // in or loses one of them.
        const QStringList all{u"2016-07-31 23:59:59"_s, u"2016-08-01 00:00:00"_s, u"2016-08-30 23:59:59"_s,
                              u"2016-08-31 00:00:00"_s, u"2016-08-31 23:59:59"_s, u"2016-09-01 00:00:00"_s};
        QTest::newRow("all") << 0 << QDate(2016, 8, 31) << all;
        QTest::newRow("today") << 1 << QDate(2016, 8, 31)
                               << QStringList{u"2016-08-31 00:00:00"_s, u"2016-08-31 23:59:59"_s};
        QTest::newRow("another day") << 1 << QDate(2016, 8, 30) << QStringList{u"2016-08-30 23:59:59"_s};
        // The four dates from index 1 on are the August ones, from the first midnight to the last
        // second of the 31st.
        QTest::newRow("this month on its last day") << 2 << QDate(2016, 8, 31) << all.mid(1, 4);
        // The month range reaches to the end of the month and not to today: on 1 August it also
        // lists the receipts dated the 30th and 31st.
        QTest::newRow("this month on its first day") << 2 << QDate(2016, 8, 1) << all.mid(1, 4);
        QTest::newRow("previous month") << 2 << QDate(2016, 7, 15) << QStringList{all.first()};
    }
    void ranges() {
        QFETCH(int, range);
        QFETCH(QDate, today);
        QFETCH(QStringList, listed);
        TestFixture f;
        int n = 0;
        // The rows are written in date order and numbered 1 to 6, so the list, which puts the
        // newest first, must come out in exactly the reverse order.
        for (const QString& date :
             {u"2016-07-31 23:59:59"_s, u"2016-08-01 00:00:00"_s, u"2016-08-30 23:59:59"_s,
              u"2016-08-31 00:00:00"_s, u"2016-08-31 23:59:59"_s, u"2016-09-01 00:00:00"_s})
            f.execRaw(u"insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, Total) values ('%1', '%2', 1)"_s
                          .arg(++n)
                          .arg(date));
        ResultSet rows;
        ADOHelper::GetQuery(rows, ReceiptLists::ReceiptListStatement(range, today), ADOHelper::kAccess);
        QStringList dates;
        // Field 2 of a history row is the receipt date. Prepending turns the order round, so the
        // result can be compared with the dates as listed.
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
        // In 2016 February has 29 days, so the end of the range has to come from the calendar.
        QTest::newRow("leap February")
            << QDate(2016, 2, 10)
            << u" where ReceiptDate between #2016-02-01 00:00:00# and #2016-02-29 23:59:59#"_s;
        // For December the end must stay within the same year, which goes wrong if the next month
        // is found by simply adding one to 12.
        QTest::newRow("December")
            << QDate(2016, 12, 31)
            << u" where ReceiptDate between #2016-12-01 00:00:00# and #2016-12-31 23:59:59#"_s;
    }
    void rangeLineAcrossMonthEnds() {
        QFETCH(QDate, today);
        QFETCH(QString, line);
        // The statement is compared as text, so no database is needed. Its third line, index 2,
        // holds the condition.
        QCOMPARE(
            ReceiptLists::ReceiptListStatement(ReceiptLists::MonthsReceipts, today).split(u"\r\n"_s).value(2),
            line);
    }

    // Totals come back as the engine itself writes them, whole amounts included.
    // The text of a stored amount is the embedded engine's text of a real number, on either engine.
    void totalsReadBackAsStored_data() {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("text");
        // The second text of each pair is what reading must give: up to 15 significant digits,
        // always with a decimal point. 999999999999999 still has 15 digits and is written out,
        // while 1e15 needs 16 and turns to the form with an exponent.
        const char* rows[][2] = {{"360.00", "360.0"},  {"-5", "-5.0"},
                                 {"0", "0.0"},         {"0.125", "0.125"},
                                 {"1e15", "1.0e+15"},  {"999999999999999", "999999999999999.0"},
                                 {"12.5", "12.5"},     {"1e-7", "1.0e-07"},
                                 {"0.1 + 0.2", "0.3"}, {"-1.5e300", "-1.5e+300"}};
        for (const auto& row : rows)
            QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
    }
    void totalsReadBackAsStored() {
        QFETCH(QString, total);
        QFETCH(QString, text);
        TestFixture f;
        // The total is put in without quotes, so the engine works out 0.1 + 0.2 itself. The sum is
        // slightly above 0.3 as a double and reads as 0.3 at 15 digits.
        f.execRaw(u"insert into tb_ReceiptMain (ReceiptNO, Total) values ('T', %1)"_s.arg(total));
        ResultSet rows;
        ADOHelper::GetQuery(rows, u" select * from tb_ReceiptMain"_s, ADOHelper::kAccess);
        QCOMPARE(rows.fieldAsString(u"Total"_s), text);
        QCOMPARE(rows.fieldAsFloat(u"Total"_s), text.toDouble()); // fuzzy: 0.1 + 0.2 reads as 0.3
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
        // The newest receipt comes first, so N2 is at index 0 and N1 at index 1, although N1 was
        // written before it.
        const QVector<QStringList> list = ReceiptLists::HistoryRows(rows);
        QCOMPARE(list.size(), 2);
        // The first cell is the row's position in the list, counted from 1. A time of midnight is
        // left off, so the check-in shows the date alone. The total gets two decimals, while the
        // deposit is text and stays 200.5. The last two cells are empty because the insert gives
        // no values for them.
        QCOMPARE(list[1], (QStringList{u"2"_s, u"N1"_s, u"2016-08-28 10:00:00"_s, u"101"_s, u"2016-08-28"_s,
                                       u"2016-08-29 12:00:00"_s, u"360.00"_s, u"200.5"_s, u"张三"_s,
                                       u"备注"_s, u""_s, u""_s}));
        QCOMPARE(list[0][0], u"1"_s);
        // The stored total stays 0.125, and only the shown text is rounded, to 0.13.
        QCOMPARE(list[0][6], u"0.13"_s);
    }

    // The grid reads the history from the result itself: every cell as the row texts give it.
    void historyListReadsLikeHistoryRows_data() {
        QTest::addColumn<QStringList>("inserts");
        // The receipt number goes into both places marked %1, so the remark differs from row to
        // row and a cell taken from the wrong row is noticed.
        const QString full = u"('%1', '2016-08-28 10:00:00', '101', '2016-08-28 00:00:00', '2016-08-29 "
                             u"12:00:00', %2, '200.5', "
                             "'张三', '备注%1')"_s;
        QTest::newRow("empty") << QStringList{};
        QTest::newRow("one row") << QStringList{full.arg(u"N1"_s, u"360"_s)};
        QStringList many;
        // Every seventh row, beginning with the first, is NULL in all columns but the number. The
        // other totals go up in steps of 0.125, so many of them need rounding.
        for (int i = 0; i < 300; ++i)
            many << (i % 7 == 0 ? u"('M%1', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"_s.arg(
                                      i, 3, 10, QChar(u'0'))
                                : full.arg(u"M%1"_s.arg(i, 3, 10, QChar(u'0')), QString::number(i * 0.125)));
        QTest::newRow("many rows, NULLs among them") << many;
        QTest::newRow("totals in every form")
            << QStringList{full.arg(u"A"_s, u"1e15"_s), full.arg(u"B"_s, u"-5"_s),
                           full.arg(u"C"_s, u"1e-7"_s), full.arg(u"D"_s, u"'12.50'"_s)};
        // The remark has 3145728 characters of three UTF-8 bytes each, more than nine million
        // bytes in a single cell.
        QTest::newRow("a remark longer than a block") << QStringList{
            u"('L', NULL, '1', NULL, NULL, 1, '', '', '%1')"_s.arg(QString(3 * 1024 * 1024, u'长'))};
    }
    void historyListReadsLikeHistoryRows() {
        QFETCH(QStringList, inserts);
        TestFixture f;
        for (const QString& values : inserts)
            f.execRaw(
                u"insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, RoomNo, CheckIn, CheckOut, Total, "
                "Deposit, Payee, Remark) values "_s +
                values);
        const QString statement = ReceiptLists::ReceiptListStatement(0, QDate::currentDate());
        // The same statement is run twice, because one result is read by HistoryRows and the other
        // is handed over to the list.
        ResultSet forRows, forList;
        ADOHelper::GetQuery(forRows, statement, ADOHelper::kAccess);
        ADOHelper::GetQuery(forList, statement, ADOHelper::kAccess);
        const QVector<QStringList> expected = ReceiptLists::HistoryRows(forRows);
        // The list takes the result over, so forList must not be read after this line.
        const ReceiptLists::HistoryList list(std::move(forList));
        QCOMPARE(list.rowCount(), int(inserts.size()));
        for (int r = 0; r < list.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 12; ++c)
                cells << list.text(c, r);
            // The row texts are the measure here: what HistoryRows gives is checked with fixed
            // values in the test above, and the list has to agree with it cell by cell.
            QCOMPARE(cells, expected[r]);
            // Column 12 is one past the last, and asking for it gives an empty text.
            QCOMPARE(list.text(12, r), QString());
        }
        // The same holds for the row after the last one. With the empty list this asks for row 0
        // of a list that has none.
        QCOMPARE(list.text(0, list.rowCount()), QString());
    }

    // A total that is no number stops the load, before the grid is touched, as the row texts do.
    void historyListRefusesTotalThatIsNoNumber() {
        LANTING_EMBEDDED_ONLY("the server's Total column holds numbers only");
        TestFixture f;
        f.execRaw(u"insert into tb_ReceiptMain (ReceiptNO, Total) values ('X', '12-5')"_s);
        // The third result is never opened and serves for the last check.
        ResultSet forRows, forList, closed;
        ADOHelper::GetQuery(forRows, u" select * from tb_ReceiptMain"_s, ADOHelper::kAccess);
        ADOHelper::GetQuery(forList, u" select * from tb_ReceiptMain"_s, ADOHelper::kAccess);
        // Both ways of reading have to fail with the same kind of exception, so a caller can
        // handle them alike.
        QVERIFY_THROWS_EXCEPTION(EConvertError, ReceiptLists::HistoryRows(forRows));
        QVERIFY_THROWS_EXCEPTION(EConvertError, ReceiptLists::HistoryList(std::move(forList)));
        // A result that was never opened is another kind of failure and throws another type, so it
        // cannot be mistaken for a bad total.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ReceiptLists::HistoryList(std::move(closed)));
    }

    // A lower-case check character of a mainland number is stored upper-case; other documents as typed.
    void identityNumbersStoredNormalised() {
        TestFixture f;
        // The first number is trimmed and its last letter made a capital. The second also ends in
        // x but lacks the form of a mainland number, so it stays in small letters. The third has
        // no letter and must not change.
        QVERIFY(store(withGuests(sampleInput(), {{u"张三"_s, u""_s, u" 11010519491231002x "_s},
                                                 {u"李四"_s, u""_s, u"e1234567x"_s},
                                                 {u"王五"_s, u""_s, u"440304199003073614"_s}})));
        QCOMPARE(f.queryRaw(u"select IDCard from tb_ReceiptDetail order by ID"_s),
                 (QStringList{u"11010519491231002X"_s, u"e1234567x"_s, u"440304199003073614"_s}));
    }

    // A returning guest is offered what the latest receipt (by its date) holds for the number.
    void latestStay_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("stay"); // name, phone, plate, address; empty: none
        // These are the values of receipt R2, whose date in 2024 is the latest of the three,
        // although R3 is written after it.
        const QStringList latest{u"张三"_s, u"139"_s, u"浙A2"_s, u"杭州新址"_s};
        QTest::newRow("stored number") << u"11010519491231002X"_s << latest;
        QTest::newRow("typed with lower-case x") << u"11010519491231002x"_s << latest;
        QTest::newRow("blanks around") << u" 11010519491231002X "_s << latest;
        // This number is on the second guest line of R3, so the answer must come from the matching
        // line and not from the first guest of that receipt.
        QTest::newRow("passport") << u"E1234567"_s << QStringList{u"Smith"_s, u""_s, u""_s, u"London"_s};
        QTest::newRow("unknown number") << u"440304199003073614"_s << QStringList();
        QTest::newRow("empty") << u""_s << QStringList();
        // The whole text, apostrophes included, is compared as one number. It matches none, so the
        // result is empty and no message is recorded.
        QTest::newRow("quote in the number") << u"11010519491231002X' or '1'='1"_s << QStringList();
    }
    void latestStay() {
        QFETCH(QString, typed);
        QFETCH(QStringList, stay);
        TestFixture f;
        // The newest receipt is not the last one written: the order is the receipt date's.
        f.execRaw(
            u"insert into tb_ReceiptMain (ReceiptNO, ReceiptDate) values ('R1', '2020-01-01 10:00:00'), "
            "('R2', '2024-05-01 10:00:00'), ('R3', '2022-03-01 10:00:00');"
            "insert into tb_ReceiptDetail (\"index\", ReceiptNO, Name, Phone, IDCard, PlateNo, Address) "
            "values (1, 'R1', '张三', '138', '11010519491231002X', '浙A1', '杭州旧址'), "
            "(1, 'R2', '张三', '139', '11010519491231002x', '浙A2', '杭州新址'), "
            "(1, 'R3', '张三', '137', '11010519491231002X', '浙A3', '杭州中址'), "
            "(2, 'R3', 'Smith', '', 'E1234567', '', 'London')"_s);
        // R2 holds the number with a small x and the others with a capital one. The search has to
        // find both spellings, otherwise the stay of R3 would be offered for a number typed with a
        // capital X.
        const std::optional<GuestStay> found = LatestStay(typed);
        // No match gives an empty optional and not a stay with empty fields, so the caller can
        // tell an unknown guest from one without a phone number.
        QCOMPARE(found.has_value(), !stay.isEmpty());
        if (found)
            QCOMPARE((QStringList{found->name, found->phone, found->plateNo, found->address}), stay);
        QVERIFY(script->messages.isEmpty());
    }

    void latestStayUsesTheIdentityIndex() {
        LANTING_EMBEDDED_ONLY("the plan is read from the embedded file");
        TestFixture f;
        // Opens the fixture's file a second time, for reading only, since asking for a plan
        // changes nothing.
        const SqliteFile db(f.databaseFile(), SQLITE_OPEN_READONLY);
        // The statement has to be translated first, because the plan is asked from the engine
        // directly and not through the layer that otherwise does this.
        const auto plan = db.rows(u"EXPLAIN QUERY PLAN "_s +
                                  JetSql::Translate(LatestStayStatement(u"11010519491231002X"_s)).sql);
        QVERIFY2(plan, qPrintable(db.errorText()));
        QStringList details;
        // The last column of a plan row is the text that describes the step.
        for (const QStringList& step : *plan)
            details << step.last();
        // The index helps only if the column is compared as it is. A function put around IDCard in
        // the statement would make this check fail.
        QVERIFY2(details.join(u'|').contains(u"USING INDEX ix_ReceiptDetail_IDCard (IDCard=?)"_s),
                 qPrintable(details.join(u'|')));
        // A SCAN would mean that the whole guest table is read for each number typed, which gets
        // slower with every receipt stored.
        QVERIFY2(!details.join(u'|').contains(u"SCAN tb_ReceiptDetail"_s), qPrintable(details.join(u'|')));
    }

private:
    // Points to the script installed by init(). The tests read its messages and do not delete it.
    DialogScript* script = nullptr;
};

// The executable has two roles, and the arguments decide which. The usual Qt main macro would
// leave no room for this choice.
int main(int argc, char** argv) {
    // The application object is made for both roles, before anything that may need Qt's
    // application to exist.
    QApplication app(argc, argv);
    // The program name and three arguments make four. The check comes before the tests are
    // started, because QtTest would read the arguments itself and reject an option it does not
    // know.
    if (argc == 4 && qstrcmp(argv[1], "--add-receipts") == 0)
        return addReceiptsAsSecondProgram(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    TestReceiptStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_receiptstore.moc"
