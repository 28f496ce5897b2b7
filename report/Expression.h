#pragma once
// The expressions a template may hold inside square brackets, evaluated without any script:
// field references, report variables, numbers and quoted texts, + - * / with brackets, text
// joins, comparisons, and/or/not, the Delphi functions templates use on texts, numbers and dates
// (Copy, Pos, Format, Round, EncodeDate, IncMonth, IIF, FormatFloat, …) and the aggregates SUM,
// COUNT, AVG, MIN and MAX over the rows a data band printed. Anything else makes the evaluation
// fail; the caller prints nothing for it, and ExpressionWarnings names it when the template loads.
#include "report/ReportData.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace report {

// Evaluates `expression` (without its brackets) into its printed text; false when it uses a
// name, function or syntax the evaluator does not know.
bool EvaluateExpression(const QString& expression, const ExpressionContext& context, QString* result);
// Evaluates `expression` as a condition (a band's Filter, a highlight's Condition, where <Value>
// stands for `*value`); false also when it cannot be evaluated.
bool EvaluateCondition(const QString& expression, const ExpressionContext& context,
                       const QString* value = nullptr);

// A condition parsed once, for one evaluated row after row (a Filter, a highlight).
class Condition {
public:
    explicit Condition(const QString& expression);
    // As EvaluateCondition: false also when it cannot be evaluated.
    bool holds(const ExpressionContext& context, const QString* value = nullptr) const;

private:
    struct Tree;
    std::shared_ptr<const Tree> m_tree; // null when the expression cannot be read
};

// What the template's expressions use that the evaluator does not know (script calls, unknown
// functions and names, broken syntax), one warning per expression, for the load warnings.
QStringList ExpressionWarnings(const Report& report);

// Calls `visit` with each expression a template holds (memo brackets, barcode data, highlight
// conditions with `valueKnown`, filters, group conditions, report variables) and its owner's name.
using ExpressionVisitor =
    std::function<void(const QString& owner, const QString& expression, bool valueKnown)>;
void ForEachExpression(const Report& report, const ExpressionVisitor& visit);

// Whether an expression computes with [TotalPages#] (a sum, a comparison, a join) rather than
// printing it alone: such a template is built twice, the second time with the page counts known.
bool NeedsPageTotals(const Report& report);

} // namespace report
