#include "data/JetSql.h"

#include "core/AppErrors.h"

#include <QDateTime>
#include <QRegularExpression>

namespace JetSql {
namespace {

// The statement with every string literal, quoted or bracketed name and comment blanked out (same
// length), so that keywords and parentheses can be searched for where SQLite will see them.
QString maskLiterals(const QString& sql) {
    QString masked = sql;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if ((c == u'-' && next == u'-') || (c == u'/' && next == u'*')) {
            const bool line = c == u'-';
            qsizetype end = line ? sql.indexOf(u'\n', i + 2) : sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                end = n;
            for (qsizetype k = i + 2; k < end; ++k)
                masked[k] = u'_';
            i = line ? end : end + 1;
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) { // doubled quote inside the literal
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            for (qsizetype k = i + 1; k < j && k < n; ++k)
                masked[k] = u'_';
            i = j;
        } else if (c == u'[') {
            qsizetype j = sql.indexOf(u']', i + 1);
            if (j < 0)
                j = n;
            for (qsizetype k = i + 1; k < j; ++k)
                masked[k] = u'_';
            i = j;
        }
    }
    return masked;
}

// A date literal is a plain calendar value: date and time are read apart, never through the local time
// zone, so an hour that a daylight-saving switch skips is still a valid value.
QString dateLiteral(const QString& inside) {
    const QString text = inside.trimmed();
    static const char* const dateFormats[] = {"yyyy-M-d", "yyyy/M/d", "M/d/yyyy"};
    static const char* const timeFormats[] = {"H:m:s", "H:m"};
    const qsizetype blank = text.indexOf(u' ');
    const QString datePart = blank < 0 ? text : text.left(blank);
    const QString timePart = blank < 0 ? QString() : text.mid(blank + 1).trimmed();
    for (const char* dateFormat : dateFormats) {
        const QDate d = QDate::fromString(datePart, QString::fromLatin1(dateFormat));
        if (!d.isValid())
            continue;
        if (blank < 0)
            return QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) +
                   QStringLiteral(" 00:00:00'");
        for (const char* timeFormat : timeFormats) {
            const QTime t = QTime::fromString(timePart, QString::fromLatin1(timeFormat));
            if (t.isValid())
                return QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
                       t.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('\'');
        }
    }
    throw EDatabaseError(QStringLiteral("日期常量 #%1# 不是有效的日期。").arg(inside));
}

QString replaceDateLiterals(const QString& sql) {
    if (!sql.contains(u'#'))
        return sql;
    const QString masked = maskLiterals(sql);
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = masked.indexOf(u'#', from);
        if (open < 0)
            break;
        const qsizetype close = masked.indexOf(u'#', open + 1);
        if (close < 0)
            break;
        out += QStringView(sql).mid(from, open - from);
        out += dateLiteral(sql.mid(open + 1, close - open - 1));
        from = close + 1;
    }
    if (from == 0)
        return sql;
    out += QStringView(sql).mid(from);
    return out;
}

// Position of a keyword at parenthesis depth 0, searching from the end when last is true.
qsizetype findTopLevel(const QString& masked, const QRegularExpression& keyword, bool last) {
    qsizetype found = -1;
    auto it = keyword.globalMatch(masked);
    while (it.hasNext()) {
        const auto m = it.next();
        int depth = 0;
        for (qsizetype i = 0; i < m.capturedStart(); ++i) {
            if (masked[i] == u'(')
                ++depth;
            else if (masked[i] == u')')
                --depth;
        }
        if (depth == 0) {
            found = m.capturedStart();
            if (!last)
                return found;
        }
    }
    return found;
}

[[noreturn]] void refuse(const QString& what) {
    throw EDatabaseError(QStringLiteral("语句含有无法转换的 Jet 写法：%1").arg(what));
}

// What SQLite would run with another meaning, or not at all: refused rather than run as something else.
void refuseUntranslatable(const QString& masked) {
    if (masked.contains(u'&'))
        refuse(QStringLiteral("“&”字符串连接"));
    static const QRegularExpression jetOnly(
        QStringLiteral("\\b(Format|Nz|Year|Month|Day|Hour|Minute|Second|Weekday|DateValue|TimeValue|DateAdd|"
                       "DateDiff|DatePart|DateSerial|TimeSerial|Now|CStr|CInt|CLng|CDbl|CDate|CBool|CCur|Val|"
                       "Mid|Left|Right|Len|InStrRev|StrComp|Space|Switch|Choose|Int|Fix|Sgn)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    const auto function = jetOnly.match(masked);
    if (function.hasMatch())
        refuse(QStringLiteral("函数 %1").arg(function.captured(1)));
}

// A top-N order key that is a column number or an alias of the select list cannot be ranked: the rank
// would order by a constant or by another column.
void refuseUnrankableKeys(const QString& selectList, const QString& keys) {
    static const QRegularExpression alias(QStringLiteral("\\bas\\s+(\\[[^\\]]*\\]|`[^`]*`|\"[^\"]*\"|\\w+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList aliases;
    for (auto it = alias.globalMatch(selectList); it.hasNext();) {
        QString name = it.next().captured(1);
        if (name.size() >= 2 && !name.at(0).isLetterOrNumber() && name.at(0) != u'_')
            name = name.mid(1, name.size() - 2);
        aliases << name.toLower();
    }
    static const QRegularExpression direction(QStringLiteral("\\s+(asc|desc)\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    for (QString key : keys.split(u',')) {
        key = key.trimmed().remove(direction).trimmed();
        if (number.match(key).hasMatch())
            refuse(QStringLiteral("top 与按列序号排序（order by %1）").arg(key));
        QString name = key;
        if (name.size() >= 2 && (name.startsWith(u'[') || name.startsWith(u'`') || name.startsWith(u'"')))
            name = name.mid(1, name.size() - 2);
        if (aliases.contains(name.toLower()))
            refuse(QStringLiteral("top 与按别名排序（order by %1）").arg(key));
    }
}

// The start of a case-folded comparison's value that every matching stored text must begin with,
// ASCII case aside: up to the first character that a non-ASCII letter could also have produced when
// lowered ('i' from U+0130, 'k' from the Kelvin sign), or that is not ASCII at all.
QString foldedPrefix(const QString& value) {
    qsizetype end = 0;
    while (end < value.size()) {
        const char16_t c = value.at(end).unicode();
        if (c == 0 || c >= 0x80 || (c >= u'A' && c <= u'Z') || IsFoldedFromNonAscii(QChar(c)))
            break;
        ++end;
    }
    return value.left(end);
}

QString unquoteLiteral(QStringView literal) {
    return literal.mid(1, literal.size() - 2).toString().replace(QStringLiteral("''"), QStringLiteral("'"));
}

// "LCase(column) = 'value'" cannot use the column's index; with the ASCII case-insensitive range
// that every match must lie in put before it, it can, and the comparison itself still decides.
// Only a whole comparison standing between logical words is narrowed, so the meaning never changes.
QString narrowCaseFoldedComparisons(const QString& sql) {
    if (!sql.contains(QLatin1String("lcase"), Qt::CaseInsensitive))
        return sql;
    static const QRegularExpression pattern(
        QStringLiteral(
            "(^\\s*|\\(\\s*|\\b(?:where|and|or|not|on)\\s+)lcase\\s*\\(\\s*([A-Za-z_][A-Za-z0-9_.]*)"
            "\\s*\\)\\s*=\\s*('_*')\\s*(?=$|\\)|;|(?:and|or|order|group|limit|union)\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString masked = maskLiterals(sql);
    QString out;
    qsizetype from = 0;
    auto it = pattern.globalMatch(masked);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString column = sql.mid(m.capturedStart(2), m.capturedLength(2));
        const QStringView literal = QStringView(sql).mid(m.capturedStart(3), m.capturedLength(3));
        const QByteArray prefix = foldedPrefix(unquoteLiteral(literal)).toUtf8();
        if (prefix.isEmpty())
            continue;
        const qsizetype start = m.capturedEnd(1);
        const qsizetype end = m.capturedEnd(3);
        out += QStringView(sql).mid(from, start - from);
        // 0xF5 follows every byte that can continue a UTF-8 text, so the range holds all its extensions.
        out += QStringLiteral(" (%1 COLLATE NOCASE >= CAST(X'%2' AS TEXT) AND %1 COLLATE NOCASE < "
                              "CAST(X'%2F5' AS TEXT) AND ")
                   .arg(column, QString::fromLatin1(prefix.toHex()));
        out += QStringView(sql).mid(start, end - start).trimmed();
        out += u')';
        from = end;
    }
    if (from == 0)
        return sql;
    out += QStringView(sql).mid(from);
    return out;
}

} // namespace

bool IsFoldedFromNonAscii(QChar c) {
    return c == u'i' || c == u'k';
}

namespace {

// The checks and translations both targets share.
QString translateCommon(const QString& jet) {
    // SQLite stops reading at a NUL, so the text after it (a WHERE clause, say) would silently
    // vanish while the one-statement guard sees nothing left over.
    if (jet.contains(QChar(u'\0')))
        throw EDatabaseError(QStringLiteral("语句中含有 NUL 字符，不予执行。"));
    QString sql = replaceDateLiterals(jet);
    refuseUntranslatable(maskLiterals(sql));
    return sql;
}

// Replaces every match of pattern found in the masked text by what make returns for it.
template <class Make>
QString replaceOutsideLiterals(const QString& sql, const QRegularExpression& pattern, Make make) {
    const QString masked = maskLiterals(sql);
    QString out;
    qsizetype from = 0;
    for (auto it = pattern.globalMatch(masked); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(sql).mid(from, m.capturedStart() - from);
        out += make(m, sql);
        from = m.capturedEnd();
    }
    if (from == 0)
        return sql;
    out += QStringView(sql).mid(from);
    return out;
}

// [name] and `name` become "name", lowered as the server stores unquoted names.
QString bracketedToQuoted(const QString& sql) {
    if (!sql.contains(u'[') && !sql.contains(u'`'))
        return sql;
    static const QRegularExpression bracket(QStringLiteral("\\[[^\\]]*\\]|`[^`]*`"));
    return replaceOutsideLiterals(sql, bracket, [](const QRegularExpressionMatch& m, const QString& text) {
        // The mask blanks the name but keeps the brackets, so the name is read from the statement.
        QString name = text.mid(m.capturedStart() + 1, m.capturedLength() - 2).toLower();
        name.replace(u'"', QStringLiteral("\"\""));
        return QLatin1Char('"') + name + QLatin1Char('"');
    });
}

QString serverFunctionsAndLike(const QString& sql) {
    static const QRegularExpression words(QStringLiteral("\\b(?:(lcase|ucase)(\\s*\\()|(not\\s+)?like\\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
    return replaceOutsideLiterals(sql, words, [](const QRegularExpressionMatch& m, const QString&) {
        if (!m.captured(1).isEmpty())
            return (m.captured(1).compare(QLatin1String("lcase"), Qt::CaseInsensitive) == 0
                        ? QStringLiteral("lower")
                        : QStringLiteral("upper")) +
                   m.captured(2);
        return m.captured(3).isEmpty() ? QStringLiteral("COLLATE \"und-x-icu\" ILIKE")
                                       : QStringLiteral("COLLATE \"und-x-icu\" NOT ILIKE");
    });
}

} // namespace

QString TranslateForPostgreSql(const QString& jet) {
    QString sql = serverFunctionsAndLike(bracketedToQuoted(translateCommon(jet)));
    static const QRegularExpression topPattern(
        QStringLiteral("^\\s*select\\s+(distinct\\s+)?(top\\s+(\\d+))\\s"),
        QRegularExpression::CaseInsensitiveOption);
    const auto top = topPattern.match(maskLiterals(sql));
    if (!top.hasMatch())
        return sql;
    const QString n = top.captured(3);
    // "top N" goes with the blank after it.
    sql = (sql.left(top.capturedStart(2)) + sql.mid(top.capturedEnd(2) + 1)).trimmed();
    if (sql.endsWith(u';'))
        sql.chop(1);
    static const QRegularExpression orderBy(QStringLiteral("\\border\\s+by\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Jet's ties need an order; without one there are none to keep.
    const bool ordered = findTopLevel(maskLiterals(sql), orderBy, true) >= 0;
    return sql +
           (ordered ? QStringLiteral("\r\n FETCH FIRST %1 ROWS WITH TIES") : QStringLiteral("\r\n LIMIT %1"))
               .arg(n);
}

Translated Translate(const QString& jet) {
    Translated result;
    QString sql = translateCommon(jet);
    sql = narrowCaseFoldedComparisons(sql);

    static const QRegularExpression topPattern(
        QStringLiteral("^\\s*select\\s+(distinct\\s+)?(top\\s+(\\d+))\\s"),
        QRegularExpression::CaseInsensitiveOption);
    // Most statements have no "top": they skip the masking and the match.
    const bool mayHaveTop = sql.contains(QLatin1String("top"), Qt::CaseInsensitive);
    const auto top = mayHaveTop ? topPattern.match(maskLiterals(sql)) : QRegularExpressionMatch();
    if (!top.hasMatch()) {
        result.sql = sql;
        return result;
    }

    const int n = top.captured(3).toInt();
    // Drop "top N", keep "select [distinct]".
    sql = sql.left(top.capturedStart(2)) + sql.mid(top.capturedEnd(2));
    sql = sql.trimmed();
    if (sql.endsWith(u';'))
        sql.chop(1);

    const QString masked = maskLiterals(sql);
    static const QRegularExpression orderBy(QStringLiteral("\\border\\s+by\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression from(QStringLiteral("\\bfrom\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    const qsizetype orderAt = findTopLevel(masked, orderBy, true);
    const qsizetype fromAt = findTopLevel(masked, from, false);
    const bool distinct = !top.captured(1).isEmpty();

    if (orderAt < 0 || fromAt < 0 || fromAt > orderAt || distinct) {
        // Without an order there are no ties to keep; DISTINCT would see the rank column.
        result.sql = sql + QStringLiteral("\r\n LIMIT ") + QString::number(n);
        return result;
    }

    const QString keys = sql.mid(orderAt).section(QRegularExpression(QStringLiteral("\\s+")), 2).trimmed();
    refuseUnrankableKeys(sql.left(fromAt), keys);
    const QString rank =
        QStringLiteral(", rank() over (order by %1) as %2 ").arg(keys, QLatin1String(kRankColumn));
    result.sql = sql.left(fromAt) + rank + sql.mid(fromAt);
    result.topN = n;
    result.hasRankColumn = true;
    return result;
}

} // namespace JetSql
