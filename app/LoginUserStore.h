#pragma once
// The store of the users the login reads: which names it offers and the rows a typed name may open.
#include <QList>
#include <QString>
#include <QStringList>

namespace LoginUserStore {

struct LoginUser {
    QString userName, realName, power;
    QString passwordHash; // PWD as stored
};

// The user names of the active users, as the database returns them.
QStringList ActiveUserNames();
// The active users of that name (compared as the database compares text). Throws EDatabaseError when
// the database cannot be read.
QList<LoginUser> ActiveUsersNamed(const QString& userName);

} // namespace LoginUserStore
