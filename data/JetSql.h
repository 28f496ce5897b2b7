#pragma once
// Turns a statement of the Jet dialect into one SQLite, or a PostgreSQL server, runs with the same meaning.
// Only text outside string literals, quoted or bracketed names and comments is touched.
#include <QString>

namespace JetSql {

struct Translated {
    QString sql;
    // "top N" with ORDER BY keeps Jet's ties: the statement gets a rank column, and the reader
    // stops at the first row whose rank passes topN and hides that column.
    int topN = -1;
    bool hasRankColumn = false;
};

inline const char* const kRankColumn = "__jet_rank";

// The ASCII letters that lowering a non-ASCII character can also give (U+0130 → "i̇", U+212A → "k"):
// a case-folded comparison cannot narrow its search by them.
bool IsFoldedFromNonAscii(QChar c);

// Throws EDatabaseError for a date literal that is no date, for a statement holding a NUL, and for what it
// cannot translate faithfully:
// "&" string joins, Jet functions SQLite lacks or reads otherwise (Format, Nz, Year, DateValue, ...), and
// "top N" ordered by a column number or an alias.
Translated Translate(const QString& jet);

// The same for a PostgreSQL server whose text columns compare without regard to case: "top N" becomes
// FETCH FIRST N ROWS WITH TIES (plain LIMIT without an order), date literals become string literals,
// LCase/UCase become lower/upper, bracketed names become quoted lower-case names (unquoted names are
// stored lowered), and "like" becomes ILIKE under a deterministic collation, since the server cannot
// match patterns under the columns' own one. Refuses what Translate refuses.
QString TranslateForPostgreSql(const QString& jet);

} // namespace JetSql
