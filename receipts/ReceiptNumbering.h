#pragma once
// Receipt numbers: custom prefix + optional "yyMMdd" date part + running number with leading zeros,
// all three read from section Main of the configuration at every call.
#include <QDate>
#include <QString>

namespace ReceiptNumbering {

// The number the next receipt gets, with today's date part. Throws EConvertError when
// ReceiptNOPreDate is no Boolean text (empty included).
QString GetReceiptNO();
// The same on a given day.
QString GetReceiptNO(const QDate& today);

// Stores the running number plus one, keeping at least its width ("0099" -> "0100", "999" -> "1000").
// Throws EConvertError, leaving the counter unchanged, when it is not a run of decimal digits or the
// next number would exceed 2147483647, and EFileError when Config.ini cannot be written.
void AdvanceReceiptNO();

// The date part as it appears in a number.
QString DatePart(const QDate& day);

// Whether ReceiptNOPreDate switches the date part on; throws EConvertError like GetReceiptNO.
bool IsDatePartOn();

// Boolean text: a number is true when not zero; else "True"/"False" in any letter case.
// Anything else, the empty text included, throws EConvertError.
bool StrToBool(const QString& text);

} // namespace ReceiptNumbering
