#pragma once
// The shared ways of filling lists: tables made of an ID and a Name column, the newest rows of a
// table, and the template lists. Their statements live in the store data/NameTables.h.
#include "data/NameTables.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QGroupBox;
class StringGrid;

namespace MyHelper {

// Row n shows n and the fields of the statement's n-th row; the group's caption (when there is one)
// gets the row count.
void BindGrid(const QString& statement, const QStringList& fields, StringGrid* grid, QGroupBox* groupBox);
// Row n shows n, the ID and the Name, newest first; the group's caption gets the row count.
void BindNameGrid(const QString& table, StringGrid* grid, QGroupBox* groupBox);
// At most the 30 newest rows' field, newest first, the first one selected.
void BindTopComboBox(const QString& table, const QString& field, QComboBox* box);
void BindNameComboBox(const QString& table, QComboBox* box);

inline const QString kTemplateExtension = QStringLiteral(".fr3");
void LoadTemplateComboBox(QComboBox* box);
void LoadTemplateGrid(StringGrid* grid);

} // namespace MyHelper
