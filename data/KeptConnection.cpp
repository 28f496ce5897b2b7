#include "data/KeptConnection.h"

#include <QFile>
#include <algorithm>
#include <sys/stat.h>
#include <vector>

namespace ADOHelper::Engine {
namespace {

std::mutex registryMutex;
std::vector<KeptConnection*> registry;

// A thread's slot, known to the registry for as long as the thread lives.
struct ThreadSlot {
    KeptConnection kept;
    ThreadSlot() {
        const std::lock_guard lock(registryMutex);
        registry.push_back(&kept);
    }
    ~ThreadSlot() {
        const std::lock_guard lock(registryMutex);
        registry.erase(std::find(registry.begin(), registry.end(), &kept));
    }
};

thread_local ThreadSlot threadSlot;

} // namespace

std::optional<FileIdentity> IdentifyFile(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<unsigned long long>(st.st_dev),
                        static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
                        static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

KeptConnection* KeptConnection::Borrow() {
    KeptConnection& kept = threadSlot.kept;
    if (kept.m_lent)
        return nullptr;
    kept.m_use.lock();
    kept.m_lent = true;
    return &kept;
}

void KeptConnection::giveBack() {
    m_lent = false;
    m_use.unlock();
}

void CloseKeptFileConnections() {
    // Taken before the lock: this thread's first touch of its slot registers it under the same lock.
    const KeptConnection* own = &threadSlot.kept;
    const std::lock_guard lock(registryMutex);
    for (KeptConnection* kept : registry) {
        if (kept == own && kept->m_lent)
            continue; // this thread's own call: it sees the new file by its identity
        const std::lock_guard use(kept->m_use);
        if (!kept->onServer)
            kept->connection.reset();
    }
}

} // namespace ADOHelper::Engine
