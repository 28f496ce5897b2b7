/*
 * Evaluates the expressions of report templates, a Pascal-like language with fields, variables,
 * functions and aggregates. Parser turns a text into a tree of Node, and Evaluator reduces the
 * tree to a Value, asking an ExpressionContext for fields, page numbers, variables and band rows.
 * RowContext and ValueContext wrap that context to answer for one row or for a highlight's text.
 * What cannot be parsed or computed throws Unknown, which the public functions turn into false or
 * a warning. Checker judges the same trees without data, over the expressions ForEachExpression
 * finds in a report.
 */
#include "report/Expression.h"

#include "report/Fr3Format.h"
#include "values/SystemFormats.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <memory>
#include <vector>

namespace report {

namespace {

// A value while an expression is evaluated. Texts from data fields and variables have no kind of
// their own: they count as numbers where they read as one, a quoted text never does. A date is a
// day count from 1899-12-30 with the time as its fraction, as in Delphi.
struct Value {
    // The kind decides how operators treat the value and which member counts: number for Number
    // and Date, truth for Boolean, text for Text and Untyped.
    enum Kind { Number, Text, Untyped, Boolean, Date } kind = Untyped;
    double number = 0; // a number, or a date's day count
    QString text;
    bool truth = false;

    static Value num(double v) { return {Number, v, {}, false}; }
    static Value str(const QString& s, Kind k = Text) { return {k, 0, s, false}; }
    static Value boolean(bool b) { return {Boolean, 0, {}, b}; }
    static Value date(const QDateTime& dt) { return {Date, DateToSerial(dt), {}, false}; }

    bool toNumber(double* v) const {
        if (kind == Number || kind == Date) {
            *v = number;
            return true;
        }
        if (kind == Boolean) {
            *v = truth ? 1 : 0;
            return true;
        }
        bool ok = false;
        *v = QLocale::c().toDouble(text.trimmed(), &ok);
        return ok && std::isfinite(*v);
    }
    // An empty or unreadable Untyped value is not numeric, nor is a Boolean, though toNumber turns
    // True into 1. compare therefore sets a Boolean against other values as text.
    bool numeric() const {
        double v;
        return kind == Number || kind == Date || (kind == Untyped && toNumber(&v));
    }
    // A date, or a text that reads as one ("2024-05-01", "2024-05-01 14:32:10").
    bool toDate(QDateTime* dt) const {
        if (kind == Date) {
            *dt = SerialToDate(number);
            return true;
        }
        // A plain number is refused rather than read as a day count: YearOf(45413) fails, while
        // YearOf(Date + 1) works because Add keeps the Date kind.
        if (kind == Number || kind == Boolean)
            return false;
        *dt = ParseDateTimeValue(text);
        return dt->isValid();
    }
    QString toText() const {
        switch (kind) {
        case Number:
            return NumberText(number);
        case Boolean:
            return truth ? QStringLiteral("True") : QStringLiteral("False");
        // A date without a time shows the date alone. A count between 0 and 1 has no day of its
        // own and shows the time alone, so 0.5 prints as noon. Anything else shows both.
        case Date: {
            const QDateTime dt = SerialToDate(number);
            if (dt.time() == QTime(0, 0))
                return dt.date().toString(SystemFormats::kShortDate);
            if (number < 1 && number >= 0)
                return dt.time().toString(SystemFormats::kLongTime);
            return dt.toString(SystemFormats::kDateTime);
        }
        default:
            return text;
        }
    }
    // A text that reads as a number is true unless it is zero; any other text is true only when it
    // spells True. An empty field is therefore false, and so is "yes".
    bool toBool() const {
        if (kind == Boolean)
            return truth;
        double v;
        if (toNumber(&v))
            return v != 0;
        return text.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    }

    // Whole numbers below 1e15 print without point or exponent, so 3.0 gives 3. Others get 15
    // significant digits, which hides binary noise: 0.1 + 0.2 prints 0.3.
    static QString NumberText(double v) {
        if (std::fabs(v) < 1e15 && v == std::floor(v))
            return QString::number(qint64(v));
        return QString::number(v, 'g', 15);
    }
    static double DateToSerial(const QDateTime& dt) {
        static const QDate epoch(1899, 12, 30);
        return double(epoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    // Rounding to the nearest millisecond undoes the error a fraction picks up as a double. floor,
    // unlike truncation, keeps the time part positive before the epoch: -0.25 is day -1 at 18:00,
    // just as DateToSerial counts it. A part that rounds up to 86400000 rolls over into the next
    // day through addMSecs.
    static QDateTime SerialToDate(double serial) {
        static const QDate epoch(1899, 12, 30);
        const double days = std::floor(serial);
        const int msecs = int(std::llround((serial - days) * 86400000.0));
        return QDateTime(epoch.addDays(qint64(days)), QTime(0, 0)).addMSecs(msecs);
    }
};

// Carries no reason, as callers only learn that there is no result. It does not derive from
// std::exception, so it has to be caught by its own type.
struct Unknown {}; // thrown for anything the evaluator does not understand

enum class Op {
    Literal,
    Field,
    Name,
    Call,
    Array,
    Neg,
    Not,
    Add,
    Sub,
    Mul,
    Div,
    IntDiv,
    Mod,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    And,
    Or
};

// The children in args stand in source order: one for Neg and Not, two for the binary operators,
// the arguments of a Call, the items of an Array. Evaluator indexes an operator's children
// unchecked, so the parser has to supply the right number.
struct Node {
    Op op = Op::Literal;
    Value value;  // literal
    QString a, b; // field: data set and field; name / call: the name
    std::vector<std::unique_ptr<Node>> args;
};
using NodePtr = std::unique_ptr<Node>;

NodePtr make(Op op, NodePtr l = {}, NodePtr r = {}) {
    auto n = std::make_unique<Node>();
    n->op = op;
    if (l)
        n->args.push_back(std::move(l));
    if (r)
        n->args.push_back(std::move(r));
    return n;
}

// Recursive descent with one function per level of precedence, loosest first: or, and, not,
// comparison, + and -, then * / div mod, sign, operand. Each leaves m_i just behind what it took.
// Unlike in Pascal, and and or bind looser than comparisons, so A > 1 and B > 2 needs no brackets.
// The text is held by reference and must outlive the parser, but not the tree, whose nodes hold
// copies.
class Parser {
public:
    explicit Parser(const QString& text) : m_s(text) {}

    // Text left over after a complete expression is an error, so "1 2" fails instead of giving 1.
    NodePtr parseAll() {
        NodePtr n = parseOr();
        skipSpace();
        if (m_i != m_s.size())
            throw Unknown{};
        return n;
    }

private:
    void skipSpace() {
        while (m_i < m_s.size() && m_s[m_i].isSpace())
            ++m_i;
    }
    // Skips blanks even when the token is not there, which does no harm because blanks between
    // tokens mean nothing.
    bool peek(QLatin1String token) {
        skipSpace();
        return QStringView(m_s).mid(m_i).startsWith(token, Qt::CaseInsensitive);
    }
    // A word operator (and, or, not, div, mod) only when a whole word follows.
    bool word(QLatin1String w) {
        if (!peek(w))
            return false;
        const qsizetype end = m_i + w.size();
        if (end < m_s.size() && (m_s[end].isLetterOrNumber() || m_s[end] == QLatin1Char('_')))
            return false;
        m_i = end;
        return true;
    }
    bool take(QLatin1String token) {
        if (!peek(token))
            return false;
        m_i += token.size();
        return true;
    }

    NodePtr parseOr() {
        NodePtr l = parseAnd();
        while (word(QLatin1String("or")))
            l = make(Op::Or, std::move(l), parseAnd());
        return l;
    }
    NodePtr parseAnd() {
        NodePtr l = parseNot();
        while (word(QLatin1String("and")))
            l = make(Op::And, std::move(l), parseNot());
        return l;
    }
    // Takes a whole comparison as its operand, so not A = B negates the comparison; in Pascal it
    // would bind to A alone.
    NodePtr parseNot() {
        if (word(QLatin1String("not")))
            return make(Op::Not, parseNot());
        return parseCompare();
    }
    // The two-character operators stand first in the list: with < tried before <=, the = would be
    // left over and fail. At most one comparison is taken, so a < b < c fails. A < is an operator
    // here because an operand has just ended; where an operand starts, the same sign opens a
    // reference read by angled.
    NodePtr parseCompare() {
        NodePtr l = parseAdd();
        static const std::pair<const char*, Op> ops[] = {{"<>", Op::Ne}, {"<=", Op::Le}, {">=", Op::Ge},
                                                         {"=", Op::Eq},  {"<", Op::Lt},  {">", Op::Gt}};
        for (const auto& [token, op] : ops)
            if (take(QLatin1String(token)))
                return make(op, std::move(l), parseAdd());
        return l;
    }
    // The loop groups equal operators from the left: 10 - 3 - 2 is (10 - 3) - 2 = 5.
    NodePtr parseAdd() {
        NodePtr l = parseMul();
        for (;;) {
            if (take(QLatin1String("+")))
                l = make(Op::Add, std::move(l), parseMul());
            else if (take(QLatin1String("-")))
                l = make(Op::Sub, std::move(l), parseMul());
            else
                return l;
        }
    }
    NodePtr parseMul() {
        NodePtr l = parseUnary();
        for (;;) {
            if (take(QLatin1String("*")))
                l = make(Op::Mul, std::move(l), parseUnary());
            else if (take(QLatin1String("/")))
                l = make(Op::Div, std::move(l), parseUnary());
            else if (word(QLatin1String("div")))
                l = make(Op::IntDiv, std::move(l), parseUnary());
            else if (word(QLatin1String("mod")))
                l = make(Op::Mod, std::move(l), parseUnary());
            else
                return l;
        }
    }
    // A sign binds tighter than the other operators and may follow one, as in 2 * -3.
    NodePtr parseUnary() {
        if (take(QLatin1String("-")))
            return make(Op::Neg, parseUnary());
        if (take(QLatin1String("+")))
            return parseUnary();
        return parsePrimary();
    }

    NodePtr parsePrimary() {
        skipSpace();
        if (m_i >= m_s.size())
            throw Unknown{};
        const QChar c = m_s[m_i];
        if (c == QLatin1Char('(')) {
            ++m_i;
            NodePtr n = parseOr();
            if (!take(QLatin1String(")")))
                throw Unknown{};
            return n;
        }
        if (c == QLatin1Char('\''))
            return literal(Value::str(quoted()));
        if (c == QLatin1Char('[')) { // the argument list of Format
            ++m_i;
            auto n = make(Op::Array);
            if (!take(QLatin1String("]"))) {
                do
                    n->args.push_back(parseOr());
                while (take(QLatin1String(",")));
                if (!take(QLatin1String("]")))
                    throw Unknown{};
            }
            return n;
        }
        if (c.isDigit() || (c == QLatin1Char('.') && m_i + 1 < m_s.size() && m_s[m_i + 1].isDigit()))
            return number();
        if (c == QLatin1Char('<'))
            return angled();
        if (c.isLetter() || c == QLatin1Char('_'))
            return named();
        throw Unknown{};
    }

    NodePtr literal(Value v) {
        auto n = make(Op::Literal);
        n->value = std::move(v);
        return n;
    }

    // 'text' with '' standing for one quote.
    QString quoted() {
        QString out;
        ++m_i;
        while (m_i < m_s.size()) {
            if (m_s[m_i] == QLatin1Char('\'')) {
                // A doubled quote is looked for before the end is accepted, so 'it''s' gives it's.
                // A text that never closes runs out of the loop and throws.
                if (m_i + 1 < m_s.size() && m_s[m_i + 1] == QLatin1Char('\'')) {
                    out += QLatin1Char('\'');
                    m_i += 2;
                    continue;
                }
                ++m_i;
                return out;
            }
            out += m_s[m_i++];
        }
        throw Unknown{};
    }

    // Takes 12, 1.5, .5 and 2e3. In "1." the point is left behind and makes the whole expression
    // fail. A sign is not part of the number; parseUnary deals with it.
    NodePtr number() {
        static const QRegularExpression pattern(QStringLiteral("\\G\\d*\\.?\\d+(?:[eE][-+]?\\d+)?|\\G\\d+"));
        const QRegularExpressionMatch m = pattern.match(m_s, m_i);
        if (!m.hasMatch())
            throw Unknown{};
        m_i = m.capturedEnd();
        return literal(Value::num(QLocale::c().toDouble(m.captured(0))));
    }

    // <Data."Field"> or <Name>; a lone "<" here is no operand.
    NodePtr angled() {
        // Matches either a data set, a point and a quoted field name, or a single name with an
        // optional #. Inside the angles a data set's name may hold spaces and other signs that
        // named would stop at. Group 3 is filled for the single name only and so tells the two
        // forms apart. Unicode properties let \w match letters beyond ASCII.
        static const QRegularExpression pattern(
            QStringLiteral("\\G<\\s*(?:([^<>\"'()\\s][^<>\"'()]*?)\\s*\\.\\s*\"([^\"]*)\"|([\\w ]+#?))\\s*>"),
            QRegularExpression::UseUnicodePropertiesOption);
        const QRegularExpressionMatch m = pattern.match(m_s, m_i);
        if (!m.hasMatch())
            throw Unknown{};
        m_i = m.capturedEnd();
        if (!m.captured(3).isEmpty()) {
            auto n = make(Op::Name);
            n->a = m.captured(3).trimmed();
            return n;
        }
        auto n = make(Op::Field);
        n->a = m.captured(1).trimmed();
        n->b = m.captured(2);
        return n;
    }

    // Data."Field", a name (Page#, a variable, True), or a call.
    NodePtr named() {
        const qsizetype start = m_i;
        while (m_i < m_s.size() && (m_s[m_i].isLetterOrNumber() || m_s[m_i] == QLatin1Char('_')))
            ++m_i;
        QString name = m_s.mid(start, m_i - start);
        if (m_i < m_s.size() && m_s[m_i] == QLatin1Char('#')) {
            ++m_i;
            name += QLatin1Char('#');
        }
        // What follows the name decides what it is: a point with a quoted field makes it a data
        // set, an opening bracket a function, anything else a plain name. Blanks may stand
        // between. Whether the name exists is left to Evaluator and Checker.
        if (take(QLatin1String("."))) {
            skipSpace();
            if (m_i >= m_s.size() || m_s[m_i] != QLatin1Char('"'))
                throw Unknown{};
            const qsizetype close = m_s.indexOf(QLatin1Char('"'), m_i + 1);
            if (close < 0)
                throw Unknown{};
            auto n = make(Op::Field);
            n->a = name;
            n->b = m_s.mid(m_i + 1, close - m_i - 1);
            m_i = close + 1;
            return n;
        }
        if (take(QLatin1String("("))) {
            auto n = make(Op::Call);
            n->a = name;
            if (!take(QLatin1String(")"))) {
                do
                    n->args.push_back(parseOr());
                while (take(QLatin1String(",")));
                if (!take(QLatin1String(")")))
                    throw Unknown{};
            }
            return n;
        }
        auto n = make(Op::Name);
        n->a = name;
        return n;
    }

    const QString& m_s;
    qsizetype m_i = 0;
};

// Asks another context everything; the contexts below change one answer each.
class ForwardingContext : public ExpressionContext {
public:
    explicit ForwardingContext(const ExpressionContext& base) : m_base(base) {}
    bool fieldValue(const QString& dataSet, const QString& field, QString* value) const override {
        return m_base.fieldValue(dataSet, field, value);
    }
    int pageNumber() const override { return m_base.pageNumber(); }
    int totalPages() const override { return m_base.totalPages(); }
    int lineNumber() const override { return m_base.lineNumber(); }
    QDateTime now() const override { return m_base.now(); }
    bool variableExpression(const QString& name, QString* expression) const override {
        return m_base.variableExpression(name, expression);
    }
    bool aggregateRows(const QString& band, const DataSource** source, int* first, int* last) const override {
        return m_base.aggregateRows(band, source, first, last);
    }
    QString aggregateFilter(const QString& band) const override { return m_base.aggregateFilter(band); }

private:
    // Held by reference, so the wrapped context must outlive the wrapper.
    const ExpressionContext& m_base;
};

// A data set's fields read from one given row, for the aggregates.
class RowContext : public ForwardingContext {
public:
    RowContext(const ExpressionContext& base, const DataSource* source, int row)
        : ForwardingContext(base), m_source(source), m_row(row) {}
    // Fields of this source come from row m_row, whatever row the printing has reached; fields of
    // other data sets still come from the wrapped context.
    bool fieldValue(const QString& dataSet, const QString& field, QString* value) const override {
        if (dataSet.compare(m_source->name(), Qt::CaseInsensitive) != 0)
            return ForwardingContext::fieldValue(dataSet, field, value);
        *value = m_source->value(m_row, m_source->fieldIndex(field));
        return true;
    }
    int lineNumber() const override { return m_row + 1; }
    // Refusing here makes an aggregate inside an aggregate, such as SUM(SUM(x)), fail once a row
    // is evaluated.
    bool aggregateRows(const QString&, const DataSource**, int*, int*) const override { return false; }

private:
    const DataSource* m_source;
    int m_row;
};

// The context of a highlight's condition: <Value> is the memo's printed text.
class ValueContext : public ForwardingContext {
public:
    ValueContext(const ExpressionContext& base, const QString& value)
        : ForwardingContext(base), m_value(value) {}
    // The text goes back as a quoted literal with its own quotes doubled, because a variable's
    // expression passes through the parser. Evaluator::name then relabels the Text result as
    // Untyped, so for a memo that printed 150 the condition <Value> > 100 compares numbers and not
    // characters.
    bool variableExpression(const QString& name, QString* expression) const override {
        if (name.compare(QLatin1String("Value"), Qt::CaseInsensitive) == 0) {
            *expression = QLatin1Char('\'') +
                          QString(m_value).replace(QLatin1String("'"), QLatin1String("''")) +
                          QLatin1Char('\'');
            return true;
        }
        return ForwardingContext::variableExpression(name, expression);
    }

private:
    QString m_value;
};

// Stops a variable that names itself, directly or in a ring: at the limit name treats it as
// unknown, and the expression fails instead of recursing without end.
constexpr int kMaxDepth = 16; // variables naming variables

// Reduces a tree to one Value from the leaves up. Apart from the context and the variable depth it
// keeps no state, so one tree can be evaluated again and again against different contexts.
class Evaluator {
public:
    Evaluator(const ExpressionContext& context, int depth) : m_context(context), m_depth(depth) {}

    Value eval(const Node& n) {
        switch (n.op) {
        case Op::Literal:
            return n.value;
        case Op::Field: {
            QString value;
            // The returned flag is ignored: a field the context leaves unfilled counts as an empty
            // text. Being Untyped, a field that holds 180.00 can take part in sums.
            m_context.fieldValue(n.a, n.b, &value);
            return Value::str(value, Value::Untyped);
        }
        case Op::Name:
            return name(n.a);
        case Op::Call:
            return call(n);
        case Op::Array:
            throw Unknown{}; // a list only as Format's arguments
        case Op::Neg:
            return Value::num(-number(*n.args[0]));
        case Op::Not:
            return Value::boolean(!eval(*n.args[0]).toBool());
        case Op::And:
            // The right side is evaluated only when the left one leaves the outcome open, so Qty
            // <> 0 and Total / Qty > 5 does not fail on a zero Qty.
            return Value::boolean(eval(*n.args[0]).toBool() && eval(*n.args[1]).toBool());
        case Op::Or:
            return Value::boolean(eval(*n.args[0]).toBool() || eval(*n.args[1]).toBool());
        case Op::Add: {
            // Adds only when neither side is a quoted text and both read as numbers; otherwise the
            // texts are joined. Fields holding 2 and 3 give 5, while 2 + '3' gives the text 23. An
            // empty field plus 5 gives the text 5, since an empty text is no number here.
            const Value l = eval(*n.args[0]), r = eval(*n.args[1]);
            double a, b;
            if (l.kind != Value::Text && r.kind != Value::Text && l.toNumber(&a) && r.toNumber(&b)) {
                // One date plus a number of days stays a date; two dates add up to a plain number.
                const bool date = (l.kind == Value::Date) != (r.kind == Value::Date);
                return date ? Value{Value::Date, a + b, {}, false} : Value::num(a + b);
            }
            return Value::str(l.toText() + r.toText());
        }
        case Op::Sub: {
            // A date less days is a date; the distance between two dates is days.
            const Value l = eval(*n.args[0]), r = eval(*n.args[1]);
            const double a = number(l), b = number(r);
            if (l.kind == Value::Date && r.kind != Value::Date)
                return Value{Value::Date, a - b, {}, false};
            return Value::num(a - b);
        }
        case Op::Mul:
            return Value::num(number(*n.args[0]) * number(*n.args[1]));
        case Op::Div: {
            const double a = number(*n.args[0]), b = number(*n.args[1]);
            if (b == 0)
                throw Unknown{}; // a division by zero prints nothing rather than "inf"
            return Value::num(a / b);
        }
        case Op::IntDiv:
        case Op::Mod: {
            // Pascal's integer division and remainder, both truncating toward zero.
            const double a = std::trunc(number(*n.args[0])), b = std::trunc(number(*n.args[1]));
            // The operands have already lost their fractions, so 7.9 div 2 is 3 and a divisor of
            // 0.5 is caught here as zero. -7 div 2 is -3 and -7 mod 2 is -1.
            if (b == 0)
                throw Unknown{};
            return Value::num(n.op == Op::IntDiv ? std::trunc(a / b) : std::fmod(a, b));
        }
        default:
            return compare(n);
        }
    }

private:
    // An operand of - * /: an empty field counts as nothing rather than stopping the sum.
    double number(const Node& n) { return number(eval(n)); }
    // Only an Untyped blank counts as 0; a quoted '' fails, like any other text that does not read
    // as a number.
    double number(const Value& value) {
        double v;
        if (value.toNumber(&v))
            return v;
        if (value.kind == Value::Untyped && value.text.trimmed().isEmpty())
            return 0;
        throw Unknown{};
    }

    // Compares as numbers only when both sides count as numeric, otherwise by their printed texts,
    // case included. Fields holding 9 and 10 are ordered as numbers, but a field 9 against '10' is
    // a text comparison, in which 9 is the greater. An empty field against 0 is compared as text
    // too and is not equal to it.
    Value compare(const Node& n) {
        const Value l = eval(*n.args[0]), r = eval(*n.args[1]);
        int order;
        double a, b;
        if (l.kind != Value::Text && r.kind != Value::Text && l.numeric() && r.numeric() && l.toNumber(&a) &&
            r.toNumber(&b))
            order = a < b ? -1 : a > b ? 1 : 0;
        else
            order = l.toText().compare(r.toText());
        switch (n.op) {
        case Op::Eq:
            return Value::boolean(order == 0);
        case Op::Ne:
            return Value::boolean(order != 0);
        case Op::Lt:
            return Value::boolean(order < 0);
        case Op::Gt:
            return Value::boolean(order > 0);
        case Op::Le:
            return Value::boolean(order <= 0);
        default:
            return Value::boolean(order >= 0);
        }
    }

    static bool is(const QString& name, const char* builtin) {
        return name.compare(QLatin1String(builtin), Qt::CaseInsensitive) == 0;
    }

    // The built-in names are tried first, so a report variable called Date or Page is never
    // reached.
    Value name(const QString& name) {
        if (is(name, "Page#") || is(name, "Page"))
            return Value::num(m_context.pageNumber());
        if (is(name, "TotalPages#") || is(name, "TotalPages")) {
            // A total of 0 or less means the count is not known yet, and a marker character is
            // printed in its place. The marker is a Text that does not read as a number, so
            // TotalPages# - 1 would fail on it; NeedsPageTotals finds the expressions that do more
            // than print the count.
            const int total = m_context.totalPages();
            return total > 0 ? Value::num(total) : Value::str(QString(QChar(kTotalPagesMarker)));
        }
        if (is(name, "Line#") || is(name, "Line"))
            return Value::num(m_context.lineNumber());
        if (is(name, "Date"))
            return Value::date(QDateTime(m_context.now().date(), QTime(0, 0)));
        if (is(name, "Time"))
            return Value::date(QDateTime(QDate(1899, 12, 30), m_context.now().time()));
        if (is(name, "Now"))
            return Value::date(m_context.now());
        if (is(name, "True") || is(name, "False"))
            return Value::boolean(is(name, "True"));
        QString expression;
        if (m_depth < kMaxDepth && m_context.variableExpression(name, &expression)) {
            // A variable without an expression is an empty value, not an error; the parser would
            // refuse the empty text.
            if (expression.trimmed().isEmpty())
                return Value::str(QString(), Value::Untyped);
            Evaluator inner(m_context, m_depth + 1);
            Value v = inner.eval(*Parser(expression).parseAll());
            // The result then behaves like a field's text: a variable defined as '5' counts as 5
            // in a sum.
            if (v.kind == Value::Text)
                v.kind = Value::Untyped;
            return v;
        }
        throw Unknown{};
    }

    // ---- arguments ----------------------------------------------------------------------

    Value arg(const Node& n, int i) { return eval(*n.args[i]); }
    QString text(const Node& n, int i) { return eval(*n.args[i]).toText(); }
    double real(const Node& n, int i) { return number(*n.args[i]); }
    // An integer parameter: a fraction is rounded the way Delphi converts a variant.
    qint64 integer(const Node& n, int i) {
        // nearbyint takes a half to the even neighbour under the default rounding mode, so 2.5
        // gives 2. The limit of 9e15 lies below 2^53, up to which a double holds each whole number
        // exactly, and keeps the cast in range.
        const double v = std::nearbyint(real(n, i));
        if (std::fabs(v) > 9e15)
            throw Unknown{};
        return qint64(v);
    }
    QDateTime date(const Node& n, int i) {
        QDateTime dt;
        if (!arg(n, i).toDate(&dt))
            throw Unknown{};
        return dt;
    }
    qint64 optionalInteger(const Node& n, int i, qint64 otherwise) {
        return int(n.args.size()) > i ? integer(n, i) : otherwise;
    }

    // ---- texts --------------------------------------------------------------------------

    // Copy(S, Index, Count): 1-based; an index before the first character counts from it.
    Value copy(const Node& n) {
        const QString s = text(n, 0);
        // Copy('receipt', 0, 3) is rec: index 0 is raised to 1, and the count is not shortened for
        // it. The count is cut to the text's length before the cast; mid itself stops at the end.
        const qint64 index = std::max<qint64>(1, integer(n, 1));
        const qint64 count = integer(n, 2);
        if (index > s.size() || count <= 0)
            return Value::str(QString());
        return Value::str(s.mid(index - 1, qsizetype(std::min<qint64>(count, s.size()))));
    }
    Value pos(const Node& n) {
        const QString sub = text(n, 0);
        // indexOf counts from 0 and gives -1 for no match, so + 1 yields Pascal's 1-based position
        // and 0 for none. An empty sub-text is answered first, since indexOf would find it at the
        // start.
        return Value::num(sub.isEmpty() ? 0 : text(n, 1).indexOf(sub) + 1);
    }
    Value length(const Node& n) { return Value::num(double(text(n, 0).size())); }
    // Delphi's Trim drops blanks and control characters (everything up to ' ').
    Value trim(const Node& n, bool left, bool right) {
        const QString s = text(n, 0);
        qsizetype first = 0, end = s.size();
        while (left && first < end && s[first].unicode() <= ' ')
            ++first;
        // Stopping at first keeps the length from going negative when the text is all blanks.
        while (right && end > first && s[end - 1].unicode() <= ' ')
            --end;
        return Value::str(s.mid(first, end - first));
    }
    Value trim(const Node& n) { return trim(n, true, true); }
    Value trimLeft(const Node& n) { return trim(n, true, false); }
    Value trimRight(const Node& n) { return trim(n, false, true); }
    // UpperCase and LowerCase change only a-z; the Ansi forms change every letter.
    Value changeCase(const Node& n, bool upper) {
        QString s = text(n, 0);
        for (QChar& c : s)
            if (c.unicode() < 128)
                c = upper ? c.toUpper() : c.toLower();
        return Value::str(s);
    }
    Value upperCase(const Node& n) { return changeCase(n, true); }
    Value lowerCase(const Node& n) { return changeCase(n, false); }
    Value ansiUpperCase(const Node& n) { return Value::str(text(n, 0).toUpper()); }
    Value ansiLowerCase(const Node& n) { return Value::str(text(n, 0).toLower()); }
    Value intToStr(const Node& n) { return Value::str(QString::number(integer(n, 0))); }
    Value floatToStr(const Node& n) { return Value::str(Value::NumberText(real(n, 0))); }
    Value strToInt(const Node& n) {
        // Takes an optional sign and then decimal digits, or a $ with hexadecimal ones: '$1F' is
        // 31 and ' -12' is -12. Leading blanks pass, a trailing space does not. Too many digits
        // for 64 bits clear ok and fail.
        static const QRegularExpression pattern(QStringLiteral("^\\s*([-+]?)(\\d+|\\$[0-9A-Fa-f]+)$"));
        const QRegularExpressionMatch m = pattern.match(text(n, 0));
        bool ok = false;
        const QString digits = m.captured(2);
        const qint64 v = digits.startsWith(QLatin1Char('$')) ? digits.mid(1).toLongLong(&ok, 16)
                                                             : digits.toLongLong(&ok, 10);
        if (!m.hasMatch() || !ok)
            throw Unknown{};
        return Value::num(double(m.captured(1) == QLatin1String("-") ? -v : v));
    }
    Value strToFloat(const Node& n) {
        bool ok = false;
        const double v = QLocale::c().toDouble(text(n, 0).trimmed(), &ok);
        if (!ok || !std::isfinite(v))
            throw Unknown{};
        return Value::num(v);
    }
    Value format(const Node& n);

    // ---- numbers ------------------------------------------------------------------------

    // Delphi's Round takes a half to the even neighbour (2.5 → 2, 3.5 → 4), as the FPU does.
    Value round(const Node& n) { return Value::num(std::nearbyint(real(n, 0))); }
    Value trunc(const Node& n) { return Value::num(std::trunc(real(n, 0))); }
    Value frac(const Node& n) {
        const double v = real(n, 0);
        return Value::num(v - std::trunc(v));
    }
    Value abs(const Node& n) { return Value::num(std::fabs(real(n, 0))); }
    Value sqrt(const Node& n) {
        const double v = real(n, 0);
        if (v < 0)
            throw Unknown{};
        return Value::num(std::sqrt(v));
    }
    // Min/Max of two values, or the aggregate when the second argument names a data band.
    bool namesBand(const Node& n) {
        // With one argument or three there are no two values to compare. With two, a plain name in
        // second place is a band unless a report variable has that name: Max(x, MasterData1)
        // aggregates, Max(x, 5) compares.
        if (n.args.size() == 1 || n.args.size() == 3)
            return true;
        QString expression;
        return n.args[1]->op == Op::Name && !m_context.variableExpression(n.args[1]->a, &expression);
    }
    Value minimum(const Node& n) {
        if (namesBand(n))
            return aggregate(n);
        return Value::num(std::min(real(n, 0), real(n, 1)));
    }
    Value maximum(const Node& n) {
        if (namesBand(n))
            return aggregate(n);
        return Value::num(std::max(real(n, 0), real(n, 1)));
    }

    // ---- dates --------------------------------------------------------------------------

    Value today(const Node&) { return name(QStringLiteral("Date")); }
    Value timeNow(const Node&) { return name(QStringLiteral("Time")); }
    Value now(const Node&) { return name(QStringLiteral("Now")); }
    Value encodeDate(const Node& n) {
        const QDate d(int(integer(n, 0)), int(integer(n, 1)), int(integer(n, 2)));
        if (!d.isValid())
            throw Unknown{};
        return Value::date(QDateTime(d, QTime(0, 0)));
    }
    Value encodeTime(const Node& n) {
        const QTime t(int(integer(n, 0)), int(integer(n, 1)), int(integer(n, 2)),
                      int(optionalInteger(n, 3, 0)));
        if (!t.isValid())
            throw Unknown{};
        return Value::date(QDateTime(QDate(1899, 12, 30), t));
    }
    Value yearOf(const Node& n) { return Value::num(date(n, 0).date().year()); }
    Value monthOf(const Node& n) { return Value::num(date(n, 0).date().month()); }
    Value dayOf(const Node& n) { return Value::num(date(n, 0).date().day()); }
    // Sunday is 1, as in Delphi.
    Value dayOfWeek(const Node& n) { return Value::num(date(n, 0).date().dayOfWeek() % 7 + 1); }
    Value incDay(const Node& n) { return Value::date(date(n, 0).addDays(optionalInteger(n, 1, 1))); }
    // A month later on the same day, or on the month's last day when it has no such day.
    Value incMonth(const Node& n) { return Value::date(date(n, 0).addMonths(int(optionalInteger(n, 1, 1)))); }
    Value incYear(const Node& n) { return Value::date(date(n, 0).addYears(int(optionalInteger(n, 1, 1)))); }
    Value dateToStr(const Node& n) {
        return Value::str(date(n, 0).date().toString(SystemFormats::kShortDate));
    }
    Value timeToStr(const Node& n) {
        return Value::str(date(n, 0).time().toString(SystemFormats::kLongTime));
    }
    Value dateTimeToStr(const Node& n) { return Value::str(date(n, 0).toString(SystemFormats::kDateTime)); }

    // ---- logic and formats ----------------------------------------------------------------

    Value iif(const Node& n) { return eval(*n.args[arg(n, 0).toBool() ? 1 : 2]); }
    Value formatFloat(const Node& n) {
        const QString format = text(n, 0);
        // Goes through text, so the format sees at most 15 significant digits.
        const QString value = Value::num(real(n, 1)).toText();
        return Value::str(FormatValue(value, DisplayFormat{DisplayKind::Numeric, format}));
    }
    Value formatDateTime(const Node& n) {
        const QString format = text(n, 0);
        const QDateTime dt = date(n, 1);
        return Value::str(
            FormatValue(dt.toString(SystemFormats::kDateTime), DisplayFormat{DisplayKind::DateTime, format}));
    }

public:
    using Function = Value (Evaluator::*)(const Node&);
    // call checks minArgs and maxArgs before the function runs, so the functions index their
    // required arguments without looking. The table is public because Checker judges calls by the
    // same entries.
    struct Builtin {
        const char* name;
        int minArgs, maxArgs;
        Function function;
    };
    static const Builtin* builtin(const QString& name) {
        // Int shares Trunc's function, and the aggregates share one that tells them apart by the
        // name in the call, so a new alias of an aggregate would need its own test there.
        static const Builtin table[] = {
            {"IIF", 3, 3, &Evaluator::iif},
            {"FormatFloat", 2, 2, &Evaluator::formatFloat},
            {"FormatDateTime", 2, 2, &Evaluator::formatDateTime},
            {"Format", 2, 2, &Evaluator::format},
            {"Copy", 3, 3, &Evaluator::copy},
            {"Pos", 2, 2, &Evaluator::pos},
            {"Length", 1, 1, &Evaluator::length},
            {"Trim", 1, 1, &Evaluator::trim},
            {"TrimLeft", 1, 1, &Evaluator::trimLeft},
            {"TrimRight", 1, 1, &Evaluator::trimRight},
            {"UpperCase", 1, 1, &Evaluator::upperCase},
            {"LowerCase", 1, 1, &Evaluator::lowerCase},
            {"AnsiUpperCase", 1, 1, &Evaluator::ansiUpperCase},
            {"AnsiLowerCase", 1, 1, &Evaluator::ansiLowerCase},
            {"IntToStr", 1, 1, &Evaluator::intToStr},
            {"FloatToStr", 1, 1, &Evaluator::floatToStr},
            {"StrToInt", 1, 1, &Evaluator::strToInt},
            {"StrToFloat", 1, 1, &Evaluator::strToFloat},
            {"Round", 1, 1, &Evaluator::round},
            {"Trunc", 1, 1, &Evaluator::trunc},
            {"Int", 1, 1, &Evaluator::trunc},
            {"Frac", 1, 1, &Evaluator::frac},
            {"Abs", 1, 1, &Evaluator::abs},
            {"Sqrt", 1, 1, &Evaluator::sqrt},
            {"Min", 1, 3, &Evaluator::minimum},
            {"Max", 1, 3, &Evaluator::maximum},
            {"SUM", 1, 3, &Evaluator::aggregate},
            {"COUNT", 1, 3, &Evaluator::aggregate},
            {"AVG", 1, 3, &Evaluator::aggregate},
            {"Date", 0, 0, &Evaluator::today},
            {"Time", 0, 0, &Evaluator::timeNow},
            {"Now", 0, 0, &Evaluator::now},
            {"EncodeDate", 3, 3, &Evaluator::encodeDate},
            {"EncodeTime", 3, 4, &Evaluator::encodeTime},
            {"YearOf", 1, 1, &Evaluator::yearOf},
            {"MonthOf", 1, 1, &Evaluator::monthOf},
            {"DayOf", 1, 1, &Evaluator::dayOf},
            {"DayOfWeek", 1, 1, &Evaluator::dayOfWeek},
            {"IncDay", 1, 2, &Evaluator::incDay},
            {"IncMonth", 1, 2, &Evaluator::incMonth},
            {"IncYear", 1, 2, &Evaluator::incYear},
            {"DateToStr", 1, 1, &Evaluator::dateToStr},
            {"TimeToStr", 1, 1, &Evaluator::timeToStr},
            {"DateTimeToStr", 1, 1, &Evaluator::dateTimeToStr},
        };
        for (const Builtin& b : table)
            if (is(name, b.name))
                return &b;
        return nullptr;
    }

private:
    Value call(const Node& n) {
        const Builtin* b = builtin(n.a);
        const int count = int(n.args.size());
        if (!b || count < b->minArgs || count > b->maxArgs)
            throw Unknown{};
        return (this->*b->function)(n);
    }

    // SUM(expression[, DataBand]) and the like; COUNT(DataBand) counts the band's rows.
    Value aggregate(const Node& n) {
        const bool isCount = is(n.a, "COUNT");
        const Node* expression = nullptr;
        QString band;
        const auto count = n.args.size();
        // COUNT(MasterData1) has the band as its only argument; the other forms have an expression
        // first and perhaps a band second. When no band is given the name stays empty, and the
        // context decides which rows that means.
        if (isCount && count == 1 && n.args[0]->op == Op::Name) {
            band = n.args[0]->a;
        } else {
            if (count < 1 || count > 3)
                throw Unknown{};
            expression = n.args[0].get();
            if (count >= 2) {
                if (n.args[1]->op != Op::Name)
                    throw Unknown{};
                band = n.args[1]->a;
            }
        }
        const DataSource* source = nullptr;
        // Both ends are included, so 0 to -1 stands for no rows.
        int first = 0, last = -1;
        if (!m_context.aggregateRows(band, &source, &first, &last) || !source)
            throw Unknown{};
        // Rows the band's Filter kept out were not printed, so they are not counted either.
        const QString filterText = m_context.aggregateFilter(band);
        // Parsed once for all rows. An empty filter must not reach holds, which answers false for
        // it and would drop each row; hence the isEmpty test in the loop.
        const Condition filter(filterText);
        double sum = 0, minimum = 0, maximum = 0;
        int rows = 0, printed = 0;
        for (int row = first; row <= last; ++row) {
            RowContext rowContext(m_context, source, row);
            if (!filterText.isEmpty() && !filter.holds(rowContext))
                continue;
            ++printed;
            if (isCount)
                continue;
            Evaluator inner(rowContext, m_depth);
            const Value v = inner.eval(*expression);
            double x;
            if (!v.toNumber(&x)) {
                if (v.toText().trimmed().isEmpty())
                    continue; // an empty amount is no value, not a zero
                throw Unknown{};
            }
            // rows counts the values taken in, printed the rows that passed the filter. Over 10,
            // an empty field and 20 the average is 30 / 2 = 15, while COUNT gives 3.
            ++rows;
            sum += x;
            minimum = rows == 1 ? x : std::min(minimum, x);
            maximum = rows == 1 ? x : std::max(maximum, x);
        }
        if (isCount)
            return Value::num(printed);
        if (is(n.a, "SUM"))
            return Value::num(sum);
        // Without a value AVG would divide by zero and MIN and MAX would have nothing to show, so
        // they give 0, as SUM does.
        if (rows == 0)
            return Value::num(0);
        if (is(n.a, "AVG"))
            return Value::num(sum / rows);
        return Value::num(is(n.a, "MIN") ? minimum : maximum);
    }

    const ExpressionContext& m_context;
    int m_depth;
};

// Format('%-8s %5.2f %d %n', [..]): Delphi's format specifiers d, u, s, f, n and x with optional
// left alignment, width and precision; %% is a percent sign. An argument of the wrong kind fails,
// as it raises an error in Delphi.
Value Evaluator::format(const Node& n) {
    const QString pattern = text(n, 0);
    std::vector<const Node*> args;
    // Without square brackets the second argument serves as the only item of the list.
    if (n.args[1]->op == Op::Array)
        for (const auto& a : n.args[1]->args)
            args.push_back(a.get());
    else
        args.push_back(n.args[1].get());
    static const QRegularExpression conversion(
        QStringLiteral("\\G%(-)?(\\d+)?(?:\\.(\\d+))?([dusfnxDUSFNX%])"));
    QString out;
    size_t next = 0;
    qsizetype i = 0;
    while (i < pattern.size()) {
        if (pattern[i] != QLatin1Char('%')) {
            out += pattern[i++];
            continue;
        }
        const QRegularExpressionMatch m = conversion.match(pattern, i);
        if (!m.hasMatch())
            throw Unknown{};
        i = m.capturedEnd();
        const QChar kind = m.captured(4).at(0).toLower();
        if (kind == QLatin1Char('%')) {
            out += kind;
            continue;
        }
        // Arguments are used up in order and evaluated only when a specifier asks for one. Too few
        // make the whole expression fail; extra ones are ignored.
        if (next >= args.size())
            throw Unknown{};
        const Node& a = *args[next++];
        // The caps on width and precision bound the padding: a width of 300 pads to 256
        // characters.
        const int width = std::min(m.captured(2).toInt(), 256);
        const bool hasPrecision = !m.captured(3).isEmpty();
        const int precision = std::min(m.captured(3).toInt(), 64);
        QString piece;
        if (kind == QLatin1Char('s')) {
            piece = eval(a).toText();
            if (hasPrecision)
                piece.truncate(precision);
        } else if (kind == QLatin1Char('f') || kind == QLatin1Char('n')) {
            // arg fills the two markers in turn: %8.1f gives %.1f here, and the width is applied
            // at the end. Without a precision two decimals are used.
            const QString numeric = QStringLiteral("%.%1%2").arg(hasPrecision ? precision : 2).arg(kind);
            piece = FormatValue(Value::NumberText(number(a)), DisplayFormat{DisplayKind::Numeric, numeric});
        } else {
            const double v = number(a);
            if (v != std::trunc(v) || std::fabs(v) > 9e15)
                throw Unknown{}; // %d of a fraction is an error in Delphi
            const qint64 whole = qint64(v);
            if (kind == QLatin1Char('x'))
                piece = QString::number(quint64(whole), 16).toUpper();
            else
                piece = QString::number(std::llabs(whole));
            // The sign is put on after the zeros, so %.5d of -42 gives -00042. Hexadecimal shows
            // the 64-bit two's complement instead: -1 becomes sixteen F.
            if (hasPrecision && piece.size() < precision)
                piece = piece.rightJustified(precision, QLatin1Char('0'));
            if (whole < 0 && kind != QLatin1Char('x'))
                piece.prepend(QLatin1Char('-'));
        }
        if (piece.size() < width)
            piece = m.captured(1).isEmpty() ? piece.rightJustified(width) : piece.leftJustified(width);
        out += piece;
    }
    return Value::str(out);
}

// Looks an expression over before any data exists: what it names must be a built-in, a function
// the evaluator has with a fitting number of arguments, a report variable or (for aggregates) a band.
class Checker {
public:
    explicit Checker(const Report& report) {
        for (const auto& [name, expression] : report.variables())
            m_known.insert(name.toLower());
        // Must match the names Evaluator::name handles: one added there but not here would be
        // reported as undefined. They are stored in lower case because check looks them up that
        // way.
        for (const char* name : {"Page", "Page#", "TotalPages", "TotalPages#", "Line", "Line#", "Date",
                                 "Time", "Now", "True", "False"})
            m_known.insert(QString::fromLatin1(name).toLower());
        for (const Page& page : report.pages)
            for (const Band& band : page.bands)
                m_bands.insert(band.name.toLower());
    }

    // Empty when the expression is fine, else what is wrong with it.
    QString problem(const QString& expression, bool valueKnown) {
        // True for the conditions of highlights, where ValueContext supplies <Value>.
        m_valueKnown = valueKnown;
        try {
            const NodePtr tree = Parser(expression).parseAll();
            return check(*tree);
        } catch (const Unknown&) {
            return QStringLiteral("无法识别");
        }
    }

private:
    // Walks the tree depth-first and returns the first problem found. Neither field names nor
    // kinds of values are checked, so an expression that passes can still fail on its data, as 1 /
    // x does when x is 0.
    QString check(const Node& n) {
        if (n.op == Op::Name) {
            const QString name = n.a.toLower();
            if (m_known.contains(name) || (m_valueKnown && name == QLatin1String("value")))
                return {};
            return QStringLiteral("用到未定义的名称 %1").arg(n.a);
        }
        if (n.op == Op::Call) {
            const auto* b = Evaluator::builtin(n.a);
            const int count = int(n.args.size());
            if (!b)
                return QStringLiteral("用到不支持的函数 %1").arg(n.a);
            if (count < b->minArgs || count > b->maxArgs)
                return QStringLiteral("调用 %1 的参数个数不对").arg(n.a);
        }
        if (n.op == Op::Array)
            return QStringLiteral("无法识别");
        const bool aggregate =
            n.op == Op::Call &&
            (QStringList{"SUM", "COUNT", "AVG", "MIN", "MAX"}.contains(n.a, Qt::CaseInsensitive));
        for (const auto& arg : n.args) {
            // A band's name would count as undefined anywhere else, so inside an aggregate it is
            // passed over before check sees it.
            if (aggregate && arg->op == Op::Name && m_bands.contains(arg->a.toLower()))
                continue;
            // Format's argument list is the one place a list may stand.
            const bool list = n.op == Op::Call && arg->op == Op::Array &&
                              n.a.compare(QLatin1String("Format"), Qt::CaseInsensitive) == 0;
            QString found;
            if (list) {
                for (const auto& item : arg->args)
                    if (found.isEmpty())
                        found = check(*item);
            } else {
                found = check(*arg);
            }
            if (!found.isEmpty())
                return found;
        }
        return {};
    }

    QSet<QString> m_known; // lower case
    QSet<QString> m_bands; // lower case
    bool m_valueKnown = false;
};

} // namespace

// Writes result only on success, since a failure throws before the assignment. The text is parsed
// anew at each call; for a condition tested repeatedly, Condition keeps the tree.
bool EvaluateExpression(const QString& expression, const ExpressionContext& context, QString* result) {
    try {
        const NodePtr tree = Parser(expression).parseAll();
        *result = Evaluator(context, 0).eval(*tree).toText();
        return true;
    } catch (const Unknown&) {
        return false;
    }
}

// Wraps Node, which lives in the unnamed namespace, in a type the class can declare without
// knowing it.
struct Condition::Tree {
    NodePtr root;
};

// A text that does not parse, an empty one included, leaves m_tree empty, and holds then answers
// false.
Condition::Condition(const QString& expression) {
    try {
        auto tree = std::make_shared<Tree>();
        tree->root = Parser(expression).parseAll();
        m_tree = std::move(tree);
    } catch (const Unknown&) {
        m_tree.reset();
    }
}

// A condition that fails while being evaluated counts as not met. When value is given it answers
// for <Value>; with a null pointer that name is looked up like any other.
bool Condition::holds(const ExpressionContext& context, const QString* value) const {
    if (!m_tree)
        return false;
    try {
        if (value) {
            const ValueContext withValue(context, *value);
            return Evaluator(withValue, 0).eval(*m_tree->root).toBool();
        }
        return Evaluator(context, 0).eval(*m_tree->root).toBool();
    } catch (const Unknown&) {
        return false;
    }
}

bool EvaluateCondition(const QString& expression, const ExpressionContext& context, const QString* value) {
    return Condition(expression).holds(context, value);
}

// Visits the variables, then for each page its objects, its tables and its bands with their
// filter, condition, objects and tables. The flag says whether <Value> may be used, which holds
// for highlight conditions only. Empty texts can be visited too, so a visitor has to cope with
// them.
void ForEachExpression(const Report& report, const ExpressionVisitor& visit) {
    auto visitObject = [&](const ReportObject& o) {
        if (o.kind == ObjectKind::Memo && o.allowExpressions)
            for (const QString& expression : BracketExpressions(o.text))
                visit(o.name, expression, false);
        if (o.kind == ObjectKind::Barcode)
            visit(o.name, o.expression, false);
        for (const Highlight& h : o.highlights())
            visit(o.name, h.condition, true);
    };
    // Table cells are memos too, kept as read until the pages are built.
    auto visitTables = [&](const QList<XmlElement>& elements, const FontSpec& font) {
        for (const XmlElement& e : elements) {
            if (e.name != QLatin1String("TfrxTableObject"))
                continue;
            try {
                for (const ReportObject& cell : TableCells(e, font).cells)
                    visitObject(cell);
            } catch (const EReportError&) {
                // A table the reader cannot follow is reported when the pages are built.
            }
        }
    };
    for (const auto& [name, expression] : report.variables())
        visit(name, expression, false);
    for (const Page& page : report.pages) {
        for (const ReportObject& o : page.objects)
            visitObject(o);
        visitTables(page.extraElements, page.font);
        for (const Band& band : page.bands) {
            visit(band.name, band.filter(), false);
            // A condition with a bracket is passed over: the parser would take [ for the start of
            // a list, which may stand only in Format.
            if (!band.condition.contains(QLatin1Char('[')))
                visit(band.name, band.condition, false);
            for (const ReportObject& o : band.objects)
                visitObject(o);
            visitTables(band.extraElements, band.font);
        }
    }
}

// True when some expression does more with the page count than print it, as TotalPages# - 1 does.
// TotalPages# or <TotalPages#> alone does not count, since Evaluator::name can print its marker.
// The visitor cannot stop the walk, so needs guards its first true against later expressions.
bool NeedsPageTotals(const Report& report) {
    bool needs = false;
    ForEachExpression(report, [&](const QString&, const QString& expression, bool) {
        if (needs || !expression.contains(QLatin1String("TotalPages"), Qt::CaseInsensitive))
            return;
        QString name = expression.trimmed();
        if (name.startsWith(QLatin1Char('<')) && name.endsWith(QLatin1Char('>')))
            name = name.mid(1, name.size() - 2).trimmed();
        // Alone, the count is filled in where it was printed once the pages are counted.
        needs = name.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) != 0 &&
                name.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) != 0;
    });
    return needs;
}

// Each text is judged once, however many objects use it, and its warning names the first owner
// met. With 23 faulty texts the list holds 20 warnings and a last line that counts the other 3.
QStringList ExpressionWarnings(const Report& report) {
    constexpr int kMaxWarnings = 20; // a template full of script is told about, not listed whole
    Checker checker(report);
    QStringList warnings;
    QSet<QString> seen;
    int more = 0;
    ForEachExpression(report, [&](const QString& owner, const QString& expression, bool valueKnown) {
        const QString trimmed = expression.trimmed();
        if (trimmed.isEmpty() || seen.contains(trimmed))
            return;
        seen.insert(trimmed);
        const QString problem = checker.problem(trimmed, valueKnown);
        if (problem.isEmpty())
            return;
        if (warnings.size() < kMaxWarnings)
            warnings.append(QStringLiteral("%1 的表达式 [%2] %3，打印时留空。").arg(owner, trimmed, problem));
        else
            ++more;
    });
    if (more > 0)
        warnings.append(QStringLiteral("另有 %1 个表达式无法计算，打印时留空。").arg(more));
    return warnings;
}

} // namespace report
