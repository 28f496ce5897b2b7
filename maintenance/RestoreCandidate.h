#pragma once
// A restore never adopts the chosen file: it is read through SQLite (its WAL included) with nothing of
// its schema able to run, checked against the program's schema, and its six tables' rows are copied
// column by column, through bound values, into a fresh database laid out from schema.sql in an
// owner-only temporary file beside the database. Only that file is ever renamed over the database.
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <memory>

namespace RestoreCandidate {

// The program's six tables.
const QStringList& ReceiptTables();

// The checked copy of chosenFile, closed, in the folder of databaseFile; nullptr with reason set
// when the file is refused or the copy cannot be made. Plain-text passwords are hashed on the way in
// (an empty one becomes the hash of the empty password); a copy without an active administrator
// who can log in is refused, as it would lock everyone out.
std::unique_ptr<QTemporaryFile> Build(const QString& chosenFile, const QString& databaseFile,
                                      QString* reason);

} // namespace RestoreCandidate
