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

// The capital of each decimal digit.
constexpr char16_t kDigits[] = u"零壹贰叁肆伍陆柒捌玖";

QChar digitCapital(char digit) {
    return QChar(kDigits[digit - '0']);
}

// Every digit of "digits.dd" with its unit, "负" in front when negative.
QString capitalsOf(std::string_view magnitude, bool negative) {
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
        result.prepend(digitCapital(*it));
        ++index;
    }
    if (negative)
        result.prepend(QStringLiteral("负"));
    return result;
}

// The integer digits (no leading zero, at least one digit) as read aloud: one 零 for a run of zeros
// between digits, none for zeros at the end of a section. Above 万 and 亿 the lower part is written after
// the section's unit, with 零 when it does not start at the section's highest place (壹万零伍佰,
// 壹拾万壹仟, 壹亿零壹万).
QString integerWords(std::string_view digits) {
    static const char16_t placeUnits[] = u"拾佰仟"; // places 1 to 3 of a section of four
    size_t split = 0;
    QString sectionUnit;
    if (digits.size() > 8) {
        split = 8;
        sectionUnit = QStringLiteral("亿");
    } else if (digits.size() > 4) {
        split = 4;
        sectionUnit = QStringLiteral("万");
    }
    if (split != 0) {
        QString result = integerWords(digits.substr(0, digits.size() - split)) + sectionUnit;
        const std::string_view lower = digits.substr(digits.size() - split);
        const size_t first = lower.find_first_not_of('0');
        if (first == lower.npos)
            return result;
        if (first > 0)
            result += QStringLiteral("零");
        return result + integerWords(lower.substr(first));
    }
    QString result;
    bool zerosBefore = false;
    for (size_t i = 0; i < digits.size(); ++i) {
        const char digit = digits[i];
        if (digit == '0') {
            zerosBefore = true;
            continue;
        }
        if (zerosBefore)
            result += QStringLiteral("零");
        zerosBefore = false;
        result += digitCapital(digit);
        if (const size_t place = digits.size() - 1 - i; place > 0)
            result += QChar(placeUnits[place - 1]);
    }
    return result;
}

// "digits.dd" as accountants write it (the rules for filling in cheques and vouchers):
// - the yuan are read as a number is read aloud (integerWords), every 拾 with its digit (壹拾元, not 拾元);
// - 整 closes an amount of whole yuan (伍佰零肆元整) and nothing else: after 角 it is optional and left
//   out (壹拾元伍角), after 分 it is not written;
// - a zero jiao before a fen digit is written 零 after 元 (壹仟零伍元零伍分); zeros at the end of the
//   yuan before a jiao digit are left out, which the rules allow (壹仟陆佰捌拾元叁角贰分);
// - an amount below one yuan starts with its jiao or fen (伍角, 伍分); nothing at all is 零元整.
QString accountingCapitalsOf(std::string_view magnitude, bool negative) {
    const std::string_view integer = magnitude.substr(0, magnitude.size() - 3);
    const char jiao = magnitude[magnitude.size() - 2];
    const char fen = magnitude[magnitude.size() - 1];
    const size_t first = integer.find_first_not_of('0');

    QString result = negative ? QStringLiteral("负") : QString();
    if (first != integer.npos)
        result += integerWords(integer.substr(first)) + QStringLiteral("元");
    if (jiao == '0' && fen == '0')
        return result + (first == integer.npos ? QStringLiteral("零元整") : QStringLiteral("整"));
    if (jiao != '0')
        result += digitCapital(jiao) + QStringLiteral("角");
    else if (first != integer.npos)
        result += QStringLiteral("零");
    if (fen != '0')
        result += digitCapital(fen) + QStringLiteral("分");
    return result;
}

QString capitalsIn(CapitalsForm form, std::string_view magnitude, bool negative) {
    return form == CapitalsForm::Accounting ? accountingCapitalsOf(magnitude, negative)
                                            : capitalsOf(magnitude, negative);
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
    return MoneyToCapitals(amount, CapitalsForm::EveryDigit);
}

QString MoneyToCapitals(double amount, CapitalsForm form) {
    const Rounded rounded = roundToCents(amount);
    return capitalsIn(form, rounded.magnitude, rounded.negative);
}

QString MoneyTextToCapitals(const QString& moneyText) {
    return MoneyTextToCapitals(moneyText, CapitalsForm::EveryDigit);
}

QString MoneyTextToCapitals(const QString& moneyText, CapitalsForm form) {
    const std::string text = moneyText.toStdString();
    const bool negative = text.starts_with('-');
    const std::string_view magnitude = std::string_view(text).substr(negative ? 1 : 0);
    if (!isMoneyMagnitude(magnitude) || (negative && magnitude.find_first_not_of("0.") == magnitude.npos))
        throw EConvertError(QStringLiteral("'%1' 不是有效的金额").arg(moneyText));
    return capitalsIn(form, magnitude, negative);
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
