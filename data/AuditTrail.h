#pragma once
// The audit trail in tb_AuditLog: who changed what and when, with the values before and after as compact
// JSON. A change and its row are written in one transaction, so a change that fails leaves no row and
// no row names a change that was not stored. The program only adds rows; nothing here deletes one.
#include "data/ADOHelper.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace AuditTrail {

// The actions, as the trail stores and the log window shows them.
inline const QString kAddReceipt = QStringLiteral("新增收据");
inline const QString kChangeReceipt = QStringLiteral("修改收据");
inline const QString kDeleteReceipt = QStringLiteral("删除收据");
inline const QString kDeleteAllReceipts = QStringLiteral("删除全部收据");
inline const QString kVoidReceipt = QStringLiteral("作废收据");
inline const QString kAddUser = QStringLiteral("新增用户");
inline const QString kChangeUser = QStringLiteral("修改用户");
inline const QString kChangeUserPassword = QStringLiteral("修改用户（含密码）");
inline const QString kDeleteUser = QStringLiteral("删除用户");
inline const QString kAddRoom = QStringLiteral("新增房间");
inline const QString kChangeRoom = QStringLiteral("修改房间");
inline const QString kDeleteRoom = QStringLiteral("删除房间");
inline const QString kAddRemark = QStringLiteral("新增备注");
inline const QString kChangeRemark = QStringLiteral("修改备注");
inline const QString kDeleteRemark = QStringLiteral("删除备注");
inline const QString kLogin = QStringLiteral("登录");
inline const QString kLoginFailed = QStringLiteral("登录失败");
inline const QString kChangePrintSettings = QStringLiteral("修改打印设置");
inline const QString kBackup = QStringLiteral("备份数据");
inline const QString kRestore = QStringLiteral("还原数据");
inline const QString kBackupKey = QStringLiteral("更改备份密钥");
inline const QString kCopyToServer = QStringLiteral("复制数据到服务器");
inline const QString kPurgeGuests = QStringLiteral("清理过期客人信息");

struct Entry {
    QString time; // "yyyy-MM-dd HH:mm:ss"; empty: now
    QString user;
    QString action;
    QString object; // receipt number, user name, room, file …
    QString before; // compact JSON, empty when there was nothing
    QString after;
};

// The insert of one row, its values quoted.
QString InsertStatement(const Entry& entry);

// Field names and values as one compact JSON object.
QString Compact(const QList<QPair<QString, QString>>& fields);

// The rows whose values a row of the trail keeps: these columns of the table's rows that meet where.
// The names are the keys of the JSON, spelt as here whatever the engine returns.
struct Rows {
    QString table;
    QStringList columns;
    QString where;      // SQL condition of values the program itself made (an ID, a quoted number)
    bool added = false; // the statement adds these rows: there is nothing before it
};
// The rows as compact JSON: one row an object, several an array of objects, none empty.
QString Snapshot(ADOHelper::Transaction& transaction, const Rows& rows);

// Runs statement and the entry's row in one transaction, nothing when the statement changes no row (false
// then, without a message, as the plain write). The rows are read into the entry's before (ahead of
// the statement) and after (behind it). functionName names the layer's message on failure, as the plain
// write would.
bool ExecRecorded(const QString& functionName, const QString& statement, const Rows& rows, Entry entry);

// Writes one row on its own: for what is not a database change (a backup, the print settings in
// Config.ini) and so has no transaction to share.
bool Append(const Entry& entry);

// --- reading, for the log window

struct Filter {
    QDate from, to; // days included; a null date leaves that end open
    QString user;   // exact (letter case disregarded); empty: everyone
    QString action; // exact; empty: every action
};

// The rows that pass the filter, newest first.
QVector<Entry> Read(const Filter& filter);
// The distinct user names and actions in the trail, for the filter boxes.
QStringList Users();
QStringList Actions();

} // namespace AuditTrail
