// Identity-card numbers: the mainland check, the stored form and the masking rule by role.
#include "app/GlobalHelper.h"
#include "receipts/IdentityCard.h"

#include <QtTest>

using namespace IdentityCard;
using namespace Qt::StringLiterals;

// Checks the IdentityCard functions through data tables, with no database or configuration file.
// One table runs a number through Check and its verdict on through Problem, so verdict and message
// are tested as a pair. Others compare the form Normalized gives and the text Masked leaves
// visible. The last sets the global GlobalHelper::CurrentPower and looks at what
// ShownToCurrentUser then returns. Verdict is declared as a metatype because the rows carry it as
// a column value.
Q_DECLARE_METATYPE(IdentityCard::Verdict)

class TestIdentityCard : public QObject {
    Q_OBJECT

    const QDate today{2026, 12, 14};

private slots:
    // Each faulty row breaks one rule only, so its verdict cannot come from another. The
    // impossible dates and province 99 end in a correct check character: 110105199002311237 has
    // the weighted sum 181, 181 mod 11 is 5, and 5 stands for check digit 7. Work out the check
    // character again when changing any of the first 17 digits.
    void check_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<QString>("problem");
        const QString checkFails = u"身份证号校验位不符"_s;
        const QString dateFails = u"出生日期无效"_s;
        const QString provinceFails = u"身份证号前两位不是有效的省份代码"_s;
        // The weighted sum of the first 17 digits is 167, and 167 mod 11 is 2, which the standard
        // writes as X.
        QTest::newRow("valid, check X") << u"11010519491231002X"_s << Verdict::Valid << QString();
        QTest::newRow("valid, check digit") << u"440304199003073614"_s << Verdict::Valid << QString();
        QTest::newRow("lower-case x") << u"11010519491231002x"_s << Verdict::Valid << QString();
        QTest::newRow("blanks around") << u" 440304199003073614 "_s << Verdict::Valid << QString();
        QTest::newRow("29 February of a leap year") << u"650102198002291231"_s << Verdict::Valid << QString();
        // This row and "born tomorrow" lie on both sides of the fixed date in today, so they hold
        // whatever the clock says. Changing that date means new birth dates and check digits here.
        QTest::newRow("born today") << u"110105202612141233"_s << Verdict::Valid << QString();
        QTest::newRow("Taiwan residents' permit") << u"830000199001011234"_s << Verdict::Valid << QString();
        QTest::newRow("Hong Kong residents' permit")
            << u"810000198506150012"_s << Verdict::Valid << QString();
        QTest::newRow("wrong check digit")
            << u"440304199003073615"_s << Verdict::WrongCheckCharacter << checkFails;
        // The sum is 272 and 272 mod 11 is 8, so only 4 fits. X is a legal last character, just
        // not for this number.
        QTest::newRow("X where a digit belongs")
            << u"44030419900307361X"_s << Verdict::WrongCheckCharacter << checkFails;
        QTest::newRow("31 February") << u"110105199002311237"_s << Verdict::InvalidBirthDate << dateFails;
        QTest::newRow("30 February") << u"110105199002301231"_s << Verdict::InvalidBirthDate << dateFails;
        QTest::newRow("born tomorrow") << u"110105202612151239"_s << Verdict::InvalidBirthDate << dateFails;
        QTest::newRow("unknown province 99")
            << u"990101199001011230"_s << Verdict::UnknownProvince << provinceFails;
        // The 15-digit form has a two-digit year and no check character, so only province and date
        // can fail: 491231 is read as 31 December 1949, and 490231 in the next row is no date.
        QTest::newRow("15 digits") << u"110105491231002"_s << Verdict::Valid << QString();
        QTest::newRow("15 digits, 31 February")
            << u"110105490231002"_s << Verdict::InvalidBirthDate << dateFails;
        QTest::newRow("passport") << u"E12345678"_s << Verdict::NotMainland << QString();
        QTest::newRow("Hong Kong permit card") << u"H1234567801"_s << Verdict::NotMainland << QString();
        // A valid number without its check character. By its length it counts as some other
        // document, not as a faulty number, and so brings no message.
        QTest::newRow("17 digits") << u"11010519491231002"_s << Verdict::NotMainland << QString();
        QTest::newRow("letter inside") << u"1101051949123100AX"_s << Verdict::NotMainland << QString();
        // Full-width digits are digits to QChar::isDigit, so a check built on that would let this
        // row through.
        QTest::newRow("full-width digits")
            << u"１１０１０５１９４９１２３１００２Ｘ"_s << Verdict::NotMainland << QString();
        QTest::newRow("empty") << QString() << Verdict::NotMainland << QString();
    }
    void check() {
        QFETCH(QString, number);
        QFETCH(Verdict, verdict);
        QFETCH(QString, problem);
        QCOMPARE(Check(number, today), verdict);
        // Valid and NotMainland both go with an empty text: a passport number is no error to
        // report.
        QCOMPARE(Problem(Check(number, today)), problem);
    }

    void normalized_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("lower-case x") << u"11010519491231002x"_s << u"11010519491231002X"_s;
        QTest::newRow("lower-case x with blanks") << u" 11010519491231002x "_s << u"11010519491231002X"_s;
        QTest::newRow("digits") << u"440304199003073614"_s << u"440304199003073614"_s;
        // The shape alone decides, 17 digits and an x. The check character need not be right for
        // the x to be raised.
        QTest::newRow("wrong check x still upper") << u"44030419900307361x"_s << u"44030419900307361X"_s;
        // Other documents keep their case, even with an x at the end.
        QTest::newRow("passport keeps its letters") << u"e1234567x"_s << u"e1234567x"_s;
        QTest::newRow("17 digits and x is no number") << u"1101051949123100x"_s << u"1101051949123100x"_s;
    }
    void normalized() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(Normalized(typed), stored);
    }

    // Numbers of 15 or 18 digits keep six characters in front and four at the end. The other rows
    // keep a quarter of the length, rounded down, at each end: 14 characters keep 3 and 3, 4 keep
    // 1 and 1, and 3 keep none.
    void masked_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("masked");
        QTest::newRow("18 digits") << u"110101199003071234"_s << u"110101********1234"_s;
        QTest::newRow("15 digits") << u"110105491231002"_s << u"110105*****1002"_s;
        QTest::newRow("passport, 9") << u"E12345678"_s << u"E1*****78"_s;
        QTest::newRow("permit, 11") << u"H1234567801"_s << u"H1*******01"_s;
        QTest::newRow("14 characters") << u"ABCDEFGHIJKLMN"_s << u"ABC********LMN"_s;
        QTest::newRow("4 characters") << u"1234"_s << u"1**4"_s;
        QTest::newRow("3 characters") << u"123"_s << u"***"_s;
        QTest::newRow("one") << u"7"_s << u"*"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("Chinese text") << u"香港居民来往内地通行证"_s << u"香港*******行证"_s;
    }
    void masked() {
        QFETCH(QString, number);
        QFETCH(QString, masked);
        QCOMPARE(Masked(number), masked);
        // One star per hidden character, so the length stays that of the number.
        QCOMPARE(Masked(number).size(), number.size());
    }

    void shownByRole_data() {
        QTest::addColumn<QString>("power");
        QTest::addColumn<QString>("shown");
        QTest::newRow("administrator") << GlobalHelper::kPowerAdministrator << u"110101199003071234"_s;
        QTest::newRow("ordinary user") << GlobalHelper::kPowerOrdinary << u"110101********1234"_s;
        // Without a power set the number is masked as well; of these rows only the administrator's
        // shows it whole.
        QTest::newRow("no power") << QString() << u"110101********1234"_s;
    }
    void shownByRole() {
        QFETCH(QString, power);
        QFETCH(QString, shown);
        // The role is global state, not an argument, so it must be set before the call in every
        // row.
        GlobalHelper::CurrentPower = power;
        QCOMPARE(ShownToCurrentUser(u"110101199003071234"_s), shown);
    }
};

// Nothing here needs a window, so a plain QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestIdentityCard)
#include "tst_identitycard.moc"
