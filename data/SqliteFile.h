#pragma once
// One SQLite connection to a database file for the code that works on whole files beside the program's
// statements: the online backup, the integrity check, the restore's row copy and the schema upgrade.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <sqlite3.h>

class SqliteFile {
public:
    enum class Trust { Own, Untrusted };

    // An untrusted file (one chosen for a restore) is opened so that nothing stored in it can run:
    // no trigger, no view, no function of its schema, and its schema cannot be written.
    SqliteFile(const QString& file, int flags, Trust trust = Trust::Own);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    sqlite3* handle() const { return m_db; }
    bool isOpen() const { return m_db != nullptr; }
    // SQLite's words on the last failure, or on why the file could not be opened.
    QString errorText() const;

    // Every row of a statement, each as its columns' texts; nullopt when the statement fails.
    std::optional<QList<QStringList>> rows(const QString& sql) const;
    // The first column of every row.
    std::optional<QStringList> column(const QString& sql) const;
    // Runs statements that return nothing; false with errorText() on failure.
    bool exec(const QString& sql) const;

    bool isIntact() const;

private:
    sqlite3* m_db = nullptr;
    QString m_openFailure;
};
