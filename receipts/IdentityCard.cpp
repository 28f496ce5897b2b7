/*
 * Judges identity numbers as typed and derives the forms in which they are stored and shown. Check
 * trims the text, picks the 15- or 18-character path by pattern and returns the first test that
 * fails, so the order of its tests decides which message Problem gives the clerk. Normalized uses
 * the same trimming and 18-character pattern, so both agree on what counts as such a number.
 */
#include "receipts/IdentityCard.h"

#include "app/GlobalHelper.h"

#include <QRegularExpression>
#include <array>

namespace IdentityCard {
namespace {

// The province-level areas of GB/T 2260, plus 83 of the residence permits for residents of Taiwan
// (those of Hong Kong and Macau residents carry 81 and 82).
bool knownProvince(int code) {
    return (code >= 11 && code <= 15) || (code >= 21 && code <= 23) || (code >= 31 && code <= 37) ||
           (code >= 41 && code <= 46) || (code >= 50 && code <= 54) || (code >= 61 && code <= 65) ||
           code == 71 || code == 81 || code == 82 || code == 83;
}

bool isEighteen(const QString& number) {
    static const QRegularExpression pattern(QStringLiteral("^\\d{17}[\\dXx]$"));
    return pattern.match(number).hasMatch();
}

bool isFifteen(const QString& number) {
    static const QRegularExpression pattern(QStringLiteral("^\\d{15}$"));
    return pattern.match(number).hasMatch();
}

// Reads the first 17 characters only, so Check may hand over the whole number. A weighted sum of
// 167 leaves 2 modulo 11 and selects 'X'; a multiple of 11 selects '1'.
QChar checkCharacter(const QString& first17) {
    static constexpr std::array<int, 17> weights{7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const QString characters = QStringLiteral("10X98765432");
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += first17.at(i).digitValue() * weights[size_t(i)];
    return characters.at(sum % 11);
}

bool realPastDate(int year, int month, int day, const QDate& today) {
    const QDate date(year, month, day);
    return date.isValid() && date <= today;
}

} // namespace

Verdict Check(const QString& typed, const QDate& today) {
    const QString number = typed.trimmed();
    // Fifteen digits carry a two-digit year, read as 19yy, and no check character: 900230 from
    // position 6 on becomes 1990-02-30, an invalid birth date.
    if (isFifteen(number))
        return realPastDate(1900 + number.mid(6, 2).toInt(), number.mid(8, 2).toInt(),
                            number.mid(10, 2).toInt(), today)
                   ? Verdict::Valid
                   : Verdict::InvalidBirthDate;
    // Past this test the text has 18 characters, the first 17 of them digits, so the positions
    // read below exist.
    if (!isEighteen(number))
        return Verdict::NotMainland;
    // A mistyped digit usually breaks the check character too; that is the likelier fault to report.
    if (checkCharacter(number) != number.at(17).toUpper())
        return Verdict::WrongCheckCharacter;
    if (!realPastDate(number.mid(6, 4).toInt(), number.mid(10, 2).toInt(), number.mid(12, 2).toInt(), today))
        return Verdict::InvalidBirthDate;
    if (!knownProvince(number.left(2).toInt()))
        return Verdict::UnknownProvince;
    return Verdict::Valid;
}

QString Problem(Verdict verdict) {
    switch (verdict) {
    case Verdict::WrongCheckCharacter:
        return QStringLiteral("身份证号校验位不符");
    case Verdict::InvalidBirthDate:
        return QStringLiteral("出生日期无效");
    case Verdict::UnknownProvince:
        return QStringLiteral("身份证号前两位不是有效的省份代码");
    case Verdict::NotMainland:
    case Verdict::Valid:
        break;
    }
    return {};
}

QString Normalized(const QString& typed) {
    const QString number = typed.trimmed();
    // Only the last character can be a letter here, so nothing but an x changes.
    return isEighteen(number) ? number.toUpper() : number;
}

// Nine characters keep two at either end around five stars. Head and tail never exceed the length,
// so the star count cannot turn negative.
QString Masked(const QString& number) {
    const qsizetype length = number.size();
    const qsizetype head = length >= 15 ? 6 : length / 4;
    const qsizetype tail = length >= 15 ? 4 : length / 4;
    return number.left(head) + QString(length - head - tail, QLatin1Char('*')) + number.right(tail);
}

QString ShownToCurrentUser(const QString& number) {
    return GlobalHelper::IsAdministrator() ? number : Masked(number);
}

} // namespace IdentityCard
