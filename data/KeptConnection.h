#pragma once
// The connection each thread keeps between calls of the database layer: opening one per call costs
// more than the call's statement (the file's schema is read again; a server login takes round trips
// and authentication). Internal to data/: callers only ever see ADOHelper.
#include "data/EngineConnection.h"

#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace ADOHelper::Engine {

// What tells a database file apart from one renamed or copied over it.
struct FileIdentity {
    unsigned long long device = 0, inode = 0;
    long long size = 0, modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};
// Nothing when there is no file at path.
std::optional<FileIdentity> IdentifyFile(const QString& path);

// One thread's kept connection, lent to one call at a time.
struct KeptConnection {
    std::unique_ptr<Connection> connection;
    QString target; // the server's connection string or the file's path
    bool onServer = false;
    std::optional<FileIdentity> file; // the file as this connection last left it

    // The calling thread's, locked for the call; nothing while a call of this thread holds it already
    // (a call made from inside another), which then opens a connection of its own.
    static KeptConnection* Borrow();
    void giveBack();

private:
    friend void CloseKeptFileConnections();
    std::mutex m_use; // held by the owning thread through a call, by CloseKeptFileConnections briefly
    bool m_lent = false;
};

// Closes every thread's kept connection to the embedded file, waiting for a call in progress to end:
// a restore is about to rename another file over it.
void CloseKeptFileConnections();

} // namespace ADOHelper::Engine
