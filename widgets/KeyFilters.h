#pragma once
// Filters on the characters typed into edit boxes. Typed characters are judged one by one; keys that type
// nothing (arrows, Delete, Home) and the editing shortcuts (Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+A, undo) pass,
// and a pasted text is refused whole unless the box's text then holds only the characters allowed.
// An amount box takes a pasted amount as the clerk means it ("  258.50 ", "２５８.５０", "258.50元" give
// 258.50) and, given a refusal, shows it for a paste it cannot take.
#include <QString>

class QComboBox;
class QLineEdit;

namespace KeyFilters {

// Digits, backspace, and one "." while the text holds none yet; everything else typed, the minus sign
// included, is dropped.
void InstallAmountKeyFilter(QLineEdit* edit, const QString& refusal = QString());
// The same for an editable drop-down box, which takes the keys itself while it has the focus.
void InstallAmountKeyFilter(QComboBox* box, const QString& refusal = QString());
// Digits and backspace only.
void InstallDigitKeyFilter(QLineEdit* edit);
// Digits only: a typed backspace is dropped too (Delete and the arrows still work).
void InstallStrictDigitKeyFilter(QLineEdit* edit);

} // namespace KeyFilters
