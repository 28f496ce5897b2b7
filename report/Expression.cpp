#include "report/Expression.h"

#include "data/SystemFormats.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <memory>
#include <vector>

namespace report {

namespace {

// A value while an expression is evaluated. Texts from data fields and variables have no kind of
// their own: they count as numbers where they read as one, a quoted text never does.
struct Value {
    enum Kind { Number, Text, Untyped, Boolean } kind = Untyped;
    double number = 0;
    QString text;
    bool truth = false;

    static Value num(double v) { return {Number, v, {}, false}; }
    static Value str(const QString& s, Kind k = Text) { return {k, 0, s, false}; }
    static Value boolean(bool b) { return {Boolean, 0, {}, b}; }

    bool toNumber(double* v) const {
        if (kind == Number) {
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
    bool numeric() const {
        double v;
        return kind == Number || (kind == Untyped && toNumber(&v));
    }
    QString toText() const {
        switch (kind) {
        case Number:
            if (std::fabs(number) < 1e15 && number == std::floor(number))
                return QString::number(qint64(number));
            return QString::number(number, 'g', 15);
        case Boolean:
            return truth ? QStringLiteral("True") : QStringLiteral("False");
        default:
            return text;
        }
    }
    bool toBool() const {
        if (kind == Boolean)
            return truth;
        double v;
        if (toNumber(&v))
            return v != 0;
        return text.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    }
};

struct Unknown {}; // thrown for anything the evaluator does not understand

enum class Op { Literal, Field, Name, Call, Neg, Not, Add, Sub, Mul, Div, Eq, Ne, Lt, Gt, Le, Ge, And, Or };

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

class Parser {
public:
    explicit Parser(const QString& text) : m_s(text) {}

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
    NodePtr parseNot() {
        if (word(QLatin1String("not")))
            return make(Op::Not, parseNot());
        return parseCompare();
    }
    NodePtr parseCompare() {
        NodePtr l = parseAdd();
        static const std::pair<const char*, Op> ops[] = {{"<>", Op::Ne}, {"<=", Op::Le}, {">=", Op::Ge},
                                                         {"=", Op::Eq},  {"<", Op::Lt},  {">", Op::Gt}};
        for (const auto& [token, op] : ops)
            if (take(QLatin1String(token)))
                return make(op, std::move(l), parseAdd());
        return l;
    }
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
            else
                return l;
        }
    }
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

// A data set's fields read from one given row, for the aggregates.
class RowContext : public ExpressionContext {
public:
    RowContext(const ExpressionContext& base, const DataSource* source, int row)
        : m_base(base), m_source(source), m_row(row) {}
    bool fieldValue(const QString& dataSet, const QString& field, QString* value) const override {
        if (dataSet.compare(m_source->name(), Qt::CaseInsensitive) != 0)
            return m_base.fieldValue(dataSet, field, value);
        *value = m_source->value(m_row, m_source->fieldIndex(field));
        return true;
    }
    int pageNumber() const override { return m_base.pageNumber(); }
    int totalPages() const override { return m_base.totalPages(); }
    int lineNumber() const override { return m_row + 1; }
    QDateTime now() const override { return m_base.now(); }
    bool variableExpression(const QString& name, QString* expression) const override {
        return m_base.variableExpression(name, expression);
    }

private:
    const ExpressionContext& m_base;
    const DataSource* m_source;
    int m_row;
};

constexpr int kMaxDepth = 16; // variables naming variables

class Evaluator {
public:
    Evaluator(const ExpressionContext& context, int depth) : m_context(context), m_depth(depth) {}

    Value eval(const Node& n) {
        switch (n.op) {
        case Op::Literal:
            return n.value;
        case Op::Field: {
            QString value;
            m_context.fieldValue(n.a, n.b, &value);
            return Value::str(value, Value::Untyped);
        }
        case Op::Name:
            return name(n.a);
        case Op::Call:
            return call(n);
        case Op::Neg:
            return Value::num(-number(*n.args[0]));
        case Op::Not:
            return Value::boolean(!eval(*n.args[0]).toBool());
        case Op::And:
            return Value::boolean(eval(*n.args[0]).toBool() && eval(*n.args[1]).toBool());
        case Op::Or:
            return Value::boolean(eval(*n.args[0]).toBool() || eval(*n.args[1]).toBool());
        case Op::Add: {
            const Value l = eval(*n.args[0]), r = eval(*n.args[1]);
            double a, b;
            if (l.kind != Value::Text && r.kind != Value::Text && l.toNumber(&a) && r.toNumber(&b))
                return Value::num(a + b);
            return Value::str(l.toText() + r.toText());
        }
        case Op::Sub:
            return Value::num(number(*n.args[0]) - number(*n.args[1]));
        case Op::Mul:
            return Value::num(number(*n.args[0]) * number(*n.args[1]));
        case Op::Div: {
            const double a = number(*n.args[0]), b = number(*n.args[1]);
            if (b == 0)
                throw Unknown{}; // a division by zero prints as written rather than as "inf"
            return Value::num(a / b);
        }
        default:
            return compare(n);
        }
    }

private:
    // An operand of - * /: an empty field counts as nothing rather than stopping the sum.
    double number(const Node& n) {
        const Value value = eval(n);
        double v;
        if (value.toNumber(&v))
            return v;
        if (value.kind == Value::Untyped && value.text.trimmed().isEmpty())
            return 0;
        throw Unknown{};
    }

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

    Value name(const QString& name) {
        if (is(name, "Page#"))
            return Value::num(m_context.pageNumber());
        if (is(name, "TotalPages#")) {
            const int total = m_context.totalPages();
            return total > 0 ? Value::num(total) : Value::str(QString(QChar(kTotalPagesMarker)));
        }
        if (is(name, "Line#"))
            return Value::num(m_context.lineNumber());
        if (is(name, "Date"))
            return Value::str(m_context.now().date().toString(SystemFormats::kShortDate), Value::Untyped);
        if (is(name, "Time"))
            return Value::str(m_context.now().time().toString(SystemFormats::kLongTime), Value::Untyped);
        if (is(name, "Now"))
            return Value::str(m_context.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                              Value::Untyped);
        if (is(name, "True") || is(name, "False"))
            return Value::boolean(is(name, "True"));
        QString expression;
        if (m_depth < kMaxDepth && m_context.variableExpression(name, &expression)) {
            if (expression.trimmed().isEmpty())
                return Value::str(QString(), Value::Untyped);
            Evaluator inner(m_context, m_depth + 1);
            Value v = inner.eval(*Parser(expression).parseAll());
            if (v.kind == Value::Text)
                v.kind = Value::Untyped;
            return v;
        }
        throw Unknown{};
    }

    Value call(const Node& n) {
        const QString& f = n.a;
        const auto count = n.args.size();
        if (is(f, "IIF") && count == 3)
            return eval(*n.args[eval(*n.args[0]).toBool() ? 1 : 2]);
        if (is(f, "FormatFloat") && count == 2) {
            const QString format = eval(*n.args[0]).toText();
            const QString value = Value::num(number(*n.args[1])).toText();
            return Value::str(FormatValue(value, DisplayFormat{DisplayKind::Numeric, format}));
        }
        if (is(f, "FormatDateTime") && count == 2) {
            const QString format = eval(*n.args[0]).toText();
            const QString value = eval(*n.args[1]).toText();
            const QString text = FormatValue(value, DisplayFormat{DisplayKind::DateTime, format});
            if (text == value && !value.isEmpty() && value != format)
                throw Unknown{}; // not a date
            return Value::str(text);
        }
        for (const char* aggregate : {"SUM", "COUNT", "AVG", "MIN", "MAX"})
            if (is(f, aggregate))
                return this->aggregate(n);
        throw Unknown{};
    }

    // SUM(expression[, DataBand]) and the like; COUNT(DataBand) counts the band's rows.
    Value aggregate(const Node& n) {
        const bool isCount = is(n.a, "COUNT");
        const Node* expression = nullptr;
        QString band;
        const auto count = n.args.size();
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
        int first = 0, last = -1;
        if (!m_context.aggregateRows(band, &source, &first, &last) || !source)
            throw Unknown{};
        if (isCount)
            return Value::num(std::max(0, last - first + 1));
        double sum = 0, minimum = 0, maximum = 0;
        int rows = 0;
        for (int row = first; row <= last; ++row) {
            RowContext rowContext(m_context, source, row);
            Evaluator inner(rowContext, m_depth);
            const Value v = inner.eval(*expression);
            double x;
            if (!v.toNumber(&x)) {
                if (v.toText().trimmed().isEmpty())
                    continue; // an empty amount is no value, not a zero
                throw Unknown{};
            }
            ++rows;
            sum += x;
            minimum = rows == 1 ? x : std::min(minimum, x);
            maximum = rows == 1 ? x : std::max(maximum, x);
        }
        if (is(n.a, "SUM"))
            return Value::num(sum);
        if (rows == 0)
            return Value::num(0);
        if (is(n.a, "AVG"))
            return Value::num(sum / rows);
        return Value::num(is(n.a, "MIN") ? minimum : maximum);
    }

    const ExpressionContext& m_context;
    int m_depth;
};

} // namespace

bool EvaluateExpression(const QString& expression, const ExpressionContext& context, QString* result) {
    try {
        const NodePtr tree = Parser(expression).parseAll();
        *result = Evaluator(context, 0).eval(*tree).toText();
        return true;
    } catch (const Unknown&) {
        return false;
    }
}

} // namespace report
