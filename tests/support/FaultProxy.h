#pragma once
// A TCP proxy on loopback between the desk and the test server that fails at one chosen point, as a
// network or a server does: it stops passing anything on (a frozen server: the connection stays open and
// no answer comes), or breaks the connection just before a statement reaches the server, or just after
// the server has answered COMMIT but before the desk reads the answer. It reads the server's side as
// protocol messages, so the desk must not ask for TLS (ProxyTo turns it off).
#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class PgTestDatabase;

class FaultProxy {
public:
    enum class Fault {
        None,
        Freeze,        // at a statement holding the text: nothing passes any more (or for a while)
        DropStatement, // at a statement holding the text: the connection breaks before the server has it
        DropAfterCommitReply // at the server's next reply to COMMIT: the connection breaks before the desk
                             // reads it
    };

    // Passes connections on to host:port; listens on a free loopback port.
    FaultProxy(const QString& host, quint16 port);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    quint16 port() const { return m_port; }

    // Arms one fault for the next matching point; text is matched without regard to letter case. A
    // freeze with forMs > 0 passes everything on again after that long, and runs whileFrozen (on the
    // proxy's thread) at its start.
    void arm(Fault fault, const QByteArray& text = {}, int forMs = 0, std::function<void()> whileFrozen = {});
    // Whether the armed fault has happened.
    bool fired() const { return m_fired; }

private:
    void run();

    int m_listener = -1;
    quint16 m_port = 0;
    QByteArray m_target;
    quint16 m_targetPort = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_fired{false};
    std::mutex m_mutex; // guards the armed fault
    Fault m_fault = Fault::None;
    QByteArray m_text;
    int m_forMs = 0;
    std::function<void()> m_whileFrozen;
    std::thread m_thread;
};

// Points this desk's Config.ini at the test database through a new proxy, and asks libpq for no TLS:
// the proxy reads the server's side as protocol messages, which TLS would hide.
std::unique_ptr<FaultProxy> ProxyTo(const PgTestDatabase& database);
