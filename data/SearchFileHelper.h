#pragma once
// Lists of file names from a folder, sorted by name; app/ListWidgets.h puts them into lists and grids.
#include <QString>
#include <QStringList>

namespace SearchFileHelper {

// The names of the folder's files (folders are skipped) whose last four characters are the
// extension, compared case-sensitively; with stripping, the first occurrence of those four
// characters (found case-insensitively) is removed: "x.fr3.fr3" → "x.fr3", "A.FR3" not listed.
QStringList SearchFiles(const QString& folder, bool stripExtension, const QString& extension);

} // namespace SearchFileHelper
