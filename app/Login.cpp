#include "app/Login.h"

#include "app/GlobalHelper.h"
#include "app/LoginUserStore.h"
#include "data/ADOHelper.h"
#include "data/AuditTrail.h"
#include "data/PasswordHash.h"
#include "data/Settings.h"

#include <QComboBox>

namespace Login {

void LoadLoginUserList(QComboBox* userNameBox) {
    const QStringList names = LoginUserStore::ActiveUserNames();
    userNameBox->clear();
    userNameBox->addItems(names);
    userNameBox->setEditText(Settings::Read(Settings::LastLogin));
}

namespace {
const QString kUnknownUserName = QStringLiteral("（未知用户名）");
const QString kShippedAdministrator = QStringLiteral("admin");

// Who tried and whether it opened the program; never the password. Written quietly: a trail that cannot
// take the row (a read-only copy of the data) must not keep the clerk out.
void recordLogin(const QString& userName, bool opened) {
    ADOHelper::ExecQuietly(AuditTrail::InsertStatement(
        {QString(), userName, opened ? AuditTrail::kLogin : AuditTrail::kLoginFailed, userName, QString(),
         AuditTrail::Compact(
             {{QStringLiteral("Result"),
               opened ? QStringLiteral("成功") : QStringLiteral("用户名或密码错误，或帐号失效")}})}));
}
} // namespace

bool TryLogin(const QString& typedUserName, const QString& typedPassword) {
    // The password is never spliced into a statement: the active rows of that name are read and
    // the typed password is verified against their stored hashes.
    const QString password = typedPassword.trimmed();
    const QList<LoginUserStore::LoginUser> users = LoginUserStore::ActiveUsersNamed(typedUserName);
    for (const LoginUserStore::LoginUser& user : users) {
        if (!PasswordHash::Verify(password, user.passwordHash))
            continue;
        GlobalHelper::CurrentUserName = user.userName;
        GlobalHelper::CurrentRealName = user.realName;
        GlobalHelper::CurrentPower = user.power;
        GlobalHelper::CurrentPasswordEmpty = user.userName == kShippedAdministrator && password.isEmpty();
        Settings::Write(Settings::LastLogin, typedUserName);
        recordLogin(user.userName, true);
        return true;
    }
    // A name that is no active user is not written down as typed: a clerk who types the password into
    // the name box would otherwise leave it in the trail.
    recordLogin(users.isEmpty() ? kUnknownUserName : users.first().userName, false);
    return false;
}

} // namespace Login
