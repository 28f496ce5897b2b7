// The Jet dialect adapter on arbitrary statements. Besides crashes and sanitizer reports it checks
// what the result reader relies on: a statement given a rank column, when SQLite accepts it, has
// that column last; and a statement without "top" or a date literal passes through unchanged.
#include "FuzzSupport.h"
#include "core/AppErrors.h"
#include "data/JetSql.h"

#include <QFile>
#include <sqlite3.h>

namespace {

void ignoreCall(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_result_null(context);
}

// An in-memory database with the program's schema, to prepare (never run) the translations.
sqlite3* schemaDatabase() {
    static sqlite3* db = [] {
        QFile schema(QStringLiteral(LANTING_SCHEMA_FILE));
        if (!schema.open(QIODevice::ReadOnly))
            fuzz::Fail("cannot read the schema", schema.fileName());
        sqlite3* opened = nullptr;
        if (sqlite3_open(":memory:", &opened) != SQLITE_OK ||
            sqlite3_exec(opened, schema.readAll().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fuzz::Fail("cannot build the schema database");
        for (const char* name : {"LCase", "UCase"})
            sqlite3_create_function_v2(opened, name, 1, SQLITE_UTF8, nullptr, ignoreCall, nullptr, nullptr,
                                       nullptr);
        return opened;
    }();
    return db;
}

void checkRankColumnIsLast(const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(schemaDatabase(), utf8.constData(), int(utf8.size()), &stmt, &tail) != SQLITE_OK ||
        !stmt)
        return; // a statement SQLite refuses is reported by the layer as an error
    const QByteArray rest = QByteArray(tail).trimmed();
    if (!rest.isEmpty() && rest != ";") {
        sqlite3_finalize(stmt);
        return; // the layer refuses more than one statement before running any of it
    }
    const int columns = sqlite3_column_count(stmt);
    const QString last = columns > 0 ? QString::fromUtf8(sqlite3_column_name(stmt, columns - 1)) : QString();
    sqlite3_finalize(stmt);
    fuzz::Check(last == QLatin1String(JetSql::kRankColumn), "the rank column is not the last column", sql);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString jet = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    JetSql::Translated translated;
    try {
        translated = JetSql::Translate(jet);
    } catch (const EDatabaseError&) {
        return 0; // a date literal that is no date: the layer shows the message
    }

    if (translated.hasRankColumn) {
        fuzz::Check(translated.topN >= 0, "rank column without a row count", jet);
        checkRankColumnIsLast(translated.sql);
    } else {
        fuzz::Check(translated.topN == -1, "a row count without a rank column", jet);
    }
    if (translated.sql != jet)
        fuzz::Check(jet.contains(u'#') || jet.contains(QLatin1String("top"), Qt::CaseInsensitive) ||
                        jet.contains(QLatin1String("lcase"), Qt::CaseInsensitive),
                    "a statement without top, date literal or LCase comparison was changed",
                    jet + QStringLiteral("\n->\n") + translated.sql);
    // The server's translation refuses exactly what the file's refuses, and otherwise never throws.
    try {
        JetSql::TranslateForPostgreSql(jet);
    } catch (const EDatabaseError&) {
        fuzz::Fail("the server's translation refused what the file's accepted", jet);
    }
    return 0;
}
