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

namespace report {

// Evaluates `expression` (without its brackets) into its printed text; false when it uses a
// name, function or syntax the evaluator does not know.
bool EvaluateExpression(const QString& expression, const ExpressionContext& context, QString* result);
// Evaluates `expression` as a condition (a band's Filter, a highlight's Condition, where <Value>
// stands for `*value`); false also when it cannot be evaluated.
bool EvaluateCondition(const QString& expression, const ExpressionContext& context,
                       const QString* value = nullptr);

// What the template's expressions use that the evaluator does not know (script calls, unknown
// functions and names, broken syntax), one warning per expression, for the load warnings.
QStringList ExpressionWarnings(const Report& report);

} // namespace report
