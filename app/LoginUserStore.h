#pragma once
// The store of the users the login reads: which names it offers and the rows a typed name may open.
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace LoginUserStore {

struct LoginUser {
    QString userName, realName, power;
    QString passwordHash; // PWD as stored
};

// Whether the login list offers a user name: at least one visible character and no control character.
// A name the database could not give back as UTF-8 arrives holding U+FFFD and is never offered: it
// could not be typed to match the stored bytes.
bool IsLoginName(const QString& userName);
// The same for a name as stored: valid UTF-8 and then the rule above.
bool IsLoginName(QByteArrayView storedUtf8);

// The user names of the active users that the login list offers (IsLoginName), as the database
// returns them.
QStringList ActiveUserNames();
// The active users of that name (compared as the database compares text). Throws EDatabaseError when
// the database cannot be read.
QList<LoginUser> ActiveUsersNamed(const QString& userName);
// Stores a new password (as its hash) for the user, with its row in the audit trail, in one transaction.
// False when it could not be stored: the database layer has shown why.
bool SetPassword(const QString& userName, const QString& password);

} // namespace LoginUserStore
