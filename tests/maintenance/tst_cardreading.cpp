// The receipt editor with an ID-card reader: 读卡, F2 and 自动读卡 on the real window against the
// simulated reader, the checks a card must pass, the refusals and faults that leave the lines as they
// were, the returning-guest offer and the audit trail's note.
#include "devices/CardReaderService.h"
#include "tests/maintenance/ReceiptWindowKit.h"
#include "tests/support/SimulatedCardReader.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QStatusBar>

using Sim = SimulatedCardReader;
Q_DECLARE_METATYPE(SimulatedCardReader::Card)
Q_DECLARE_METATYPE(SimulatedCardReader::Fault)

namespace {
const QStringList kEmptyLine(6, QString());
// A card's line as the grid holds it: name, phone, number, plate, address, VIP.
QStringList lineOf(const Sim::Card& card) {
    return {card.name, QString(), card.idNumber, QString(), card.address, QString()};
}
} // namespace

class TestCardReading : public QObject {
    Q_OBJECT

    ReceiptWindowKit kit;
    std::unique_ptr<Sim> sim;

    QString statusLine() const { return kit.window->statusBar()->currentMessage(); }
    // Clicks 读卡 and waits until the status line tells the outcome.
    QString readCard() {
        kit.window->statusBar()->clearMessage();
        kit.click("btnReadCard");
        if (!QTest::qWaitFor([this] { return !statusLine().isEmpty() && statusLine() != u"正在读卡…"_s; },
                             10000))
            return u"(no answer)"_s;
        return statusLine();
    }
    void pollsPass(int count) {
        const int from = sim->received(0x20, 0x01);
        QVERIFY(QTest::qWaitFor([&] { return sim->received(0x20, 0x01) >= from + count; }, 10000));
    }

private slots:
    void initTestCase() { LANTING_REQUIRE_TEST_ENGINE(); }
    void init() {
        kit.begin();
        sim = std::make_unique<Sim>();
        Settings::Write(Settings::CardReaderPort, sim->portName());
    }
    void cleanup() {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // The reader lets the device go before it vanishes.
        CardReaderService::Shared().setPolling(false);
        CardReaderService::Shared().setPort(QString());
        CardReaderService::Shared().settle();
        kit.end();
        sim.reset();
    }

    // One read fills the first empty line exactly: name, number and address, nothing else.
    void readFillsTheFirstEmptyLine_data() {
        QTest::addColumn<Sim::Card>("card");
        QTest::newRow("plain") << Sim::Plain();
        QTest::newRow("rare character outside the BMP") << Sim::RareName();
        QTest::newRow("35-character address") << Sim::LongAddress();
        QTest::newRow("valid without end") << Sim::WithoutEnd();
    }
    void readFillsTheFirstEmptyLine() {
        QFETCH(Sim::Card, card);
        kit.open();
        kit.setGuests({{u"已有客人"_s, u"138"_s}, {}, {u""_s, u""_s, u""_s, u""_s, u""_s, u"否"_s}});
        sim->place(card);
        QCOMPARE(readCard(), u"已读取："_s + card.name);
        const QVector<QStringList> lines = kit.guestLines();
        QCOMPARE(lines[0], (QStringList{u"已有客人"_s, u"138"_s, u""_s, u""_s, u""_s, u""_s}));
        QCOMPARE(lines[1], lineOf(card));
        QCOMPARE(lines[2], (QStringList{u""_s, u""_s, u""_s, u""_s, u""_s, u"否"_s}));
        for (int r = 3; r < 6; ++r)
            QCOMPARE(lines[r], kEmptyLine);
        QVERIFY(kit.script->messages.isEmpty());
    }

    void f2Reads() {
        kit.open();
        QVERIFY(QTest::qWaitForWindowActive(kit.window.get()));
        sim->place(Sim::Plain());
        kit.guests()->setFocus();
        QTest::keyClick(kit.guests(), Qt::Key_F2);
        QVERIFY(QTest::qWaitFor([this] { return statusLine() == u"已读取：张三"_s; }, 10000));
        QCOMPARE(kit.guestLines()[0], lineOf(Sim::Plain()));
    }

    // A line the clerk is typing into is no empty line: the card goes below it, the typing stays.
    void lineBeingTypedIsKept() {
        kit.open();
        QVERIFY(QTest::qWaitForWindowActive(kit.window.get()));
        StringGrid* grid = kit.guests();
        const QModelIndex cell = grid->model()->index(0, 1);
        grid->setFocus();
        grid->setCurrentIndex(cell);
        QTest::keyClick(grid, 'W');
        QVERIFY(grid->indexWidget(cell)); // the in-place editor is open, nothing committed yet
        QCOMPARE(grid->Cells(1, 1), QString());
        sim->place(Sim::Plain());
        QCOMPARE(readCard(), u"已读取：张三"_s);
        QCOMPARE(kit.guestLines()[0], (QStringList{u"W"_s, u""_s, u""_s, u""_s, u""_s, u""_s}));
        QCOMPARE(kit.guestLines()[1], lineOf(Sim::Plain()));
    }

    // An expired card is read, its line marked and the clerk told.
    void expiredCardMarked() {
        kit.open();
        sim->place(Sim::Expired());
        QCOMPARE(readCard(), u"已读取：赵六；证件已过期 2024-05-01"_s);
        QCOMPARE(kit.guestLines()[0], lineOf(Sim::Expired()));
        const QModelIndex name = kit.guests()->model()->index(0, 1);
        QCOMPARE(name.data(Qt::ToolTipRole).toString(), u"证件已过期 2024-05-01"_s);
        QVERIFY(name.data(Qt::ForegroundRole).value<QColor>().isValid());
        // Another number typed over the card's is no longer the expired card's line.
        kit.guests()->setCells(3, 1, u"440304199003073614"_s);
        QCOMPARE(name.data(Qt::ToolTipRole).toString(), QString());
    }

    // Refused cards fill nothing and say why.
    void refusals_data() {
        QTest::addColumn<QVector<QStringList>>("before");
        QTest::addColumn<Sim::Card>("card");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong check character") << QVector<QStringList>{} << Sim::WrongCheck()
                                               << u"读卡失败：身份证号校验位不符（钱七），未填入"_s;
        Sim::Card wrongBirth = Sim::Plain();
        wrongBirth.birth = u"19900308"_s;
        QTest::newRow("birth date against the number")
            << QVector<QStringList>{} << wrongBirth
            << u"读卡失败：身份证号与卡上的出生日期不符（张三），未填入"_s;
        Sim::Card wrongSex = Sim::Plain();
        wrongSex.sexCode = u"2"_s;
        QTest::newRow("sex against the number")
            << QVector<QStringList>{} << wrongSex << u"读卡失败：身份证号与卡上的性别不符（张三），未填入"_s;
        QVector<QStringList> six;
        for (int r = 1; r <= 6; ++r)
            six << QStringList{u"客人%1"_s.arg(r)};
        QTest::newRow("a seventh guest")
            << six << Sim::Plain() << u"客人已满6位，张三的身份证未填入；请先清空一行"_s;
        QTest::newRow("already in a line")
            << QVector<QStringList>{{u"张三"_s, u""_s, u"11010119900307803x"_s}} << Sim::Plain()
            << u"张三的身份证已在第1行"_s;
    }
    void refusals() {
        QFETCH(QVector<QStringList>, before);
        QFETCH(Sim::Card, card);
        QFETCH(QString, message);
        kit.open();
        kit.setGuests(before);
        const QVector<QStringList> lines = kit.guestLines();
        sim->place(card);
        QCOMPARE(readCard(), message);
        QCOMPARE(kit.guestLines(), lines);
        QVERIFY(kit.script->messages.isEmpty());
    }

    // Faults give their messages in the status line, never a dialog nor a half-filled line.
    void faults_data() {
        QTest::addColumn<Sim::Fault>("fault");
        QTest::addColumn<CardError>("error");
        QTest::newRow("flipped checksum") << Sim::Fault::FlippedChecksum << CardError::Checksum;
        QTest::newRow("short reply") << Sim::Fault::ShortReply << CardError::TimeOut;
        QTest::newRow("no answer") << Sim::Fault::NoAnswer << CardError::TimeOut;
        QTest::newRow("card removed between select and read")
            << Sim::Fault::RemovedAfterSelect << CardError::CardMoved;
        QTest::newRow("device closed mid-read") << Sim::Fault::ClosedMidRead << CardError::Unplugged;
    }
    void faults() {
        QFETCH(Sim::Fault, fault);
        QFETCH(CardError, error);
        kit.open();
        sim->place(Sim::Plain());
        sim->setFault(fault);
        QCOMPARE(readCard(), CardErrorText(error));
        for (const QStringList& line : kit.guestLines())
            QCOMPARE(line, kEmptyLine);
        QVERIFY(kit.script->messages.isEmpty());
    }

    void noCardOnTheReader() {
        kit.open();
        QCOMPARE(readCard(), CardErrorText(CardError::NoCard));
    }

    // Without a device the button says how to connect one.
    void noReaderConfigured() {
        Settings::Write(Settings::CardReaderPort, QString());
        kit.open();
        kit.click("btnReadCard");
        QCOMPARE(kit.script->messages.size(), 1);
        QVERIFY2(kit.script->texts().join(u""_s).contains(u"dialout"_s),
                 qPrintable(kit.script->texts().join(u""_s)));
        QCOMPARE(sim->received(0x20, 0x01), 0);
    }

    // 自动读卡 is remembered, and the poll fills each new card once.
    void pollingFillsEachCardOnce() {
        kit.open();
        auto* automatic = kit.w<QCheckBox>("chkAutoReadCard");
        QVERIFY(!automatic->isChecked());
        QTest::mouseClick(automatic, Qt::LeftButton);
        QVERIFY(Settings::Read(Settings::AutoReadCard));
        sim->place(Sim::Plain());
        QVERIFY(QTest::qWaitFor([this] { return kit.guestLines()[0] == lineOf(Sim::Plain()); }, 10000));
        pollsPass(3);
        QCOMPARE(sim->received(0x30, 0x01), 1); // left lying: found, not read again
        QCOMPARE(kit.guestLines()[1], kEmptyLine);
        sim->remove();
        pollsPass(2);
        sim->place(Sim::Plain());
        pollsPass(3);
        QCOMPARE(kit.guestLines()[1], kEmptyLine); // the same card put back
        sim->remove();
        pollsPass(2);
        sim->place(Sim::RareName());
        QVERIFY(QTest::qWaitFor([this] { return kit.guestLines()[1] == lineOf(Sim::RareName()); }, 10000));
        QCOMPARE(statusLine(), u"已读取：李𠮷"_s);
        // Put back, the same card was read to know it, but filled nothing.
        QCOMPARE(sim->received(0x30, 0x01), 3);
        QTest::mouseClick(automatic, Qt::LeftButton);
        QVERIFY(!Settings::Read(Settings::AutoReadCard));
        QVERIFY(!CardReaderService::Shared().isPolling());
    }

    // A known number offers the latest stay as a typed one does; Enter takes it.
    void returningGuestOffered() {
        kit.fixture->execRaw(
            u"insert into tb_ReceiptMain (ReceiptNO, ReceiptDate) values ('R1', '2024-05-01 10:00:00')"_s);
        kit.fixture->execRaw(
            u"insert into tb_ReceiptDetail (\"index\", ReceiptNO, Name, Phone, IDCard, PlateNo, "
            "Address) values (1, 'R1', '张三', '139', '11010119900307803X', '京A1', '旧地址')"_s);
        kit.open();
        sim->place(Sim::Plain());
        QCOMPARE(readCard(), u"已读取：张三"_s);
        QVERIFY(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000));
        auto* offer = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(offer);
        QCOMPARE(offer->objectName(), u"pmReturningGuest"_s);
        QTest::keyClick(offer, Qt::Key_Return);
        QCOMPARE(kit.guestLines()[0],
                 (QStringList{u"张三"_s, u"139"_s, u"11010119900307803X"_s, u"京A1"_s, u"旧地址"_s, u""_s}));
    }

    // The trail notes the lines read from a card, by field name; no number of the card is kept there.
    void auditTrailNotesCardLines() {
        kit.open();
        kit.setGuests({{u"手填客人"_s, u""_s, u"440304199003073614"_s}});
        sim->place(Sim::Plain());
        QCOMPARE(readCard(), u"已读取：张三"_s);
        kit.click("btnOnlyAdd");
        QVERIFY2(kit.script->messages.isEmpty(), qPrintable(kit.script->texts().join(u" | "_s)));
        const QStringList after = kit.query(u"select NewValue from tb_AuditLog where Target = '0001'"_s);
        QCOMPARE(after.size(), 1);
        const QJsonObject entry = QJsonDocument::fromJson(after[0].toUtf8()).object();
        QCOMPARE(entry.value(u"ReadFromCard"_s).toArray(),
                 (QJsonArray{QJsonObject{{u"Line"_s, 2},
                                         {u"Fields"_s, QJsonArray{u"Name"_s, u"IDCard"_s, u"Address"_s}}}}));
        QVERIFY(!after[0].contains(Sim::Plain().idNumber));
        QVERIFY(!after[0].contains(u"110101"_s));
        // Stored as a typed line is: the whole number in the guest row.
        QCOMPARE(kit.query(u"select IDCard from tb_ReceiptDetail where Name = '张三'"_s),
                 QStringList{Sim::Plain().idNumber});
        // A cleared editor forgets which lines came from a card.
        kit.setGuests({{u"李四"_s}});
        kit.click("btnOnlyAdd");
        const QStringList next = kit.query(u"select NewValue from tb_AuditLog where Target = '0002'"_s);
        QCOMPARE(next.size(), 1);
        QVERIFY(!next[0].contains(u"ReadFromCard"_s));
    }
};

QTEST_MAIN(TestCardReading)
#include "tst_cardreading.moc"
