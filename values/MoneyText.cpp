#include "values/MoneyText.h"

#include "core/AppErrors.h"

#include <QList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace MyHelper {

namespace {

// |amount| as "digits.dd" and whether the rounded amount is below zero.
struct Rounded {
    std::string magnitude;
    bool negative = false;
};

Rounded roundToCents(double amount) {
    if (!std::isfinite(amount))
        throw EConvertError(QStringLiteral("'%1' 不是有效的金额").arg(amount));
    const double magnitude = std::fabs(amount);
    Rounded result;
    // An exact half cent needs a value with 25 in the numerator over 200, so only odd multiples of 1/8
    // are ties. std::to_chars rounds those to even; the receipt rounds them away from zero.
    const double eighths = magnitude * 8.0;
    if (eighths < 0x1p53 && std::floor(eighths) == eighths && std::fmod(eighths, 2.0) == 1.0) {
        const auto odd = static_cast<std::uint64_t>(eighths);
        const std::uint64_t cents = (25 * odd + 1) / 2; // 12.5 * odd, rounded up
        const std::uint64_t fraction = cents % 100;
        result.magnitude =
            std::to_string(cents / 100) + '.' + char('0' + fraction / 10) + char('0' + fraction % 10);
    } else {
        char buffer[400]; // the largest double has 309 integer digits
        const auto written =
            std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, 2);
        result.magnitude.assign(buffer, written.ptr);
    }
    result.negative = amount < 0 && result.magnitude != "0.00";
    return result;
}

} // namespace

QString MoneyText(double amount) {
    const Rounded rounded = roundToCents(amount);
    return QString::fromStdString((rounded.negative ? "-" : "") + rounded.magnitude);
}

namespace {

// Every digit of "digits.dd" with its unit, "负" in front when negative.
QString capitalsOf(std::string_view magnitude, bool negative) {
    static const char16_t digits[] = u"零壹贰叁肆伍陆柒捌玖";
    // Position -2 (fen) to 11; every higher position repeats the last unit. Position 9 is the everyday 十.
    static const char16_t units[] = u"分角元拾佰仟万拾佰仟亿十佰仟";
    constexpr int lastUnit = 13;

    QString result;
    result.reserve(2 * int(magnitude.size()) + 1);
    int index = 0; // unit index of the current digit, counted from the fen digit
    for (auto it = magnitude.rbegin(); it != magnitude.rend(); ++it) {
        if (*it == '.')
            continue;
        result.prepend(QChar(units[std::min(index, lastUnit)]));
        result.prepend(QChar(digits[*it - '0']));
        ++index;
    }
    if (negative)
        result.prepend(QStringLiteral("负"));
    return result;
}

bool isMoneyMagnitude(std::string_view text) {
    if (text.size() < 4 || text[text.size() - 3] != '.')
        return false;
    const size_t point = text.size() - 3;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != point && (text[i] < '0' || text[i] > '9'))
            return false;
    return true;
}

} // namespace

QString MoneyToCapitals(double amount) {
    const Rounded rounded = roundToCents(amount);
    return capitalsOf(rounded.magnitude, rounded.negative);
}

QString MoneyTextToCapitals(const QString& moneyText) {
    const std::string text = moneyText.toStdString();
    const bool negative = text.starts_with('-');
    const std::string_view magnitude = std::string_view(text).substr(negative ? 1 : 0);
    if (!isMoneyMagnitude(magnitude) || (negative && magnitude.find_first_not_of("0.") == magnitude.npos))
        throw EConvertError(QStringLiteral("'%1' 不是有效的金额").arg(moneyText));
    return capitalsOf(magnitude, negative);
}

QString CapitalAt(const QString& text, int k) {
    if (k < 1)
        return {};
    const QList<uint> characters = text.toUcs4();
    const qsizetype length = characters.size();
    if (k <= length) {
        const char32_t character = characters[length - k];
        return QString::fromUcs4(&character, 1);
    }
    if (k == length + 1)
        return QString(QChar(0xFFE5)); // ￥
    return {};
}

} // namespace MyHelper
