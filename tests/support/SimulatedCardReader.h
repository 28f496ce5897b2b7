#pragma once
// A second-generation ID-card reader on a pseudo-terminal pair: the program opens portName() as its
// serial device, and a thread behind the other end answers the reader's frames from the card placed
// on it, at the pace of a 115200-baud line, with the faults a test asks for.
#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

class SimulatedCardReader {
public:
    struct Card {
        QString name, sexCode, ethnicityCode, birth, address, idNumber, authority, validFrom, validTo;
    };
    // The table: plain, a name with a character outside the BMP, a 35-character address, "长期",
    // an expired card, a number whose check character is wrong.
    static Card Plain();
    static Card RareName();
    static Card LongAddress();
    static Card WithoutEnd();
    static Card Expired();
    static Card WrongCheck();
    static QList<Card> Table();

    enum class Fault {
        None,
        FlippedChecksum,    // the read reply's checksum byte flipped
        ShortReply,         // the read reply stops 300 bytes early
        SplitReply,         // the read reply in many small writes with pauses between them
        NoAnswer,           // the read command gets no reply at all
        RemovedAfterSelect, // the card goes between select and read
        ClosedMidRead,      // the device vanishes halfway through the read reply
        NoiseFirst,         // stray bytes and a broken header before each reply
    };

    explicit SimulatedCardReader(int baud = 115200);
    ~SimulatedCardReader();
    SimulatedCardReader(const SimulatedCardReader&) = delete;
    SimulatedCardReader& operator=(const SimulatedCardReader&) = delete;

    QString portName() const { return m_portName; }
    void place(const Card& card);
    void remove();
    void setFault(Fault fault);
    // How many frames with this command and parameter arrived.
    int received(quint8 command, quint8 parameter) const;
    // When the latest find-card reply that reported a card went out.
    std::chrono::steady_clock::time_point lastCardFound() const;
    // The card's text block as the reader sends it (256 bytes of UCS-2LE).
    static QByteArray TextBlock(const Card& card);

private:
    void run();
    void answer(const QByteArray& body);
    void answerRead(const QByteArray& out, Fault fault, const Card& card);
    void send(const QByteArray& bytes);
    QByteArray reply(quint8 sw3, const QByteArray& data = {}) const;

    int m_master = -1, m_slave = -1;
    QString m_portName;
    int m_baud;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    bool m_hasCard = false;
    Card m_card;
    Fault m_fault = Fault::None;
    QList<QPair<quint16, int>> m_counts;
    std::chrono::steady_clock::time_point m_lastFound;
};
