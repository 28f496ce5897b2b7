// What the front desk records about a receipt beyond the specification's fields: how it was paid, chosen in
// the editor, stored, listed, printed and kept in the audit trail.
#include "receipts/ReceiptPrintStore.h"
#include "receipts/ReceiptTemplateContract.h"
#include "tests/maintenance/ReceiptWindowKit.h"

namespace {

constexpr int kHistoryPayment = 10;

QStringList items(QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

class TestReceiptDesk : public QObject {
    Q_OBJECT

    ReceiptWindowKit kit;

    void fillOneNight(const QString& room) {
        kit.type("cbbRoomNo", room);
        kit.type("edtCharge", u"188"_s);
        kit.type("cbbDays", u"1"_s);
        kit.w<QDateEdit>("edtCheckInDate")->setDate(QDate(2024, 5, 1));
        kit.w<QDateEdit>("edtCheckOutDate")->setDate(QDate(2024, 5, 2));
        kit.setGuests({{u"张三"_s}});
    }
    QStringList storedPayments() const {
        return kit.query(
            u"select ReceiptNO || '|' || coalesce(Payment, '∅') from tb_ReceiptMain order by ID"_s);
    }

private slots:
    void initTestCase() { LANTING_REQUIRE_TEST_ENGINE(); }
    void init() { kit.begin(); }
    void cleanup() { kit.end(); }

    // The administrator's list, split at either comma, each method once; the shipped five without one.
    void paymentListFromSettings_data() {
        QTest::addColumn<QString>("setting"); // "-": not written
        QTest::addColumn<QStringList>("offered");
        const QStringList shipped{u"现金"_s, u"微信"_s, u"支付宝"_s, u"银行卡"_s, u"其他"_s};
        QTest::newRow("not set") << u"-"_s << shipped;
        QTest::newRow("empty") << QString() << shipped;
        QTest::newRow("only commas and blanks") << u" , ，"_s << shipped;
        QTest::newRow("extended, both commas, repeats")
            << u"现金, 微信，挂账,,现金 ,美团"_s << QStringList{u"现金"_s, u"微信"_s, u"挂账"_s, u"美团"_s};
    }
    void paymentListFromSettings() {
        QFETCH(QString, setting);
        QFETCH(QStringList, offered);
        if (setting != u"-"_s)
            Settings::Write(Settings::PaymentMethods, setting);
        kit.open();
        QCOMPARE(items(kit.box("cbbPayment")), offered);
        QCOMPARE(kit.text("cbbPayment"), offered.first()); // nothing stored yet: the first one
    }

    // The picked method is stored, listed, offered for the next receipt, comes back with a loaded receipt,
    // prints as Main."Payment" and a change of it shows in the audit trail.
    void paymentStoredListedPrintedAndAudited() {
        kit.open();
        fillOneNight(u"101"_s);
        kit.pick("cbbPayment", u"微信"_s);
        kit.click("btnOnlyAdd");
        QCOMPARE(storedPayments(), QStringList{u"0001|微信"_s});
        QCOMPARE(kit.history()->Cells(kHistoryPayment, 0), u"付款方式"_s);
        QCOMPARE(kit.history()->Cells(kHistoryPayment, 1), u"微信"_s);
        QCOMPARE(kit.text("cbbPayment"), u"微信"_s); // the last used one for the next receipt

        // A second desk start still offers it first.
        kit.window.reset();
        kit.open();
        QCOMPARE(kit.text("cbbPayment"), u"微信"_s);
        fillOneNight(u"102"_s);
        kit.pick("cbbPayment", u"银行卡"_s);
        kit.click("btnOnlyAdd");
        QCOMPARE(storedPayments(), (QStringList{u"0001|微信"_s, u"0002|银行卡"_s}));

        kit.doubleClickHistory(2); // 0001, newest first
        QCOMPARE(kit.text("lblReceiptNO"), u"0001"_s);
        QCOMPARE(kit.text("cbbPayment"), u"微信"_s);
        kit.pick("cbbPayment", u"支付宝"_s);
        kit.click("btnEdit");
        QCOMPARE(storedPayments(), (QStringList{u"0002|银行卡"_s, u"0001|支付宝"_s}));
        const QStringList trail = kit.query(
            u"select OldValue || ' => ' || NewValue from tb_AuditLog where Operation = '修改收据'"_s);
        QCOMPARE(trail.size(), 1);
        QVERIFY2(trail[0].contains(u"\"Payment\":\"微信\""_s) &&
                     trail[0].contains(u"\"Payment\":\"支付宝\""_s),
                 qPrintable(trail[0]));

        QVERIFY(ReceiptTemplate::Fields(ReceiptTemplate::kMain).contains(u"Payment"_s));
        ResultSet row;
        ReceiptPrintStore::ReadReceiptRow(row, u"0001"_s);
        row.first();
        QCOMPARE(row.fieldAsString(u"Payment"_s), u"支付宝"_s);
    }

    // A receipt stored before methods were kept shows none and is stored without one again; a method the
    // list no longer has is offered for its receipt and kept.
    void receiptsKeepAnUnknownOrUnlistedMethod_data() {
        QTest::addColumn<QString>("stored"); // empty: NULL
        QTest::newRow("stored before methods were kept") << QString();
        QTest::newRow("a method no longer listed") << u"挂账"_s;
    }
    void receiptsKeepAnUnknownOrUnlistedMethod() {
        QFETCH(QString, stored);
        kit.addReceipt(u"R1"_s, u"2016-08-01 10:00:00"_s, u"2016-08-28 14:00:00"_s, {u"甲"_s});
        if (!stored.isEmpty())
            kit.fixture->execRaw(u"update tb_ReceiptMain set Payment = '%1'"_s.arg(stored));
        kit.open();
        kit.doubleClickHistory(1);
        QCOMPARE(kit.text("cbbPayment"), stored);
        kit.type("cbbRemarkMain", u"改过"_s);
        kit.click("btnEdit");
        QCOMPARE(storedPayments(), QStringList{u"R1|"_s + (stored.isEmpty() ? u"∅"_s : stored)});
        // The cleared editor offers the list again, the first method picked.
        QCOMPARE(kit.text("cbbPayment"), u"现金"_s);
    }
};

QTEST_MAIN(TestReceiptDesk)
#include "tst_receiptdesk.moc"
