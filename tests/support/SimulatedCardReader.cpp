// The simulated reader's line discipline: frames parsed and answered independently of the program's
// own codec, so that a fault in one is not mirrored by the other.
#include "tests/support/SimulatedCardReader.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Starts every frame in both directions; neither the length nor the checksum covers it.
const QByteArray kHeader = QByteArrayLiteral("\xAA\xAA\xAA\x96\x69");

// Writes each UTF-16 unit low byte first, then pads with spaces or cuts to the field's width. "1"
// in 2 bytes gives 31 00; a character outside the BMP takes two units, so four bytes. Widths must
// be even, or the cut would split a unit.
QByteArray ucs2(const QString& text, int bytes) {
    QByteArray out;
    for (QChar c : text) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    while (out.size() < bytes)
        out += QByteArrayLiteral("\x20\x00");
    return out.left(bytes);
}

quint8 xorAll(const QByteArray& bytes) {
    quint8 sum = 0;
    for (char b : bytes)
        sum ^= quint8(b);
    return sum;
}

} // namespace

SimulatedCardReader::Card SimulatedCardReader::Plain() {
    return {QStringLiteral("张三"),
            QStringLiteral("1"),
            QStringLiteral("01"),
            QStringLiteral("19900307"),
            QStringLiteral("北京市东城区景山前街4号"),
            QStringLiteral("11010119900307803X"),
            QStringLiteral("北京市公安局东城分局"),
            QStringLiteral("20150101"),
            QStringLiteral("20350101")};
}
SimulatedCardReader::Card SimulatedCardReader::RareName() {
    // 𠮷 (U+20BB7) travels as the surrogate pair D842 DFB7.
    return {QStringLiteral("李𠮷"),
            QStringLiteral("2"),
            QStringLiteral("08"),
            QStringLiteral("19850615"),
            QStringLiteral("广西壮族自治区南宁市青秀区民族大道100号"),
            QStringLiteral("450103198506150028"),
            QStringLiteral("南宁市公安局青秀分局"),
            QStringLiteral("20100615"),
            QStringLiteral("20300615")};
}
SimulatedCardReader::Card SimulatedCardReader::LongAddress() {
    // The address has 35 characters, which fill its 70 bytes exactly and leave no padding to mark
    // the end.
    return {QStringLiteral("欧阳娜娜"),
            QStringLiteral("2"),
            QStringLiteral("05"),
            QStringLiteral("20000229"),
            QStringLiteral("新疆维吾尔自治区乌鲁木齐市天山区解放南路某某小区十二号楼三单元五零二室"),
            QStringLiteral("650102200002290001"),
            QStringLiteral("乌鲁木齐市公安局天山区分局"),
            QStringLiteral("20180301"),
            QStringLiteral("20280301")};
}
SimulatedCardReader::Card SimulatedCardReader::WithoutEnd() {
    return {QStringLiteral("王五"),
            QStringLiteral("1"),
            QStringLiteral("03"),
            QStringLiteral("19500101"),
            QStringLiteral("宁夏回族自治区银川市兴庆区"),
            QStringLiteral("64010419500101001X"),
            QStringLiteral("银川市公安局兴庆区分局"),
            QStringLiteral("20060101"),
            QStringLiteral("长期")};
}
SimulatedCardReader::Card SimulatedCardReader::Expired() {
    return {QStringLiteral("赵六"),
            QStringLiteral("1"),
            QStringLiteral("01"),
            QStringLiteral("19800101"),
            QStringLiteral("上海市黄浦区南京东路1号"),
            QStringLiteral("310101198001010018"),
            QStringLiteral("上海市公安局黄浦分局"),
            QStringLiteral("20040501"),
            QStringLiteral("20240501")};
}
SimulatedCardReader::Card SimulatedCardReader::WrongCheck() {
    // Plain's number ends in X and this one in 1 after the same 17 digits, so only the check
    // character is wrong.
    Card card = Plain();
    card.name = QStringLiteral("钱七");
    card.idNumber = QStringLiteral("110101199003078031");
    return card;
}
QList<SimulatedCardReader::Card> SimulatedCardReader::Table() {
    return {Plain(), RareName(), LongAddress(), WithoutEnd(), Expired(), WrongCheck()};
}

QByteArray SimulatedCardReader::TextBlock(const Card& card) {
    // The widths add up to 256: 30+2+4+16+70+36+30+16+16, then 36 bytes of spaces. Fields carry no
    // separators, so changing one width shifts all that follow.
    return ucs2(card.name, 30) + ucs2(card.sexCode, 2) + ucs2(card.ethnicityCode, 4) + ucs2(card.birth, 16) +
           ucs2(card.address, 70) + ucs2(card.idNumber, 36) + ucs2(card.authority, 30) +
           ucs2(card.validFrom, 16) + ucs2(card.validTo, 16) + ucs2(QString(), 36);
}

SimulatedCardReader::SimulatedCardReader(int baud) : m_baud(baud) {
    char name[128] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        qFatal("openpty failed");
    m_portName = QString::fromLocal8Bit(name);
    // Raw mode on both ends keeps the terminal layer from echoing, translating line ends or acting
    // on control bytes; 0x13, for one, would otherwise be taken as a stop signal instead of data.
    termios raw{};
    tcgetattr(m_slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(m_slave, TCSANOW, &raw);
    tcgetattr(m_master, &raw);
    cfmakeraw(&raw);
    tcsetattr(m_master, TCSANOW, &raw);
    // Started in the body, not the initializer list: m_stop and m_mutex are declared after
    // m_thread and would not exist yet.
    m_thread = std::thread([this] { run(); });
}

SimulatedCardReader::~SimulatedCardReader() {
    // run() looks at m_stop between polls of 20 ms, so the join waits for that and for any reply
    // being sent. The descriptors are closed only after it, when the thread no longer uses them.
    m_stop = true;
    m_thread.join();
    if (m_master >= 0)
        ::close(m_master);
    ::close(m_slave);
}

void SimulatedCardReader::place(const Card& card) {
    std::lock_guard lock(m_mutex);
    m_card = card;
    m_hasCard = true;
}

void SimulatedCardReader::remove() {
    std::lock_guard lock(m_mutex);
    m_hasCard = false;
}

void SimulatedCardReader::setFault(Fault fault) {
    // The fault stays until it is changed. answer() copies it when a command arrives, so a reply
    // already under way keeps the old one.
    std::lock_guard lock(m_mutex);
    m_fault = fault;
}

int SimulatedCardReader::received(quint8 command, quint8 parameter) const {
    std::lock_guard lock(m_mutex);
    // Command 0x30 with parameter 0x01 is counted under 0x3001. Only frames with a good checksum
    // are counted, and they are counted before the reply, so a read left unanswered by NoAnswer
    // counts too.
    const quint16 key = quint16(command << 8 | parameter);
    for (const auto& [k, n] : m_counts)
        if (k == key)
            return n;
    return 0;
}

std::chrono::steady_clock::time_point SimulatedCardReader::lastCardFound() const {
    std::lock_guard lock(m_mutex);
    return m_lastFound;
}

QByteArray SimulatedCardReader::reply(quint8 sw3, const QByteArray& data) const {
    QByteArray body = QByteArrayLiteral("\x00\x00") + char(sw3) + data;
    // The length counts the checksum but not itself. reply(0x90) has a body of 00 00 90, so the
    // length is 4, the checksum 00^04^00^00^90 = 94, and the whole frame 11 bytes.
    const int length = int(body.size()) + 1;
    QByteArray counted;
    counted += char(length >> 8);
    counted += char(length & 0xFF);
    counted += body;
    return kHeader + counted + char(xorAll(counted));
}

// Written in pieces, each after the time its bytes take on the line (ten bits a byte).
void SimulatedCardReader::send(const QByteArray& bytes) {
    constexpr int kPiece = 32;
    for (qsizetype at = 0; at < bytes.size() && m_master >= 0; at += kPiece) {
        const QByteArray piece = bytes.mid(at, kPiece);
        // At 115200 baud a piece of 32 bytes waits about 2.8 ms, and a full read reply of 1295
        // bytes about 112 ms.
        std::this_thread::sleep_for(std::chrono::microseconds(piece.size() * 10'000'000LL / m_baud));
        if (::write(m_master, piece.constData(), size_t(piece.size())) < 0)
            return;
    }
}

// The read reply: text and photo, or the fault asked for.
void SimulatedCardReader::answerRead(const QByteArray& out, Fault fault, const Card& card) {
    bool stillThere = false;
    {
        // Asked again under the lock, since the card may have gone since the select. Without a
        // card the read faults below do not apply.
        std::lock_guard lock(m_mutex);
        stillThere = m_hasCard;
    }
    if (!stillThere) { // taken away after the select
        send(out + reply(0x41));
        return;
    }
    // The first four bytes, high byte first, are 256 and 1024: the sizes of the text block and of
    // the filler that stands for the photo.
    const QByteArray data =
        QByteArrayLiteral("\x01\x00\x04\x00") + TextBlock(card) + QByteArray(1024, '\x5A');
    QByteArray frame = reply(0x90, data);
    switch (fault) {
    case Fault::FlippedChecksum:
        frame[frame.size() - 1] = char(frame[frame.size() - 1] ^ 0x01);
        break;
    case Fault::ShortReply:
        // The length field still announces the whole frame, so the receiver gets 995 of 1295 bytes
        // and waits for the rest.
        frame.chop(300);
        break;
    case Fault::NoAnswer:
        return;
    case Fault::ClosedMidRead:
        send(frame.left(frame.size() / 2));
        ::close(m_master);
        // Ends the loop in run() and keeps the destructor from closing the descriptor a second
        // time; no later command is answered.
        m_master = -1;
        return;
    case Fault::SplitReply:
        // Fourteen pieces for 1295 bytes, so the header, length and checksum reach the program in
        // separate reads.
        for (qsizetype at = 0; at < frame.size(); at += 97) {
            send(frame.mid(at, 97));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return;
    default:
        break;
    }
    send(out + frame);
}

void SimulatedCardReader::answer(const QByteArray& body) {
    const quint8 command = quint8(body[0]), parameter = quint8(body[1]);
    std::unique_lock lock(m_mutex);
    const quint16 key = quint16(command << 8 | parameter);
    bool counted = false;
    for (auto& [k, n] : m_counts)
        if (k == key) {
            ++n;
            counted = true;
        }
    if (!counted)
        m_counts.append({key, 1});
    const Fault fault = m_fault;
    const bool hasCard = m_hasCard;
    const Card card = m_card;
    // Released before replying: send() sleeps, and remove() below takes the same mutex, which
    // would deadlock if it were still held.
    lock.unlock();

    QByteArray out;
    // The noise holds a whole header followed by the length FF FF, so a parser that waits for
    // those 65535 bytes swallows the real reply behind it.
    if (fault == Fault::NoiseFirst)
        out = QByteArrayLiteral("\x13\x37\xAA\xAA\x96\xAA\xAA\xAA\x96\x69\xFF\xFF");
    if (command == 0x20 && parameter == 0x01) {
        send(out + (hasCard ? reply(0x9F, QByteArray(4, '\0')) : reply(0x80)));
        // Stamped after send() returns, so the time the reply takes on the line is not part of
        // what a test measures from here.
        if (hasCard) {
            std::lock_guard stamp(m_mutex);
            m_lastFound = std::chrono::steady_clock::now();
        }
    } else if (command == 0x20 && parameter == 0x02) {
        // The reply below uses the copy of hasCard made earlier, so the select still succeeds and
        // the read that follows finds no card.
        if (fault == Fault::RemovedAfterSelect)
            remove();
        send(out + (hasCard ? reply(0x90, QByteArray(8, '\0')) : reply(0x81)));
    } else if (command == 0x30 && parameter == 0x01) {
        // No order of commands is enforced: a read without a find or select before it is answered
        // as long as a card is there.
        answerRead(out, fault, card);
    } else if (command == 0x11 && parameter == 0xFF) {
        send(out + reply(0x90));
    } else if (command == 0x12 && parameter == 0xFF) {
        // 05.01-20101207-0014395-1234567890
        QByteArray id = QByteArrayLiteral("\x05\x00\x01\x00");
        // Each number goes out low byte first: 14395 is 0x383B, sent as 3B 38 00 00.
        for (quint32 n : {20101207u, 14395u, 1234567890u})
            for (int i = 0; i < 4; ++i)
                id += char((n >> (8 * i)) & 0xFF);
        send(out + reply(0x90, id));
    } else {
        send(out + reply(0x21)); // unknown command
    }
}

void SimulatedCardReader::run() {
    QByteArray buffer;
    while (!m_stop && m_master >= 0) {
        pollfd fd{m_master, POLLIN, 0};
        if (::poll(&fd, 1, 20) <= 0 || !(fd.revents & POLLIN))
            continue;
        char chunk[512];
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n <= 0)
            continue;
        buffer.append(chunk, n);
        for (;;) {
            // A read may end inside a frame or bring several, so whole frames are taken until one
            // is incomplete. Bytes without a header stay in the buffer, as they may be the start
            // of one.
            const qsizetype start = buffer.indexOf(kHeader);
            if (start < 0 || buffer.size() < start + 7)
                break;
            const int length = quint8(buffer[start + 5]) << 8 | quint8(buffer[start + 6]);
            if (buffer.size() < start + 7 + length)
                break;
            // For AA AA AA 96 69 00 03 20 01 22 the length is 3, counted is 00 03 20 01, its XOR
            // is the final 22, and the body is 20 01.
            const QByteArray counted = buffer.mid(start + 5, 2 + length - 1);
            // A length of 3 is the least that holds command, parameter and checksum; answer()
            // reads the first two without checking.
            const bool intact = xorAll(counted) == quint8(buffer[start + 7 + length - 1]) && length >= 3;
            const QByteArray body = counted.mid(2);
            // Also drops stray bytes before the header. A damaged frame is removed too, or the
            // loop would find it again.
            buffer.remove(0, start + 7 + length);
            if (intact)
                answer(body);
            else
                send(reply(0x10));
        }
    }
}
