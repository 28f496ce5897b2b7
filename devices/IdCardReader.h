#pragma once
// One ID-card reader on a serial line (115200 8N1), spoken to in blocking calls with a bounded wait per
// reply: for one thread, never the window thread (CardReaderService runs it on its own).
#include "devices/CardFrame.h"
#include "devices/IdCardRecord.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

class QSerialPort;

enum class CardError {
    None,
    NoReader,  // the device cannot be opened, or what answers there is no reader
    NoCard,    // the reader finds no card
    CardMoved, // the card left the reader between finding and reading
    Checksum,  // a reply arrived damaged
    TimeOut,   // no whole reply within the wait
    Unplugged, // the device went away while it was spoken to
    BadCard,   // the card's text is not that of a valid card
};

// The clerk's sentence for an error, with detail (a device name, a field) where one helps.
QString CardErrorText(CardError error, const QString& detail = QString());

struct CardRead {
    CardError error = CardError::None;
    QString detail;
    IdCardRecord card;
    QString message() const { return CardErrorText(error, detail); }
};

struct ReaderStatus {
    CardError error = CardError::None;
    QString detail;
    QString samId; // the reader module's ID, as its label prints it
};

class IdCardReader {
public:
    static constexpr std::chrono::milliseconds kReplyWait{1000};

    explicit IdCardReader(std::chrono::milliseconds replyWait = kReplyWait);
    ~IdCardReader();
    IdCardReader(const IdCardReader&) = delete;
    IdCardReader& operator=(const IdCardReader&) = delete;

    CardError open(const QString& portName);
    void close();
    bool isOpen() const;
    QString portName() const { return m_portName; }

    // Whether a card lies on the reader: None when one does, NoCard when none does.
    CardError findCard();
    // Find, select and read one card.
    CardRead readCard();
    // The module's status (11 FF) and ID (12 FF): what the settings window's 测试 reports.
    ReaderStatus status();

    // The serial devices present on this machine, by their paths.
    static QStringList PresentPorts();
    // The first of ports on which a reader answers a find-card frame; empty when none does.
    static QString FindReaderPort(const QStringList& ports,
                                  std::chrono::milliseconds replyWait = std::chrono::milliseconds(300));

private:
    // Sends a command and waits for its reply; a damaged or late reply gives its error.
    CardError transact(const QByteArray& command, CardFrame::Reply& reply);
    CardError failed(CardError error);

    std::unique_ptr<QSerialPort> m_port;
    CardFrame::Decoder m_decoder;
    std::chrono::milliseconds m_replyWait;
    QString m_portName;
};
