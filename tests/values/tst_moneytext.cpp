// Money text, capitals and the boxed capitals columns of a receipt.
#include "core/AppErrors.h"
#include "values/MoneyText.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace MyHelper;
using namespace Qt::StringLiterals;

// Checks how an amount becomes text: two-decimal money text, capitals in two forms, and single
// characters picked out of the capitals for the boxed columns. Each slot ending in _data fills a
// table whose rows Qt Test hands one by one to the slot of the same name without the suffix.
// QFETCH looks a column up by its name there, so a column has to be renamed in both slots. The
// expected texts are literals, so a change in rounding or in a unit shows as a failing row.
class TestMoneyText : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void nonFiniteAmountsFail();
    void accountingCapitals_data();
    void accountingCapitals();
    void capitalAt_data();
    void capitalAt();
    void totalBigColumns_data();
    void totalBigColumns();
};

// In the default form every digit keeps its unit, zeros included, and yuan, jiao and fen are
// written even when they are zero: 10.00 has four digits and gives four pairs, 壹拾 零元 零角 零分. The
// boxed columns count on this fixed pairing.
void TestMoneyText::texts_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("capitals");

    QTest::newRow("zero") << 0.0 << "0.00" << u"零元零角零分"_s;
    QTest::newRow("five fen") << 0.05 << "0.05" << u"零元零角伍分"_s;
    QTest::newRow("ten") << 10.0 << "10.00" << u"壹拾零元零角零分"_s;
    QTest::newRow("360") << 360.0 << "360.00" << u"叁佰陆拾零元零角零分"_s;
    QTest::newRow("inner zeros") << 1005.3 << "1005.30" << u"壹仟零佰零拾伍元叁角零分"_s;
    QTest::newRow("eight integer digits")
        << 12345678.9 << "12345678.90" << u"壹仟贰佰叁拾肆万伍仟陆佰柒拾捌元玖角零分"_s;
    QTest::newRow("twelve integer digits") << 123456789012.34 << "123456789012.34"
                                           << u"壹仟贰佰叁十肆亿伍仟陆佰柒拾捌万玖仟零佰壹拾贰元叁角肆分"_s;
    QTest::newRow("negative") << -12.5 << "-12.50" << u"负壹拾贰元伍角零分"_s;
    // The digit at 10^9 takes 十 where those at 10^1 and 10^5 take 拾, so a unit table that merely
    // repeated the lower group would fail here.
    QTest::newRow("ten yi uses shi") << 1e9 << "1000000000.00"
                                     << u"壹十零亿零仟零佰零拾零万零仟零佰零拾零元零角零分"_s;
    QTest::newRow("10^12 repeats qian")
        << 1e12 << "1000000000000.00" << u"壹仟零仟零佰零十零亿零仟零佰零拾零万零仟零佰零拾零元零角零分"_s;
    QTest::newRow("14 integer digits")
        << 12345678901234.0 << "12345678901234.00"
        << u"壹仟贰仟叁仟肆佰伍十陆亿柒仟捌佰玖拾零万壹仟贰佰叁拾肆元零角零分"_s;
    // Beyond 10^18 the digits stay plain; every position from 12 up is 仟.
    QTest::newRow("10^20")
        << 1e20 << "100000000000000000000.00"
        << u"壹仟零仟零仟零仟零仟零仟零仟零仟零仟零仟零佰零十零亿零仟零佰零拾零万零仟零佰零拾零元零角零分"_s;

    // Rounding works on the exact double: only odd eighths are true half cents, and they go away from zero.
    QTest::newRow("exact half up") << 0.125 << "0.13" << u"零元壹角叁分"_s;
    // 1.125 is stored exactly and lies midway between 1.12 and 1.13. Rounding halves to the even
    // cent would give 1.12, so this row pins half away from zero.
    QTest::newRow("exact half, odd cent below") << 1.125 << "1.13" << u"壹元壹角叁分"_s;
    QTest::newRow("exact half, even cent below") << 0.625 << "0.63" << u"零元陆角叁分"_s;
    QTest::newRow("negative exact half") << -0.125 << "-0.13" << u"负零元壹角叁分"_s;
    // The nearest double to 2.675 is slightly smaller, so the result is 2.67. Multiplying by 100
    // in double arithmetic first would give exactly 267.5 and then 2.68, so the rounding must not
    // start from such a product.
    QTest::newRow("2.675 is below") << 2.675 << "2.67" << u"贰元陆角柒分"_s;
    QTest::newRow("-2.675 is above") << -2.675 << "-2.67" << u"负贰元陆角柒分"_s;
    QTest::newRow("1.005 is below") << 1.005 << "1.00" << u"壹元零角零分"_s;
    QTest::newRow("0.005 is above") << 0.005 << "0.01" << u"零元零角壹分"_s;
    QTest::newRow("0.995 is below") << 0.995 << "0.99" << u"零元玖角玖分"_s;
    QTest::newRow("9.995 is below") << 9.995 << "9.99" << u"玖元玖角玖分"_s;
    QTest::newRow("99999.995 is below") << 99999.995 << "99999.99" << u"玖万玖仟玖佰玖拾玖元玖角玖分"_s;
    // Rounding lengthens the number from three integer digits to four, so the units must be laid
    // out from the rounded digits; 999.999 itself has no place for 仟.
    QTest::newRow("carry into a new digit") << 999.999 << "1000.00" << u"壹仟零佰零拾零元零角零分"_s;
    QTest::newRow("carry into yuan") << 0.999 << "1.00" << u"壹元零角零分"_s;
    QTest::newRow("-0.005 keeps its sign") << -0.005 << "-0.01" << u"负零元零角壹分"_s;
    // An amount that rounds to zero is zero, without a sign in either text.
    QTest::newRow("negative rounding to zero") << -0.001 << "0.00" << u"零元零角零分"_s;
    // -0.0 compares equal to 0.0 but carries a sign bit, which a formatter that copies the sign
    // would print.
    QTest::newRow("negative zero") << -0.0 << "0.00" << u"零元零角零分"_s;
}

void TestMoneyText::texts() {
    QFETCH(double, amount);
    QFETCH(QString, money);
    QFETCH(QString, capitals);
    QCOMPARE(MoneyText(amount), money);
    QCOMPARE(MoneyToCapitals(amount), capitals);
}

// NaN and the infinities have no digits to spell, so both functions must throw in either form
// instead of returning a text.
void TestMoneyText::nonFiniteAmountsFail() {
    for (const double amount :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        QVERIFY_THROWS_EXCEPTION(EConvertError, MoneyText(amount));
        QVERIFY_THROWS_EXCEPTION(EConvertError, MoneyToCapitals(amount));
        QVERIFY_THROWS_EXCEPTION(EConvertError, MoneyToCapitals(amount, CapitalsForm::Accounting));
    }
}

// This form shortens: a run of zeros between two digits of the yuan becomes one 零, zeros at the
// end of the yuan are not written, and 整 closes an amount without jiao and fen. In 1005.05 one 零
// covers the empty hundreds and tens, and another the empty jiao.
void TestMoneyText::accountingCapitals_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("capitals");

    // Written out by hand, as an accountant fills in a cheque.
    QTest::newRow("0") << 0.0 << u"零元整"_s;
    // Below one yuan neither 元 nor an empty jiao is written, while 1.05 needs 零 to mark the gap
    // between 元 and 伍分.
    QTest::newRow("0.05") << 0.05 << u"伍分"_s;
    QTest::newRow("0.50") << 0.5 << u"伍角"_s;
    QTest::newRow("0.55") << 0.55 << u"伍角伍分"_s;
    QTest::newRow("1") << 1.0 << u"壹元整"_s;
    QTest::newRow("1.05") << 1.05 << u"壹元零伍分"_s;
    QTest::newRow("10") << 10.0 << u"壹拾元整"_s;
    QTest::newRow("10.50") << 10.5 << u"壹拾元伍角"_s;
    QTest::newRow("10.05") << 10.05 << u"壹拾元零伍分"_s;
    QTest::newRow("11") << 11.0 << u"壹拾壹元整"_s;
    QTest::newRow("30.03") << 30.03 << u"叁拾元零叁分"_s;
    QTest::newRow("60") << 60.0 << u"陆拾元整"_s;
    QTest::newRow("100") << 100.0 << u"壹佰元整"_s;
    QTest::newRow("101") << 101.0 << u"壹佰零壹元整"_s;
    QTest::newRow("110") << 110.0 << u"壹佰壹拾元整"_s;
    QTest::newRow("200.10") << 200.1 << u"贰佰元壹角"_s;
    QTest::newRow("258.50") << 258.5 << u"贰佰伍拾捌元伍角"_s;
    QTest::newRow("325.04") << 325.04 << u"叁佰贰拾伍元零肆分"_s;
    QTest::newRow("504") << 504.0 << u"伍佰零肆元整"_s;
    QTest::newRow("1005.05") << 1005.05 << u"壹仟零伍元零伍分"_s;
    QTest::newRow("1010") << 1010.0 << u"壹仟零壹拾元整"_s;
    QTest::newRow("1409.50") << 1409.5 << u"壹仟肆佰零玖元伍角"_s;
    QTest::newRow("1680.32") << 1680.32 << u"壹仟陆佰捌拾元叁角贰分"_s;
    QTest::newRow("8960") << 8960.0 << u"捌仟玖佰陆拾元整"_s;
    QTest::newRow("10000") << 10000.0 << u"壹万元整"_s;
    QTest::newRow("10001") << 10001.0 << u"壹万零壹元整"_s;
    QTest::newRow("10010") << 10010.0 << u"壹万零壹拾元整"_s;
    QTest::newRow("10100") << 10100.0 << u"壹万零壹佰元整"_s;
    QTest::newRow("11000") << 11000.0 << u"壹万壹仟元整"_s;
    QTest::newRow("16409.02") << 16409.02 << u"壹万陆仟肆佰零玖元零贰分"_s;
    QTest::newRow("100000") << 100000.0 << u"壹拾万元整"_s;
    QTest::newRow("100001") << 100001.0 << u"壹拾万零壹元整"_s;
    QTest::newRow("101234") << 101234.0 << u"壹拾万壹仟贰佰叁拾肆元整"_s;
    // The three empty places between 柒仟 and 元 leave no 零, although jiao follow.
    QTest::newRow("107000.53") << 107000.53 << u"壹拾万柒仟元伍角叁分"_s;
    QTest::newRow("1000000") << 1000000.0 << u"壹佰万元整"_s;
    QTest::newRow("10000001") << 10000001.0 << u"壹仟万零壹元整"_s;
    QTest::newRow("10100000") << 10100000.0 << u"壹仟零壹拾万元整"_s;
    QTest::newRow("12345678.90") << 12345678.9 << u"壹仟贰佰叁拾肆万伍仟陆佰柒拾捌元玖角"_s;
    // The whole 万 group is empty, so its unit is left out too. In 100010000 the group holds a
    // single 1, and the three empty places before it give one 零.
    QTest::newRow("100000000") << 1e8 << u"壹亿元整"_s;
    QTest::newRow("100010000") << 100010000.0 << u"壹亿零壹万元整"_s;
    QTest::newRow("101000000") << 101000000.0 << u"壹亿零壹佰万元整"_s;
    QTest::newRow("1000000000") << 1e9 << u"壹拾亿元整"_s;
    QTest::newRow("123456789012.34") << 123456789012.34
                                     << u"壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰元叁角肆分"_s;
    QTest::newRow("10^12") << 1e12 << u"壹万亿元整"_s;
    QTest::newRow("-12.50") << -12.5 << u"负壹拾贰元伍角"_s;
    QTest::newRow("-0.05") << -0.05 << u"负伍分"_s;
    // Rounded as the other texts round.
    QTest::newRow("0.125 rounds up") << 0.125 << u"壹角叁分"_s;
    QTest::newRow("2.675 rounds down") << 2.675 << u"贰元陆角柒分"_s;
    QTest::newRow("999.999 carries") << 999.999 << u"壹仟元整"_s;
    QTest::newRow("-0.001 is zero") << -0.001 << u"零元整"_s;
}

void TestMoneyText::accountingCapitals() {
    QFETCH(double, amount);
    QFETCH(QString, capitals);
    QCOMPARE(MoneyToCapitals(amount, CapitalsForm::Accounting), capitals);
    // Going through the rounded text must give the same capitals as the number itself: 0.125
    // becomes "0.13" and from there 壹角叁分.
    QCOMPARE(MoneyTextToCapitals(MoneyText(amount), CapitalsForm::Accounting), capitals);
    // The receipt's own form is untouched by the choice.
    QCOMPARE(MoneyToCapitals(amount, CapitalsForm::EveryDigit), MoneyToCapitals(amount));
}

// k counts characters from the end, starting at 1. In the six characters of 零元零角零分, 1 to 6 hit the
// text, 7 is the place just before it and gives ￥, and any other k gives an empty string.
void TestMoneyText::capitalAt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("k");
    QTest::addColumn<QString>("expected");

    const QString zero = u"零元零角零分"_s;
    QTest::newRow("last character") << zero << 1 << u"分"_s;
    QTest::newRow("first character") << zero << 6 << u"零"_s;
    QTest::newRow("just before: yuan sign") << zero << 7 << u"￥"_s;
    QTest::newRow("further before: empty") << zero << 8 << QString();
    QTest::newRow("k of zero") << zero << 0 << QString();
    QTest::newRow("negative k") << zero << -3 << QString();
    QTest::newRow("empty text, k 1") << QString() << 1 << u"￥"_s;
    QTest::newRow("empty text, k 2") << QString() << 2 << QString();
    // The text has seven characters, so 负 itself is at 7 and the yuan sign would move to 8.
    QTest::newRow("sign of a negative text") << u"负壹元零角零分"_s << 7 << u"负"_s;
    // A character outside the basic plane is one character, not two halves.
    QTest::newRow("supplementary character") << u"\U00020000元"_s << 2 << u"\U00020000"_s;
    QTest::newRow("before a supplementary character") << u"\U00020000元"_s << 3 << u"￥"_s;
}

void TestMoneyText::capitalAt() {
    QFETCH(QString, text);
    QFETCH(int, k);
    QFETCH(QString, expected);
    QCOMPARE(CapitalAt(text, k), expected);
}

// 360 gives the ten characters 叁佰陆拾零元零角零分: k 2, 4 and 6 read 零, 8 reads 陆, 10 reads 叁, and 12 is
// already two places before the text, so empty. The yuan sign would be at 11, which no column asks
// for.
void TestMoneyText::totalBigColumns_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QStringList>("columns"); // TotalBig1 ... TotalBig9

    const QString e;
    QTest::newRow("0") << 0.0 << QStringList{u"零"_s, u"零"_s, u"零"_s, e, e, e, e, e, e};
    QTest::newRow("360") << 360.0 << QStringList{u"零"_s, u"零"_s, u"零"_s, u"陆"_s, u"叁"_s, e, e, e, e};
    QTest::newRow("12345678.9: leading digit in no column")
        << 12345678.9
        << QStringList{u"零"_s, u"玖"_s, u"捌"_s, u"柒"_s, u"陆"_s, u"伍"_s, u"肆"_s, u"叁"_s, u"贰"_s};
    QTest::newRow("1234567.89 fills exactly")
        << 1234567.89
        << QStringList{u"玖"_s, u"捌"_s, u"柒"_s, u"陆"_s, u"伍"_s, u"肆"_s, u"叁"_s, u"贰"_s, u"壹"_s};
    // 负 makes the length odd, here 9, so the place before the text is the even k 10 and the fifth
    // column shows ￥. Amounts without a sign have an even length and never show it.
    QTest::newRow("-12.5: yuan sign above")
        << -12.5 << QStringList{u"零"_s, u"伍"_s, u"贰"_s, u"壹"_s, u"￥"_s, e, e, e, e};
    QTest::newRow("-123456.7: yuan sign in the last column")
        << -123456.7
        << QStringList{u"零"_s, u"柒"_s, u"陆"_s, u"伍"_s, u"肆"_s, u"叁"_s, u"贰"_s, u"壹"_s, u"￥"_s};
    QTest::newRow("-1234567.89: sign lands in no column")
        << -1234567.89
        << QStringList{u"玖"_s, u"捌"_s, u"柒"_s, u"陆"_s, u"伍"_s, u"肆"_s, u"叁"_s, u"贰"_s, u"壹"_s};
}

void TestMoneyText::totalBigColumns() {
    QFETCH(double, amount);
    QFETCH(QStringList, columns);
    const QString capitals = MoneyToCapitals(amount);
    QStringList actual;
    // Each pair is a digit followed by its unit, so counted from the end the digits sit at even k:
    // 2 is fen, 4 jiao, 6 yuan. The accounting form leaves pairs out and would shift the columns.
    for (const int k : {2, 4, 6, 8, 10, 12, 14, 16, 18})
        actual << CapitalAt(capitals, k);
    QCOMPARE(actual, columns);
}

// Only text is handled, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestMoneyText)
#include "tst_moneytext.moc"
