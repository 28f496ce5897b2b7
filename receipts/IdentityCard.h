#pragma once
// Guests' identity-card numbers: the GB 11643 check of a mainland number as it is typed, the form it is
// stored in, and the one masking rule for every place that need not show the whole number.
#include <QDate>
#include <QString>

namespace IdentityCard {

enum class Verdict {
    NotMainland,         // not 18 or 15 characters of a mainland number: passports, permits, other texts
    Valid,               // a mainland number that passes every test
    WrongCheckCharacter, // 18 characters whose last one does not match the first seventeen
    InvalidBirthDate,    // no real date, or one after today
    UnknownProvince,     // the leading two digits name no province-level area
};

// The verdict on a number as typed (blanks at either end ignored); today bounds the birth date.
Verdict Check(const QString& number, const QDate& today);
// What a failing verdict tells the clerk; empty for Valid and NotMainland.
QString Problem(Verdict verdict);

// The number as it is stored: trimmed, and the check character X of an 18-character mainland number in
// upper case. Other documents keep their letters as typed.
QString Normalized(const QString& number);

// The number with its middle hidden by '*', the length kept: 15 characters or more keep the first six
// and the last four (110101********1234); a shorter document keeps a quarter at either end, so at least
// half of it is hidden; fewer than four characters are hidden whole.
QString Masked(const QString& number);
// The number as the current user may see it in lists: whole for an administrator, masked otherwise.
QString ShownToCurrentUser(const QString& number);

} // namespace IdentityCard
