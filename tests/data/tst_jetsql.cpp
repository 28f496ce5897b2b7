// Jet statements in, rows out: the dialect features the program's statements rely on.
#include "core/AppErrors.h"
#include "data/ADOHelper.h"
#include "data/JetSql.h"
#include "tests/support/DataTestCase.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PgTestDatabase.h"

#include <QtTest>
#include <ctime>
#include <memory>

using namespace ADOHelper;

// Runs Jet SQL statements through the ADOHelper functions and JetSql's translators, checking the
// rows, refusals and rewritten SQL that come out. Most tests work on the fixture that prepare()
// fills; the OnServer tests open their own PgTestDatabase, select it in the config and then run
// the same statements with the same kAccess argument. Data rows and test bodies are shared between
// the two sides, so a changed expectation has to hold on both. Tests that provoke an error message
// check it in script and then clear it, because the base class is set up with noMessages.
class TestJetSql : public DataTestCase {
    Q_OBJECT

    // The same rows go into the embedded file and into a server database.
    static constexpr const char* kRows =
        "insert into tb_Room(RoomNo, Charge, Deposit) values('101', '120.5', '100');"
        "insert into tb_Room(RoomNo, Charge, Deposit) values('102', '80', '100');"
        "insert into tb_Room(RoomNo, Charge, Deposit) values('A203', '80', '50');"
        "insert into tb_Room(RoomNo, Charge, Deposit) values('b204', '200', '0');"
        "insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, CheckIn) values('N1', '2016-08-28 23:59:59', "
        "'2016-08-28 00:00:00');"
        "insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, CheckIn) values('N2', '2016-08-29 00:00:00', "
        "'2016-08-28 14:00:00');"
        "insert into tb_ReceiptMain(ReceiptNO, ReceiptDate) values('N3', '2016-08-28 00:00:00');"
        "insert into tb_ReceiptMain(ReceiptNO, ReceiptDate) values('N4', '2016-08-31 12:00:00');"
        "insert into tb_ReceiptMain(ReceiptNO, ReceiptDate) values('N5', '2016-09-01 00:00:00');";

    // Walks the whole result from first() to eof() and collects one field as text, so a comparison
    // covers row order and row count as well as values.
    QStringList column(const QString& statement, const QString& field) {
        ResultSet rs;
        GetQuery(rs, statement, kAccess);
        QStringList values;
        for (rs.first(); !rs.eof(); rs.next())
            values << rs.fieldAsString(field);
        return values;
    }

public:
    TestJetSql() : DataTestCase({.noMessages = true}) {}

private:
    // Fills only the fixture's database; a server test that needs these rows has to insert kRows
    // into its own database.
    void prepare() override { fixture->execRaw(QString::fromUtf8(kRows)); }

private slots:
    // statementsOnServer_data() reuses these rows. Two tags, "top keeps ties" and "lcase upper
    // value", are compared as strings in the test bodies, so renaming either one here silently
    // drops its special handling.
    void statements_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("expected");
        // Deposits compare as text: '0', '100', '100', '50'. That is why b204 comes first and A203
        // with '50' is left out, though 50 is the smaller number. The second place is tied, so top
        // 2 returns three rows.
        QTest::newRow("top keeps ties")
            << " select top 2 * \r\n from tb_Room \r\n order by Deposit asc "
            << "RoomNo" << QStringList{"b204", "101", "102"}; // '100' twice: a tie at the 2nd
        // The order column is unique here, so no tie can stretch the result beyond two rows.
        QTest::newRow("top without ties") << " select top 2 * \r\n from tb_Room \r\n order by id desc "
                                          << "RoomNo" << QStringList{"b204", "A203"};
        QTest::newRow("top without order") << " select top 1 RoomNo from tb_Room"
                                           << "RoomNo" << QStringList{"101"};
        // A limit larger than the table returns the four rows there are.
        QTest::newRow("top over all rows") << " select top 30 * from tb_Room order by RoomNo asc "
                                           << "RoomNo" << QStringList{"101", "102", "A203", "b204"};
        // Both ends of between count: N3 at 00:00:00 and N1 at 23:59:59 are in, while N2, one
        // second after the upper end, is out.
        QTest::newRow("day range inclusive end") << " select * from tb_ReceiptMain where ReceiptDate between "
                                                    "#2016-08-28 00:00:00# and #2016-08-28 23:59:59# "
                                                    "order by ReceiptNO"
                                                 << "ReceiptNO" << QStringList{"N1", "N3"};
        // N5 at midnight on 1 September falls just past the upper end; N4 on the 31st is still in.
        QTest::newRow("month range") << " select * from tb_ReceiptMain where ReceiptDate between #2016-08-01 "
                                        "00:00:00# and #2016-08-31 23:59:59# "
                                        "order by ReceiptNO desc"
                                     << "ReceiptNO" << QStringList{"N4", "N3", "N2", "N1"};
        QTest::newRow("LCase") << " select RoomNo from tb_Room where LCase(RoomNo) = 'a203'"
                               << "RoomNo" << QStringList{"A203"};
        QTest::newRow("equals ignores case") << " select RoomNo from tb_Room where RoomNo = 'B204'"
                                             << "RoomNo" << QStringList{"b204"};
        // The pattern finds "20" in A203 and b204; 102 holds the same digits but not side by side
        // in that order.
        QTest::newRow("like with percent")
            << " select RoomNo from tb_Room where RoomNo like '%20%' order by ID"
            << "RoomNo" << QStringList{"A203", "b204"};
        QTest::newRow("date literal inside a string is text")
            << " select RoomNo from tb_Room where RoomNo = '#2016-08-28#'"
            << "RoomNo" << QStringList{};
        // The word from inside the comment must not be taken for the start of the from clause when
        // top is rewritten.
        QTest::newRow("top with a from in a comment")
            << " select top 2 RoomNo /* from */ from tb_Room order by ID"
            << "RoomNo" << QStringList{"101", "102"};
        // The quoted name has to survive as the result's column name too, since the value is
        // fetched by "from it".
        QTest::newRow("top with a from in a quoted name")
            << " select top 2 RoomNo as `from it` from tb_Room order by ID"
            << "from it" << QStringList{"101", "102"};
        QTest::newRow("top inside a string is text")
            << " select 'select top 1 x' as Q from tb_Room where ID = 1"
            << "Q" << QStringList{"select top 1 x"};
        QTest::newRow("amount typed comes back as typed") << " select Charge from tb_Room where RoomNo='101'"
                                                          << "Charge" << QStringList{"120.5"};
        // N1 was stored with 00:00:00 and reads back as the bare date; N2 keeps its 14:00:00. The
        // other receipts have no CheckIn and are filtered out.
        QTest::newRow("midnight time left out")
            << " select CheckIn from tb_ReceiptMain where CheckIn is not null "
               "order by ReceiptNO"
            << "CheckIn" << QStringList{"2016-08-28", "2016-08-28 14:00:00"};
        // A case-folded comparison is narrowed to an index range underneath; its answers stay its own.
        QTest::newRow("lcase equals") << " select RoomNo from tb_Room where LCase(RoomNo) = 'a203' "
                                      << "RoomNo" << QStringList{"A203"};
        // A range derived from the first comparison may not limit the whole where clause, or b204
        // from the other branch would be lost.
        QTest::newRow("lcase with or") << " select RoomNo from tb_Room where LCase(RoomNo) = 'a203' "
                                          "or LCase(RoomNo) = 'b204' order by RoomNo"
                                       << "RoomNo" << QStringList{"A203", "b204"};
        // The range has to stay grouped with its comparison under the not. Applied to the whole
        // statement, it would cut out the three rows expected here.
        QTest::newRow("lcase under not") << " select RoomNo from tb_Room where not LCase(RoomNo) = 'a203' "
                                            "order by RoomNo"
                                         << "RoomNo" << QStringList{"101", "102", "b204"};
        // The compared value goes on after the first literal. Taking 'b' alone as the value would
        // find no room instead of b204.
        QTest::newRow("lcase against an expression")
            << " select RoomNo from tb_Room where LCase(RoomNo) = 'b' || '204' "
            << "RoomNo" << QStringList{"b204"};
        // On the file the lowered 'a203' is compared with 'A203' by exact case, so nothing
        // matches. statementsOnServer() expects a different answer for this tag.
        QTest::newRow("lcase upper value") << " select RoomNo from tb_Room where LCase(RoomNo) = 'A203' "
                                           << "RoomNo" << QStringList{};
    }
    void statements() {
        QFETCH(QString, statement);
        QFETCH(QString, field);
        QFETCH(QStringList, expected);
        QStringList actual = column(statement, field);
        // Only the rows after the first are sorted, so b204 must still arrive in first place.
        if (QByteArray(QTest::currentDataTag()) == "top keeps ties") // tied rows come in no fixed order
            std::sort(actual.begin() + 1, actual.end());
        QCOMPARE(actual, expected);
    }

    // Uses index, a reserved word in SQL, as a column name: bracketed in the insert, plain when
    // the field is read. It inserts its own row, so the server variant can call it on a database
    // without kRows.
    void bracketedIndexColumn() {
        QVERIFY(ExecInsert(JoinLines({" insert into tb_ReceiptDetail ([index], ReceiptNO, Name) ",
                                      " values(3, 'N1', '张三')"}),
                           kAccess));
        QCOMPARE(column(" select * from tb_ReceiptDetail order  by ID asc ", "index"), QStringList{"3"});
    }

    // Each value is close to a date but not a full, valid one: February has no 30th, hours end at
    // 23, and a time needs its seconds.
    void nonDatesAreRefused_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("text") << "abc";
        QTest::newRow("impossible day") << "2016-02-30 10:00:00";
        QTest::newRow("hour 24") << "2016-08-28 24:00:00";
        QTest::newRow("missing seconds") << "2016-08-28 14:00";
    }
    void nonDatesAreRefused() {
        QFETCH(QString, value);
        // The insert must report failure to the caller as well as show one message, which names
        // ExecSql as its source.
        QVERIFY(!ExecInsert(
            " insert into tb_ReceiptMain(ReceiptNO, CheckIn) values('Z', " + Quoted(value) + ")", kAccess));
        QCOMPARE(script->messages.size(), 1);
        QVERIFY(script->messages[0].text.startsWith(QStringLiteral("函数名：ExecSql\r")));
        script->clear();
    }

    // What the adapter cannot translate faithfully is refused with the layer's message, never run as
    // something else.
    void untranslatableIsRefused_data() {
        QTest::addColumn<QString>("statement");
        // A rank computed over "order by 2" would see the constant 2 rather than the second
        // column, and every row would tie.
        QTest::newRow("top ordered by column number")
            << " select top 2 RoomNo, Deposit from tb_Room order by 2";
        QTest::newRow("top ordered by column number, descending")
            << " select top 2 RoomNo from tb_Room order by 1 desc";
        QTest::newRow("top ordered by an alias") << " select top 2 Deposit as D from tb_Room order by D";
        // The brackets, the space and the non-ASCII letters must not hide that the order term is
        // an alias.
        QTest::newRow("top ordered by a bracketed alias")
            << " select top 2 Deposit as [押 金] from tb_Room order by [押 金] desc";
        // SQLite's & is a bitwise operation on numbers, so passed on unchanged this would run and
        // give a number instead of joined text.
        QTest::newRow("& join") << " select RoomNo & '号' as R from tb_Room";
        QTest::newRow("Format") << " select Format(Charge, '0.00') as C from tb_Room";
        QTest::newRow("Nz") << " select Nz(Charge, 0) as C from tb_Room";
        QTest::newRow("Year") << " select ReceiptNO from tb_ReceiptMain where Year(ReceiptDate) = 2016";
        QTest::newRow("DateValue")
            << " select ReceiptNO from tb_ReceiptMain where DateValue(ReceiptDate) = #2016-08-28#";
    }
    void untranslatableIsRefused() {
        QFETCH(QString, statement);
        ResultSet rs;
        GetQuery(rs, statement, kAccess);
        // A refused statement leaves the result set closed, and the single message starts with
        // GetQuery, the function that was called.
        QVERIFY(!rs.isOpen());
        QCOMPARE(script->messages.size(), 1);
        QVERIFY(script->messages[0].text.startsWith(QStringLiteral("函数名：GetQuery\r")));
        script->clear();
    }

    // Date literals are calendar values: an hour that the local zone skips at its daylight-saving switch
    // is still read.
    void dateLiteralInTheSwitchHour() {
        // A null result means TZ was not set at all, which differs from set but empty; the restore
        // below depends on that difference.
        const QByteArray previous = qgetenv("TZ");
        qputenv("TZ", "America/New_York");
        // The C runtime picks up a changed TZ through tzset(), so it is called after the change
        // and again after the restore.
        tzset();
        // In New York the clocks went from 02:00 to 03:00 on 2016-03-13, so 02:30 does not exist
        // there as a local time.
        const QString sql = JetSql::Translate("select * from t where d > #2016-03-13 02:30:00#").sql;
        const QStringList rows = column(" select ReceiptNO from tb_ReceiptMain where ReceiptDate between "
                                        "#2016-03-13 02:00:00# and #2016-08-28 23:59:59# order by ReceiptNO",
                                        "ReceiptNO");
        if (previous.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", previous);
        tzset();
        // The comparisons wait until the zone is restored, because a failing QCOMPARE returns at
        // once and would leave the changed TZ to the tests that follow.
        QCOMPARE(sql, QStringLiteral("select * from t where d > '2016-03-13 02:30:00'"));
        QCOMPARE(rows, (QStringList{"N1", "N3"}));
    }

    void badDateLiteralFailsCleanly() {
        ResultSet rs;
        // One literal has the form of a date but month 13, the other is no date at all.
        GetQuery(rs, " select * from tb_ReceiptMain where ReceiptDate between #2016-13-45# and #x#", kAccess);
        QVERIFY(!rs.isOpen());
        QCOMPARE(script->messages.size(), 1);
        script->clear();
    }

    // Every letter outside ASCII that lowers to something starting with an ASCII letter is known to the
    // narrowing, which must not take such a letter for the start of the range.
    void foldedFromNonAsciiIsComplete() {
        for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
            // Surrogate values are not characters on their own, so they are skipped.
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            // Lowering can yield more than one character, and only the first decides where the
            // text sorts. The Kelvin sign U+212A, for example, lowers to a plain k.
            const QString lowered = QString::fromUcs4(&c, 1).toLower();
            if (!lowered.isEmpty() && lowered.at(0).unicode() < 0x80)
                QVERIFY2(JetSql::IsFoldedFromNonAscii(lowered.at(0)), qPrintable(QString::number(c, 16)));
        }
    }

    void translation() {
        const auto t =
            JetSql::Translate(" select top 30 * \r\n from tb_Room    \r\n order by RoomNo asc \r\n");
        // The row limit leaves the SQL text and travels beside it in topN; the flag tells that a
        // rank column was added for the ordered top.
        QCOMPARE(t.topN, 30);
        QVERIFY(t.hasRankColumn);
        QVERIFY(!t.sql.contains("top", Qt::CaseInsensitive));
        // The bytes 78 2d 31 are the characters x-1. The bound is compared with NOCASE, so a
        // stored 'X-1' is not cut off before LCase is applied.
        QVERIFY(
            JetSql::Translate(" select ReceiptNO\r\n from tb_ReceiptMain\r\n where LCase(ReceiptNO) = 'x-1'")
                .sql.contains("ReceiptNO COLLATE NOCASE >= CAST(X'782d31' AS TEXT)"));
        // Single-digit month, day and hour are padded, so that dates held as text sort and compare
        // in calendar order.
        QCOMPARE(JetSql::Translate("select * from t where d > #2016-8-5 9:05:00#").sql,
                 QStringLiteral("select * from t where d > '2016-08-05 09:05:00'"));
    }

    // The expected text is compared exactly, spaces and line breaks included, so a change in the
    // translator's spacing shows up here.
    void postgreSqlTranslation_data() {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QString>("server");
        // White space at the end is trimmed before the limit is appended, while the line breaks
        // inside the statement stay as they were.
        QTest::newRow("top with order keeps ties")
            << " select top 30 * \r\n from tb_Room \r\n order by RoomNo asc \r\n"
            << "select * \r\n from tb_Room \r\n order by RoomNo asc\r\n FETCH FIRST 30 ROWS WITH TIES";
        // PostgreSQL accepts WITH TIES only together with an order by, so an unordered top becomes
        // LIMIT. The closing semicolon has to go, or the limit would follow the end of the
        // statement.
        QTest::newRow("top without order") << "select top 1 RoomNo from tb_Room;"
                                           << "select RoomNo from tb_Room\r\n LIMIT 1";
        QTest::newRow("top distinct")
            << "select distinct top 2 RoomNo from tb_Room order by RoomNo"
            << "select distinct RoomNo from tb_Room order by RoomNo\r\n FETCH FIRST 2 "
               "ROWS WITH TIES";
        // The order by belongs to the inner select and does not order the outer one, so the outer
        // top counts as unordered.
        QTest::newRow("order inside a subquery only")
            << "select top 3 a from (select a from t order by a) x"
            << "select a from (select a from t order by a) x\r\n LIMIT 3";
        // A literal without a time gets midnight, so as an upper end it would take in only the
        // first second of that day.
        QTest::newRow("date literals")
            << "select * from t where d between #2016-8-5# and #2016-08-05 23:59:59#"
            << "select * from t where d between '2016-08-05 00:00:00' and "
               "'2016-08-05 23:59:59'";
        QTest::newRow("LCase and UCase") << "select UCase(a) from t where lcase (b) = 'x'"
                                         << "select upper(a) from t where lower (b) = 'x'";
        // PostgreSQL folds unquoted names to lower case but takes quoted ones literally, so [Room
        // No] is lowered as it is quoted. The brackets inside the string value stay.
        QTest::newRow("bracketed names") << "insert into t ([index], [Room No]) values (1, '[x]')"
                                         << "insert into t (\"index\", \"room no\") values (1, '[x]')";
        QTest::newRow("back-quoted name") << "select a as `from it` from t"
                                          << "select a as \"from it\" from t";
        // The collation goes right behind the column, ahead of NOT, and the double space in "not
        // like" must not keep the pair from being recognised.
        QTest::newRow("like ignores case under a deterministic collation")
            << "select * from t where RoomNo like '%a%' and Name not  like 'b%'"
            << "select * from t where RoomNo COLLATE \"und-x-icu\" ILIKE '%a%' and Name COLLATE "
               "\"und-x-icu\" NOT ILIKE 'b%'";
        QTest::newRow("literals and comments untouched")
            << "select 'top 1 like LCase( #1#' from t -- like [x]"
            << "select 'top 1 like LCase( #1#' from t -- like [x]";
    }
    void postgreSqlTranslation() {
        QFETCH(QString, jet);
        QFETCH(QString, server);
        QCOMPARE(JetSql::TranslateForPostgreSql(jet), server);
    }

    void postgreSqlRefusesWhatTheFileRefuses() {
        // Called directly, the translator throws EDatabaseError; the tests that go through
        // GetQuery see a message and a closed set instead.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, JetSql::TranslateForPostgreSql("select a & b from t"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, JetSql::TranslateForPostgreSql("select Nz(a, 0) from t"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 JetSql::TranslateForPostgreSql("select * from t where d = #x#"));
        // A NUL character inside the statement is refused too; an interface taking C strings would
        // end the text there.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 JetSql::TranslateForPostgreSql(QString("select 1") + QChar(0)));
    }

    // The same statements, rows and answers on a server database.
    void statementsOnServer_data() { statements_data(); }
    void statementsOnServer() {
        if (!PgTestDatabase::Available())
            QSKIP(qPrintable(PgTestDatabase::SkipReason()));
        PgTestDatabase database;
        // The rows go in and the database is selected before any query; without selectInConfig()
        // the statements would not be directed at it.
        database.execRaw(QString::fromUtf8(kRows));
        database.selectInConfig();
        // Jet's "=" ignores case after LCase too; the file's NOCASE is lost on a function's result, the
        // server's collation is not.
        if (QByteArray(QTest::currentDataTag()) == "lcase upper value") {
            QCOMPARE(column(" select RoomNo from tb_Room where LCase(RoomNo) = 'A203' ", "RoomNo"),
                     QStringList{"A203"});
            // Returns before statements(), whose shared row expects no match for this tag.
            return;
        }
        // QFETCH reads the data of the running test function, so the shared body works here
        // because statementsOnServer_data() declares the same columns.
        statements();
    }

    void bracketedIndexColumnOnServer() {
        if (!PgTestDatabase::Available())
            QSKIP(qPrintable(PgTestDatabase::SkipReason()));
        PgTestDatabase database;
        database.selectInConfig();
        bracketedIndexColumn();
    }

    void uniqueNumberIgnoresCaseOnServer() {
        if (!PgTestDatabase::Available())
            QSKIP(qPrintable(PgTestDatabase::SkipReason()));
        PgTestDatabase database;
        database.selectInConfig();
        QVERIFY(ExecInsert(" insert into tb_ReceiptMain(ReceiptNO) values('Ab-1')", kAccess));
        // The two numbers differ only in case, and the server must treat the second as a duplicate
        // of the first.
        QVERIFY(!ExecInsert(" insert into tb_ReceiptMain(ReceiptNO) values('aB-1')", kAccess));
        QCOMPARE(script->messages.size(), 1);
        QVERIFY(script->messages[0].text.startsWith(QStringLiteral("函数名：ExecSql\r")));
        script->clear();
        // Stored as 'Ab-1', the number is found under other spellings with either value of the
        // last argument.
        QVERIFY(Exists("tb_ReceiptMain", "ReceiptNO", "AB-1", true));
        QVERIFY(Exists("tb_ReceiptMain", "ReceiptNO", "ab-1", false)); // "=" ignores case as on the file
    }
};

// Supplies main(). The moc include after it is needed because a Q_OBJECT class is defined in this
// .cpp rather than in a header.
QTEST_MAIN(TestJetSql)
#include "tst_jetsql.moc"
