#pragma once
// What a second-generation ID card's text block holds, typed: 256 bytes of UCS-2LE in fixed fields
// padded with blanks (name 30 bytes, sex code 2, ethnicity code 4, birth date 16, address 70, number 36,
// issuing authority 30, valid from 16, valid to 16 or "长期", 36 reserved).
#include <QByteArray>
#include <QDate>
#include <QMetaType>
#include <QString>
#include <optional>

struct IdCardRecord {
    QString name;
    QString sexCode;       // GB/T 2261.1: 0 未知, 1 男, 2 女, 9 未说明
    QString ethnicityCode; // GB 3304, two digits
    QDate birthDate;
    QString address;
    QString idNumber;
    QString authority;
    QDate validFrom;
    QDate validTo; // invalid when the card is valid without end ("长期")
    bool validWithoutEnd = false;

    QString sex() const;
    QString ethnicity() const;
    // Past its last valid day on today.
    bool expiredOn(const QDate& today) const;
};
Q_DECLARE_METATYPE(IdCardRecord)

namespace IdCardText {

constexpr int kSize = 256;

// The record in text, or empty with why in problem: a block of the wrong size, a date that is no date,
// an empty name or number.
std::optional<IdCardRecord> Parse(const QByteArray& text, QString* problem);

// The names of the GB 3304 code table as the card face prints them ("汉", "蒙古" …); empty for a code
// the table does not hold.
QString EthnicityName(const QString& code);
QString SexName(const QString& code);

} // namespace IdCardText
