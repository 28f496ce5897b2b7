// Reading the card's text block, and the code tables its fields refer to.
#include "devices/IdCardRecord.h"

#include <array>
#include <optional>

namespace {

// GB 3304 codes 01 to 56 in order, then the two codes beyond the nationalities.
const std::array<const char*, 56> kEthnicities{
    "汉",     "蒙古",   "回",       "藏",     "维吾尔", "苗",   "彝",     "壮",   "布依",     "朝鲜",
    "满",     "侗",     "瑶",       "白",     "土家",   "哈尼", "哈萨克", "傣",   "黎",       "傈僳",
    "佤",     "畲",     "高山",     "拉祜",   "水",     "东乡", "纳西",   "景颇", "柯尔克孜", "土",
    "达斡尔", "仫佬",   "羌",       "布朗",   "撒拉",   "毛南", "仡佬",   "锡伯", "阿昌",     "普米",
    "塔吉克", "怒",     "乌孜别克", "俄罗斯", "鄂温克", "德昂", "保安",   "裕固", "京",       "塔塔尔",
    "独龙",   "鄂伦春", "赫哲",     "门巴",   "珞巴",   "基诺"};

// A place in the text block, counted in bytes and not characters: at two bytes per character,
// kName's 30 bytes hold at most 15 characters.
struct Field {
    int offset, size;
};
// Each field begins where the one before it ends; the last ends at 204 + 16 = 220, so the final 36
// of the 256 bytes are not read.
constexpr Field kName{0, 30}, kSex{30, 2}, kEthnicity{32, 4}, kBirth{36, 16}, kAddress{52, 70},
    kNumber{122, 36}, kAuthority{158, 30}, kValidFrom{188, 16}, kValidTo{204, 16};

// Builds each character from its low byte and then its high byte, so the result does not depend on
// the machine's byte order: 49 6C becomes U+6C49, 汉. The caller must have checked the block's
// size, because mid() would silently shorten a field that runs past the end.
QString fieldText(const QByteArray& text, Field field) {
    const QByteArray bytes = text.mid(field.offset, field.size);
    QString value(int(bytes.size() / 2), Qt::Uninitialized);
    for (int i = 0; i < value.size(); ++i)
        value[i] = QChar(char16_t(quint8(bytes[2 * i]) | (quint8(bytes[2 * i + 1]) << 8)));
    // Padding is blanks; some readers' firmware pads with zeros.
    while (!value.isEmpty() && (value.back() == QLatin1Char(' ') || value.back() == QChar(0)))
        value.chop(1);
    return value.trimmed();
}

// The length is tested beside the date itself, so a shortened or empty field gives no date;
// neither does 20230229, a day that does not exist.
std::optional<QDate> dateOf(const QString& text) {
    const QDate date = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
    return text.size() == 8 && date.isValid() ? std::optional(date) : std::nullopt;
}

} // namespace

QString IdCardRecord::sex() const {
    return IdCardText::SexName(sexCode);
}

QString IdCardRecord::ethnicity() const {
    return IdCardText::EthnicityName(ethnicityCode);
}

// The last day still counts as valid: with validTo 2024-05-01 this is false on that day and true
// on 2024-05-02. A record without a valid end date is not reported as expired.
bool IdCardRecord::expiredOn(const QDate& today) const {
    return !validWithoutEnd && validTo.isValid() && validTo < today;
}

namespace IdCardText {

// The code must be two characters long, so "01" gives the table's first name while "1" gives an
// empty string.
QString EthnicityName(const QString& code) {
    bool ok = false;
    const int n = code.toInt(&ok);
    if (!ok || code.size() != 2)
        return QString();
    // Codes start at 1 and the array at 0: code 56 reads index 55, the last entry.
    if (n >= 1 && n <= int(kEthnicities.size()))
        return QString::fromUtf8(kEthnicities[n - 1]);
    if (n == 97)
        return QStringLiteral("其他");
    if (n == 98)
        return QStringLiteral("外国血统中国籍人士");
    return QString();
}

QString SexName(const QString& code) {
    if (code == QLatin1String("1"))
        return QStringLiteral("男");
    if (code == QLatin1String("2"))
        return QStringLiteral("女");
    if (code == QLatin1String("0"))
        return QStringLiteral("未知");
    if (code == QLatin1String("9"))
        return QStringLiteral("未说明");
    return QString();
}

// Stops at the first failed check and puts its reason in problem, which may be null and is left
// untouched on success. Sex and ethnicity codes are not checked here; an unknown one shows up
// later as an empty name.
std::optional<IdCardRecord> Parse(const QByteArray& text, QString* problem) {
    auto fail = [problem](const QString& why) {
        if (problem)
            *problem = why;
        return std::optional<IdCardRecord>();
    };
    // This comes first because the fixed offsets below are in range only for a block of the full
    // size.
    if (text.size() != kSize)
        return fail(QStringLiteral("身份证文字信息长度为 %1 字节，应为 %2 字节").arg(text.size()).arg(kSize));
    IdCardRecord card;
    card.name = fieldText(text, kName);
    card.sexCode = fieldText(text, kSex);
    card.ethnicityCode = fieldText(text, kEthnicity);
    card.address = fieldText(text, kAddress);
    card.idNumber = fieldText(text, kNumber);
    card.authority = fieldText(text, kAuthority);
    if (card.name.isEmpty() || card.idNumber.isEmpty())
        return fail(QStringLiteral("身份证上没有读到姓名或公民身份号码"));
    const std::optional<QDate> birth = dateOf(fieldText(text, kBirth));
    const std::optional<QDate> from = dateOf(fieldText(text, kValidFrom));
    if (!birth || !from)
        return fail(QStringLiteral("身份证上的出生日期或有效期不是有效的日期"));
    card.birthDate = *birth;
    card.validFrom = *from;
    // The blanks after 长期 are already stripped by fieldText, so a plain comparison is enough. In
    // that case validTo stays invalid and validWithoutEnd carries the meaning.
    const QString validTo = fieldText(text, kValidTo);
    if (validTo == QStringLiteral("长期")) {
        card.validWithoutEnd = true;
    } else if (const std::optional<QDate> to = dateOf(validTo)) {
        card.validTo = *to;
    } else {
        return fail(QStringLiteral("身份证上的有效期“%1”不是有效的日期").arg(validTo));
    }
    return card;
}

} // namespace IdCardText
