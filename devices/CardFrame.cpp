// The reader's frame layout, both ways.
#include "devices/CardFrame.h"

namespace CardFrame {

namespace {
// XOR over the half-open range [from, to); an empty range gives 0.
quint8 xorOf(const QByteArray& bytes, qsizetype from, qsizetype to) {
    quint8 sum = 0;
    for (qsizetype i = from; i < to; ++i)
        sum ^= quint8(bytes[i]);
    return sum;
}
} // namespace

// The length counts the checksum too, hence the + 1. For body 20 01 it is 3, and the frame is AA
// AA AA 96 69 00 03 20 01 22, since 00^03^20^01 = 22.
QByteArray Encode(const QByteArray& body) {
    const int length = int(body.size()) + 1;
    QByteArray frame = kHeader;
    frame += char((length >> 8) & 0xFF);
    frame += char(length & 0xFF);
    frame += body;
    frame += char(xorOf(frame, kHeader.size(), frame.size()));
    return frame;
}

QByteArray Command(quint8 command, quint8 parameter, const QByteArray& data) {
    QByteArray body;
    body += char(command);
    body += char(parameter);
    return Encode(body + data);
}

// body is written only when the result is Frame. Both bad results drop a byte, so a caller can
// call again at once and still get ahead.
Decoder::Result Decoder::next(QByteArray& body) {
    const qsizetype start = m_buffer.indexOf(kHeader);
    if (start < 0) {
        // Keep a tail that may be the start of a header still arriving.
        const qsizetype keep = std::min<qsizetype>(m_buffer.size(), kHeader.size() - 1);
        // At most four bytes stay, one less than the header.
        m_buffer.remove(0, m_buffer.size() - keep);
        return Result::NeedMore;
    }
    m_buffer.remove(0, start);
    const qsizetype lengthAt = kHeader.size();
    if (m_buffer.size() < lengthAt + 2)
        return Result::NeedMore;
    const int length = (quint8(m_buffer[lengthAt]) << 8) | quint8(m_buffer[lengthAt + 1]);
    // 2 is the least: one body byte and the checksum.
    if (length < 2 || length > kMaxBody + 1) {
        m_buffer.remove(0, 1);
        return Result::BadLength;
    }
    // With length 3, end is 5 + 2 + 3 = 10, one past the checksum.
    const qsizetype end = lengthAt + 2 + length;
    if (m_buffer.size() < end)
        return Result::NeedMore;
    if (xorOf(m_buffer, lengthAt, end - 1) != quint8(m_buffer[end - 1])) {
        m_buffer.remove(0, 1);
        return Result::BadChecksum;
    }
    body = m_buffer.mid(lengthAt + 2, length - 1);
    // Bytes after the frame stay for the next call.
    m_buffer.remove(0, end);
    return Result::Frame;
}

bool ParseReply(const QByteArray& body, Reply& reply) {
    if (body.size() < 3)
        return false;
    reply.sw1 = quint8(body[0]);
    reply.sw2 = quint8(body[1]);
    reply.sw3 = quint8(body[2]);
    reply.data = body.mid(3);
    return true;
}

} // namespace CardFrame
