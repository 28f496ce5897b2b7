#pragma once
// An amount of money in whole cents, the one money type of the editor, the store, printing and statistics.
#include "values/MoneyText.h"

#include <QString>
#include <QtGlobal>

#include <compare>
#include <optional>

class Money {
public:
    // Eighteen digits: far beyond any receipt, and every amount up to it is exact in cents.
    static constexpr qint64 kMaxCents = 999'999'999'999'999'999;

    constexpr Money() = default;
    // Throws EConvertError beyond ±kMaxCents.
    static Money fromCents(qint64 cents);
    // Rounded to whole cents from the exact double value, an exact half cent away from zero, as the money
    // text and the capitals round (2.675 is 2.67499… and gives 2.67; 0.125 gives 0.13). Throws
    // EConvertError for NaN, infinities and amounts beyond ±kMaxCents.
    static Money fromDouble(double amount);
    // The same, with nothing instead of the error.
    static std::optional<Money> tryFromDouble(double amount);
    // The clerk's text: a decimal number with "." as the point, blanks around it allowed, its double value
    // rounded as fromDouble. Throws EConvertError naming a text that is no number (also "" and ".").
    static Money parse(const QString& text);

    constexpr qint64 cents() const { return m_cents; }
    // The double nearest to the amount: the value the money text reads as, and the value a REAL
    // column stores from it.
    double toDouble() const;
    // Fixed point with exactly two decimals, "." as the point, "-" in front of a negative amount
    // ("360.00", "-12.50"): the grid's, the print data source's and the stored text.
    QString text() const;
    // Every digit with its unit ("叁佰陆拾零元零角零分"), "负" in front of a negative amount.
    QString capitals() const;
    QString capitals(MyHelper::CapitalsForm form) const;

    // Sums and differences beyond ±kMaxCents throw EConvertError.
    Money operator+(Money other) const;
    Money operator-(Money other) const;
    Money operator-() const { return Money(-m_cents); }
    Money& operator+=(Money other) { return *this = *this + other; }
    Money& operator-=(Money other) { return *this = *this - other; }
    constexpr auto operator<=>(const Money&) const = default;

private:
    constexpr explicit Money(qint64 cents) : m_cents(cents) {}
    qint64 m_cents = 0;
};
