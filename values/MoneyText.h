#pragma once
// Amounts as figures and as Chinese capital numerals. Pure functions: no window, no database, no settings.
#include <QString>

namespace MyHelper {

// How a capitals text writes an amount: every digit with its unit, zeros included (the receipt's own
// form), or as accountants write it on a cheque (AccountingCapitals below). Stored by its number.
enum class CapitalsForm { EveryDigit = 0, Accounting = 1 };

// The amount in fixed point with exactly two decimals ("360.00", "-12.50", "0.13"), "." as the point,
// no separators. Rounded from the exact double value, an exact half cent away from zero; an amount
// that rounds to zero carries no sign. Throws EConvertError for NaN and infinities.
QString MoneyText(double amount);

// Every digit of the two-decimal amount with its unit, zeros included ("叁佰陆拾零元零角零分"), "负" in
// front of a negative amount. Rounded like MoneyText. Throws EConvertError for NaN and infinities.
QString MoneyToCapitals(double amount);

// The capitals of a money text as MoneyText writes it (digits, one "." before two decimals, "-" in front
// of a non-zero amount). Throws EConvertError for any other text.
QString MoneyTextToCapitals(const QString& moneyText);

// The same in the chosen form. Rounded and signed alike, and with the same errors.
QString MoneyToCapitals(double amount, CapitalsForm form);
QString MoneyTextToCapitals(const QString& moneyText, CapitalsForm form);

// The k-th character counted from the end of text (k = 1 is the last), "￥" for the place just before
// the first character, empty beyond that or for k < 1.
QString CapitalAt(const QString& text, int k);

} // namespace MyHelper
