#pragma once
// The accounts in tb_User and who may change which of them. Passwords reach the table only as
// Argon2id hashes; a change with no new password keeps the stored hash.
#include <QString>

class StringGrid;

// One account as the users window holds it: plain texts, quoted only when a statement is built.
struct TUser {
    QString ID;
    QString UserName;
    QString RealName;
    QString Password; // as typed, trimmed; never stored as such
    QString Power;
    QString Status;
};

namespace UserStore {

// What the current user may do with a clicked row of the users list.
struct RowRights {
    bool boxesLocked; // power and status boxes
    bool canUpdate;
    bool canDelete;
    bool operator==(const RowRights&) const = default;
};
// "admin" is the top administrator in any letter case; an ordinary user's own row is an exact match.
RowRights RightsForRow(const QString& currentPower, const QString& currentUserName,
                       const QString& rowUserName);
bool IsTopAdministrator(const QString& userName);

// One row per account in ID order: n, ID, user name, full name, power, status (never the password).
void LoadUserList(StringGrid* grid);

// Any letter case counts as the same name.
bool UserNameExists(const QString& userName);
bool RealNameExists(const QString& realName);
// Whether an account other than the one with this ID has the full name (a payee must name one person).
bool RealNameOfAnother(const QString& realName, const QString& id);

// False when hashing the password fails (nothing is stored then) or no row was inserted.
bool InsertUser(const TUser& user);
// keepPassword: the stored hash stays as it is; otherwise user.Password replaces it.
bool UpdateUser(const TUser& user, bool keepPassword);
bool DeleteUser(const QString& id);

} // namespace UserStore
