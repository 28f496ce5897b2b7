#pragma once
// The ID-card reader on a thread of its own, so that the window thread never waits for the serial line:
// reads asked for by a click, the find-card poll every half second while automatic reading is on, and
// the settings window's test. Answers come back as signals on the thread that made the service.
#include "devices/IdCardReader.h"

#include <QObject>
#include <QThread>

class CardReaderWorker;

class CardReaderService : public QObject {
    Q_OBJECT

public:
    static constexpr int kPollInterval = 500;

    explicit CardReaderService(QObject* parent = nullptr,
                               std::chrono::milliseconds replyWait = IdCardReader::kReplyWait);
    ~CardReaderService() override;

    // The device to use: a path, Settings::kCardReaderAuto, or empty for none. Closes the one open.
    void setPort(const QString& port);
    QString port() const { return m_port; }
    // Polls while on: every new card placed is read once; the same card twice in a row is not.
    void setPolling(bool on, int intervalMs = kPollInterval);
    bool isPolling() const { return m_polling; }
    // One read now, whatever the poll saw before.
    void readNow();
    // The module status and ID of the device in use, or of port (a path or "自动") when given.
    void test(const QString& port = QString());

    // Returns once everything asked of the reader before has been done.
    void settle();

    // The program's one reader: the editor and the settings window share its device.
    static CardReaderService& Shared();

signals:
    void cardRead(const IdCardRecord& card, bool polled);
    void readFailed(const QString& message, bool polled);
    void tested(const QString& port, const ReaderStatus& status);

private:
    QThread m_thread;
    CardReaderWorker* m_worker = nullptr;
    QString m_port;
    bool m_polling = false;
};
Q_DECLARE_METATYPE(ReaderStatus)
