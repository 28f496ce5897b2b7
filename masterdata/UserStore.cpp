/*
 * Decides what the current user may do with an account row and turns account operations into SQL
 * on tb_User. Lookups go straight to ADOHelper or the grid binder, while inserts, updates and
 * deletes go through AuditTrail::ExecRecorded, which receives the statement, a description of the
 * row to record and an entry naming the acting user. The writing functions do not consult
 * RightsForRow themselves, so the window has to ask it first.
 */
#include "masterdata/UserStore.h"

#include "app/GlobalHelper.h"
#include "app/MyHelper.h"
#include "data/ADOHelper.h"
#include "data/AuditTrail.h"
#include "data/PasswordHash.h"

namespace UserStore {

using ADOHelper::JoinLines;
using ADOHelper::kAccess;
using ADOHelper::Quoted;

bool IsTopAdministrator(const QString& userName) {
    return userName.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0;
}

RowRights RightsForRow(const QString& currentPower, const QString& currentUserName,
                       const QString& rowUserName) {
    constexpr RowRights nothing{true, false, false};
    if (currentPower == GlobalHelper::kPowerAdministrator) {
        // This row is settled before the general answer for administrators. On the row "admin", a
        // user named "ADMIN" gets {true, true, false}: update allowed, power and status locked, no
        // deletion. An administrator named "wang" gets nothing there.
        if (IsTopAdministrator(rowUserName))
            return IsTopAdministrator(currentUserName) ? RowRights{true, true, false} : nothing;
        return {false, true, true};
    }
    if (currentPower == GlobalHelper::kPowerOrdinary && rowUserName == currentUserName)
        return {true, true, false};
    // Also reached by a power text that is neither of the two known ones, so an unexpected value
    // grants no rights.
    return nothing;
}

void LoadUserList(StringGrid* grid) {
    // The query fetches every column; the field names listed after it leave out PWD.
    MyHelper::BindGrid(JoinLines({QStringLiteral(" select * "), QStringLiteral(" from tb_User "),
                                  QStringLiteral(" order by id asc ")}),
                       {QStringLiteral("ID"), QStringLiteral("UserName"), QStringLiteral("RealName"),
                        QStringLiteral("Power"), QStringLiteral("Status")},
                       grid, nullptr);
}

bool UserNameExists(const QString& userName) {
    return ADOHelper::Exists(QStringLiteral("tb_User"), QStringLiteral("UserName"), Quoted(userName), true);
}

bool RealNameExists(const QString& realName) {
    return ADOHelper::Exists(QStringLiteral("tb_User"), QStringLiteral("RealName"), Quoted(realName), true);
}

bool RealNameOfAnother(const QString& realName, const QString& id) {
    bool numeric = false;
    const qlonglong own = id.toLongLong(&numeric);
    // An ID that is no number, such as an empty one, excludes nobody, so one account with the name
    // is enough.
    if (!numeric)
        return RealNameExists(realName);
    ResultSet rows;
    // The column is lowered by LCase and the searched name by JetLower, so letter case cannot hide
    // a match.
    ADOHelper::GetQuery(
        rows,
        JoinLines({QStringLiteral(" select ID "), QStringLiteral(" from tb_User "),
                   QStringLiteral(" where LCase(RealName) = ") + Quoted(ADOHelper::JetLower(realName)),
                   QStringLiteral(" and ID <> ") + QString::number(own)}),
        kAccess);
    return rows.recordCount() > 0;
}

namespace {
// The quoted hash of a password; empty when hashing failed.
QString quotedHash(const QString& password) {
    const QString hash = PasswordHash::Hash(password);
    return hash.isEmpty() ? QString() : Quoted(hash);
}

// An account as the audit trail keeps it: never the password hash.
AuditTrail::Rows userSnapshot(const QString& where, bool added = false) {
    // Only InsertUser sets added: its row does not exist until the statement has run, whereas
    // update and delete name an existing ID.
    return {QStringLiteral("tb_User"),
            {QStringLiteral("ID"), QStringLiteral("UserName"), QStringLiteral("RealName"),
             QStringLiteral("Power"), QStringLiteral("Status")},
            where,
            added};
}

// The acting user comes from the global login state; userName is the account acted on, for which
// DeleteUser passes the ID.
AuditTrail::Entry userEntry(const QString& action, const QString& userName) {
    return {QString(), GlobalHelper::CurrentUserName, action, userName, QString(), QString()};
}
} // namespace

bool InsertUser(const TUser& user) {
    // Hashing comes first, so a failure returns before any statement is run or recorded.
    const QString pwd = quotedHash(user.Password);
    if (pwd.isEmpty())
        return false;
    // The insert names no ID, so the snapshot finds the new row as the one with the highest ID.
    return AuditTrail::ExecRecorded(
        QStringLiteral("ExecSql"),
        JoinLines({QStringLiteral(" insert into tb_User(UserName,RealName,PWD,Power,Status) "),
                   QStringLiteral(" values(") + Quoted(user.UserName) + QStringLiteral(",") +
                       Quoted(user.RealName) + QStringLiteral(","),
                   pwd + QStringLiteral(",") + Quoted(user.Power) + QStringLiteral(",") +
                       Quoted(user.Status) + QStringLiteral(")")}),
        userSnapshot(QStringLiteral("ID = (select max(ID) from tb_User)"), true),
        userEntry(AuditTrail::kAddUser, user.UserName));
}

bool UpdateUser(const TUser& user, bool keepPassword) {
    QStringList lines{QStringLiteral(" update tb_User set "),
                      QStringLiteral(" UserName =") + Quoted(user.UserName),
                      QStringLiteral(" ,RealName =") + Quoted(user.RealName)};
    // Each assignment after the first brings its own leading comma, so the PWD line can be left
    // out without breaking the statement.
    if (!keepPassword) {
        const QString pwd = quotedHash(user.Password);
        if (pwd.isEmpty())
            return false;
        lines << QStringLiteral(" ,PWD =") + pwd;
    }
    lines << QStringLiteral(" ,Power =") + Quoted(user.Power)
          << QStringLiteral(" ,Status =") + Quoted(user.Status) << QStringLiteral(" where ID =") + user.ID;
    const bool stored = AuditTrail::ExecRecorded(
        QStringLiteral("ExecSql"), JoinLines(lines), userSnapshot(QStringLiteral("ID =") + user.ID),
        userEntry(keepPassword ? AuditTrail::kChangeUser : AuditTrail::kChangeUserPassword, user.UserName));
    // The warning of a password put off at the login ends once the user has one.
    if (stored && !keepPassword && !user.Password.isEmpty() && user.UserName == GlobalHelper::CurrentUserName)
        GlobalHelper::CurrentPasswordEmpty = false;
    return stored;
}

bool DeleteUser(const QString& id) {
    return AuditTrail::ExecRecorded(
        QStringLiteral("ExecSql"),
        JoinLines({QStringLiteral(" delete from tb_User "), QStringLiteral(" where ID =") + id}),
        userSnapshot(QStringLiteral("ID =") + id), userEntry(AuditTrail::kDeleteUser, id));
}

} // namespace UserStore
