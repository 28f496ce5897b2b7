#pragma once
// The expressions a template may hold inside square brackets, evaluated without any script:
// field references, report variables, numbers and quoted texts, + - * / with brackets, text
// joins, comparisons, and/or/not, IIF, FormatFloat, FormatDateTime and the aggregates SUM,
// COUNT, AVG, MIN and MAX over the rows a data band printed. Anything else makes the evaluation
// fail, and the caller then leaves the expression on paper as written.
#include "report/ReportData.h"

#include <QString>

namespace report {

// Evaluates `expression` (without its brackets) into its printed text; false when it uses a
// name, function or syntax the evaluator does not know.
bool EvaluateExpression(const QString& expression, const ExpressionContext& context, QString* result);

} // namespace report
