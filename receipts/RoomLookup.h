#pragma once
// The room box's lookup of a room's charge and deposit, run on one thread of its own so that a slow or
// vanished server never holds up the clerk's typing.
#include <QObject>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>

class QThread;

class RoomLookup : public QObject {
    Q_OBJECT

public:
    // What one request found: the first matching room's charge and deposit. Nothing is found when no room
    // matches or the database cannot be read; the lookup shows no message either way.
    struct Answer {
        quint64 sequence = 0; // the request answered
        bool found = false;
        QString charge, deposit;
    };

    explicit RoomLookup(QObject* parent = nullptr);
    // Waits for a lookup under way to end: the thread keeps no connection past its owner.
    ~RoomLookup() override;
    RoomLookup(const RoomLookup&) = delete;
    RoomLookup& operator=(const RoomLookup&) = delete;

    // Asks for the rooms whose number holds roomText and returns the request's number. Only the newest
    // text matters: a request not yet begun is dropped for this one.
    quint64 request(const QString& roomText);
    // The number of the newest request; 0 before the first.
    quint64 newest() const;
    // Waits for the answer to the newest request and returns it; answered still reports it later.
    Answer settle();

signals:
    // Reports each answer on the thread this object lives in. Answers to dropped requests never come;
    // an answer may come after a newer request was made.
    void answered(const RoomLookup::Answer& answer);

private:
    void serve();
    static Answer lookUp(const QString& roomText);

    mutable std::mutex m_mutex;
    std::condition_variable m_requested; // wakes the lookup thread: a request, or the end
    std::condition_variable m_done;      // wakes settle: an answer
    QString m_text;                      // the newest request's text
    quint64 m_newest = 0, m_taken = 0;
    Answer m_last; // the latest answer
    bool m_stopping = false;
    std::unique_ptr<QThread> m_thread;
};
