/*
 * Turns doubles, typed text and cent counts into whole cents and back into text, doubles and
 * capitals. Typed text becomes a double first, and a double is rounded by MoneyText, whose digits
 * are then read as cents. The private constructor checks nothing, so each function here tests the
 * range before calling it.
 */
#include "values/Money.h"

#include "core/AppErrors.h"
#include "values/MoneyText.h"
#include "values/TextConversion.h"

#include <cmath>

namespace {

QString tooLarge(const QString& amount) {
    return QStringLiteral("金额“%1”超出了可以记账的范围").arg(amount);
}

bool fits(qint64 cents) {
    return cents >= -Money::kMaxCents && cents <= Money::kMaxCents;
}

} // namespace

Money Money::fromCents(qint64 cents) {
    if (!fits(cents))
        throw EConvertError(tooLarge(QString::number(cents) + QStringLiteral(" 分")));
    return Money(cents);
}

std::optional<Money> Money::tryFromDouble(double amount) {
    if (!std::isfinite(amount))
        return std::nullopt;
    // The money text carries the rounding; its digits, point taken out, are the cents.
    QString text = MyHelper::MoneyText(amount);
    // Two decimals are always present, so the point is third from the end: "-12.50" becomes
    // "-1250".
    text.remove(text.size() - 3, 1);
    const bool negative = text.startsWith(QLatin1Char('-'));
    // Eighteen digits is exactly kMaxCents, so the length alone tests the range and toLongLong
    // cannot overflow.
    if (text.size() - (negative ? 1 : 0) > 18)
        return std::nullopt;
    return Money(text.toLongLong());
}

Money Money::fromDouble(double amount) {
    if (const std::optional<Money> money = tryFromDouble(amount))
        return *money;
    throw EConvertError(tooLarge(QString::number(amount, 'g', 17)));
}

Money Money::parse(const QString& text) {
    return fromDouble(TextConversion::StrToFloat(text));
}

double Money::toDouble() const {
    // Both are exact below 2^53 and the division rounds once, as reading the decimal text does; above
    // that the text is read instead.
    constexpr qint64 exact = qint64(1) << 53;
    if (m_cents > -exact && m_cents < exact)
        return double(m_cents) / 100.0;
    return text().toDouble();
}

QString Money::text() const {
    // Negating as unsigned is defined for every qint64, even the lowest.
    const quint64 magnitude = m_cents < 0 ? quint64(0) - quint64(m_cents) : quint64(m_cents);
    const quint64 fraction = magnitude % 100;
    // The sign comes from m_cents because the whole part can be zero: -5 gives "-0.05".
    QString result = m_cents < 0 ? QStringLiteral("-") : QString();
    result += QString::number(magnitude / 100) + QLatin1Char('.') + QLatin1Char(char('0' + fraction / 10)) +
              QLatin1Char(char('0' + fraction % 10));
    return result;
}

QString Money::capitals() const {
    // Zero cents has no minus in text(), which matters because MoneyTextToCapitals rejects a
    // negative zero.
    return MyHelper::MoneyTextToCapitals(text());
}

QString Money::capitals(MyHelper::CapitalsForm form) const {
    return MyHelper::MoneyTextToCapitals(text(), form);
}

Money Money::operator+(Money other) const {
    const qint64 sum = m_cents + other.m_cents; // both within ±kMaxCents: no overflow
    if (!fits(sum))
        throw EConvertError(tooLarge(text() + QStringLiteral(" + ") + other.text()));
    return Money(sum);
}

Money Money::operator-(Money other) const {
    // At most twice kMaxCents in size, about 2e18, which qint64 holds.
    const qint64 difference = m_cents - other.m_cents;
    if (!fits(difference))
        throw EConvertError(tooLarge(text() + QStringLiteral(" - ") + other.text()));
    return Money(difference);
}
