#pragma once
// The raw SQLite side of the benchmarks: a failed call ends the run, and rows are read as the layer reads
// them.
#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

inline void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Reads every column of every row as text, as the layer does; the number of rows read.
inline int readAll(sqlite3* db, const QByteArray& sql) {
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), db);
    const int columns = sqlite3_column_count(stmt);
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c)
            sqlite3_column_text(stmt, c);
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}
