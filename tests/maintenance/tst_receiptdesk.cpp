// What the front desk does with a receipt beyond storing it: how it was paid (chosen in the editor, stored,
// listed, printed, kept in the audit trail), and voiding instead of deleting.
#include "maintenance/AuditDetail.h"
#include "receipts/ReceiptPrintStore.h"
#include "receipts/ReceiptPrinting.h"
#include "receipts/ReceiptStore.h"
#include "receipts/ReceiptTemplateContract.h"
#include "report/ReportEngine.h"
#include "stats/StatFigures.h"
#include "stats/StatQueries.h"
#include "tests/maintenance/ReceiptWindowKit.h"

namespace {

constexpr int kHistoryPayment = 10;
constexpr int kHistoryVoid = 11;
const QString kVoidQuestion = u"作废收据“R2”，而不删除吗？\r作废的收据留在记录中，不计入统计；选“否”删除。"_s;
const QString kReasonQuestion = u"请输入收据“R2”的作废原因："_s;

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
    // R1, R2 and R3 of 360.00 each; the history lists them R3, R2, R1.
    void threeReceipts() {
        for (const QString& no : {u"R1"_s, u"R2"_s, u"R3"_s})
            kit.addReceipt(no, u"2016-08-01 10:00:00"_s, u"2016-08-28 14:00:00"_s, {u"甲"_s});
    }
    QStringList historyNumbers() const {
        QStringList numbers;
        for (int r = 1; r < kit.history()->RowCount(); ++r)
            numbers << kit.history()->Cells(1, r) + u'|' + kit.history()->Cells(kHistoryVoid, r);
        return numbers;
    }
    QStringList storedVoids() const {
        return kit.query(
            u"select ReceiptNO || '|' || coalesce(VoidReason, '∅') from tb_ReceiptMain order by ReceiptNO"_s);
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
        const QStringList before =
            kit.query(u"select OldValue from tb_AuditLog where Operation = '修改收据'"_s);
        const QStringList after =
            kit.query(u"select NewValue from tb_AuditLog where Operation = '修改收据'"_s);
        QCOMPARE(before.size(), 1);
        // The log window shows it under its caption, as old → new.
        const QString shown = AuditDetail::Describe(
            {QString(), u"clerk"_s, u"修改收据"_s, u"0001"_s, before.value(0), after.value(0)});
        QVERIFY2(shown.contains(u"付款方式：微信 → 支付宝"_s), qPrintable(shown));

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

    // 删除所选收据 offers voiding first (Yes: void, the default); the reason is asked for. A voided receipt
    // stays in its place, greyed and marked, counts in no statistic's amounts and cannot be changed; deleting
    // it asks the delete question only.
    void deleteOffersVoidFirst() {
        threeReceipts();
        kit.open();
        kit.history()->setRow(2);
        kit.script->typedAnswers.enqueue(u"  写错房号 "_s);
        kit.trigger("mniDeleteSelectReceipt");
        QCOMPARE(kit.script->texts(), (QStringList{kVoidQuestion, kReasonQuestion}));
        QCOMPARE(storedVoids(), (QStringList{u"R1|∅"_s, u"R2|写错房号"_s, u"R3|∅"_s}));
        QCOMPARE(historyNumbers(), (QStringList{u"R3|"_s, u"R2|作废：写错房号"_s, u"R1|"_s}));
        QCOMPARE(kit.history()->Cells(kHistoryVoid, 0), u"作废"_s);
        QAbstractItemModel* model = kit.history()->model();
        QCOMPARE(model->data(model->index(1, 3), Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
        QVERIFY(model->data(model->index(0, 3), Qt::ForegroundRole).value<QColor>() != QColor(Qt::gray));
        const QStringList trail =
            kit.query(u"select Target || '|' || NewValue from tb_AuditLog where Operation = '作废收据'"_s);
        QCOMPARE(trail.size(), 1);
        QVERIFY2(trail[0].startsWith(u"R2|"_s) && trail[0].contains(u"\"VoidReason\":\"写错房号\""_s),
                 qPrintable(trail[0]));

        // The statistics leave it out of every amount.
        const auto receipts =
            std::make_shared<const StatQueries::ReceiptStatTable>(StatQueries::ReceiptStatistics({}));
        QCOMPARE(receipts->count(), 2);
        QCOMPARE(receipts->sum(), Money::fromCents(72000));
        QCOMPARE(receipts->voided(), 1);
        const StatQueries::ReceiptStatGridRows grid(receipts);
        QCOMPARE(grid.text(0, 2), u"合计"_s);
        QCOMPARE(grid.text(8, 2), u"作废 1 张"_s);
        StatQueries::StatConditions r1Only;
        r1Only.useReceiptNO = true;
        r1Only.receiptNO = u"r1"_s;
        QCOMPARE(StatQueries::ReceiptStatistics(r1Only).voided(), 0); // the conditions hold for them too
        const StatQueries::SaleStatTable sales = StatQueries::SaleStatistics({});
        QCOMPARE(sales.sum.total, Money::fromCents(72000));
        QCOMPARE(sales.sum.receipts, 2);

        // It cannot be loaded for a change, nor changed by the store.
        kit.script->clear();
        kit.doubleClickHistory(2);
        QCOMPARE(kit.script->texts(), QStringList{u"收据“R2”已作废，不能修改。"_s});
        QCOMPARE(kit.text("lblReceiptNO"), u"0"_s);
        ReceiptStore::ReceiptInput input;
        input.receiptNO = u"R2"_s;
        input.total = u"1"_s;
        const ReceiptStore::SaveOutcome change =
            ReceiptStore::ChangeReceipt(u"r2"_s, input, QDateTime::currentDateTime());
        QVERIFY(!change.stored);
        QCOMPARE(change.refusal, u"收据“r2”已作废，不能修改。"_s);
        QCOMPARE(storedVoids(), (QStringList{u"R1|∅"_s, u"R2|写错房号"_s, u"R3|∅"_s}));

        // Deleting the voided receipt asks the delete question alone.
        kit.script->clear();
        kit.history()->setRow(2);
        kit.trigger("mniDeleteSelectReceipt");
        QCOMPARE(kit.script->texts().size(), 1);
        QVERIFY(kit.script->texts()[0].startsWith(u"将删除收据“R2”"_s));
        QCOMPARE(storedVoids(), (QStringList{u"R1|∅"_s, u"R3|∅"_s}));
    }

    // No to the void question is the delete as it always was; a cancelled or empty reason voids nothing.
    void voidQuestionAnswers_data() {
        QTest::addColumn<bool>("voidIt");
        QTest::addColumn<QString>("reason"); // null: cancelled
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("stored");
        const QString deleteQuestion =
            u"将删除收据“R2”，删除后不能恢复！\r\r选【是】继续删除，选【否】取消操作"_s;
        QTest::newRow("no: deleted") << false << QString() << QStringList{kVoidQuestion, deleteQuestion}
                                     << QStringList{u"R1|∅"_s, u"R3|∅"_s};
        QTest::newRow("reason cancelled") << true << QString() << QStringList{kVoidQuestion, kReasonQuestion}
                                          << QStringList{u"R1|∅"_s, u"R2|∅"_s, u"R3|∅"_s};
        QTest::newRow("reason blank")
            << true << u"  "_s
            << QStringList{kVoidQuestion, kReasonQuestion, u"没有填写作废原因，收据未作废。"_s}
            << QStringList{u"R1|∅"_s, u"R2|∅"_s, u"R3|∅"_s};
    }
    void voidQuestionAnswers() {
        QFETCH(bool, voidIt);
        QFETCH(QString, reason);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, stored);
        threeReceipts();
        kit.open();
        kit.history()->setRow(2);
        kit.script->confirmAnswers.enqueue(voidIt);
        if (!reason.isNull())
            kit.script->typedAnswers.enqueue(reason);
        kit.trigger("mniDeleteSelectReceipt");
        QCOMPARE(kit.script->texts(), texts);
        QCOMPARE(storedVoids(), stored);
        QCOMPARE(kit.query(u"select count(*) from tb_AuditLog where Operation = '作废收据'"_s),
                 QStringList{u"0"_s});
    }

    // The store refuses a receipt it cannot find and one already voided, changing nothing.
    void voidRefusals() {
        threeReceipts();
        QVERIFY(ReceiptStore::VoidReceipt(u"r2"_s, u"重复开单"_s).stored);
        const ReceiptStore::SaveOutcome again = ReceiptStore::VoidReceipt(u"R2"_s, u"另一个原因"_s);
        QVERIFY(!again.stored);
        QCOMPARE(again.refusal, u"收据“R2”已经作废。"_s);
        const ReceiptStore::SaveOutcome missing = ReceiptStore::VoidReceipt(u"R9"_s, u"原因"_s);
        QVERIFY(!missing.stored);
        QCOMPARE(missing.refusal, u"找不到收据“R9”，收据未作废。"_s);
        QCOMPARE(storedVoids(), (QStringList{u"R1|∅"_s, u"R2|重复开单"_s, u"R3|∅"_s}));
        QCOMPARE(kit.query(u"select count(*) from tb_AuditLog where Operation = '作废收据'"_s),
                 QStringList{u"1"_s});
    }

    // Every page of a voided receipt's print carries the large mark, every lian of it; a receipt that stands
    // has none.
    void voidedReceiptPrintsMarked_data() {
        QTest::addColumn<QString>("templateName");
        QTest::newRow("third of A4") << u"三等分（固定行数）"_s;
        QTest::newRow("A4") << u"A4纸张（固定行数）"_s;
    }
    void voidedReceiptPrintsMarked() {
        QFETCH(QString, templateName);
        threeReceipts();
        Settings::Write(Settings::Lian2, true);
        Settings::Write(Settings::Lian3, true);
        QVERIFY(ReceiptStore::VoidReceipt(u"R2"_s, u"重复开单"_s).stored);
        for (const QString& no : {u"R1"_s, u"R2"_s}) {
            report::ReportEngine engine;
            ReceiptPrinting::BuildReceiptReport(engine, no, templateName);
            const report::PreparedReport& prepared = engine.preparedReport();
            QCOMPARE(prepared.pageCount(), 3);
            for (int page = 0; page < prepared.pageCount(); ++page) {
                const QList<const report::DisplayItem*> marks =
                    prepared.itemsOf(page, ReceiptPrinting::kVoidMarkName);
                QCOMPARE(marks.size(), no == u"R2"_s ? 1 : 0);
                if (marks.isEmpty())
                    continue;
                QCOMPARE(marks[0]->text(), u"作废"_s);
                QVERIFY(marks[0]->fontHeight >= 60); // large: above 45 points
            }
        }
    }
};

QTEST_MAIN(TestReceiptDesk)
#include "tst_receiptdesk.moc"
