// The money type: rounding, the clerk's text, the texts it writes and its arithmetic.
#include "core/AppErrors.h"
#include "values/Money.h"
#include "values/MoneyText.h"

#include <QtTest>
#include <cmath>
#include <limits>
#include <random>

using namespace Qt::StringLiterals;

// Qt Test runs each private slot as a test function, except that a slot ending in _data only fills
// the table for the slot named before the suffix, which then runs once per row. The two names must
// match, and QFETCH has to repeat the column name and type given to addColumn. Expected values are
// whole cents in qint64, so a comparison is exact and never depends on a double.
class TestMoney : public QObject {
    Q_OBJECT

private slots:
    void fromDouble_data();
    void fromDouble();
    void roundsLikeTheMoneyText();
    void outOfRangeFails_data();
    void outOfRangeFails();
    void parse_data();
    void parse();
    void parseRefuses_data();
    void parseRefuses();
    void product_data();
    void product();
    void texts_data();
    void texts();
    void toDoubleReadsLikeTheText();
    void arithmetic();
    void capitalsOfForeignTextsFail_data();
    void capitalsOfForeignTextsFail();
};

void TestMoney::fromDouble_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("zero") << 0.0 << qint64(0);
    QTest::newRow("negative zero") << -0.0 << qint64(0);
    QTest::newRow("360") << 360.0 << qint64(36000);
    // 0.125 is exact in binary, so it is a true half of 12.5 cents and goes away from zero to 13;
    // rounding halves to the even cent would give 12.
    QTest::newRow("exact half cent up") << 0.125 << qint64(13);
    QTest::newRow("exact half cent, negative") << -0.125 << qint64(-13);
    QTest::newRow("even cent below a half") << 0.625 << qint64(63);
    // The double nearest 2.675 is about 2.67499999999999982, so the right answer is 267.
    // Multiplying by 100 first would round to exactly 267.5 and then give 268, which makes this
    // the row that catches a scale-then-round shortcut.
    QTest::newRow("2.675 lies below its half") << 2.675 << qint64(267);
    QTest::newRow("1.005 lies below its half") << 1.005 << qint64(100);
    QTest::newRow("0.005 lies above its half") << 0.005 << qint64(1);
    QTest::newRow("rounding to zero has no sign") << -0.001 << qint64(0);
    QTest::newRow("carry into yuan") << 0.999 << qint64(100);
    // Above 2^53 doubles lie 2 apart, so this is the last one below 1e16. Its 18 digits of cents
    // still fit the range, while the next double, 1e16, belongs to outOfRangeFails.
    QTest::newRow("eighteen digits") << 9999999999999998.0 << qint64(999999999999999800);
}

void TestMoney::fromDouble() {
    QFETCH(double, amount);
    QFETCH(qint64, cents);
    QCOMPARE(Money::fromDouble(amount).cents(), cents);
    // The optional is dereferenced unchecked because every row here is in range; the empty result
    // is tested in outOfRangeFails.
    QCOMPARE(Money::tryFromDouble(amount)->cents(), cents);
}

// Every amount a receipt can hold rounds as its money text does; the sample leans on third decimals.
void TestMoney::roundsLikeTheMoneyText() {
    // A fixed seed repeats the same amounts from run to run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937_64 random(20161);
    std::uniform_int_distribution<qint64> thousandths(-100'000'000'000, 100'000'000'000);
    std::uniform_real_distribution<double> anyAmount(-1e12, 1e12);
    for (int i = 0; i < 20000; ++i) {
        // Odd rounds divide whole thousandths, such as 2675 to 2.675, so about one in ten ends in
        // a 5 right beside a half cent. Even rounds take arbitrary doubles up to 1e12 either way.
        const double amount = i % 2 ? double(thousandths(random)) / 1000.0 : anyAmount(random);
        const Money money = Money::fromDouble(amount);
        QCOMPARE(money.text(), MyHelper::MoneyText(amount));
        QCOMPARE(money.capitals(), MyHelper::MoneyToCapitals(amount));
    }
}

void TestMoney::outOfRangeFails_data() {
    QTest::addColumn<double>("amount");
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    // 1e16 yuan is 10^18 cents, just one cent above Money::kMaxCents.
    QTest::newRow("nineteen digits") << 1e16;
    QTest::newRow("nineteen digits, negative") << -1e16;
    QTest::newRow("1e300") << 1e300;
}

// The two conversions differ only in how they refuse: fromDouble throws, tryFromDouble returns an
// empty optional.
void TestMoney::outOfRangeFails() {
    QFETCH(double, amount);
    QVERIFY_THROWS_EXCEPTION(EConvertError, Money::fromDouble(amount));
    QVERIFY(!Money::tryFromDouble(amount));
}

void TestMoney::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("whole") << u"120"_s << qint64(12000);
    QTest::newRow("blanks around") << u" 88.5 "_s << qint64(8850);
    QTest::newRow("leading point") << u".5"_s << qint64(50);
    QTest::newRow("trailing point") << u"7."_s << qint64(700);
    // Text is rounded as the double it reads as, not as the decimal typed. 2.675 therefore gives
    // 267 as in fromDouble, where exact decimal rounding would give 268.
    QTest::newRow("third decimal, half below") << u"2.675"_s << qint64(267);
    QTest::newRow("third decimal, exact half") << u"0.125"_s << qint64(13);
    QTest::newRow("fourth decimal") << u"3.14159"_s << qint64(314);
    QTest::newRow("pasted minus") << u"-12.5"_s << qint64(-1250);
    QTest::newRow("leading zeros") << u"007.10"_s << qint64(710);
}

void TestMoney::parse() {
    QFETCH(QString, text);
    QFETCH(qint64, cents);
    QCOMPARE(Money::parse(text).cents(), cents);
}

void TestMoney::parseRefuses_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << u"  "_s;
    QTest::newRow("lone point") << u"."_s;
    QTest::newRow("two points") << u"1.2.3"_s;
    QTest::newRow("letters") << u"12元"_s;
    QTest::newRow("comma as point") << u"12,5"_s;
    QTest::newRow("nan") << u"nan"_s;
    QTest::newRow("inf") << u"inf"_s;
    QTest::newRow("beyond double") << u"1e999"_s;
    // This one is a finite double, unlike 1e999, but its 10^19 cents would not even fit a qint64.
    // The range has to be tested before the conversion to an integer.
    QTest::newRow("beyond the range") << u"99999999999999999"_s;
}

void TestMoney::parseRefuses() {
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(EConvertError, Money::parse(text));
}

void TestMoney::product_data() {
    QTest::addColumn<double>("charge");
    QTest::addColumn<double>("days");
    QTest::addColumn<QString>("total");
    QTest::newRow("120 x 3") << 120.0 << 3.0 << u"360.00"_s;
    QTest::newRow("half a day") << 100.0 << 1.5 << u"150.00"_s;
    // The receipt's total is the product of the doubles rounded once, not the charge first (10.01 x 2).
    QTest::newRow("third decimal, two days") << 10.005 << 2.0 << u"20.01"_s;
    // Rounding the charge first would give 0.34 x 3 = 1.02. The product of the doubles lands just
    // above 1.005 and rounds to 1.01, although the literal 1.005 itself lies below its half.
    QTest::newRow("third decimal, three days") << 0.335 << 3.0 << u"1.01"_s;
    QTest::newRow("1.1 x 3 below its cent") << 1.1 << 3.0 << u"3.30"_s;
    QTest::newRow("zero days") << 288.0 << 0.0 << u"0.00"_s;
}

void TestMoney::product() {
    QFETCH(double, charge);
    QFETCH(double, days);
    QFETCH(QString, total);
    QCOMPARE(Money::fromDouble(charge * days).text(), total);
}

void TestMoney::texts_data() {
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("capitals");
    QTest::newRow("zero") << qint64(0) << u"0.00"_s << u"零元零角零分"_s;
    QTest::newRow("one fen") << qint64(1) << u"0.01"_s << u"零元零角壹分"_s;
    QTest::newRow("minus one fen") << qint64(-1) << u"-0.01"_s << u"负零元零角壹分"_s;
    QTest::newRow("360") << qint64(36000) << u"360.00"_s << u"叁佰陆拾零元零角零分"_s;
    QTest::newRow("negative") << qint64(-1250) << u"-12.50"_s << u"负壹拾贰元伍角零分"_s;
    // Sixteen integer digits use every unit character: the tens of 亿 are written 十 while the lower
    // tens are 拾, and each position above the 佰 of 亿 is 仟 again.
    QTest::newRow("largest") << Money::kMaxCents << u"9999999999999999.99"_s
                             << u"玖仟玖仟玖仟玖仟玖仟玖佰玖十玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"_s;
    QTest::newRow("smallest")
        << -Money::kMaxCents << u"-9999999999999999.99"_s
        << u"负玖仟玖仟玖仟玖仟玖仟玖佰玖十玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"_s;
}

void TestMoney::texts() {
    QFETCH(qint64, cents);
    QFETCH(QString, text);
    QFETCH(QString, capitals);
    const Money money = Money::fromCents(cents);
    QCOMPARE(money.text(), text);
    QCOMPARE(money.capitals(), capitals);
    // The capitals are made a second way, from the text alone, so text() and MoneyTextToCapitals
    // must agree on the format, the sign included.
    QCOMPARE(MyHelper::MoneyTextToCapitals(text), capitals);
}

// What a REAL column stores from the money text is the same double.
void TestMoney::toDoubleReadsLikeTheText() {
    // Cents beyond 2^53 do not fit a double, so dividing them by 100.0 would round twice and could
    // end on the neighbouring double, while reading the text rounds once. Odd rounds cover the
    // full range for that reason; even rounds stay within 10 million yuan, the size of ordinary
    // receipts.
    std::mt19937_64 random(1608);
    std::uniform_int_distribution<qint64> anyCents(-Money::kMaxCents, Money::kMaxCents);
    std::uniform_int_distribution<qint64> receiptCents(-1'000'000'000, 1'000'000'000);
    for (int i = 0; i < 20000; ++i) {
        const Money money = Money::fromCents(i % 2 ? anyCents(random) : receiptCents(random));
        QCOMPARE(money.toDouble(), money.text().toDouble());
    }
}

void TestMoney::arithmetic() {
    const Money a = Money::fromCents(36000);
    // The text becomes 13 cents here, so the sums below are 36000 + 13 and 13 - 36000.
    const Money b = Money::parse(u"0.125"_s);
    QCOMPARE((a + b).cents(), 36013);
    QCOMPARE((b - a).cents(), -35987);
    QCOMPARE((-a).text(), u"-360.00"_s);
    Money sum;
    for (int i = 0; i < 10; ++i)
        sum += Money::parse(u"0.1"_s);
    QCOMPARE(sum, Money::fromCents(100)); // no drift, unlike ten doubles 0.1
    sum -= a;
    QCOMPARE(sum.cents(), -35900);
    QVERIFY(b < a);
    QVERIFY(-a < b);
    QCOMPARE(Money(), Money::fromCents(0));
    const Money top = Money::fromCents(Money::kMaxCents);
    // One cent past the top still fits a qint64, so the limit must be checked against kMaxCents;
    // waiting for integer overflow would miss it.
    QVERIFY_THROWS_EXCEPTION(EConvertError, top + Money::fromCents(1));
    QVERIFY_THROWS_EXCEPTION(EConvertError, -top - Money::fromCents(1));
    QVERIFY_THROWS_EXCEPTION(EConvertError, Money::fromCents(Money::kMaxCents + 1));
    // The smallest qint64 has no positive counterpart, so a range check that negates the value or
    // takes its absolute value first would overflow on it.
    QVERIFY_THROWS_EXCEPTION(EConvertError, Money::fromCents(std::numeric_limits<qint64>::min()));
}

// Capitals are made only from text in the exact form Money writes: an optional minus, ASCII
// digits, a point and two decimals. "-0.00" is refused because zero is written without a sign, and
// the full-width digit because QChar::isDigit would accept it.
void TestMoney::capitalsOfForeignTextsFail_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("one decimal") << u"360.0"_s;
    QTest::newRow("no point") << u"36000"_s;
    QTest::newRow("plus sign") << u"+1.00"_s;
    QTest::newRow("negative zero") << u"-0.00"_s;
    QTest::newRow("letters") << u"1a.00"_s;
    QTest::newRow("full-width digit") << u"１.00"_s;
}

void TestMoney::capitalsOfForeignTextsFail() {
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(EConvertError, MyHelper::MoneyTextToCapitals(text));
}

// The guiless main creates no QApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
