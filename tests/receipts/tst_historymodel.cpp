// The history list read a page at a time: every order the column titles give reads the same rows as the
// whole ordered list, forwards, backwards and by jumps, with ties, empty values, midnights and amounts
// that have no short text; a receipt is found at its place; a reload reads the count and one page.
#include "receipts/HistoryModel.h"

#include "data/ADOHelper.h"
#include "data/ResultSet.h"
#include "receipts/ReceiptLists.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"

#include <QApplication>
#include <QtTest>

#include <random>

using namespace Qt::StringLiterals;

namespace {

const char* const kColumns[] = {nullptr,    "ReceiptNO", "ReceiptDate", "RoomNo", "CheckIn",
                                "CheckOut", "Total",     "Deposit",     "Payee",  "Remark"};
constexpr int kRows = 2 * HistoryModel::kPageRows + 137;

// Few distinct values per column, so that ties cross page edges; every ninth row lacks its values.
void fillHistory(const TestFixture& f) {
    QStringList values;
    for (int i = 0; i < kRows; ++i) {
        const QString number = u"H%1"_s.arg(i * 7919 % kRows, 4, 10, QChar(u'0'));
        if (i % 9 == 4) {
            values << u"('%1', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"_s.arg(number);
            continue;
        }
        const QString day = QDate(2016, 8, 1).addDays(i % 5).toString(u"yyyy-MM-dd"_s);
        values << u"('%1', '%2 %3:00:00', '%4', '%2 00:00:00', '%2 12:00:00', %5, '%6', '%7', '%8')"_s.arg(
            number, day, u"%1"_s.arg(i % 3 * 8, 2, 10, QChar(u'0')), QString::number(101 + i % 4),
            i % 2 ? u"99.99 * 3"_s : u"360"_s, QString::number(i % 6 * 50), i % 2 ? u"张三"_s : u"李四"_s,
            i % 3 ? u"安静"_s : u""_s);
    }
    f.execRaw(u"insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, RoomNo, CheckIn, CheckOut, Total, "
              "Deposit, Payee, Remark) values "_s +
              values.join(u", "_s));
}

// The whole list in the order the model is to give, read in one statement: the numbers as shown.
QStringList wholeList(int col, Qt::SortOrder order) {
    QString by;
    if (col == 0)
        by = order == Qt::AscendingOrder ? u"ReceiptNO desc"_s : u"ReceiptNO asc"_s;
    else {
        const QString dir = order == Qt::AscendingOrder ? u" asc"_s : u" desc"_s;
        by = QString::fromLatin1(kColumns[col]) + dir + (col == 1 ? QString() : u", ReceiptNO"_s + dir);
    }
    ResultSet rows;
    ADOHelper::GetQuery(rows, u"select ReceiptNO from tb_ReceiptMain order by "_s + by, ADOHelper::kAccess);
    QStringList numbers;
    for (rows.first(); !rows.eof(); rows.next())
        numbers << rows.fieldAsString(u"ReceiptNO"_s);
    return numbers;
}

std::shared_ptr<const StringGridRows> ordered(int col, Qt::SortOrder order) {
    return HistoryModel::Open(ReceiptLists::AllReceipts, QDate::currentDate())->sorted(col, order);
}

} // namespace

class TestHistoryModel : public QObject {
    Q_OBJECT
    DialogScript* m_script = nullptr;

private slots:
    void initTestCase() { LANTING_REQUIRE_TEST_ENGINE(); }
    void init() { m_script = &DialogScript::Install(); }
    // A statement the database refused would show a message, and its page would quietly be read by
    // position instead.
    void cleanup() { QCOMPARE(m_script->texts(), QStringList()); }

    void pagesReadLikeTheWholeList_data() {
        QTest::addColumn<int>("col");
        QTest::addColumn<Qt::SortOrder>("order");
        for (int col = 0; col < 10; ++col)
            for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder})
                QTest::addRow("%s %s", col ? kColumns[col] : "line number",
                              order == Qt::AscendingOrder ? "ascending" : "descending")
                    << col << order;
    }
    void pagesReadLikeTheWholeList() {
        QFETCH(int, col);
        QFETCH(Qt::SortOrder, order);
        TestFixture f;
        fillHistory(f);
        const QStringList expected = wholeList(col, order);
        QCOMPARE(expected.size(), kRows);

        // Forwards from the top: each page continues from the one before it.
        const auto forwards = ordered(col, order);
        QCOMPARE(forwards->rowCount(), kRows);
        QStringList read;
        for (int r = 0; r < kRows; ++r)
            read << forwards->text(1, r);
        QCOMPARE(read, expected);
        QCOMPARE(forwards->text(1, kRows), QString());

        // Backwards from the bottom: each page is read back from the one after it.
        const auto backwards = ordered(col, order);
        read.clear();
        for (int r = kRows - 1; r >= 0; --r)
            read.prepend(backwards->text(1, r));
        QCOMPARE(read, expected);

        // Jumps, as a dragged scroll bar asks, pages dropped and read again meanwhile.
        const auto jumps = ordered(col, order);
        std::mt19937 random(uint(col * 2 + int(order)));
        for (int i = 0; i < 400; ++i) {
            const int r = int(random() % uint(kRows));
            QCOMPARE(jumps->text(1, r), expected[r]);
            QCOMPARE(jumps->text(0, r), QString::number(r + 1));
        }
    }

    // The cells are those of the full result's rows, however the page was reached.
    void cellsAreTheStoredTexts() {
        TestFixture f;
        fillHistory(f);
        ResultSet all;
        ADOHelper::GetQuery(all, ReceiptLists::ReceiptListStatement(ReceiptLists::AllReceipts, QDate()),
                            ADOHelper::kAccess);
        const ReceiptLists::HistoryList whole(std::move(all));
        const auto model = HistoryModel::Open(ReceiptLists::AllReceipts, QDate::currentDate());
        for (int r : {kRows - 1, 0, HistoryModel::kPageRows - 1, HistoryModel::kPageRows, kRows / 2})
            for (int c = 0; c < 10; ++c)
                QCOMPARE(model->text(c, r), whole.text(c, r));
    }

    void receiptFoundAtItsPlace_data() {
        QTest::addColumn<int>("col");
        QTest::addColumn<Qt::SortOrder>("order");
        for (int col : {1, 2, 6, 8, 9})
            for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder})
                QTest::addRow("%s %d", kColumns[col], int(order)) << col << order;
    }
    void receiptFoundAtItsPlace() {
        QFETCH(int, col);
        QFETCH(Qt::SortOrder, order);
        TestFixture f;
        fillHistory(f);
        const QStringList expected = wholeList(col, order);
        const auto model = ordered(col, order);
        for (int r : {0, 1, 4, 13, HistoryModel::kPageRows, kRows / 2, kRows - 2, kRows - 1})
            QCOMPARE(model->findRow(1, expected[r]), std::optional<int>(r));
        QCOMPARE(model->findRow(1, u"H9999"_s), std::optional<int>(-1));
        // Cells match exactly, as the grid's own search does, though the column ignores case.
        QCOMPARE(model->findRow(1, expected[3].toLower()), std::optional<int>(-1));
        QCOMPARE(model->findRow(2, expected[3]), std::nullopt);

        // The found receipt's page is read on from the row above it, and reads as the whole list does.
        for (int r : {HistoryModel::kPageRows + 5, kRows / 2, kRows - 1}) {
            const auto fresh = ordered(col, order);
            QCOMPARE(fresh->findRow(1, expected[r]), std::optional<int>(r));
            const int start = r / HistoryModel::kPageRows * HistoryModel::kPageRows;
            for (int row = start; row < std::min(kRows, start + HistoryModel::kPageRows); ++row)
                QCOMPARE(fresh->text(1, row), expected[row]);
            QCOMPARE(fresh->text(1, start - 1), expected[start - 1]);
        }
    }

    // A range counts and shows its own receipts only.
    void rangeKeepsItsReceipts() {
        TestFixture f;
        fillHistory(f);
        const auto month = HistoryModel::Open(ReceiptLists::MonthsReceipts, QDate(2016, 8, 20));
        QCOMPARE(month->rowCount(), kRows - (kRows + 4) / 9);
        QCOMPARE(HistoryModel::Open(ReceiptLists::TodaysReceipts, QDate(2016, 8, 3))->rowCount(),
                 f.queryRaw(u"select count(*) from tb_ReceiptMain where ReceiptDate >= '2016-08-03' and "
                            "ReceiptDate < '2016-08-04'"_s)
                     .value(0)
                     .toInt());
        const auto byTotal = month->sorted(6, Qt::DescendingOrder);
        for (int r = 0; r < byTotal->rowCount(); ++r)
            QVERIFY(!byTotal->text(2, r).isEmpty());
    }

    // What a reload costs: the count, then one statement per page the grid shows, never the whole list.
    void readsOnlyWhatIsShown() {
        TestFixture f;
        fillHistory(f);
        const auto model = HistoryModel::Open(ReceiptLists::AllReceipts, QDate::currentDate());
        QCOMPARE(model->statementsRun(), 1);
        for (int r = 0; r < 30; ++r)
            model->text(3, r);
        QCOMPARE(model->statementsRun(), 2);
        model->text(3, kRows - 1);
        QCOMPARE(model->statementsRun(), 3);
        QCOMPARE(*model->findRow(1, model->text(1, 0)), 0);
        QCOMPARE(model->statementsRun(), 5);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestHistoryModel test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_historymodel.moc"
