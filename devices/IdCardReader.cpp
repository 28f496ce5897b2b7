// The reader's three-step read and its status commands over Qt Serial Port.
#include "devices/IdCardReader.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QSerialPortInfo>

namespace {

// The errors taken to mean that the device itself is gone. Others, such as the timeout of a wait
// that ran out, leave the port open.
bool deviceGone(QSerialPort::SerialPortError error) {
    return error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
           error == QSerialPort::WriteError;
}

} // namespace

// The detail appears in brackets, and only in the messages for NoReader, TimeOut and BadCard; the
// other cases ignore it.
QString CardErrorText(CardError error, const QString& detail) {
    const QString suffix = detail.isEmpty() ? QString() : QStringLiteral("（%1）").arg(detail);
    switch (error) {
    case CardError::None:
        return QString();
    case CardError::NoReader:
        return QStringLiteral("打不开身份证阅读器%1，请检查阅读器的连接和设置").arg(suffix);
    case CardError::NoCard:
        return QStringLiteral("阅读器上没有身份证，请把身份证放在阅读器上");
    case CardError::CardMoved:
        return QStringLiteral("读卡时身份证被移开，请把身份证放稳后重新读卡");
    case CardError::Checksum:
        return QStringLiteral("阅读器传来的数据校验错误，请重新读卡");
    case CardError::TimeOut:
        return QStringLiteral("身份证阅读器没有应答%1，请检查阅读器的连接").arg(suffix);
    case CardError::Unplugged:
        return QStringLiteral("读卡时身份证阅读器断开了连接，请检查连接线后重新读卡");
    case CardError::BadCard:
        return QStringLiteral("读到的身份证信息无效%1").arg(suffix);
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new error has no text.
    return QString();
}

IdCardReader::IdCardReader(std::chrono::milliseconds replyWait) : m_replyWait(replyWait) {}

IdCardReader::~IdCardReader() = default;

CardError IdCardReader::open(const QString& portName) {
    close();
    // Kept even when opening fails, and by close(), so that transact() can try the same device
    // again.
    m_portName = portName;
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(portName);
    if (!port->open(QIODevice::ReadWrite))
        return CardError::NoReader;
    port->setBaudRate(QSerialPort::Baud115200);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    // A device that goes away between commands is let go at once: the port would otherwise keep
    // reporting the dead line.
    QObject::connect(port.get(), &QSerialPort::errorOccurred, port.get(),
                     [this](QSerialPort::SerialPortError error) {
                         if (deviceGone(error) && m_port)
                             m_port->close();
                     });
    // The port becomes a member only once it is open and set up, so isOpen() never sees one half
    // prepared. The handler above has the port as its context object and ends with it.
    m_port = std::move(port);
    m_decoder.clear();
    return CardError::None;
}

// Also drops a partly received frame, which must not be joined to bytes of the next connection.
void IdCardReader::close() {
    m_port.reset();
    m_decoder.clear();
}

bool IdCardReader::isOpen() const {
    return m_port && m_port->isOpen();
}

// A device that went away is closed, so that the next call opens it afresh once it is back.
CardError IdCardReader::failed(CardError error) {
    // Here m_port becomes null, so a caller must return straight away and not touch the port
    // again. Other errors leave it open.
    if (error == CardError::Unplugged)
        close();
    return error;
}

// Sends one frame and waits for one reply, opening the remembered device first if it is closed.
// None means only that a well-formed reply came; whether the step succeeded is in reply.sw3, which
// the caller has to check.
CardError IdCardReader::transact(const QByteArray& command, CardFrame::Reply& reply) {
    if (!isOpen()) {
        if (m_portName.isEmpty() || open(m_portName) != CardError::None)
            return CardError::NoReader;
    }
    // What a late reply to an earlier command left behind is no answer to this one.
    m_port->readAll();
    m_decoder.clear();
    // The error checks below must see only what this command causes, not an error left by an
    // earlier one.
    m_port->clearError();
    m_port->write(command);
    // One deadline covers both the sending and the reply, so a slow write leaves less time for the
    // answer.
    const QDeadlineTimer deadline(m_replyWait);
    while (m_port->bytesToWrite() > 0 && !deadline.hasExpired())
        if (!m_port->waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 1))))
            break;
    if (deviceGone(m_port->error()))
        return failed(CardError::Unplugged);
    // Remembers that something arrived but was unusable, so that running out of time is reported
    // as Checksum and not as TimeOut.
    bool damaged = false;
    for (;;) {
        QByteArray body;
        // Frames already buffered are used up before the port is waited on. In this switch
        // continue goes round the outer loop, to try the decoder again, while break only leaves
        // the switch and goes on to the wait.
        switch (m_decoder.next(body)) {
        case CardFrame::Decoder::Result::Frame:
            if (CardFrame::ParseReply(body, reply))
                return CardError::None;
            // A frame with a correct checksum but fewer than three status bytes is treated as
            // damage too, and the search for a reply goes on.
            damaged = true;
            continue;
        case CardFrame::Decoder::Result::BadChecksum:
        case CardFrame::Decoder::Result::BadLength:
            damaged = true;
            continue;
        case CardFrame::Decoder::Result::NeedMore:
            break;
        }
        if (deadline.hasExpired())
            return damaged ? CardError::Checksum : CardError::TimeOut;
        // The wait is at least 1 ms, as a negative timeout would mean waiting without end. A wait
        // that fails before the deadline, with the device still there, just leads to another
        // round.
        if (!m_port->waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
            if (deviceGone(m_port->error()))
                return failed(CardError::Unplugged);
            if (deadline.hasExpired())
                return damaged ? CardError::Checksum : CardError::TimeOut;
        }
        m_decoder.feed(m_port->readAll());
    }
}

// The first step of a read, also used alone to poll and to probe a port. Any status but 9F and 10
// counts as no card, so 80 gives NoCard.
CardError IdCardReader::findCard() {
    CardFrame::Reply reply;
    if (const CardError error = transact(CardFrame::Command(0x20, 0x01), reply); error != CardError::None)
        return error;
    if (reply.sw3 == CardFrame::kCardFound)
        return CardError::None;
    if (reply.sw3 == CardFrame::kBadChecksumReceived)
        return CardError::Checksum;
    return CardError::NoCard;
}

// Find, select, read, in that order; the first step that fails ends the read with its error, and
// card is filled only when all succeed.
CardRead IdCardReader::readCard() {
    CardRead read;
    if (read.error = findCard(); read.error != CardError::None)
        return read;
    CardFrame::Reply reply;
    if (read.error = transact(CardFrame::Command(0x20, 0x02), reply); read.error != CardError::None)
        return read;
    if (reply.sw3 != CardFrame::kSuccess) {
        // A card was found a moment ago, so a refusal here is put down to its having been moved,
        // unless the reader says our frame reached it damaged.
        read.error =
            reply.sw3 == CardFrame::kBadChecksumReceived ? CardError::Checksum : CardError::CardMoved;
        return read;
    }
    if (read.error = transact(CardFrame::Command(0x30, 0x01), reply); read.error != CardError::None)
        return read;
    if (reply.sw3 != CardFrame::kSuccess) {
        read.error =
            reply.sw3 == CardFrame::kBadChecksumReceived ? CardError::Checksum : CardError::CardMoved;
        return read;
    }
    // The data: text length and photo length (two bytes each, big endian), the text, the photo. The
    // photo needs a vendor's decoder and is not kept.
    const QByteArray& data = reply.data;
    // Data shorter than the four length bytes gives -1, which the check below turns into BadCard.
    // Otherwise bytes 04 00, for example, make 1024.
    const int textLength = data.size() >= 4 ? (quint8(data[0]) << 8) | quint8(data[1]) : -1;
    const int photoLength = data.size() >= 4 ? (quint8(data[2]) << 8) | quint8(data[3]) : -1;
    // The text must have exactly the expected size, while the photo is only checked to be all
    // there; bytes after it are tolerated.
    if (textLength != IdCardText::kSize || photoLength < 0 || data.size() < 4 + textLength + photoLength) {
        read.error = CardError::BadCard;
        read.detail = QStringLiteral("应答长度不对");
        return read;
    }
    // On failure the parser's reason goes into read.detail, which the BadCard message shows.
    const std::optional<IdCardRecord> card = IdCardText::Parse(data.mid(4, textLength), &read.detail);
    if (!card) {
        read.error = CardError::BadCard;
        return read;
    }
    read.card = *card;
    return read;
}

// Asks for the module's state first and for its ID only when that is good. A module that answers
// with a failure is reported as NoReader, with the reason in detail.
ReaderStatus IdCardReader::status() {
    ReaderStatus status;
    CardFrame::Reply reply;
    if (status.error = transact(CardFrame::Command(0x11, 0xFF), reply); status.error != CardError::None)
        return status;
    if (reply.sw3 != CardFrame::kSuccess) {
        status.error = CardError::NoReader;
        // Two hex digits in capitals: a status of 0x0a reads 0A.
        status.detail = QStringLiteral("模块状态 %1").arg(reply.sw3, 2, 16, QLatin1Char('0')).toUpper();
        return status;
    }
    if (status.error = transact(CardFrame::Command(0x12, 0xFF), reply); status.error != CardError::None)
        return status;
    if (reply.sw3 != CardFrame::kSuccess || reply.data.size() < 16) {
        status.error = CardError::NoReader;
        status.detail = QStringLiteral("读不到模块编号");
        return status;
    }
    // The ID's 16 bytes: two little-endian 16-bit numbers, then three 32-bit ones, printed as the
    // module's label does (05.01-20101207-0014395-1234567890).
    const QByteArray& id = reply.data;
    // Starts at the highest byte and shifts down to the lowest: 57 B8 32 01 becomes 0x0132B857,
    // which is 20101207. The caller keeps at + size within the 16 bytes checked above.
    auto number = [&id](int at, int size) {
        quint32 value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | quint8(id[at + i]);
        return value;
    };
    // The widths are minimums filled with leading zeros, so a first number of 5 prints as 05, and
    // a longer number is not cut.
    status.samId = QStringLiteral("%1.%2-%3-%4-%5")
                       .arg(number(0, 2), 2, 10, QLatin1Char('0'))
                       .arg(number(2, 2), 2, 10, QLatin1Char('0'))
                       .arg(number(4, 4), 8, 10, QLatin1Char('0'))
                       .arg(number(8, 4), 10, 10, QLatin1Char('0'))
                       .arg(number(12, 4), 10, 10, QLatin1Char('0'));
    return status;
}

QStringList IdCardReader::PresentPorts() {
    QStringList ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports << info.systemLocation();
    // Sorted so that the search tries the same devices in the same order each time.
    ports.sort();
    return ports;
}

// Sends a find-card frame to each port in turn and returns the first that answers properly. NoCard
// counts as well, since a reader with nothing on it has still replied; silence or damaged data
// does not. Each silent port costs up to replyWait. An empty string means none was found.
QString IdCardReader::FindReaderPort(const QStringList& ports, std::chrono::milliseconds replyWait) {
    for (const QString& port : ports) {
        // Local to the loop, so the port is released before the next is tried and before the
        // caller opens the one returned.
        IdCardReader reader(replyWait);
        if (reader.open(port) != CardError::None)
            continue;
        const CardError found = reader.findCard();
        if (found == CardError::None || found == CardError::NoCard)
            return port;
    }
    return QString();
}
