#pragma once
// Filling drop-down boxes and grids from the data layer's rows and file lists: the part of the list
// helpers that touches widgets, kept out of data/ so the database layer stays free of them.
#include <QString>

class QComboBox;
class StringGrid;

namespace ADOHelper {

// Fills the box with the column of the statement's rows and selects item 0; the number of rows read,
// 0 after the layer's message naming "BindComboBox1" on failure.
int BindComboBox1(QComboBox* box, const QString& statement, const QString& column, const QString& kind);
// Selects the first item whose text is exactly text, else item 0; an empty box keeps no selection.
void SetComboBoxItemIndex(QComboBox* box, const QString& text);

} // namespace ADOHelper

namespace SearchFileHelper {

void SearchFilesToComboBox(const QString& folder, QComboBox* box, bool stripExtension,
                           const QString& extension);
// Head row only, then one numbered row per name: column 0 the number, column 1 the name.
void SearchFilesToGrid(const QString& folder, StringGrid* grid, bool stripExtension,
                       const QString& extension);

} // namespace SearchFileHelper
