/*
 * Turns template text with bracketed expressions into the strings a report prints, and keeps the
 * tables those expressions read. ExpandText cuts a text at its brackets and resolves the
 * expressions one by one: a field reference goes to the context, a built-in name such as Page is
 * answered directly, and the rest goes to the expression evaluator. Values travel as strings, and
 * FormatValue parses them only when a display format asks for it, handing back the raw string when
 * that fails. BracketExpressions and FieldReferences walk the same bracket syntax without
 * evaluating anything.
 */
#include "report/ReportData.h"

#include "report/Expression.h"
#include "values/SystemFormats.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace report {

// Case is ignored, and of two names that differ only in case the first wins. Returns -1 when there
// is no such field.
int DataSource::fieldIndex(const QString& field) const {
    const QStringList fields = fieldNames();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TableDataSource::TableDataSource(const QString& name, const QStringList& fields)
    : m_name(name), m_fields(fields) {}

// A row or column out of range reads as an empty string, so a caller cannot tell it from an empty
// cell.
QString TableDataSource::value(int row, int field) const {
    if (row < 0 || row >= m_rows.size())
        return {};
    const QStringList& values = m_rows[row];
    return field >= 0 && field < values.size() ? values[field] : QString();
}

// The qualified call matters: a plain fieldIndex(field) here would call itself without end.
int TableDataSource::fieldIndex(const QString& field) const {
    return DataSource::fieldIndex(field);
}

// Stores the row at exactly the width of the field list: surplus values are cut and missing ones
// become empty strings. With three fields, adding "a" stores "a", "", "". setValue relies on this,
// since it does not check the column against the row's length.
void TableDataSource::addRow(const QStringList& values) {
    QStringList row = values.mid(0, m_fields.size());
    while (row.size() < m_fields.size())
        row.append(QString());
    m_rows.append(row);
}

// Changes nothing and returns false when the row or the field does not exist.
bool TableDataSource::setValue(int row, const QString& field, const QString& value) {
    const int index = fieldIndex(field);
    if (row < 0 || row >= m_rows.size() || index < 0)
        return false;
    m_rows[row][index] = value;
    return true;
}

// Keeps names unique without regard to case, so find has at most one match. A null source is
// ignored.
void DataSources::add(std::shared_ptr<const DataSource> source) {
    if (!source)
        return;
    for (auto& existing : m_sources) {
        if (existing->name().compare(source->name(), Qt::CaseInsensitive) == 0) {
            // Replaces in place, so the source keeps its position. A pointer that find returned
            // for the old one dangles if nothing else shares ownership of it.
            existing = std::move(source);
            return;
        }
    }
    m_sources.append(std::move(source));
}

// The pointer is borrowed: it stays good only as long as the source is held here or by another
// owner. Null when the name is unknown.
const DataSource* DataSources::find(const QString& name) const {
    for (const auto& source : m_sources)
        if (source->name().compare(name, Qt::CaseInsensitive) == 0)
            return source.get();
    return nullptr;
}

// Accepts Orders."Total" with or without angle brackets around it. The outputs stay untouched when
// the pattern does not match.
bool ParseFieldReference(const QString& expression, QString* dataSet, QString* field) {
    QString e = expression.trimmed();
    if (e.startsWith(QLatin1Char('<')) && e.endsWith(QLatin1Char('>')))
        e = e.mid(1, e.size() - 2).trimmed();
    // Anchored at both ends, so A."x" + B."y" is not taken for a reference and reaches the
    // expression evaluator instead.
    static const QRegularExpression pattern(QStringLiteral("^([^.\"<>\\[\\]]+)\\.\"([^\"]*)\"$"));
    const QRegularExpressionMatch m = pattern.match(e);
    if (!m.hasMatch())
        return false;
    *dataSet = m.captured(1).trimmed();
    *field = m.captured(2);
    return !dataSet->isEmpty();
}

namespace {

// Matches the name in any case, with or without angle brackets and one trailing "#": Page, <page>
// and PAGE# are the same variable.
bool isVariable(const QString& expression, const char* name) {
    QString e = expression.trimmed();
    if (e.startsWith(QLatin1Char('<')) && e.endsWith(QLatin1Char('>')))
        e = e.mid(1, e.size() - 2).trimmed();
    const QLatin1String n(name);
    return e.compare(n, Qt::CaseInsensitive) == 0 ||
           (e.size() == n.size() + 1 && e.endsWith(QLatin1Char('#')) && e.startsWith(n, Qt::CaseInsensitive));
}

// Evaluates one bracketed expression; false when it is not one we understand.
bool evaluate(const QString& expression, const ExpressionContext& context, const DisplayFormat& format,
              QString* result) {
    QString dataSet, field;
    // Tried first, and final: a reference counts as understood whatever the lookup yields, so an
    // unknown field does not fall through to the evaluator.
    if (ParseFieldReference(expression, &dataSet, &field)) {
        QString value;
        context.fieldValue(dataSet, field, &value);
        *result = FormatValue(value, format);
        return true;
    }
    if (isVariable(expression, "Page")) {
        *result = QString::number(context.pageNumber());
    } else if (isVariable(expression, "TotalPages")) {
        // While the total is not known, a marker character holds its place in the text, to be
        // replaced once the pages are built.
        const int total = context.totalPages();
        *result = total > 0 ? QString::number(total) : QString(QChar(kTotalPagesMarker));
    } else if (isVariable(expression, "Line")) {
        *result = QString::number(context.lineNumber());
    } else if (isVariable(expression, "Date")) {
        *result = context.now().date().toString(SystemFormats::kShortDate);
    } else if (isVariable(expression, "Time")) {
        *result = context.now().time().toString(SystemFormats::kLongTime);
    } else {
        QString value;
        if (!EvaluateExpression(expression, context, &value))
            return false;
        *result = FormatValue(value, format);
    }
    return true;
}

// Position of the "]" that closes the "[" at `open`, skipping quoted texts and nested brackets.
qsizetype closingBracket(const QString& text, qsizetype open) {
    // The "[" at `open` raises the depth to 1, so the search ends at the bracket that brings it
    // back to 0.
    int depth = 0;
    QChar quote;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes only the same quote character counts, so the "]" in [IIF(a = "]", 1, 2)]
        // does not end the expression.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(']')) {
            if (--depth == 0)
                return i;
        }
    }
    return -1;
}

// Expects bare digits, without sign or decimal point. A comma goes where the digits left are a
// multiple of three: 1234567 gets one with 6 left and one with 3 left, giving 1,234,567.
QString groupThousands(const QString& digits) {
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

// Works on the absolute value so that grouping sees digits only; the sign is put back at the end.
QString fixed(double v, int decimals, bool thousands) {
    QString text = QString::number(std::fabs(v), 'f', std::clamp(decimals, 0, 20));
    if (thousands) {
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        const QString whole = dot < 0 ? text : text.left(dot);
        text = groupThousands(whole) + (dot < 0 ? QString() : text.mid(dot));
    }
    // The minus depends on the rounded digits: -0.004 with two decimals prints 0.00, not -0.00.
    const bool negative = v < 0 && text.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative ? QLatin1Char('-') + text : text;
}

// Takes a printf-like format or a digit picture, and keeps the text around it. A format with a "%"
// is never tried as a picture. An empty result means the format was not understood, and
// FormatValue then prints the raw value.
QString formatNumber(double v, const QString& format) {
    if (format.contains(QLatin1Char('%'))) {
        static const QRegularExpression formatPattern(
            QStringLiteral("%(-)?(\\d+)?(?:\\.(\\d+))?([dfgenmDFGENM])"));
        const QRegularExpressionMatch m = formatPattern.match(format);
        if (!m.hasMatch())
            return {};
        const bool leftAlign = !m.captured(1).isEmpty();
        // The caps on width and precision keep a mistyped format from producing a huge string.
        // "%8.2f" turns 3.14159 into 3.14 with four blanks before it.
        const int width = m.captured(2).isEmpty() ? 0 : std::min(m.captured(2).toInt(), 64);
        const bool hasPrecision = !m.captured(3).isEmpty();
        const int precision = hasPrecision ? std::min(m.captured(3).toInt(), 20) : -1;
        const QChar kind = m.captured(4).at(0).toLower();
        QString text;
        switch (kind.unicode()) {
        case 'd':
            text = QString::number(qint64(std::llround(v)));
            break;
        case 'f':
            text = fixed(v, hasPrecision ? precision : 2, false);
            break;
        case 'n':
        case 'm':
            text = fixed(v, hasPrecision ? precision : 2, true);
            break;
        case 'e':
            text = QString::number(v, 'e', hasPrecision ? precision : 6);
            break;
        default: // 'g'
            // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3.
            text = QString::number(v, 'g', hasPrecision ? std::max(precision, 1) : 15);
        }
        if (text.size() < width)
            text = leftAlign ? text.leftJustified(width) : text.rightJustified(width);
        return format.left(m.capturedStart()) + text + format.mid(m.capturedEnd());
    }
    // A picture such as "#,##0.00" with optional literal text around it.
    static const QRegularExpression picture(QStringLiteral("[#0][#0,]*(\\.[#0]+)?"));
    const QRegularExpressionMatch m = picture.match(format);
    if (!m.hasMatch())
        return {};
    const QString pic = m.captured(0);
    // The captured part includes the dot, hence the minus one: "#,##0.00" captures ".00", giving
    // two decimals, and its comma turns on grouping, so 1234.5 prints as 1,234.50.
    const int decimals = m.captured(1).isEmpty() ? 0 : int(m.captured(1).size()) - 1;
    return format.left(m.capturedStart()) + fixed(v, decimals, pic.contains(QLatin1Char(','))) +
           format.mid(m.capturedEnd());
}

// Delphi date patterns ("yyyy-mm-dd hh:nn:ss", "yyyy年m月d日") in Qt's notation.
QString qtDateFormat(const QString& delphi) {
    // Letters are read without regard to case. "yyyy-mm-dd hh:nn:ss" becomes yyyy-MM-dd HH:mm:ss,
    // since Qt tells months from minutes by case.
    QString out;
    bool afterHour = false; // Delphi reads "mm" right after an hour as minutes
    auto literal = [&out](const QString& text) {
        if (!text.isEmpty())
            out += QLatin1Char('\'') + QString(text).replace(QLatin1String("'"), QLatin1String("''")) +
                   QLatin1Char('\'');
    };
    qsizetype i = 0;
    while (i < delphi.size()) {
        const QChar c = delphi[i];
        // Quoted text is copied as a literal; without a closing quote it runs to the end of the
        // pattern.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype end = delphi.indexOf(c, i + 1);
            if (end < 0)
                end = delphi.size();
            literal(delphi.mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        const QChar lc = c.toLower();
        qsizetype run = 1;
        while (i + run < delphi.size() && delphi[i + run].toLower() == lc)
            ++run;
        auto repeat = [&](char ch, qsizetype max) { out += QString(std::min(run, max), QLatin1Char(ch)); };
        bool letter = true;
        switch (lc.unicode()) {
        case 'y':
            out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case 'm':
            afterHour ? repeat('m', 2) : repeat('M', 4);
            break;
        case 'd':
            repeat('d', 4);
            break;
        case 'h':
            repeat('H', 2);
            break;
        case 'n':
            repeat('m', 2);
            break;
        case 's':
            repeat('s', 2);
            break;
        case 'z':
            out += QStringLiteral("zzz");
            break;
        default:
            // Other letters are quoted so that Qt does not read them as date fields; punctuation
            // passes through as it is.
            letter = c.isLetter();
            if (letter)
                literal(QString(run, c));
            else
                out += QString(run, c);
        }
        // Punctuation leaves the flag alone, so the colon in "hh:mm" does not hide the hour before
        // "mm".
        if (letter)
            afterHour = lc == QLatin1Char('h');
        i += run;
    }
    return out;
}

} // namespace

// Patterns with a time come first; a bare date is taken as midnight. The result is invalid when
// nothing matches.
QDateTime ParseDateTimeValue(const QString& value) {
    const QString v = value.trimmed();
    for (const char* pattern :
         {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-ddTHH:mm:ss", "yyyy/MM/dd HH:mm:ss"}) {
        const QDateTime dt = QDateTime::fromString(v, QLatin1String(pattern));
        if (dt.isValid())
            return dt;
    }
    for (const char* pattern : {"yyyy-MM-dd", "yyyy/MM/dd"}) {
        const QDate d = QDate::fromString(v, QLatin1String(pattern));
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    return {};
}

// An empty value stays empty under any format, so a missing number does not print as 0.00.
QString FormatValue(const QString& value, const DisplayFormat& format) {
    if (format.formatStr.isEmpty() || value.isEmpty())
        return value;
    switch (format.kind) {
    case DisplayKind::Text:
        return value;
    case DisplayKind::Numeric: {
        bool ok = false;
        // Parsed in the C locale, so the machine's regional settings do not change how stored data
        // is read.
        const double v = QLocale::c().toDouble(value.trimmed(), &ok);
        if (!ok || !std::isfinite(v))
            return value;
        const QString text = formatNumber(v, format.formatStr);
        return text.isEmpty() ? value : text;
    }
    case DisplayKind::DateTime: {
        const QDateTime dt = ParseDateTimeValue(value);
        return dt.isValid() ? dt.toString(qtDateFormat(format.formatStr)) : value;
    }
    case DisplayKind::Boolean: {
        // The text for false comes first: with "No,Yes", the values 1 and true print Yes, while 0
        // and any other word print No.
        const QStringList parts = format.formatStr.split(QLatin1Char(','));
        if (parts.size() != 2)
            return value;
        const QString v = value.trimmed();
        bool numeric = false;
        const double n = QLocale::c().toDouble(v, &numeric);
        const bool truth = numeric ? n != 0 : v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        return truth ? parts[1] : parts[0];
    }
    }
    return value;
}

// `format` applies to the field and evaluator results, not to the literal text or the built-in
// variables. Inserted values are not scanned again, so a "[" in the data prints as it is.
QString ExpandText(const QString& text, const ExpressionContext& context, const DisplayFormat& format) {
    if (!text.contains(QLatin1Char('[')))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), i);
        if (open < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, open - i);
        const qsizetype close = closingBracket(text, open);
        // An unclosed "[" is ordinary text: it prints along with all that follows it.
        if (close < 0) {
            out += QStringView(text).mid(open);
            break;
        }
        const QString expression = text.mid(open + 1, close - open - 1);
        QString value;
        // An expression that cannot be evaluated prints nothing; its brackets vanish as well.
        if (evaluate(expression, context, format, &value))
            out += value;
        i = close + 1;
    }
    return out;
}

// Returns the outermost expressions without their brackets, nested ones staying inside them, and
// stops at an unclosed "[", as ExpandText does.
QStringList BracketExpressions(const QString& text) {
    QStringList result;
    qsizetype i = 0;
    while ((i = text.indexOf(QLatin1Char('['), i)) >= 0) {
        const qsizetype close = closingBracket(text, i);
        if (close < 0)
            break;
        result.append(text.mid(i + 1, close - i - 1));
        i = close + 1;
    }
    return result;
}

// Lists references as dataSet.field in the order they are first met, a page's bands before its own
// objects. Only memos are scanned, and only a bracket whose whole content is a reference counts.
// Duplicates are compared with case, so two spellings give two entries.
QStringList FieldReferences(const Report& report) {
    QStringList result;
    auto scan = [&result](const QString& text) {
        for (const QString& expression : BracketExpressions(text)) {
            QString dataSet, field;
            if (ParseFieldReference(expression, &dataSet, &field)) {
                const QString ref = dataSet + QLatin1Char('.') + field;
                if (!result.contains(ref))
                    result.append(ref);
            }
        }
    };
    for (const Page& page : report.pages) {
        for (const Band& band : page.bands)
            for (const ReportObject& o : band.objects)
                if (o.kind == ObjectKind::Memo)
                    scan(o.text);
        for (const ReportObject& o : page.objects)
            if (o.kind == ObjectKind::Memo)
                scan(o.text);
    }
    return result;
}

} // namespace report
