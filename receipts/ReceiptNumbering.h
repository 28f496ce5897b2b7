#pragma once
// Receipt numbers: custom prefix + optional "yyMMdd" date part + running number with leading zeros,
// all three read from section Main of the configuration at every call. When the desks share a
// PostgreSQL server the running number lives in the database instead (one counter for every desk;
// until a desk first saves it starts from that desk's own setting), read and advanced inside the saving
// transaction when one is given.
#include <QDate>
#include <QString>

namespace ADOHelper {
class Transaction;
}

namespace ReceiptNumbering {

// The number the next receipt gets, with today's date part. Throws EConvertError when
// ReceiptNOPreDate is no Boolean text (empty included).
QString GetReceiptNO(ADOHelper::Transaction* in = nullptr);
// The same on a given day.
QString GetReceiptNO(const QDate& today, ADOHelper::Transaction* in = nullptr);

// Stores the running number plus one, keeping at least its width ("0099" -> "0100", "999" -> "1000").
// Throws EConvertError, leaving the counter unchanged, when it is not a run of decimal digits or the
// next number would exceed 2147483647, and EFileError when Config.ini cannot be written (EDatabaseError
// when the server's counter cannot).
void AdvanceReceiptNO(ADOHelper::Transaction* in = nullptr);

// Whether a running number can be advanced: decimal digits only, below 2147483647.
bool IsCountableBeginNum(const QString& text);

// The running number as stored, and storing a new one (the receipt-number window); false when it could
// not be stored.
QString ReadBeginNum(ADOHelper::Transaction* in = nullptr);
bool WriteBeginNum(const QString& value, ADOHelper::Transaction* in = nullptr);

// The date part as it appears in a number.
QString DatePart(const QDate& day);

// Whether ReceiptNOPreDate switches the date part on; throws EConvertError like GetReceiptNO.
bool IsDatePartOn();

// Boolean text: a number is true when not zero; else "True"/"False" in any letter case.
// Anything else, the empty text included, throws EConvertError.
bool StrToBool(const QString& text);

} // namespace ReceiptNumbering
