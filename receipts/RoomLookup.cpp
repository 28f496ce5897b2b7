// The room box's lookup thread: it keeps its own connection through the database layer, so a
// keystroke costs one statement and never a login.
#include "receipts/RoomLookup.h"

#include "data/ADOHelper.h"
#include "receipts/ReceiptLists.h"

#include <QThread>

RoomLookup::RoomLookup(QObject* parent) : QObject(parent) {
    m_thread.reset(QThread::create([this] { serve(); }));
    m_thread->setObjectName(QStringLiteral("RoomLookup"));
    m_thread->start();
}

RoomLookup::~RoomLookup() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_requested.notify_one();
    m_thread->wait();
}

quint64 RoomLookup::request(const QString& roomText) {
    quint64 sequence = 0;
    {
        const std::lock_guard lock(m_mutex);
        m_text = roomText;
        sequence = ++m_newest;
    }
    m_requested.notify_one();
    return sequence;
}

quint64 RoomLookup::newest() const {
    const std::lock_guard lock(m_mutex);
    return m_newest;
}

RoomLookup::Answer RoomLookup::settle() {
    std::unique_lock lock(m_mutex);
    const quint64 wanted = m_newest;
    m_done.wait(lock, [&] { return m_last.sequence >= wanted; });
    return m_last;
}

void RoomLookup::serve() {
    for (;;) {
        QString text;
        quint64 sequence = 0;
        {
            std::unique_lock lock(m_mutex);
            m_requested.wait(lock, [this] { return m_stopping || m_newest > m_taken; });
            if (m_stopping)
                return;
            text = m_text;
            sequence = m_taken = m_newest;
        }
        Answer answer = lookUp(text);
        answer.sequence = sequence;
        {
            const std::lock_guard lock(m_mutex);
            m_last = answer;
            // Delivered by the owner's event loop, dropped with this object if it goes first; posted
            // before settle learns of the answer, so the report is never missing when it returns.
            QMetaObject::invokeMethod(
                this, [this, answer] { emit answered(answer); }, Qt::QueuedConnection);
        }
        m_done.notify_all();
    }
}

RoomLookup::Answer RoomLookup::lookUp(const QString& roomText) {
    try {
        ResultSet rooms;
        if (!ADOHelper::QueryQuietly(rooms, ReceiptLists::RoomLookupStatement(roomText)) ||
            rooms.recordCount() < 1)
            return {};
        rooms.first();
        return {0, true, rooms.fieldAsString(QStringLiteral("Charge")),
                rooms.fieldAsString(QStringLiteral("Deposit"))};
    } catch (...) {
        return {}; // an unreadable row is no room: the thread goes on serving
    }
}
