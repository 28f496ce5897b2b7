/*
 * Passes bytes between clients and one server on a single thread, and breaks or stalls a
 * connection when the armed fault comes due. The loop in run() polls the wake pipe, the listener
 * and the sockets of the links; what a client sends goes through passFromDesk, what the server
 * sends through passFromServer. The armed fault is shared with arm() under m_mutex, while the
 * links belong to the thread alone. Listener and pipe must exist before the thread starts, and the
 * thread must be joined before they are closed.
 */
#include "tests/support/FaultProxy.h"

#include "tests/support/PgTestDatabase.h"

#include <QDeadlineTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <list>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// send may take only part of the data, so the loop moves on by what went out: if 600 of 1000 bytes
// are taken, the next call offers the last 400. MSG_NOSIGNAL turns a closed peer into an error
// return instead of a SIGPIPE that would end the test process.
bool sendAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

// inet_pton reads numeric IPv4 addresses only, so a host name such as localhost gives -1. On
// success the caller owns the descriptor.
int connectTo(const QByteArray& host, quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (fd < 0 || ::inet_pton(AF_INET, host.constData(), &address.sin_addr) != 1 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// One client connection paired with its own connection to the server. Both descriptors close
// together and go back to -1, so close() may run twice and open() need look at one of them only.
struct Link {
    int client = -1, server = -1;
    QByteArray fromServer; // read from the server, not yet a whole message
    QByteArray held;       // the desk's statement held through a timed freeze
    bool frozen = false;
    bool timed = false;
    QDeadlineTimer thaw;

    void close() {
        for (int* fd : {&client, &server})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }
    bool open() const { return client >= 0; }
};

} // namespace

FaultProxy::FaultProxy(const QString& host, quint16 port) : m_target(host.toLatin1()), m_targetPort(port) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(m_wake) != 0)
        throw std::runtime_error("the fault proxy cannot listen");
    // The address was bound with port 0, which lets the kernel pick a free one; getsockname has
    // read the choice back.
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

FaultProxy::~FaultProxy() {
    // The loop may be waiting in poll without a time limit, so the byte in the pipe is what wakes
    // it. The flag is set first so that the woken loop sees it.
    m_stop = true;
    const char wake = 0;
    [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &wake, 1);
    m_thread.join();
    for (int fd : {m_listener, m_wake[0], m_wake[1]})
        ::close(fd);
}

// Replaces a fault still armed and clears m_fired, so fired() speaks of the latest one. A link
// already frozen stays frozen.
void FaultProxy::arm(Fault fault, const QByteArray& text, int forMs, std::function<void()> whileFrozen) {
    std::lock_guard lock(m_mutex);
    m_fault = fault;
    m_text = text.toLower();
    m_forMs = forMs;
    m_whileFrozen = std::move(whileFrozen);
    m_fired = false;
}

void FaultProxy::run() {
    // Whether the armed fault is due at this point; takes it (a fault happens once).
    auto due = [this](Fault fault, const QByteArray& data) {
        std::lock_guard lock(m_mutex);
        // An empty text matches whatever data comes next.
        if (m_fault != fault || (!m_text.isEmpty() && !data.toLower().contains(m_text)))
            return false;
        m_fault = Fault::None;
        m_fired = true;
        return true;
    };
    auto passFromDesk = [&](Link& link, const QByteArray& data) {
        if (link.frozen)
            return; // a frozen server takes nothing in
        if (due(Fault::DropStatement, data)) {
            link.close();
            return;
        }
        // The matching statement itself is not passed on: a timed freeze keeps it in held and
        // sends it at the thaw, one without a time drops it.
        if (due(Fault::Freeze, data)) {
            link.frozen = true;
            std::function<void()> whileFrozen;
            {
                std::lock_guard lock(m_mutex);
                link.timed = m_forMs > 0;
                link.thaw = QDeadlineTimer(m_forMs);
                // Moved out under the lock but called after its release, so the callback may call
                // arm() without a deadlock. The deadline is already running by then, so time spent
                // in the callback counts towards the freeze.
                whileFrozen = std::move(m_whileFrozen);
            }
            if (link.timed)
                link.held = data;
            if (whileFrozen)
                whileFrozen();
            return;
        }
        if (!sendAll(link.server, data.constData(), data.size()))
            link.close();
    };
    // The server's side is cut into messages (a type byte and a length that counts itself), so the
    // reply to COMMIT is recognised whole.
    auto passFromServer = [&](Link& link, const QByteArray& data) {
        link.fromServer += data;
        qsizetype whole = 0;
        while (link.fromServer.size() - whole >= 5) {
            const auto* head = reinterpret_cast<const uchar*>(link.fromServer.constData() + whole);
            // The length is big-endian and leaves out the type byte, hence the 1 added. For a
            // COMMIT reply it reads 11 (4 for itself, 7 for the word and its zero byte), which
            // makes 12 bytes in all.
            const qsizetype length =
                1 + ((qsizetype(head[1]) << 24) | (head[2] << 16) | (head[3] << 8) | head[4]);
            if (link.fromServer.size() - whole < length)
                break;
            const QByteArray message = link.fromServer.mid(whole, length);
            // The zero byte in the match keeps out longer tags such as COMMIT PREPARED. due()
            // stands last because asking it uses the fault up.
            if (message.startsWith(QByteArray("C", 1)) &&
                message.mid(5).startsWith(QByteArray("COMMIT\0", 7)) &&
                due(Fault::DropAfterCommitReply, message)) {
                link.close();
                return;
            }
            whole += length;
            if (!sendAll(link.client, message.constData(), message.size())) {
                link.close();
                return;
            }
        }
        // The start of an unfinished message stays here until the next read completes it.
        link.fromServer.remove(0, whole);
    };

    // A list, because watched holds pointers to its elements and accepting a new link must not
    // move them.
    std::list<Link> links;
    std::vector<std::pair<Link*, bool>> watched; // the link and whether the entry is its client side
    while (!m_stop) {
        // Entry i of watched belongs to entry i + 2 of fds, after the pipe and the listener, so
        // the two must be filled in step.
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        watched.clear();
        int timeoutMs = -1;
        for (Link& link : links) {
            // A link in a timed freeze is not polled, so whatever either side sends meanwhile
            // waits in the socket buffers. The shortest time left sets the timeout: with 300 and
            // 120 ms left, poll returns after 120 at the latest.
            if (link.frozen && link.timed) {
                const int left = int(link.thaw.remainingTime());
                timeoutMs = timeoutMs < 0 ? left : std::min(timeoutMs, left);
                continue;
            }
            // A frozen link still notices the desk giving up, so the server's session ends with it.
            fds.push_back({link.client, POLLIN, 0});
            watched.emplace_back(&link, true);
            if (!link.frozen) {
                fds.push_back({link.server, POLLIN, 0});
                watched.emplace_back(&link, false);
            }
        }
        if (::poll(fds.data(), nfds_t(fds.size()), timeoutMs) < 0 && errno != EINTR)
            break;
        if (m_stop)
            break;
        for (Link& link : links)
            if (link.frozen && link.timed && link.thaw.hasExpired()) {
                link.frozen = false;
                if (!sendAll(link.server, link.held.constData(), link.held.size()))
                    link.close();
                link.held.clear();
            }
        if (fds[1].revents & POLLIN) {
            // If the server cannot be reached, the client's connection is closed at once and no
            // link is made.
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = client >= 0 ? connectTo(m_target, m_targetPort) : -1;
            if (server >= 0) {
                links.emplace_back();
                links.back().client = client;
                links.back().server = server;
            } else if (client >= 0)
                ::close(client);
        }
        for (size_t i = 0; i < watched.size(); ++i) {
            Link& link = *watched[i].first;
            // A link closed earlier in this round may still have its other side in the list;
            // open() keeps recv away from a descriptor of -1.
            if (!(fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) || !link.open())
                continue;
            char buffer[65536];
            const ssize_t got =
                ::recv(watched[i].second ? link.client : link.server, buffer, sizeof buffer, 0);
            // An end or error on one side closes both.
            if (got <= 0) {
                link.close();
                continue;
            }
            const QByteArray data(buffer, got);
            if (watched[i].second)
                passFromDesk(link, data);
            else
                passFromServer(link, data);
        }
        links.remove_if([](const Link& link) { return !link.open(); });
    }
    for (Link& link : links)
        link.close();
}

// The proxy comes before the config, since its port is known only once it listens. The two
// variables stay set for the whole process, and the caller must keep the proxy for as long as
// connections run through it.
std::unique_ptr<FaultProxy> ProxyTo(const PgTestDatabase& database) {
    qputenv("PGSSLMODE", "disable");
    qputenv("PGGSSENCMODE", "disable");
    auto proxy = std::make_unique<FaultProxy>(qEnvironmentVariable("LANTING_PG_HOST"),
                                              quint16(qEnvironmentVariableIntValue("LANTING_PG_PORT")));
    PgTestDatabase::writeConfig(QStringLiteral("127.0.0.1"), QString::number(proxy->port()), database.name(),
                                qEnvironmentVariable("LANTING_PG_USER"),
                                qEnvironmentVariable("LANTING_PG_PASSWORD"));
    return proxy;
}
