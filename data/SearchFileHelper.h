#pragma once
// Lists of file names from a folder, sorted by name.
#include <QString>
#include <QStringList>

class QComboBox;
class StringGrid;

namespace SearchFileHelper {

// The names of the folder's files (folders are skipped) whose last four characters are the
// extension, compared case-sensitively; with stripping, the first occurrence of those four
// characters (found case-insensitively) is removed: "x.fr3.fr3" → "x.fr3", "A.FR3" not listed.
QStringList SearchFiles(const QString& folder, bool stripExtension, const QString& extension);

void SearchFilesToComboBox(const QString& folder, QComboBox* box, bool stripExtension,
                           const QString& extension);
// Head row only, then one numbered row per name: column 0 the number, column 1 the name.
void SearchFilesToGrid(const QString& folder, StringGrid* grid, bool stripExtension,
                       const QString& extension);

} // namespace SearchFileHelper
