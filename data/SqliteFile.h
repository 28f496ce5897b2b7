#pragma once
// One SQLite connection to a database file for the code that works on whole files beside the program's
// statements: the online backup, the integrity check, the restore's row copy, the copy to the server
// and the schema upgrade.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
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
    // A statement's column names and every row with each value as a statement literal: NULL, a number,
    // or a text through the quoting rule. nullopt when the statement fails.
    struct LiteralRows {
        QStringList columns;
        QVector<QStringList> rows;
    };
    std::optional<LiteralRows> literalRows(const QString& sql) const;
    // Runs statements that return nothing; false with errorText() on failure.
    bool exec(const QString& sql) const;

    // SQLite's online backup into target (a database file that may already hold another): one
    // consistent state of this database however it changes meanwhile, waiting up to busyWaitMs for
    // another connection's write lock. The failure in words, or nothing.
    std::optional<QString> backupTo(const SqliteFile& target, int busyWaitMs) const;

    bool isIntact() const;

private:
    // Steps through the statement's rows, handing each to row, after putting the column names into
    // names when asked; false when it fails.
    bool forEachRow(const QString& sql, const std::function<void(sqlite3_stmt*)>& row,
                    QStringList* names = nullptr) const;

    sqlite3* m_db = nullptr;
    QString m_openFailure;
};
