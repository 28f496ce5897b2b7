#include "app/Login.h"

#include "app/GlobalHelper.h"
#include "app/LoginUserStore.h"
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

bool TryLogin(const QString& typedUserName, const QString& typedPassword) {
    // The password is never spliced into a statement: the active rows of that name are read and
    // the typed password is verified against their stored hashes.
    const QString password = typedPassword.trimmed();
    for (const LoginUserStore::LoginUser& user : LoginUserStore::ActiveUsersNamed(typedUserName)) {
        if (!PasswordHash::Verify(password, user.passwordHash))
            continue;
        GlobalHelper::CurrentUserName = user.userName;
        GlobalHelper::CurrentRealName = user.realName;
        GlobalHelper::CurrentPower = user.power;
        Settings::Write(Settings::LastLogin, typedUserName);
        return true;
    }
    return false;
}

} // namespace Login
