// The reader's thread: one IdCardReader, one poll timer, and the rule that a card is taken once.
#include "devices/CardReaderService.h"

#include "data/Settings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

// Lives on the service's thread; every member runs there.
class CardReaderWorker : public QObject {
public:
    CardReaderWorker(CardReaderService* service, std::chrono::milliseconds replyWait)
        : m_service(service), m_reader(replyWait), m_replyWait(replyWait) {}

    void setPort(const QString& port) {
        m_port = port;
        m_reader.close();
        m_lastFailure.clear();
        m_lastNumber.clear();
        m_nextSearch = QDeadlineTimer();
    }

    void setPolling(bool on, int intervalMs) {
        if (!m_timer) {
            m_timer = new QTimer(this);
            connect(m_timer, &QTimer::timeout, this, [this] { poll(); });
        }
        m_cardAway = true;
        m_lastFailure.clear();
        if (on)
            m_timer->start(intervalMs);
        else
            m_timer->stop();
    }

    // Stops the poll and lets the device go, on the thread that owns them.
    void shutdown() {
        delete m_timer;
        m_timer = nullptr;
        m_reader.close();
    }

    void readNow() {
        const CardRead read = readOnce();
        if (read.error == CardError::None) {
            m_lastNumber = read.card.idNumber;
            m_cardAway = false;
            emit m_service->cardRead(read.card, false);
        } else {
            emit m_service->readFailed(read.message(), false);
        }
    }

    void test(const QString& port) {
        ReaderStatus status;
        QString path = port.isEmpty() ? resolvedPort() : port;
        if (path == Settings::kCardReaderAuto) {
            // Tested as it will be used: the first device that answers, the one in use let go first.
            m_reader.close();
            path = IdCardReader::FindReaderPort(IdCardReader::PresentPorts());
        }
        if (path.isEmpty()) {
            status.error = CardError::NoReader;
        } else if (path == m_reader.portName() && m_reader.isOpen()) {
            status = m_reader.status();
        } else {
            // Another device than the one in use: opened for the test alone.
            m_reader.close();
            IdCardReader other(m_replyWait);
            status.error = other.open(path);
            if (status.error == CardError::None)
                status = other.status();
        }
        if (status.error != CardError::None && status.detail.isEmpty())
            status.detail = path;
        emit m_service->tested(path, status);
    }

private:
    // "自动": the device in use, or the first that answers. A search that found none is not repeated by
    // the poll for a while: it sends frames to every serial device, a printer's too.
    QString resolvedPort(bool polled = false) {
        if (m_port != Settings::kCardReaderAuto)
            return m_port;
        if (m_reader.isOpen())
            return m_reader.portName();
        if (polled && !m_nextSearch.hasExpired())
            return QString();
        const QString found = IdCardReader::FindReaderPort(IdCardReader::PresentPorts());
        if (found.isEmpty())
            m_nextSearch.setRemainingTime(kSearchPause);
        return found;
    }

    CardError ensureOpen(bool polled = false) {
        if (m_reader.isOpen())
            return CardError::None;
        const QString path = resolvedPort(polled);
        return path.isEmpty() ? CardError::NoReader : m_reader.open(path);
    }

    CardRead readOnce() {
        CardRead read;
        read.error = ensureOpen();
        if (read.error != CardError::None) {
            read.detail = m_port == Settings::kCardReaderAuto ? QStringLiteral("没有找到阅读器") : m_port;
            return read;
        }
        return m_reader.readCard();
    }

    // A find-card frame; a card that has lain there since it was read is not read again, and a card
    // read last is not taken again until another one was.
    void poll() {
        CardError error = ensureOpen(true);
        if (error == CardError::None)
            error = m_reader.findCard();
        if (error == CardError::NoCard) {
            m_cardAway = true;
            m_lastFailure.clear();
            return;
        }
        if (error == CardError::None && !m_cardAway)
            return;
        CardRead read;
        if (error == CardError::None)
            read = m_reader.readCard();
        else
            read.error = error;
        if (read.error == CardError::None) {
            m_cardAway = false;
            m_lastFailure.clear();
            if (read.card.idNumber == m_lastNumber)
                return;
            m_lastNumber = read.card.idNumber;
            emit m_service->cardRead(read.card, true);
            return;
        }
        if (read.error == CardError::NoCard) {
            m_cardAway = true;
            return;
        }
        // A lasting fault is told once, not every half second.
        const QString message = read.message();
        if (message != m_lastFailure) {
            m_lastFailure = message;
            emit m_service->readFailed(message, true);
        }
    }

    CardReaderService* m_service;
    IdCardReader m_reader;
    std::chrono::milliseconds m_replyWait;
    QTimer* m_timer = nullptr;
    QString m_port;
    QString m_lastNumber;
    QString m_lastFailure;
    bool m_cardAway = true;
    static constexpr std::chrono::seconds kSearchPause{10};
    QDeadlineTimer m_nextSearch; // expired: the poll may search now
};

CardReaderService::CardReaderService(QObject* parent, std::chrono::milliseconds replyWait) : QObject(parent) {
    qRegisterMetaType<IdCardRecord>();
    qRegisterMetaType<ReaderStatus>();
    m_worker = new CardReaderWorker(this, replyWait);
    m_worker->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("CardReader"));
    m_thread.start();
}

CardReaderService::~CardReaderService() {
    // The timer and the serial port go on the thread that used them; the worker, holding neither,
    // after the thread has ended.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

void CardReaderService::setPort(const QString& port) {
    m_port = port;
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, port] { worker->setPort(port); });
}

void CardReaderService::setPolling(bool on, int intervalMs) {
    m_polling = on;
    QMetaObject::invokeMethod(m_worker,
                              [worker = m_worker, on, intervalMs] { worker->setPolling(on, intervalMs); });
}

void CardReaderService::readNow() {
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->readNow(); });
}

void CardReaderService::test(const QString& port) {
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, port] { worker->test(port); });
}

void CardReaderService::settle() {
    QMetaObject::invokeMethod(
        m_worker, [] {}, Qt::BlockingQueuedConnection);
}

CardReaderService& CardReaderService::Shared() {
    // Ends with the application, which stops its thread.
    static CardReaderService* service = new CardReaderService(QCoreApplication::instance());
    return *service;
}
