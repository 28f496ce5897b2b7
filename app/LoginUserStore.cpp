// Statements of the login's user lookups.
#include "app/LoginUserStore.h"

#include "app/GlobalHelper.h"
#include "data/ADOHelper.h"
#include "data/AuditTrail.h"
#include "data/PasswordHash.h"

#include <QStringDecoder>

namespace LoginUserStore {

using ADOHelper::JoinLines;
using ADOHelper::Quoted;

// Walks whole code points, not UTF-16 units, so a character outside the basic plane is judged
// once, by its own category. One control character rejects the name at once, and at least one
// printable non-space character must turn up: "a 1" passes, a name with a tab in it fails, and an
// empty or all-blank name ends with visible still false.
bool IsLoginName(const QString& userName) {
    if (!userName.isValidUtf16() || userName.contains(QChar::ReplacementCharacter))
        return false;
    bool visible = false;
    for (const char32_t c : userName.toUcs4()) {
        if (QChar::category(c) == QChar::Other_Control)
            return false;
        visible = visible || (QChar::isPrint(c) && !QChar::isSpace(c));
    }
    return visible;
}

bool IsLoginName(QByteArrayView storedUtf8) {
    // Stateless makes a sequence cut off at the end of the bytes an error instead of a remainder
    // kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString name = decoder(storedUtf8);
    // The error flag is set by the conversion to QString above, so it must be read after it.
    return !decoder.hasError() && IsLoginName(name);
}

QStringList ActiveUserNames() {
    ResultSet query;
    ADOHelper::GetQuery(query,
                        JoinLines({QStringLiteral(" select UserName "), QStringLiteral(" from tb_User "),
                                   QStringLiteral(" where Status ='有效'")}),
                        ADOHelper::kAccess);
    QStringList names;
    // This filter only shortens the offered list; ActiveUsersNamed does not apply it to a typed
    // name.
    for (query.first(); !query.eof(); query.next())
        if (const QString name = query.fieldAsString(QStringLiteral("UserName")); IsLoginName(name))
            names << name;
    return names;
}

QList<LoginUser> ActiveUsersNamed(const QString& userName) {
    ResultSet query;
    ADOHelper::GetQuery(query,
                        JoinLines({QStringLiteral(" select * "), QStringLiteral(" from tb_User "),
                                   QStringLiteral(" where UserName=") + Quoted(userName),
                                   QStringLiteral(" and Status =") + Quoted(GlobalHelper::kStatusActive)}),
                        ADOHelper::kAccess);
    QList<LoginUser> users;
    if (query.recordCount() == 0) // a closed result set throws here, as the login expects
        return users;
    // Keeps the name as stored, not as typed; TryLogin copies it into the current-user record and
    // tries the hashes row by row until one verifies.
    for (query.first(); !query.eof(); query.next())
        users.append(
            {query.fieldAsString(QStringLiteral("UserName")), query.fieldAsString(QStringLiteral("RealName")),
             query.fieldAsString(QStringLiteral("Power")), query.fieldAsString(QStringLiteral("PWD"))});
    return users;
}

bool SetPassword(const QString& userName, const QString& password) {
    const QString hash = PasswordHash::Hash(password);
    if (hash.isEmpty())
        return false;
    // The audit row carries the logged-in user beside the changed account, so CurrentUserName must
    // be set before this call.
    return ADOHelper::ExecTransaction(
        {JoinLines({QStringLiteral(" update tb_User set PWD = ") + Quoted(hash),
                    QStringLiteral(" where UserName = ") + Quoted(userName)}),
         AuditTrail::InsertStatement({QString(), GlobalHelper::CurrentUserName,
                                      AuditTrail::kChangeUserPassword, userName, QString(), QString()})},
        ADOHelper::kAccess, {0});
}

} // namespace LoginUserStore
