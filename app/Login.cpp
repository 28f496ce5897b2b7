#include "app/Login.h"

#include "app/GlobalHelper.h"
#include "data/ADOHelper.h"
#include "data/PasswordHash.h"
#include "data/Settings.h"

#include <QComboBox>

namespace Login {

void LoadLoginUserList(QComboBox* userNameBox) {
    ResultSet query;
    ADOHelper::GetQuery(
        query,
        ADOHelper::JoinLines({QStringLiteral(" select UserName "), QStringLiteral(" from tb_User "),
                              QStringLiteral(" where Status ='有效'")}),
        ADOHelper::kAccess);
    userNameBox->clear();
    QStringList names;
    for (query.first(); !query.eof(); query.next())
        names << query.fieldAsString(QStringLiteral("UserName"));
    userNameBox->addItems(names);
    userNameBox->setEditText(Settings::Read(Settings::LastLogin));
}

bool TryLogin(const QString& typedUserName, const QString& typedPassword) {
    // The password is never spliced into a statement: the active rows of that name are read and
    // the typed password is verified against their stored hashes.
    const QString password = typedPassword.trimmed();
    ResultSet query;
    ADOHelper::GetQuery(
        query,
        ADOHelper::JoinLines(
            {QStringLiteral(" select * "), QStringLiteral(" from tb_User "),
             QStringLiteral(" where UserName=") + ADOHelper::Quoted(typedUserName),
             QStringLiteral(" and Status =") + ADOHelper::Quoted(GlobalHelper::kStatusActive)}),
        ADOHelper::kAccess);
    if (query.recordCount() == 0)
        return false;
    for (query.first(); !query.eof(); query.next()) {
        if (!PasswordHash::Verify(password, query.fieldAsString(QStringLiteral("PWD"))))
            continue;
        GlobalHelper::CurrentUserName = query.fieldAsString(QStringLiteral("UserName"));
        GlobalHelper::CurrentRealName = query.fieldAsString(QStringLiteral("RealName"));
        GlobalHelper::CurrentPower = query.fieldAsString(QStringLiteral("Power"));
        Settings::Write(Settings::LastLogin, typedUserName);
        return true;
    }
    return false;
}

} // namespace Login
