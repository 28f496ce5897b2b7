// Statements of the login's user lookups.
#include "app/LoginUserStore.h"

#include "app/GlobalHelper.h"
#include "data/ADOHelper.h"

namespace LoginUserStore {

using ADOHelper::JoinLines;
using ADOHelper::Quoted;

// Errors of the query pass to the caller. The status literal has to stay equal to
// GlobalHelper::kStatusActive, which ActiveUsersNamed compares with; otherwise the box would offer
// names that cannot log in.
QStringList ActiveUserNames() {
    ResultSet query;
    ADOHelper::GetQuery(query,
                        JoinLines({QStringLiteral(" select UserName "), QStringLiteral(" from tb_User "),
                                   QStringLiteral(" where Status ='有效'")}),
                        ADOHelper::kAccess);
    QStringList names;
    for (query.first(); !query.eof(); query.next())
        names << query.fieldAsString(QStringLiteral("UserName"));
    return names;
}

// More than one row may match; Login::TryLogin then tries the password against one after the
// other. No match gives an empty list, which ends there like a wrong password.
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
    // The values fill LoginUser in the order of its declaration; all four are QStrings, so a
    // reordered struct would still compile and mix them up.
    for (query.first(); !query.eof(); query.next())
        users.append(
            {query.fieldAsString(QStringLiteral("UserName")), query.fieldAsString(QStringLiteral("RealName")),
             query.fieldAsString(QStringLiteral("Power")), query.fieldAsString(QStringLiteral("PWD"))});
    return users;
}

} // namespace LoginUserStore
