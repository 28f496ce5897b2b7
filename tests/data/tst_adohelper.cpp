// The database layer as callers see it: results, messages and connection behaviour.
#include "core/AppErrors.h"
#include "data/ADOHelper.h"
#include "data/AppPaths.h"
#include "data/IniHelper.h"
#include "tests/support/DataTestCase.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PgTestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

using namespace ADOHelper;

namespace {

// Runs the database functions on the fixture's SQLite file and checks return values, result sets,
// messages and the number of connections opened. What the functions write is mostly read back
// through the fixture's own raw queries, so the two paths check each other. Some failures return
// false silently and others also show a message, which is why so many cases look at the script's
// list. A connection is kept between calls, and several cases therefore replace, lock or remove
// the file underneath it. The helper here turns a refused encryption into an empty string.
QString encrypt(const QString& plain, const QString& key, int firstOffset) {
    return EncryptString(plain, key, firstOffset).value_or(QString());
}

} // namespace

// The fixture's SQLite file is behind kAccess, which the statements use. The server kinds appear
// only through the connection strings built for them.
class TestAdoHelper : public DataTestCase {
    Q_OBJECT

private slots:
    void quotingRoundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("single quote") << QStringLiteral("O'Brien's room");
        // Inside an SQL literal a quote is written twice, so these four need eight between the
        // outer pair.
        QTest::newRow("only quotes") << QStringLiteral("''''");
        QTest::newRow("crlf") << QStringLiteral("line one\r\nline two\rthree\nfour");
        QTest::newRow("chinese") << QStringLiteral("押金已退，欢迎再次光临！");
        // Date marks, brackets, a comment sign and a semicolon are plain text within a literal.
        // The semicolon in particular must not count as the start of a second statement.
        QTest::newRow("hash and brackets") << QStringLiteral("#2016-01-01# [index] top 3 -- ;");
        QTest::newRow("long") << QString(20000, QChar(u'长'));
        // The letter takes three bytes in UTF-8, so 1024 * 1024 of them make 3 MiB.
        QTest::newRow("3 MiB in one cell") << QString(1024 * 1024, QChar(u'长'));
    }
    void quotingRoundTrip() {
        QFETCH(QString, text);
        QVERIFY(ExecInsert(JoinLines({" insert into tb_Remark(Name)", " values(" + Quoted(text) + ")"}),
                           kAccess));
        ResultSet rs;
        GetQuery(rs, JoinLines({" select * ", " from tb_Remark", " order by ID desc "}), kAccess);
        QCOMPARE(rs.recordCount(), 1);
        QCOMPARE(rs.fieldAsString("Name"), text);
        QVERIFY(script->messages.isEmpty());
    }

    // Cells read back as they went in, across the result's storage blocks. A null QString stands for NULL.
    void resultSetKeepsEveryCell_data() {
        using Rows = QList<QStringList>;
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<Rows>("rows");
        QTest::newRow("empty") << QStringList{"A", "B", "C"} << Rows{};
        QTest::newRow("one row") << QStringList{"A", "B"} << Rows{{"一", "2"}};
        Rows many;
        // Two columns make 140000 cells. The second column runs through lengths 0 to 49, so empty
        // texts come up among the filled ones.
        for (int i = 0; i < 70000; ++i) // more cells and bytes than one block of each holds
            many.append({QStringLiteral("行%1").arg(i), QString(i % 50, QChar(u'x'))});
        QTest::newRow("many rows") << QStringList{"A", "B"} << many;
        // Each column has a NULL in some row and a text in another, and empty texts sit beside
        // NULLs, so mixing up the two is noticed.
        QTest::newRow("NULLs") << QStringList{"A", "B", "C"}
                               << Rows{
                                      {QString(), "", "x"}, {"", QString(), QString()}, {"y", "", QString()}};
        Rows longTexts;
        // The letters a to e differ by row, so a cell read from the wrong block can't pass for the
        // right one.
        for (int i = 0; i < 5; ++i) // each a little over half a block: never two in one
            longTexts.append({QString(600 * 1024, QChar(u'a' + i)), QStringLiteral("短%1").arg(i)});
        QTest::newRow("long texts") << QStringList{"A", "B"} << longTexts;
        // One cell outgrows a whole storage block. The short cells before and after it show that
        // the filling carries on correctly around it.
        QTest::newRow("3 MiB in one cell")
            << QStringList{"A", "B"}
            << Rows{{"before", "b"}, {QString(1024 * 1024, QChar(u'长')), "after"}, {"c", QString()}};
    }
    void resultSetKeepsEveryCell() {
        QFETCH(QStringList, fields);
        QFETCH(QList<QStringList>, rows);
        ResultSet rs;
        // Cells are given row by row, left to right, between beginFill and endFill. appendCell
        // gets no position, so the order and the number of fields decide where each cell lands.
        rs.beginFill(fields);
        for (const QStringList& row : rows)
            for (const QString& cell : row) {
                // The named array keeps the bytes alive during the call. A length of -1 marks
                // NULL, while 0 is an empty text.
                const QByteArray utf8 = cell.toUtf8();
                rs.appendCell(utf8.constData(), cell.isNull() ? -1 : int(utf8.size()));
            }
        rs.endFill();
        QCOMPARE(rs.recordCount(), rows.size());
        rs.first();
        // valueAt and utf8At take a row number, but fieldIsNull looks at the current row, so the
        // cursor has to move in step with r.
        for (int r = 0; r < rows.size(); ++r, rs.next())
            for (int c = 0; c < fields.size(); ++c) {
                QCOMPARE(rs.valueAt(r, c), rows[r][c]);
                QCOMPARE(rs.utf8At(r, c).toByteArray(), rows[r][c].toUtf8());
                // QCOMPARE treats a null and an empty QString as equal, so the two comparisons
                // above can't tell NULL from empty text. This one does.
                QCOMPARE(rs.fieldIsNull(fields[c]), rows[r][c].isNull());
            }
        QVERIFY(rs.eof());
        rs.close();
        // A closed result throws even for its count, so it can't be mistaken for an empty one.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, rs.recordCount());
    }

    // The last line gets its line end too, so text added after the joined lines can't run into
    // them.
    void joinLinesEndsEveryLine() { QCOMPARE(JoinLines({"a", "b"}), QStringLiteral("a\r\nb\r\n")); }

    void execSqlMatchingNoRowIsFalseWithoutMessage() {
        // False means here that no row changed, which isn't a failure. Callers can't tell it from
        // an error by the return value alone, only by the message.
        QVERIFY(!ExecUpdate(JoinLines({" update tb_Remark", " set   Name='x'", " where ID  =999"}), kAccess));
        QVERIFY(script->messages.isEmpty());
        QVERIFY(
            ExecUpdate(JoinLines({" update tb_User", " set   RealName='老板'", " where ID  =1"}), kAccess));
    }

    void failingStatementShowsMessage() {
        // The message goes to the log as well, for support.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ExecSql EDatabaseError .*tb_Nowhere",
                                                              QRegularExpression::CaseInsensitiveOption));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^GetQuery EDatabaseError .*tb_Nowhere",
                                                              QRegularExpression::CaseInsensitiveOption));
        // The message has three parts separated by carriage returns: the function, the exception
        // class and the exception text.
        QVERIFY(!ExecSql(" insert into tb_Nowhere(x) values(1)\r\n", kAccess));
        QCOMPARE(script->messages.size(), 1);
        QVERIFY(script->messages[0].text.startsWith(
            QStringLiteral("函数名：ExecSql\r异常类名：EDatabaseError\r异常信息：")));
        QCOMPARE(script->messages[0].title, QStringLiteral("澜汀收据"));

        ResultSet rs;
        GetQuery(rs, " select * from tb_Nowhere", kAccess);
        // A failed query reports its error and leaves the result closed instead of throwing. The
        // caller meets the exception later, on the first read.
        QVERIFY(!rs.isOpen());
        QCOMPARE(script->messages.size(), 2);
        QVERIFY(script->messages[1].text.startsWith(QStringLiteral("函数名：GetQuery\r")));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, rs.recordCount());
    }

    void stackedStatementsAreRefused() {
        QVERIFY(!ExecSql(" delete from tb_Remark; delete from tb_User", kAccess));
        // The fixture starts with one user, and that user must still be there.
        QCOMPARE(fixture->queryRaw("select count(*) from tb_User"), QStringList{"1"});
    }

    void existsCases_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<bool>("expected");
        QTest::newRow("same case") << "R2016" << false << true;
        QTest::newRow("other case, case ignored") << "r2016" << true << true;
        // ASCII letters match in either case even in the exact mode.
        QTest::newRow("other case, exact") << "r2016" << false << true; // the engine's = ignores case too
        // A value may come with its quotes already on, and the case is ignored in the same way.
        QTest::newRow("pre-quoted, lowered") << "'R2016'" << true << true;
        QTest::newRow("missing") << "R2017" << true << false;
        // A doubled quote inside a quoted value is valid SQL: nothing is found, and no message is
        // shown.
        QTest::newRow("pre-quoted with quote inside") << "'O''Hara'" << false << false;
        // The stored number has a small full-width letter where this value has a capital. It
        // matches when case is ignored and misses in the exact row below, because the engine's own
        // comparison folds only ASCII.
        QTest::newRow("full-width, case ignored") << QStringLiteral("ＲＡ２０１６") << true << true;
        QTest::newRow("accented, case ignored") << QStringLiteral("ÉMILE") << true << true;
        QTest::newRow("full-width, exact") << QStringLiteral("ＲＡ２０１６") << false << false;
    }
    void existsCases() {
        QFETCH(QString, value);
        QFETCH(bool, ignoreCase);
        QFETCH(bool, expected);
        // The three numbers are present in each row, so the value and the mode alone decide the
        // answer.
        fixture->execRaw("insert into tb_ReceiptMain(ReceiptNO) values('R2016')");
        fixture->execRaw(QStringLiteral("insert into tb_ReceiptMain(ReceiptNO) values('Ｒａ２０１６')"));
        fixture->execRaw(QStringLiteral("insert into tb_ReceiptMain(ReceiptNO) values('Émile')"));
        QCOMPARE(Exists("tb_ReceiptMain", "ReceiptNO", value, ignoreCase), expected);
        QVERIFY(script->messages.isEmpty());
    }

    // The database is found through the program folder, never by reading the path back out of the
    // connection string, so a folder name with ';' or '=' works.
    void programFolderWithSemicolon() {
        // The folder name imitates a piece of a connection string, which would mislead code that
        // cut the string at its semicolons.
        const QString folder = fixture->programFolder() + QStringLiteral("/前台;Data Source=x");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Data")));
        QVERIFY(QFile::copy(fixture->databaseFile(), folder + QStringLiteral("/Data/Data.mdb")));
        AppPaths::SetProgramFolder(folder);
        QVERIFY(ExecInsert(" insert into tb_Remark(Name) values('分号')", kAccess));
        ResultSet rs;
        GetQuery(rs, " select Name from tb_Remark", kAccess);
        QCOMPARE(rs.recordCount(), 1);
        QVERIFY(script->messages.isEmpty());
        // The program folder is a global setting and is put back here. The count of 0 below proves
        // that the insert went to the copy and not to the fixture's database.
        AppPaths::SetProgramFolder(fixture->programFolder());
        QCOMPARE(fixture->queryRaw("select count(*) from tb_Remark"), QStringList{"0"});
    }

    // The duplicate-number test: the stored number and the value lowered the same way, over all letters,
    // whatever narrows the search underneath.
    void existsFoldsCaseLikeLCase_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("ASCII, stored upper") << "NO-2016A"
                                             << "no-2016a" << true;
        QTest::newRow("ASCII, value upper") << "no-2016a"
                                            << "NO-2016A" << true;
        QTest::newRow("ASCII, mixed") << "No-2016a"
                                      << "nO-2016A" << true;
        // The whole number has to match: a stored number that merely begins with the value doesn't
        // count.
        QTest::newRow("longer stored") << "NO-20160"
                                       << "no-2016" << false;
        QTest::newRow("shorter stored") << "NO-201"
                                        << "no-2016" << false;
        QTest::newRow("quote inside") << "O'K-1"
                                      << "o'k-1" << true;
        QTest::newRow("Chinese") << QStringLiteral("收据-001") << QStringLiteral("收据-001") << true;
        QTest::newRow("non-ASCII stored upper, value lower") << "R-Ä9" << QStringLiteral("r-ä9") << true;
        // The value is lowered as LCase lowers the column, accented and full-width letters included.
        QTest::newRow("non-ASCII value upper is lowered too") << QStringLiteral("r-ä9") << "R-Ä9" << true;
        QTest::newRow("non-ASCII upper both") << "R-Ä9"
                                              << "R-Ä9" << true;
        QTest::newRow("full-width letters") << QStringLiteral("ＡＢ-1") << QStringLiteral("ａｂ-1") << true;
        // The Kelvin sign lowers to an ordinary k, yet its code lies far above the ASCII letters.
        // A search narrowed to k and K alone would miss it.
        QTest::newRow("Kelvin sign lowers to k") << QStringLiteral("\u212A-77") << "K-77" << true;
        QTest::newRow("Kelvin sign after a prefix") << QStringLiteral("AB\u212A") << "abk" << true;
        QTest::newRow("dotted I lowers to i and a dot")
            << QStringLiteral("\u0130D-1") << QStringLiteral("i\u0307d-1")
            << (QStringLiteral("\u0130").toLower() == QStringLiteral("i\u0307"));
        // The sharp s is already a small letter, so it stays as it is and isn't turned into ss.
        QTest::newRow("sharp s") << QStringLiteral("STRAßE") << QStringLiteral("straße") << true;
    }
    void existsFoldsCaseLikeLCase() {
        QFETCH(QString, stored);
        QFETCH(QString, value);
        QFETCH(bool, expected);
        // Neighbours on both sides of the range the number falls in.
        for (const QString& other :
             {QStringLiteral("A"), QStringLiteral("zzzz"), stored + QStringLiteral("0"),
              QStringLiteral("\u212A"), QStringLiteral("\u00E4")})
            fixture->execRaw("insert into tb_ReceiptMain(ReceiptNO) values(" + Quoted(other) + ")");
        fixture->execRaw("insert into tb_ReceiptMain(ReceiptNO) values(" + Quoted(stored) + ")");
        QCOMPARE(Exists("tb_ReceiptMain", "ReceiptNO", Quoted(value), true), expected);
        QVERIFY(script->messages.isEmpty());
    }

    // Settings are read by every statement; a file changed on disk, however, is read again.
    void changedConfigIsSeenByNextStatement() {
        const QString config = fixture->configFile();
        // The file is overwritten in place, so it stays the same file and only its contents and
        // times change.
        const auto writeSource = [&](const QByteArray& source) {
            QFile file(config);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("[mssql]\r\nDataSource=" + source + "\r\n");
        };
        // The data source comes last in the string, so the part after the last equals sign is its
        // value together with the closing semicolon.
        const auto source = [] { return GetConnString(QStringLiteral("mssql")).section(u'=', -1).trimmed(); };
        writeSource("alpha");
        QCOMPARE(source(), QStringLiteral("alpha;"));
        QTest::qWait(1100); // long enough for the file's time alone to be trusted
        QCOMPARE(source(), QStringLiteral("alpha;"));
        // alpha and bravo both have five letters, so the size gives no hint. The read after the
        // wait came first, so the setting has to be noticed as changed even once it was taken as
        // settled.
        writeSource("bravo"); // same size, in place
        QCOMPARE(source(), QStringLiteral("bravo;"));
        QTest::qWait(1100);
        QCOMPARE(source(), QStringLiteral("bravo;"));
        writeSource("charlie-longer");
        QCOMPARE(source(), QStringLiteral("charlie-longer;"));
        QTest::qWait(1100);
        IniHelper::WriteIniString("mssql", "DataSource", "delta"); // our own write: replaced through a rename
        QCOMPARE(source(), QStringLiteral("delta;"));
        QTest::qWait(1100);
        QVERIFY(QFile::remove(config));
        // With the file gone the setting is empty and just the semicolon remains. The earlier
        // value must not live on in memory.
        QCOMPARE(source(), QStringLiteral(";"));
    }

    void existsWithUnquotedQuoteShowsTwoMessages() {
        // The value has no outer quotes but one inside, so the statement built from it is broken.
        // GetQuery reports that, then Exists reports the closed result. Text that may contain
        // quotes has to go through Quoted first.
        QVERIFY(!Exists("tb_User", "UserName", "it's", true));
        QCOMPARE(script->messages.size(), 2);
        QVERIFY(script->messages[0].text.startsWith(QStringLiteral("函数名：GetQuery\r")));
        QVERIFY(script->messages[1].text.startsWith(QStringLiteral("函数名：Exists\r")));
    }

    void connectionStrings() {
        QCOMPARE(GetConnString("access"),
                 "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + AppPaths::DatabaseFile() +
                     ";Persist Security Info=False;Jet OLEDB:Database Password=\"Lumo@PXE\";");
        // The access kind is matched by exact case, while the MSSQL string below is found in
        // capitals as well as in small letters. An unknown kind gives an empty string without a
        // message.
        QCOMPARE(GetConnString("Access"), QString());
        QCOMPARE(GetConnString("oracle"), QString());

        IniHelper::WriteIniString("mssql", "DataSource", "srv");
        IniHelper::WriteIniString("mssql", "Database", "hotel");
        IniHelper::WriteIniString("mssql", "UserID", "sa");
        // The server password is kept enciphered in the configuration, and the connection string
        // below contains it in plain form.
        IniHelper::WriteIniString("mssql", "Password", encrypt("pw'1", "qarnelvistowe", 0x5A));
        QCOMPARE(GetConnString("MSSQL"),
                 QStringLiteral("Provider= SQLOLEDB.1; PassWord = pw'1;Persist Security Info = "
                                "True; User ID = sa; Initial Catalog = hotel; Data Source = srv;"));
        IniHelper::WriteIniString("sybase_odbc", "DataSource", "dsn1");
        // User and password were never set for this kind, so their places stay empty.
        QCOMPARE(GetConnString("sybase_odbc"),
                 QStringLiteral("prodiver={Sybase ASE ODBC Driver};dsn=dsn1;uid=;pwd="));
        // A password set in the configuration replaces the one used when the key is missing.
        IniHelper::WriteIniString("Main", "DatabasePassword", "other");
        QVERIFY(GetConnString("access").endsWith("Password=\"other\";"));
        QVERIFY(script->messages.isEmpty());
    }

    void decryptVectors_data() {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("offset");
        QTest::newRow("default key") << "sa123"
                                     << "qarnelvistowe" << 0x3C;
        // The text has 26 letters and the key 13, so the key runs out halfway through.
        QTest::newRow("longer than key") << "abcdefghijklmnopqrstuvwxyz"
                                         << "qarnelvistowe" << 0x01;
        QTest::newRow("short key") << "Password!"
                                   << "k" << 0xF0;
        QTest::newRow("empty key uses first char") << "hello"
                                                   << "" << 0x80;
        QTest::newRow("wraps past 255") << QString(QChar(0xFE)) + "~"
                                        << "zz" << 0xFF;
    }
    void decryptVectors() {
        QFETCH(QString, plain);
        QFETCH(QString, key);
        QFETCH(int, offset);
        const QString source = encrypt(plain, key, offset);
        QCOMPARE(DecryptString(source, key), plain);
        // The hex digits are accepted in small letters too.
        QCOMPARE(DecryptString(source.toLower(), key), plain);
        QCOMPARE(DecryptString(source + "7", key), plain); // a trailing single digit is ignored
        QVERIFY(script->messages.isEmpty());
    }

    void decryptMalformed_data() {
        QTest::addColumn<QString>("source");
        // A single pair is just the first offset, with no character after it.
        QTest::newRow("one pair only") << "3C";
        QTest::newRow("not hex") << "3CZZ41";
        QTest::newRow("empty") << "";
    }
    // What Config.ini holds for the server password, written by the encipher-password tool.
    void encryptString_data() {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // The first pair, 3C, is the offset passed in, and each letter adds one pair: five letters
        // give six pairs, or twelve digits.
        QTest::newRow("known text") << "sa123"
                                    << "qarnelvistowe"
                                    << "3CDE21203C0A";
        // These letters don't fit into one byte, so the text is refused and not cut down. The null
        // expectation stands for a refusal.
        QTest::newRow("Chinese letter") << "密码1"
                                        << "qarnelvistowe" << QString();
        QTest::newRow("empty") << ""
                               << "qarnelvistowe" << QString();
        // The same limit holds for the letters of the key.
        QTest::newRow("key beyond one byte") << "sa123"
                                             << "钥匙" << QString();
    }
    void encryptString() {
        QFETCH(QString, plain);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const std::optional<QString> enciphered = EncryptString(plain, key, 0x3C);
        QCOMPARE(enciphered.value_or(QString()), expected);
        // A refusal and an empty result look alike after value_or, so the presence of a value is
        // checked separately.
        QCOMPARE(enciphered.has_value(), !expected.isEmpty());
    }

    void decryptMalformed() {
        QFETCH(QString, source);
        // Bad input is reported in a message and gives an empty string. The exception doesn't
        // reach the caller.
        QCOMPARE(DecryptString(source, "qarnelvistowe"), QString());
        QCOMPARE(script->messages.size(), 1);
        QVERIFY(script->messages[0].text.startsWith(
            QStringLiteral("函数名：DecryptString\r异常类名：EConvertError\r")));
    }

    void transactionIsAllOrNothing() {
        // The good statement runs first, so when the second one fails there is already an insert
        // to undo.
        const QString good = " insert into tb_Remark(Name) values('first')";
        const QString bad = " insert into tb_ReceiptMain(ReceiptNO, CheckIn) values('X1', 'not a date')";
        QVERIFY(!ExecTransaction({good, bad}, kAccess));
        QCOMPARE(fixture->queryRaw("select count(*) from tb_Remark"), QStringList{"0"});
        QCOMPARE(script->messages.size(), 1);
        QVERIFY(script->messages[0].text.startsWith(QStringLiteral("函数名：ExecTransaction\r")));

        // The last argument gives the positions, counted from 0, of statements that must change a
        // row. The delete at position 1 finds nothing, so the insert before it is undone too.
        QVERIFY(!ExecTransaction({good, " delete from tb_Remark where ID = 12345"}, kAccess, {1}));
        QCOMPARE(fixture->queryRaw("select count(*) from tb_Remark"), QStringList{"0"});

        // Both inserts are listed and each adds a row, so the transaction is kept and the count is
        // 2.
        QVERIFY(ExecTransaction({good, good}, kAccess, {0, 1}));
        QCOMPARE(fixture->queryRaw("select count(*) from tb_Remark"), QStringList{"2"});
    }

    void missingDatabase() {
        QFile::remove(fixture->databaseFile());
        ResultSet rs;
        // A missing file leaves the result closed without a message. The reason is kept for
        // whoever reads from it.
        GetQuery(rs, " select * from tb_User", kAccess);
        QVERIFY(!rs.isOpen());
        QVERIFY(script->messages.isEmpty());
        // The exception is caught by hand because its text matters here, and the macro used
        // elsewhere checks only its type.
        try {
            rs.recordCount();
            QFAIL("reading a closed result set must throw");
        } catch (const EDatabaseError& e) {
            QVERIFY(e.message().contains(AppPaths::DatabaseFile()));
        }
        QVERIFY(!ExecSql(" delete from tb_User", kAccess));
        QVERIFY(!Exists("tb_User", "UserName", "admin", true));
        QVERIFY(script->messages.isEmpty());
        QVERIFY(!QFile::exists(fixture->databaseFile())); // never created by opening
    }

    void notADatabaseFile() {
        QFile file(fixture->databaseFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("Standard Jet DB and other bytes");
        file.close();
        // SQLite opens a file without looking at its contents, so a connection test has to read
        // something before it can refuse this one.
        QVERIFY(!TryConnect(3, kAccess));
        ResultSet rs;
        GetQuery(rs, " select * from tb_User", kAccess);
        QVERIFY(!rs.isOpen());
    }

    // One connection serves every call of a thread: reads, writes, tests and transactions.
    void keptConnectionIsReused() {
        // The counter runs for the whole process, so only the difference from here on means
        // anything.
        const quint64 before = ConnectionsOpened();
        for (int i = 0; i < 20; ++i) {
            ResultSet rs;
            GetQuery(rs, " select * from tb_User", kAccess);
            QVERIFY(rs.isOpen());
            QVERIFY(ExecInsert(QStringLiteral(" insert into tb_Remark(Name) values('r%1')").arg(i), kAccess));
            QVERIFY(Exists("tb_Remark", "Name", QStringLiteral("'r%1'").arg(i), false));
            // The delete changes no row, yet the transaction succeeds, because no position is
            // listed as having to change one.
            QVERIFY(ExecTransaction(
                {" update tb_Remark set Name = Name", " delete from tb_Remark where 1 = 0"}, kAccess));
        }
        // Twenty rounds of reading, inserting, testing and a transaction share a single opening.
        QCOMPARE(ConnectionsOpened() - before, quint64(1));
        QVERIFY(script->messages.isEmpty());
    }

    // A file renamed or copied over the database under a kept connection: the next statement reads the
    // new file, not the old one's pages.
    void replacedFileIsSeen_data() {
        QTest::addColumn<bool>("renamed");
        QTest::addColumn<bool>("closedFirst");
        QTest::newRow("renamed over by another program") << true << false;
        QTest::newRow("renamed over by a restore") << true << true;
        QTest::newRow("copied over in place") << false << false;
    }
    void replacedFileIsSeen() {
        QFETCH(bool, renamed);
        QFETCH(bool, closedFirst);
        // This write and the read below open the connection and let it see the old contents before
        // the file is replaced.
        QVERIFY(ExecInsert(" insert into tb_Remark(Name) values('old')", kAccess));
        const auto remarks = [] {
            ResultSet rs;
            GetQuery(rs, " select Name from tb_Remark order by Name", kAccess);
            QStringList names;
            for (rs.first(); !rs.eof(); rs.next())
                names << rs.fieldAsString("Name");
            return names;
        };
        QCOMPARE(remarks(), QStringList{"old"});
        const QString other = fixture->databaseFile() + ".other";
        QVERIFY(QFile::copy(fixture->databaseFile(), other));
        // The copy is changed through SQLite directly, so the work on it doesn't show in the count
        // of opened connections.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(other.toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "update tb_Remark set Name = 'new'", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        // Taken before the closing, so each of the three rows expects exactly one new connection,
        // whether the old one was closed on request or found to be outdated.
        const quint64 before = ConnectionsOpened();
        if (closedFirst)
            CloseFileConnections();
        if (renamed) {
            // The system call replaces an existing target, which QFile::rename refuses to do.
            QVERIFY(::rename(QFile::encodeName(other).constData(),
                             QFile::encodeName(fixture->databaseFile()).constData()) == 0);
        } else {
            // Both files close at the end of this block. That writes out the buffered bytes before
            // the next statement reads the database.
            QFile source(other), target(fixture->databaseFile());
            QVERIFY(source.open(QIODevice::ReadOnly));
            QVERIFY(target.open(QIODevice::ReadWrite)); // the same inode, its bytes overwritten
            QVERIFY(target.write(source.readAll()) > 0);
        }
        QCOMPARE(remarks(), QStringList{"new"});
        QCOMPARE(ConnectionsOpened() - before, quint64(1));
        // Writing must work on the new file as well: the remark already in it and this one make
        // two.
        QVERIFY(ExecInsert(" insert into tb_Remark(Name) values('after')", kAccess));
        QCOMPARE(fixture->queryRaw("select count(*) from tb_Remark"), QStringList{"2"});
    }

    void lockedDatabaseWaitsThenReports() {
        sqlite3* holder = nullptr;
        QCOMPARE(sqlite3_open(fixture->databaseFile().toUtf8().constData(), &holder), SQLITE_OK);
        // An exclusive transaction keeps other connections from writing, so the insert below can
        // only wait and give up.
        QCOMPARE(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        QVERIFY(!ExecInsert(" insert into tb_Remark(Name) values('x')", kAccess));
        // The lock has to go before the raw query at the end, which reads the same file.
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        QCOMPARE(script->messages.size(), 1);
        // The insert is reported under ExecSql, the function that carries it out.
        QVERIFY(script->messages[0].text.startsWith(QStringLiteral("函数名：ExecSql\r")));
        QVERIFY(script->messages[0].text.contains("locked"));
        QCOMPARE(fixture->queryRaw("select count(*) from tb_Remark"), QStringList{"0"});
    }

    void busyWriterIsWaitedFor_data() {
        QTest::addColumn<bool>("transaction");
        QTest::newRow("one statement") << false;
        QTest::newRow("transaction") << true;
    }
    void busyWriterIsWaitedFor() {
        // Another desk writes and holds the database for 4 s, longer than one busy wait: the save
        // is tried again until it lets go, and is stored without a message.
        QFETCH(bool, transaction);
        // Signals that the other thread has its transaction open. Without it this desk might write
        // first and never have to wait.
        std::promise<void> holding;
        int otherCommit = -1;
        // The path is copied into the thread, while the promise and the result code are shared by
        // reference and must outlive it. The join below ensures that.
        std::thread otherDesk([path = fixture->databaseFile().toUtf8(), &holding, &otherCommit] {
            sqlite3* db = nullptr;
            sqlite3_open(path.constData(), &db);
            sqlite3_busy_timeout(db, 10000); // a desk of its own, waiting like any other
            // An immediate transaction takes the write lock at once, before the insert.
            sqlite3_exec(db, "BEGIN IMMEDIATE; insert into tb_Remark(Name) values('other desk')", nullptr,
                         nullptr, nullptr);
            holding.set_value();
            std::this_thread::sleep_for(std::chrono::seconds(4));
            otherCommit = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        });
        holding.get_future().wait();
        const QString insert = " insert into tb_Remark(Name) values('this desk')";
        const bool stored =
            transaction ? ExecTransaction({insert, insert}, kAccess) : ExecInsert(insert, kAccess);
        // The join comes before any check: a failed check leaves the case, and destroying a thread
        // that was not joined ends the program. It also makes the commit's result ready to read.
        otherDesk.join();
        QCOMPARE(otherCommit, SQLITE_OK);
        QVERIFY(stored);
        QVERIFY(script->messages.isEmpty());
        // One remark comes from the other desk, plus one from the single insert or two from the
        // transaction: 2 or 3.
        QCOMPARE(fixture->queryRaw("select count(*) from tb_Remark"),
                 QStringList{QString::number(transaction ? 3 : 2)});
    }

    void nulInStatementIsRefused_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("function");
        // SQLite reads a statement only up to the first NUL. Cut there, the delete in the first
        // row would lose its condition and empty the table.
        const QChar nul(u'\0');
        QTest::newRow("delete losing its where")
            << QStringLiteral(" delete from tb_Remark") + nul + QStringLiteral(" where ID = 999")
            << "ExecSql";
        QTest::newRow("inside a literal")
            << QStringLiteral(" update tb_Remark set Name = 'a") + nul + QStringLiteral("' where ID = 999")
            << "ExecSql";
        // Without its condition this query would return rows where none were asked for.
        QTest::newRow("query") << QStringLiteral(" select * from tb_Remark") + nul +
                                      QStringLiteral(" where 0")
                               << "GetQuery";
        QTest::newRow("transaction") << QStringLiteral(" delete from tb_Remark") + nul +
                                            QStringLiteral(" where ID = 999")
                                     << "ExecTransaction";
    }
    void nulInStatementIsRefused() {
        QFETCH(QString, statement);
        QFETCH(QString, function);
        fixture->execRaw("insert into tb_Remark(Name) values('keep me')");
        // The name selects the call to make and is also the function expected in the message.
        if (function == QLatin1String("GetQuery")) {
            ResultSet rs;
            GetQuery(rs, statement, kAccess);
            QVERIFY(!rs.isOpen());
        } else if (function == QLatin1String("ExecSql")) {
            QVERIFY(!ExecSql(statement, kAccess));
        } else {
            QVERIFY(!ExecTransaction({statement}, kAccess));
        }
        QCOMPARE(script->messages.size(), 1);
        QVERIFY2(script->messages[0].text.startsWith(QStringLiteral("函数名：") + function + "\r"),
                 qPrintable(script->messages[0].text));
        QVERIFY(script->messages[0].text.contains(QStringLiteral("NUL")));
        // The conditions in the changing statements match no row, so the remark would be lost or
        // altered only if a statement ran without its ending.
        QCOMPARE(fixture->queryRaw("select Name from tb_Remark"), QStringList{"keep me"});
    }
};

QTEST_MAIN(TestAdoHelper)
#include "tst_adohelper.moc"
