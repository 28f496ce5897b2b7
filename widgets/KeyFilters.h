#pragma once
// Filters on the characters typed into edit boxes. Typed characters are judged one by one; keys that type
// nothing (arrows, Delete, Home) and the editing shortcuts (Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+A, undo) pass,
// and a pasted text is refused whole unless the box's text then holds only the characters allowed.
class QComboBox;
class QLineEdit;

namespace KeyFilters {

// Digits, backspace, and one "." while the text holds none yet; everything else typed, the minus sign
// included, is dropped.
void InstallAmountKeyFilter(QLineEdit* edit);
// The same for an editable drop-down box, which takes the keys itself while it has the focus.
void InstallAmountKeyFilter(QComboBox* box);
// Digits and backspace only.
void InstallDigitKeyFilter(QLineEdit* edit);
// Digits only: a typed backspace is dropped too (Delete and the arrows still work).
void InstallStrictDigitKeyFilter(QLineEdit* edit);

} // namespace KeyFilters
