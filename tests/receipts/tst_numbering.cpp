// Receipt numbers read from and advanced in the configuration file.
#include "core/AppErrors.h"
#include "data/IniHelper.h"
#include "data/Settings.h"
#include "receipts/ReceiptNumbering.h"
#include "tests/support/TestFixture.h"

#include <QFile>
#include <QtTest>

using namespace ReceiptNumbering;

namespace {

// Tests how a receipt number is put together and how its counter moves on. A test makes a
// TestFixture first, writes the prefix, date switch and counter it needs through setKey, then
// calls GetReceiptNO or AdvanceReceiptNO. The counter is read back through beginNum, which looks
// where the engine in use keeps it. The two calls are separate steps: GetReceiptNO only reads, and
// AdvanceReceiptNO raises the stored counter by one. Input that cannot be converted must raise
// EConvertError.
void setKey(const Settings::Key<QString>& key, const QString& value) {
    // A failed QVERIFY leaves only this helper. The failure is recorded, but the calling test goes
    // on to its next line.
    QVERIFY(Settings::Write(key, value));
}

// The counter where the engine keeps it: Config.ini, or the server's shared counter.
QString beginNum() {
    if (TestFixture::OnServer())
        return ReadBeginNum();
    // The default tells a key that is gone from one that is empty, which matters to the "empty"
    // row of advanceFailsAndKeepsCounter.
    return IniHelper::ReadIniString(Settings::kMain, Settings::ReceiptNOBeginNum.name,
                                    QStringLiteral("<missing>"));
}

} // namespace

class TestNumbering : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before the other slots, and a skip or failure here keeps them from running.
    void initTestCase() { LANTING_REQUIRE_TEST_ENGINE(); }
    // QtTest finds a table by the slot's name plus _data and runs the slot once per row, so both
    // names must change together.
    void getReceiptNO_data();
    void getReceiptNO();
    void getReceiptNOFailsOnBadDateSwitch_data();
    void getReceiptNOFailsOnBadDateSwitch();
    void advance_data();
    void advance();
    void advanceFailsAndKeepsCounter_data();
    void advanceFailsAndKeepsCounter();
    void counterRunsAcrossDays();
    void shippedConfigurationNumbers();
};

// The expected number is prefix, then the day as yyMMdd if the switch is on, then the counter
// exactly as stored. "A", "-1" and "0000001" on 28 August 2016 give A, 160828 and 0000001.
void TestNumbering::getReceiptNO_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("dateSwitch");
    QTest::addColumn<QString>("running");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("expected");

    const QDate day(2016, 8, 28);
    QTest::newRow("running number alone") << ""
                                          << "0"
                                          << "000001" << day << "000001";
    QTest::newRow("prefix and date") << "A"
                                     << "-1"
                                     << "0000001" << day << "A1608280000001";
    // Year, month and day take two digits each, so 5 January 2009 is 090105, and the unpadded
    // counter 7 follows directly.
    QTest::newRow("date zero-padded") << ""
                                      << "-1"
                                      << "7" << QDate(2009, 1, 5) << "0901057";
    QTest::newRow("prefix only") << "NO."
                                 << "0"
                                 << "0012" << day << "NO.0012";
    QTest::newRow("any non-zero number is on") << ""
                                               << "1"
                                               << "5" << day << "1608285";
    // The switch is read as a number, not compared with the text "0".
    QTest::newRow("decimal zero is off") << ""
                                         << "0.0"
                                         << "5" << day << "5";
    QTest::newRow("True in any case") << "X"
                                      << "tRUE"
                                      << "9" << day << "X1608289";
    QTest::newRow("False in any case") << "X"
                                       << "FALSE"
                                       << "9" << day << "X9";
    QTest::newRow("Chinese prefix") << "澜汀-"
                                    << "-1"
                                    << "01" << QDate(2020, 12, 31) << "澜汀-20123101";
}

void TestNumbering::getReceiptNO() {
    QFETCH(QString, prefix);
    QFETCH(QString, dateSwitch);
    QFETCH(QString, running);
    QFETCH(QDate, day);
    QFETCH(QString, expected);
    TestFixture fixture;
    setKey(Settings::ReceiptNOPreCustom, prefix);
    setKey(Settings::ReceiptNOPreDate, dateSwitch);
    setKey(Settings::ReceiptNOBeginNum, running);
    QCOMPARE(GetReceiptNO(day), expected);
    QCOMPARE(beginNum(), running); // reading never advances
}

void TestNumbering::getReceiptNOFailsOnBadDateSwitch_data() {
    QTest::addColumn<QString>("dateSwitch");
    QTest::newRow("missing") << QString(); // null: the key is left out of the file
    QTest::newRow("empty") << "";
    QTest::newRow("word") << "yes";
    QTest::newRow("number with letters") << "1x";
}

void TestNumbering::getReceiptNOFailsOnBadDateSwitch() {
    QFETCH(QString, dateSwitch);
    TestFixture fixture;
    // isNull, not isEmpty: the "empty" row holds a string that is empty but not null, and it has
    // to reach the other branch, where the key is written with no value.
    if (dateSwitch.isNull()) {
        // The file is replaced by one that lacks only the date switch, so the error can come from
        // nothing else. config goes out of scope at the end of this branch, which flushes and
        // closes the file before GetReceiptNO reads it; declared further out, it would need an
        // explicit close.
        QFile config(fixture.configFile());
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write("[Main]\r\nReceiptNOPreCustom=A\r\nReceiptNOBeginNum=0001\r\n");
    } else {
        setKey(Settings::ReceiptNOPreDate, dateSwitch);
    }
    try {
        GetReceiptNO(QDate(2016, 8, 28));
        QFAIL("no conversion error");
    } catch (const EConvertError& error) {
        // The message must quote the refused value. For the missing key and the empty one alike
        // that is a bare pair of quotes.
        QVERIFY2(error.message().contains(QLatin1Char('\'') + dateSwitch + QLatin1Char('\'')),
                 qPrintable(error.message()));
        // The key's name must be there too, since an empty value alone would not tell which
        // setting to correct.
        QVERIFY2(error.message().contains(Settings::ReceiptNOPreDate.name), qPrintable(error.message()));
    }
}

// The old width is a minimum: 0099 becomes 0100, still four characters, while 999 has no zero to
// use up and grows to 1000.
void TestNumbering::advance_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("keeps width") << "000001"
                                 << "000002";
    QTest::newRow("9") << "9"
                       << "10";
    QTest::newRow("09") << "09"
                        << "10";
    QTest::newRow("099") << "099"
                         << "100";
    QTest::newRow("0099") << "0099"
                          << "0100";
    QTest::newRow("grows") << "999"
                           << "1000";
    QTest::newRow("zero") << "0"
                          << "1";
    QTest::newRow("up to the largest") << "2147483646"
                                       << "2147483647";
    // The value counts, not the length: this text is far longer than the ten digits of 2147483647
    // but is only 7.
    QTest::newRow("many leading zeros") << "000000000000000000007"
                                        << "000000000000000000008";
}

void TestNumbering::advance() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    TestFixture fixture;
    setKey(Settings::ReceiptNOBeginNum, before);
    AdvanceReceiptNO();
    QCOMPARE(beginNum(), after);
}

// The counter must be plain digits, with both the old and the new value within a signed 32-bit
// integer. 2147483648 cannot be read at all; 2147483647 can, but has no successor.
void TestNumbering::advanceFailsAndKeepsCounter_data() {
    QTest::addColumn<QString>("before");
    QTest::newRow("empty") << "";
    QTest::newRow("letters") << "abc";
    QTest::newRow("trailing letter") << "12a";
    QTest::newRow("sign") << "-5";
    QTest::newRow("above 32 bits") << "2147483648";
    QTest::newRow("far above") << "99999999999999999999";
    QTest::newRow("largest cannot grow") << "2147483647";
}

void TestNumbering::advanceFailsAndKeepsCounter() {
    QFETCH(QString, before);
    TestFixture fixture;
    setKey(Settings::ReceiptNOBeginNum, before);
    try {
        AdvanceReceiptNO();
        // QFAIL ends the test by returning, so the handler below sees only what AdvanceReceiptNO
        // throws.
        QFAIL("no conversion error");
    } catch (const EConvertError& error) {
        QVERIFY2(error.message().contains(QLatin1Char('\'') + before + QLatin1Char('\'')),
                 qPrintable(error.message()));
    }
    // A refused advance must leave the stored text as it was, with nothing cleared, cut off or
    // wrapped round.
    QCOMPARE(beginNum(), before);
}

void TestNumbering::counterRunsAcrossDays() {
    TestFixture fixture;
    setKey(Settings::ReceiptNOPreCustom, QStringLiteral("A"));
    setKey(Settings::ReceiptNOPreDate, QStringLiteral("-1"));
    setKey(Settings::ReceiptNOBeginNum, QStringLiteral("0000001"));
    const QDate day(2016, 8, 28);
    QCOMPARE(GetReceiptNO(day), QStringLiteral("A1608280000001"));
    AdvanceReceiptNO();
    QCOMPARE(GetReceiptNO(day), QStringLiteral("A1608280000002"));
    AdvanceReceiptNO();
    // Only the date part follows the day. The counter goes on to 3 and does not start again at 1.
    QCOMPARE(GetReceiptNO(day.addDays(1)), QStringLiteral("A1608290000003"));
}

void TestNumbering::shippedConfigurationNumbers() {
    TestFixture fixture; // the Config.ini shipped with the program must number receipts from the start
    const QDate day(2016, 8, 28);
    const QString first = GetReceiptNO(day);
    AdvanceReceiptNO();
    const QString second = GetReceiptNO(day);
    QVERIFY2(second != first, qPrintable(first));
    // Equal lengths mean the shipped counter has room to grow: an unpadded 9 would become 10 and
    // make the second number longer.
    QCOMPARE(second.size(), first.size());
}

QTEST_GUILESS_MAIN(TestNumbering)
#include "tst_numbering.moc"
