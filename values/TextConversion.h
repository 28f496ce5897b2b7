#pragma once
// Texts turned into numbers and dates the way the editor reads its fields: a text that is no number or
// date throws EConvertError naming it, which ends the running handler at the general error display.
#include <QDateTime>
#include <QString>

namespace TextConversion {

// A decimal number with "." as the point; blanks around it are allowed. "" and "." are no numbers.
double StrToFloat(const QString& text);

// A date-and-time text in the system's format: "yyyy-MM-dd HH:mm:ss", or the date alone for midnight
// (as the database reads midnight back); "yyyy-MM-dd HH:mm" is taken too.
QDateTime StrToDateTime(const QString& text);

} // namespace TextConversion
