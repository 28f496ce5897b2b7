// The plan that makes shared receipt numbers unique: which receipt keeps its number, which new numbers
// the others get, and which guest lines go with them.
#include "data/ReceiptRenumbering.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace ReceiptRenumbering;

namespace {
// Guest lines stored one after the other: ids from `from`, lines as given, all under one number.
QList<Guest> stored(qint64 first, qint64 from, const QList<qint64>& lines, qint64 previous) {
    QList<Guest> guests;
    for (const qint64 line : lines) {
        guests.append({from, first, previous, line});
        previous = from++;
    }
    return guests;
}
} // namespace

Q_DECLARE_METATYPE(ReceiptRenumbering::Guest)

class TestReceiptRenumbering : public QObject {
    Q_OBJECT

private slots:
    void guestsGoWithTheirReceiptWhereTheRowsTell_data() {
        QTest::addColumn<QList<Guest>>("guests");
        QTest::addColumn<QList<QList<qint64>>>("moved"); // per later receipt
        // Receipts 10, 20, 30 share "A7".
        QTest::newRow("runs apart") << stored(10, 1, {1, 2}, 0) + stored(10, 5, {1}, 4) +
                                           stored(10, 9, {1, 3}, 8)
                                    << QList<QList<qint64>>{{5}, {9, 10}};
        QTest::newRow("runs side by side, lines restart")
            << stored(10, 1, {1, 2}, 0) + stored(10, 3, {1}, 2) + stored(10, 4, {1, 5}, 3)
            << QList<QList<qint64>>{{3}, {4, 5}};
        QTest::newRow("a receipt without guests")
            << stored(10, 1, {1, 2}, 0) + stored(10, 5, {1}, 4) << QList<QList<qint64>>{{}, {}};
        QTest::newRow("more runs than receipts")
            << stored(10, 1, {1}, 0) + stored(10, 3, {1}, 2) + stored(10, 5, {1}, 4) + stored(10, 7, {1}, 6)
            << QList<QList<qint64>>{{}, {}};
    }
    void guestsGoWithTheirReceiptWhereTheRowsTell() {
        QFETCH(QList<Guest>, guests);
        QFETCH(QList<QList<qint64>>, moved);
        const QList<Receipt> receipts{{30, u"a7"_s, 10}, {10, u"A7"_s, 10}, {20, u"A7"_s, 10}};
        const QList<Change> changes = Plan(receipts, guests, [](const QString&) { return false; });
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes[0].receipt, 20);
        QCOMPARE(changes[0].from, u"A7"_s);
        QCOMPARE(changes[0].to, u"A7-2"_s);
        QCOMPARE(changes[1].receipt, 30);
        QCOMPARE(changes[1].to, u"a7-3"_s);
        QCOMPARE((QList<QList<qint64>>{changes[0].guests, changes[1].guests}), moved);
        QCOMPARE(Describe(changes), (QStringList{u"A7 → A7-2"_s, u"a7 → a7-3"_s}));
    }

    // A new number is taken neither in the database nor by another new number, letter case disregarded.
    void newNumbersAreFree() {
        const QList<Receipt> receipts{
            {1, u"B1"_s, 1}, {2, u"b1"_s, 1}, {3, u"B1"_s, 1}, {4, u"C"_s, 4}, {5, u"C"_s, 4}};
        const QStringList inDatabase{u"b1-2"_s, u"C-2"_s, u"C-3"_s};
        const auto taken = [&](const QString& number) {
            return inDatabase.contains(number, Qt::CaseInsensitive);
        };
        QCOMPARE(Describe(Plan(receipts, {}, taken)),
                 (QStringList{u"b1 → b1-3"_s, u"B1 → B1-4"_s, u"C → C-4"_s}));
        QVERIFY(Plan({{1, u"D"_s, 1}}, {}, taken).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReceiptRenumbering)
#include "tst_receiptrenumbering.moc"
