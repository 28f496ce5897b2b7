#pragma once
// The only road to the database. Statements arrive as complete texts in the Jet dialect; every
// statement opens its own connection after a separate connection test and closes it again.
// No function throws: errors are shown in the layer's three-line message and a failure result returned.
#include "data/ResultSet.h"
#include <QString>
#include <QStringList>

class QComboBox;

namespace ADOHelper {

inline const QString kAccess = QStringLiteral("access");

QString GetConnString(const QString& kind);
bool TryConnect(int timeoutSeconds, const QString& kind);
void GetQuery(ResultSet& query, const QString& statement, const QString& kind);
bool Exists(const QString& table, const QString& column, const QString& value, bool ignoreCase);
bool ExecSql(const QString& statement, const QString& kind);
bool ExecInsert(const QString& statement, const QString& kind);
bool ExecUpdate(const QString& statement, const QString& kind);
bool ExecDelete(const QString& statement, const QString& kind);
int BindComboBox1(QComboBox* box, const QString& statement, const QString& column, const QString& kind);
void SetComboBoxItemIndex(QComboBox* box, const QString& text);
QString DecryptString(const QString& source, const QString& key);

// Runs the statements in one transaction on one connection: all of them are stored or none.
// A statement that fails, or one listed in mustChangeRows that changes no row, rolls everything
// back. Shows the layer's message naming "ExecTransaction" on failure.
bool ExecTransaction(const QStringList& statements, const QString& kind,
                     const QList<int>& mustChangeRows = {});

// The quoting rule: enclose in single quotes, double every single quote inside.
QString Quoted(const QString& value);
// Lines joined with CR LF after each line, the last one too.
QString JoinLines(const QStringList& lines);

// Shows the layer's three-line error message.
void ShowLayerError(const QString& functionName, const QString& className, const QString& message);

} // namespace ADOHelper
