// Texts read the way a clerk means them: amounts pasted with blanks, full-width digits or a unit, and
// single-line fields without control characters.
#include "values/TextConversion.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Checks two readers of typed or pasted text, each with a table of inputs and expected results.
// AmountText gives an optional text that is empty of value when the input is no amount, while
// OneLine turns whatever it gets into a line. Neither table expects a number: amounts stay text,
// so the digits typed are the digits kept.
class TestTextConversion : public QObject {
    Q_OBJECT

private slots:
    void amountText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("amount"); // null: no amount
        QTest::newRow("plain") << u"258.50"_s << u"258.50"_s;
        QTest::newRow("blanks around") << u"  258.50 "_s << u"258.50"_s;
        QTest::newRow("tab and line break around") << u"\t258.50\r\n"_s << u"258.50"_s;
        QTest::newRow("full-width digits") << u"２５８.５０"_s << u"258.50"_s;
        QTest::newRow("full-width point") << u"２５８．５０"_s << u"258.50"_s;
        QTest::newRow("ideographic blanks") << u"　258.50　"_s << u"258.50"_s;
        QTest::newRow("trailing yuan") << u"258.50元"_s << u"258.50"_s;
        QTest::newRow("blank before yuan") << u"258.50 元 "_s << u"258.50"_s;
        QTest::newRow("full-width yuan sign") << u"258.50￥"_s << u"258.50"_s;
        QTest::newRow("yuan sign") << u"258.50¥"_s << u"258.50"_s;
        QTest::newRow("empty") << u""_s << u""_s;
        QTest::newRow("point alone") << u"."_s << u"."_s; // a typed start, judged when it is used
        QTest::newRow("leading point") << u".5"_s << u".5"_s;
        QTest::newRow("yuan alone") << u"元"_s << u""_s;
        QTest::newRow("minus") << u"-5"_s << QString();
        QTest::newRow("plus") << u"+5"_s << QString();
        // A general number parser would read this as 100000; here only digits and a single point
        // may remain once blanks and unit are gone.
        QTest::newRow("exponent") << u"1e5"_s << QString();
        QTest::newRow("blank inside") << u"258 50"_s << QString();
        QTest::newRow("comma") << u"1,258.50"_s << QString();
        QTest::newRow("second point") << u"1.2.3"_s << QString();
        // Just one unit is taken off the end, so the second 元 is left over and refused.
        QTest::newRow("two units") << u"258元元"_s << QString();
        QTest::newRow("leading yuan sign") << u"￥258.50"_s << QString();
        QTest::newRow("unit in words") << u"258.50 RMB"_s << QString();
        QTest::newRow("Arabic-Indic digits") << u"٢٥٨"_s << QString();
        QTest::newRow("capitals") << u"贰佰伍拾捌元"_s << QString();
    }
    void amountText() {
        QFETCH(QString, text);
        QFETCH(QString, amount);
        const std::optional<QString> read = TextConversion::AmountText(text);
        // The null test, not an empty one, marks a refusal: 元 alone is accepted and yields an
        // empty amount.
        QCOMPARE(read.has_value(), !amount.isNull());
        if (read)
            QCOMPARE(*read, amount);
    }

    void oneLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("pasted row") << u"黄磊\t138\n第二行"_s << u"黄磊 138 第二行"_s;
        // Each control character becomes its own blank, so CR LF leaves two and the length stays
        // the same.
        QTest::newRow("CR LF") << u"a\r\nb"_s << u"a  b"_s;
        // The literal is split because a \x escape takes in every hex digit after it: unsplit,
        // \x01 would swallow the b.
        QTest::newRow("C0 and DEL") << u"a\x01"
                                       u"b\x1f"
                                       u"c\x7f"
                                       u"d"_s
                                    << u"a b c d"_s;
        QTest::newRow("C1") << u"a\u0085b\u009fc"_s << u"a b c"_s;
        QTest::newRow("line and paragraph separators") << u"a\u2028b\u2029c"_s << u"a b c"_s;
        // Unlike AmountText, OneLine does not trim.
        QTest::newRow("blanks kept") << u"  a  "_s << u"  a  "_s;
        QTest::newRow("plain") << u"浙A·12345"_s << u"浙A·12345"_s;
    }
    void oneLine() {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(TextConversion::OneLine(text), line);
    }
};

QTEST_MAIN(TestTextConversion)
#include "tst_textconversion.moc"
