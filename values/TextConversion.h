#pragma once
// Texts turned into numbers and dates the way the editor reads its fields: a text that is no number or
// date throws EConvertError naming it, which ends the running handler at the general error display.
#include <QDateTime>
#include <QString>
#include <optional>

namespace TextConversion {

// A decimal number with "." as the point; blanks around it are allowed. "" and "." are no numbers.
double StrToFloat(const QString& text);

// A date-and-time text in the system's format: "yyyy-MM-dd HH:mm:ss", or the date alone for midnight
// (as the database reads midnight back); "yyyy-MM-dd HH:mm" is taken too.
QDateTime StrToDateTime(const QString& text);

// The text as one line: every control character (tab, line breaks, the C0 and C1 codes) and the line
// and paragraph separators become a blank each, so a pasted "黄磊\t138…\n第二行" keeps its words.
QString OneLine(const QString& text);

// A pasted or typed amount as the clerk means it: blanks around it trimmed, full-width digits, point
// and blanks folded to their ASCII forms, one trailing "元" or "￥" dropped. The digits-and-one-point
// text that is left ("258.50"), or nothing when anything else remains (a sign, letters, a second point).
std::optional<QString> AmountText(const QString& text);

} // namespace TextConversion
