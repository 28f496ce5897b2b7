// The ID-card reader unit: the frame codec, the card's text block, and the reader and its thread
// against the simulated reader on a pseudo-terminal, faults included.
#include "data/Settings.h"
#include "devices/CardFrame.h"
#include "devices/CardReaderService.h"
#include "devices/IdCardReader.h"
#include "tests/support/SimulatedCardReader.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using Sim = SimulatedCardReader;

// Data columns and signal arguments are carried in QVariant, which needs these types known to the
// meta-type system. The macro has to stand outside any namespace, hence the full names.
Q_DECLARE_METATYPE(SimulatedCardReader::Fault)
Q_DECLARE_METATYPE(SimulatedCardReader::Card)
Q_DECLARE_METATYPE(CardError)
Q_DECLARE_METATYPE(CardFrame::Decoder::Result)

namespace {
// Lets the tables spell frames as hex digits, two per byte, so "AAAAAA9669" becomes the five bytes
// that open a frame.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}
// Short waits keep the time-out cases quick; a whole read reply at 115200 baud takes about 120 ms.
constexpr std::chrono::milliseconds kWait{600};
} // namespace

// Qt Test runs each _data slot first and then the slot of the same name once per row. The tests
// climb from the bare frame codec through IdCardReader to CardReaderService. Each test that needs
// a reader makes its own simulator, so neither a card, a fault nor the counts of received commands
// carry over.
class TestCardReader : public QObject {
    Q_OBJECT

private slots:
    // Each frame is the five opening bytes, a two-byte length, command, parameter and a checksum.
    // The length counts what follows it, checksum included, so it is 3 here. The checksum is the
    // XOR of the length bytes and the body: for "find card", 00 ^ 03 ^ 20 ^ 01 = 22.
    void commandFrames_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("parameter");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("find card") << 0x20 << 0x01 << hex("AAAAAA96690003200122");
        QTest::newRow("select card") << 0x20 << 0x02 << hex("AAAAAA96690003200221");
        QTest::newRow("read text and photo") << 0x30 << 0x01 << hex("AAAAAA96690003300132");
        QTest::newRow("module status") << 0x11 << 0xFF << hex("AAAAAA9669000311FFED");
        QTest::newRow("module ID") << 0x12 << 0xFF << hex("AAAAAA9669000312FFEE");
    }
    void commandFrames() {
        QFETCH(int, command);
        QFETCH(int, parameter);
        QFETCH(QByteArray, frame);
        // Both sides are compared as spaced hex, so a failure shows readable bytes. The columns
        // hold int, hence the casts down to one byte.
        QCOMPARE(CardFrame::Command(quint8(command), quint8(parameter)).toHex(' '), frame.toHex(' '));
    }

    // What arrives in pieces, after noise, damaged or with a false length: each frame's body once,
    // every damaged frame reported.
    void decoder_data() {
        // A complete 15-byte reply: five opening bytes, length 0008, seven body bytes and the
        // checksum 08 ^ 9F = 97.
        const QByteArray good = hex("AAAAAA9669000800009F0000000097");
        QByteArray flipped = good;
        // Turns the checksum 97 into D7 and leaves the rest intact, so that nothing but the
        // checksum can be the reason for refusal.
        flipped[flipped.size() - 1] = char(flipped.back() ^ 0x40);
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QList<CardFrame::Decoder::Result>>("results");
        QTest::addColumn<int>("frames");
        using R = CardFrame::Decoder::Result;
        // The results column lists what next() returns in order, without the closing NeedMore. The
        // last column counts the bodies handed out.
        QTest::newRow("whole") << QList<QByteArray>{good} << QList<R>{R::Frame} << 1;
        QList<QByteArray> bytes;
        for (char c : good)
            bytes << QByteArray(1, c);
        // The first fourteen pieces must each end in NeedMore, and the fifteenth completes the
        // frame. This shows that the decoder keeps its state between calls of feed().
        QTest::newRow("byte by byte") << bytes << QList<R>{R::Frame} << 1;
        // The noise ends in AA AA and the frame begins with AA AA AA, so five of them run together
        // before 96 69. The search has to settle on the last three. Skipped noise gives no result
        // of its own.
        QTest::newRow("noise and a broken header first")
            << QList<QByteArray>{hex("1337AAAA96AAAA"), good} << QList<R>{R::Frame} << 1;
        // Both frames arrive in one piece: after refusing the first, the decoder must go on with
        // the bytes it already holds, without another feed().
        QTest::newRow("flipped checksum, then a good frame")
            << QList<QByteArray>{flipped + good} << QList<R>{R::BadChecksum, R::Frame} << 1;
        // FFFF would mean 65535 more bytes. The length is refused at once; waiting for so many
        // would hold up the good frame behind it.
        QTest::newRow("length beyond any reply")
            << QList<QByteArray>{hex("AAAAAA9669FFFF") + good} << QList<R>{R::BadLength, R::Frame} << 1;
        // The false header's length reaches into the real frame behind it, which is still found.
        QTest::newRow("false header swallowing a frame")
            << QList<QByteArray>{hex("AAAAAA96690010") + good + hex("00000000")}
            << QList<R>{R::BadChecksum, R::Frame} << 1;
        QTest::newRow("two frames in one piece")
            << QList<QByteArray>{good + good} << QList<R>{R::Frame, R::Frame} << 2;
        // Ten bytes are the opening, the length and three of the eight bytes announced. An
        // unfinished frame is no error to the decoder; giving up on it is left to the reader's
        // time-out.
        QTest::newRow("short") << QList<QByteArray>{good.left(10)} << QList<R>{} << 0;
    }
    void decoder() {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QList<CardFrame::Decoder::Result>, results);
        QFETCH(int, frames);
        CardFrame::Decoder decoder;
        QList<CardFrame::Decoder::Result> seen;
        int bodies = 0;
        for (const QByteArray& piece : pieces) {
            decoder.feed(piece);
            QByteArray body;
            // One piece can complete several frames or none, so next() is called until it asks for
            // more. The body is looked at only after Frame.
            for (auto r = decoder.next(body); r != CardFrame::Decoder::Result::NeedMore;
                 r = decoder.next(body)) {
                seen << r;
                if (r == CardFrame::Decoder::Result::Frame) {
                    ++bodies;
                    QCOMPARE(body.toHex(), QByteArray("00009f00000000"));
                }
            }
        }
        // Comparing the whole list checks the order of the results too, and that no damaged frame
        // is reported twice.
        QCOMPARE(seen, results);
        QCOMPARE(bodies, frames);
    }

    // Codes are two-digit texts, so a leading zero counts: "01" has a name and "1" has none. The
    // known codes do not run on without a gap, as 57 has no name while 97 and 98 do. An unknown
    // code gives an empty string.
    void codeTables_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("01") << u"01"_s << u"汉"_s;
        QTest::newRow("02") << u"02"_s << u"蒙古"_s;
        QTest::newRow("08") << u"08"_s << u"壮"_s;
        QTest::newRow("29") << u"29"_s << u"柯尔克孜"_s;
        QTest::newRow("43") << u"43"_s << u"乌孜别克"_s;
        QTest::newRow("56") << u"56"_s << u"基诺"_s;
        QTest::newRow("97") << u"97"_s << u"其他"_s;
        QTest::newRow("98") << u"98"_s << u"外国血统中国籍人士"_s;
        QTest::newRow("57 is no code") << u"57"_s << QString();
        QTest::newRow("one digit") << u"1"_s << QString();
    }
    void codeTables() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(IdCardText::EthnicityName(code), name);
    }

    void cards_data() {
        QTest::addColumn<Sim::Card>("card");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("ethnicity");
        QTest::newRow("plain") << Sim::Plain() << u"男"_s << u"汉"_s;
        // Such a character takes two UTF-16 units in a QString, so code that treats each unit as a
        // character could cut or alter the name.
        QTest::newRow("rare character outside the BMP") << Sim::RareName() << u"女"_s << u"壮"_s;
        QTest::newRow("35-character address") << Sim::LongAddress() << u"女"_s << u"维吾尔"_s;
        QTest::newRow("valid without end") << Sim::WithoutEnd() << u"男"_s << u"回"_s;
        QTest::newRow("expired") << Sim::Expired() << u"男"_s << u"汉"_s;
    }
    // Every field of the card arrives whole through the real line, at 115200 baud.
    void cards() {
        QFETCH(Sim::Card, card);
        QFETCH(QString, sex);
        QFETCH(QString, ethnicity);
        Sim sim;
        sim.place(card);
        IdCardReader reader(kWait);
        // The port must be open before readCard(), which then does the whole exchange and blocks
        // until it has a card or an error.
        QCOMPARE(reader.open(sim.portName()), CardError::None);
        const CardRead read = reader.readCard();
        // The message is empty on success. Comparing it, instead of the error code, puts the
        // reason for a failed read into the test log.
        QCOMPARE(read.message(), QString());
        QCOMPARE(read.card.name, card.name);
        QCOMPARE(read.card.sex(), sex);
        QCOMPARE(read.card.ethnicity(), ethnicity);
        QCOMPARE(read.card.birthDate.toString(u"yyyyMMdd"_s), card.birth);
        QCOMPARE(read.card.address, card.address);
        QCOMPARE(read.card.idNumber, card.idNumber);
        QCOMPARE(read.card.authority, card.authority);
        QCOMPARE(read.card.validFrom.toString(u"yyyyMMdd"_s), card.validFrom);
        // A card without end carries the word 长期 where others have a date, so validTo is compared
        // as a date only for the others.
        QCOMPARE(read.card.validWithoutEnd, card.validTo == u"长期"_s);
        if (!read.card.validWithoutEnd)
            QCOMPARE(read.card.validTo.toString(u"yyyyMMdd"_s), card.validTo);
        // A fixed day keeps the result independent of today's date. Only a card ending on
        // 2024-05-01 may count as expired on it.
        QCOMPARE(read.card.expiredOn(QDate(2025, 1, 1)), card.validTo == u"20240501"_s);
    }

    void faults_data() {
        QTest::addColumn<Sim::Fault>("fault");
        QTest::addColumn<CardError>("error");
        QTest::newRow("flipped checksum byte") << Sim::Fault::FlippedChecksum << CardError::Checksum;
        // A reply cut short never completes a frame, so it ends as a time-out and not as a
        // checksum error.
        QTest::newRow("short reply") << Sim::Fault::ShortReply << CardError::TimeOut;
        QTest::newRow("no answer") << Sim::Fault::NoAnswer << CardError::TimeOut;
        QTest::newRow("card removed between select and read")
            << Sim::Fault::RemovedAfterSelect << CardError::CardMoved;
        QTest::newRow("device closed mid-read") << Sim::Fault::ClosedMidRead << CardError::Unplugged;
        // In this row and the next the line is untidy but no data is lost, so the decoder has to
        // put the reply together and the read succeeds.
        QTest::newRow("reply split over many writes") << Sim::Fault::SplitReply << CardError::None;
        QTest::newRow("noise before every reply") << Sim::Fault::NoiseFirst << CardError::None;
    }
    // A fault gives its error and no card; the reader answers the next read when the fault is gone.
    void faults() {
        QFETCH(Sim::Fault, fault);
        QFETCH(CardError, error);
        Sim sim;
        sim.place(Sim::Plain());
        sim.setFault(fault);
        IdCardReader reader(kWait);
        QCOMPARE(reader.open(sim.portName()), CardError::None);
        const CardRead read = reader.readCard();
        QCOMPARE(read.error, error);
        // The card must be empty exactly when there is an error, so a partly read card never
        // reaches the caller.
        QCOMPARE(read.card.idNumber.isEmpty(), error != CardError::None);
        if (error != CardError::None)
            QVERIFY(!read.message().isEmpty());
        // Losing the device makes the reader close itself. With the line gone there is nothing to
        // read again, so this row ends here.
        if (fault == Sim::Fault::ClosedMidRead) {
            QVERIFY(!reader.isOpen());
            return;
        }
        sim.setFault(Sim::Fault::None);
        // The last read needs a card lying there, whatever the fault did to the first one. It uses
        // the same reader without reopening it, so leftovers of the damaged reply must not spoil
        // it.
        sim.place(Sim::Plain());
        QCOMPARE(reader.readCard().card.idNumber, Sim::Plain().idNumber);
    }

    void noCardNoReader() {
        Sim sim;
        IdCardReader reader(kWait);
        QCOMPARE(reader.open(sim.portName()), CardError::None);
        QCOMPARE(reader.readCard().error, CardError::NoCard);
        QCOMPARE(sim.received(0x20, 0x02), 0); // nothing selected without a card
        IdCardReader absent(kWait);
        QCOMPARE(absent.open(u"/dev/does-not-exist"_s), CardError::NoReader);
        // Reading after a failed open() gives the same error again, so a caller that ignored the
        // first result still learns the reason.
        QCOMPARE(absent.readCard().error, CardError::NoReader);
        QCOMPARE(CardErrorText(CardError::NoReader, u"/dev/ttyUSB0"_s),
                 u"打不开身份证阅读器（/dev/ttyUSB0），请检查阅读器的连接和设置"_s);
    }

    void moduleStatusAndAutomaticSearch() {
        Sim sim;
        IdCardReader reader(kWait);
        QCOMPARE(reader.open(sim.portName()), CardError::None);
        const ReaderStatus status = reader.status();
        QCOMPARE(status.error, CardError::None);
        QCOMPARE(status.samId, u"05.01-20101207-0000014395-1234567890"_s);
        // One status() call sends both the status and the module ID command, each a single time.
        QCOMPARE(sim.received(0x11, 0xFF), 1);
        QCOMPARE(sim.received(0x12, 0xFF), 1);
        // The search below gets port names, not this reader, and has to open the line itself, so
        // it is released first.
        reader.close();
        // A device that is no reader (here: none at all) is passed over.
        QCOMPARE(IdCardReader::FindReaderPort({u"/dev/does-not-exist"_s, sim.portName()}), sim.portName());
        QCOMPARE(IdCardReader::FindReaderPort({u"/dev/does-not-exist"_s}), QString());
    }

    // The poll takes each new card once: a card left lying is not read again, nor the same card put
    // back, until another card came between.
    void pollingTakesEachCardOnce() {
        Sim sim;
        CardReaderService service(nullptr, kWait);
        QSignalSpy read(&service, &CardReaderService::cardRead);
        QSignalSpy failed(&service, &CardReaderService::readFailed);
        service.setPort(sim.portName());
        service.setPolling(true, 20);
        // Waits until the simulator has received `count` more "find card" commands. Counting
        // commands instead of sleeping proves that the service really polled, however slow the
        // machine is.
        auto pollsPass = [&](int count) {
            const int from = sim.received(0x20, 0x01);
            QTRY_VERIFY_WITH_TIMEOUT(sim.received(0x20, 0x01) >= from + count, 10000);
        };
        // Polls must have passed before the next check, or "no card read" would hold simply
        // because nothing had been asked yet.
        pollsPass(2);
        QCOMPARE(read.count(), 0);
        sim.place(Sim::Plain());
        QTRY_COMPARE_WITH_TIMEOUT(read.count(), 1, 10000);
        QCOMPARE(read.at(0).at(0).value<IdCardRecord>().idNumber, Sim::Plain().idNumber);
        // The second argument tells a read made by the poll (true) from one asked for with
        // readNow() (false).
        QCOMPARE(read.at(0).at(1).toBool(), true);
        const int readsAfterFirst = sim.received(0x30, 0x01);
        pollsPass(3);
        QCOMPARE(sim.received(0x30, 0x01), readsAfterFirst); // lying there: found, not read again
        sim.remove();
        // The poll has to find the reader empty before the card returns; otherwise the removal
        // would go unnoticed and the case would be the same as a card left lying.
        pollsPass(2);
        sim.place(Sim::Plain());
        pollsPass(3);
        QCOMPARE(read.count(), 1); // the same card put back
        sim.remove();
        pollsPass(2);
        sim.place(Sim::RareName());
        QTRY_COMPARE_WITH_TIMEOUT(read.count(), 2, 10000);
        QCOMPARE(read.at(1).at(0).value<IdCardRecord>().name, Sim::RareName().name);
        QCOMPARE(failed.count(), 0);
        // A click reads the card lying there, whatever the poll saw.
        service.readNow();
        QTRY_COMPARE_WITH_TIMEOUT(read.count(), 3, 10000);
        QCOMPARE(read.at(2).at(1).toBool(), false);
    }

    // A lasting fault is told once while polling, not at every poll.
    void pollingTellsAFaultOnce() {
        Sim sim;
        CardReaderService service(nullptr, kWait);
        QSignalSpy read(&service, &CardReaderService::cardRead);
        QSignalSpy failed(&service, &CardReaderService::readFailed);
        sim.setFault(Sim::Fault::FlippedChecksum);
        sim.place(Sim::Plain());
        service.setPort(sim.portName());
        service.setPolling(true, 20);
        // Three read commands show that a failed card is tried again at later polls, unlike one
        // read well. The single failure signal below is therefore due to holding back repeats, not
        // to a lack of attempts.
        QTRY_VERIFY_WITH_TIMEOUT(sim.received(0x30, 0x01) >= 3, 10000);
        QCOMPARE(read.count(), 0);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), CardErrorText(CardError::Checksum));
        sim.setFault(Sim::Fault::None);
        // The card was not lifted in between: a failed read does not mark it as taken, so it is
        // delivered once the fault is gone.
        QTRY_COMPARE_WITH_TIMEOUT(read.count(), 1, 10000);
    }

    void testButtonAnswers() {
        Sim sim;
        CardReaderService service(nullptr, kWait);
        QSignalSpy tested(&service, &CardReaderService::tested);
        // The port is passed directly, without setPort() before it. The answer comes later through
        // the tested signal, whose second argument is the status.
        service.test(sim.portName());
        QTRY_COMPARE_WITH_TIMEOUT(tested.count(), 1, 10000);
        QCOMPARE(tested.at(0).at(1).value<ReaderStatus>().samId, u"05.01-20101207-0000014395-1234567890"_s);
        service.setPort(QString());
        // With an empty port set, the test still answers, with NoReader, so whoever waits for the
        // signal is not left waiting.
        service.test();
        QTRY_COMPARE_WITH_TIMEOUT(tested.count(), 2, 10000);
        QCOMPARE(tested.at(1).at(1).value<ReaderStatus>().error, CardError::NoReader);
    }
};

// No window or widget is needed, so the tests run without a GUI application. The event loop is
// still there, which the signals and the waiting macros depend on.
QTEST_GUILESS_MAIN(TestCardReader)
#include "tst_cardreader.moc"
