#pragma once
// How values and lines become statement text: the one quoting rule every statement builder uses.
#include <QString>
#include <QStringList>

namespace ADOHelper {

// Jet's LCase: every letter lowered, full-width and accented ones included.
QString JetLower(const QString& text);

// The quoting rule: enclose in single quotes, double every single quote inside.
QString Quoted(const QString& value);
// Lines joined with CR LF after each line, the last one too.
QString JoinLines(const QStringList& lines);

} // namespace ADOHelper
