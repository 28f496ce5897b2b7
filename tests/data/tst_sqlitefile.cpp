// The file connection beside the program's statements: rows read as statement literals and the
// online backup.
#include "data/SqliteFile.h"

#include <QTemporaryDir>
#include <QtTest>

// The tests share one temporary folder, which is deleted with this object. Each test therefore
// uses file names of its own, so that no tables are carried over from another.
class TestSqliteFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }

private slots:
    void literalRowsCarryTypesAndQuotes_data() {
        // The first column is an SQL expression to select, the second the literal expected back.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("literal");
        QTest::newRow("null") << "NULL"
                              << "NULL";
        QTest::newRow("integer") << "-42"
                                 << "-42";
        // Seventeen significant digits are enough to read back exactly the same double, which the
        // short form does not promise for each value.
        QTest::newRow("real") << "0.1"
                              << "0.10000000000000001";
        // A real without a fraction loses its decimal point, so it reads like an integer.
        QTest::newRow("whole real") << "360.0"
                                    << "360";
        QTest::newRow("text with a quote") << "'O''Brien'"
                                           << "'O''Brien'";
        // The quotes keep the type: without them 007 would be read as the number 7.
        QTest::newRow("text that looks like a number") << "'007'"
                                                       << "'007'";
        QTest::newRow("chinese") << "'张三'"
                                 << "'张三'";
    }
    void literalRowsCarryTypesAndQuotes() {
        QFETCH(QString, value);
        QFETCH(QString, literal);
        const SqliteFile file(path("literal.db"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // The constant second column shows that values stay with their columns and that the
        // brackets do not become part of the name.
        const auto read = file.literalRows("select " + value + " as v, 1 as [second]");
        QVERIFY2(read, qPrintable(file.errorText()));
        QCOMPARE(read->columns, QStringList({"v", "second"}));
        QCOMPARE(read->rows.size(), 1);
        QCOMPARE(read->rows[0], QStringList({literal, "1"}));
    }

    void literalRowsNameColumnsOfAnEmptyTableAndFail() {
        const SqliteFile file(path("empty.db"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        QVERIFY(file.exec("create table t (ID integer, Name text)"));
        // The names come from the statement and not from a row, so they are known even when the
        // table is empty.
        const auto read = file.literalRows("select * from t");
        QVERIFY(read);
        QCOMPARE(read->columns, QStringList({"ID", "Name"}));
        QVERIFY(read->rows.isEmpty());
        // A failed query gives no result at all, which differs from a result without rows; the
        // reason is then in errorText.
        QVERIFY(!file.literalRows("select * from nowhere"));
        QVERIFY(file.errorText().contains("nowhere"));
    }

    void backupCopiesEveryRow() {
        const SqliteFile source(path("source.db"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        QVERIFY(source.exec("create table t (n integer); insert into t values (1), (2), (3)"));
        const SqliteFile target(path("target.db"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        QVERIFY(target.exec("create table old (x)")); // replaced by the copy, as a backup replaces
        // No value means success; a failure would carry its text.
        QCOMPARE(source.backupTo(target, 0), std::nullopt);
        QCOMPARE(target.column("select n from t order by n"), QStringList({"1", "2", "3"}));
        // The old table is gone, so the query fails: the backup replaces the whole target and does
        // not merge into it.
        QVERIFY(!target.column("select x from old"));
        QVERIFY(target.isIntact());
    }

    void backupOfAMissingFileSaysWhy() {
        // Without the create flag SQLite does not make the missing file, so opening fails. The
        // constructor does not report this to the test; backupTo does, by returning the reason.
        const SqliteFile source(path("missing.db"), SQLITE_OPEN_READONLY);
        const SqliteFile target(path("target2.db"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        const auto failure = source.backupTo(target, 0);
        QVERIFY(failure);
        QVERIFY(failure->startsWith(QStringLiteral("无法打开数据库文件：")));
    }
};

QTEST_GUILESS_MAIN(TestSqliteFile)
#include "tst_sqlitefile.moc"
