#pragma once
// The backup store of the embedded file: every statement a restore runs on a backup file or its copy is
// built here. A restore never adopts the chosen file: it is read through SQLite (its WAL included) with
// nothing of its schema able to run, checked against the program's schema, and its six tables' rows are
// copied column by column, through bound values, into a fresh database laid out from schema.sql in an
// owner-only temporary file beside the database. Only that file is ever renamed over the database. The
// audit trail is the one table a backup never brings back: the current trail goes into the copy instead.
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <memory>
#include <optional>

class SqliteFile;

namespace RestoreCandidate {

// How a refusal of a file that is not one of the program's backups begins.
inline const QString kNotOurs = QStringLiteral("不是本程序的备份文件：");
inline const QString kNoAdministrator =
    QStringLiteral("备份中没有可以登录的有效管理员，还原后将无人能登录。");

// The largest ID a restored row may carry (2^53): saves after the restore still find room, and every
// ID stays exact where it passes through a double.
inline constexpr long long kLargestId = 1LL << 53;
// The refusal of a backup whose table holds an ID outside 1..largest.
QString IdOutOfRange(const QString& table, const QString& id, long long largest = kLargestId);

// The program's six tables.
const QStringList& ReceiptTables();
// Whether a backup may lack this column of one of the six tables (names compared without regard to
// case): a column a later schema step added, missing from backups made before it. Its rows come back
// with the column empty, as the step left the rows it found.
bool MayLackColumn(const QString& table, const QString& column);
// Whether the file holds all six tables (their names compared without regard to case).
bool HasReceiptTables(const SqliteFile& db);

// The password to store for a user of a backup: the program's own hash as it is; a plain-text one
// (the form before hashing) hashed as login verifies it, trimmed, so the user keeps the password they
// knew, an empty one the hash of the empty password. A hash of another kind or cost cannot be carried
// over (it could make a login hang): nullopt with reason set.
std::optional<QString> StoredPassword(const QString& stored, const QString& user, QString* reason);

// The checked copy of chosenFile, closed, in the folder of databaseFile; nullptr with reason set
// when the file is refused or the copy cannot be made. Plain-text passwords are hashed on the way in
// (an empty one becomes the hash of the empty password); a copy without an active administrator
// who can log in is refused, as it would lock everyone out.
std::unique_ptr<QTemporaryFile> Build(const QString& chosenFile, const QString& databaseFile,
                                      QString* reason);

// Appends to the checked copy every row of the current database's audit trail, then restoreRow (an
// insert of the restore's own row), in one transaction: a restore keeps the trail as it was and never
// takes a backup's. A missing databaseFile has no trail to carry. False with reason set.
bool CarryTrail(const QString& candidateFile, const QString& databaseFile, const QString& restoreRow,
                QString* reason);

} // namespace RestoreCandidate
