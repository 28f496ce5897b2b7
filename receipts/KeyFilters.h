#pragma once
// Filters on the characters typed into edit boxes. Only typed characters are judged; keys that type
// nothing (arrows, Delete, Home) pass, and text pasted through the context menu is not filtered.
class QComboBox;
class QLineEdit;

namespace KeyFilters {

// Digits, backspace, and one "." while the text holds none yet; everything else typed, the minus sign
// and control characters such as Ctrl+V included, is dropped.
void InstallAmountKeyFilter(QLineEdit* edit);
// The same for an editable drop-down box, which takes the keys itself while it has the focus.
void InstallAmountKeyFilter(QComboBox* box);
// Digits and backspace only.
void InstallDigitKeyFilter(QLineEdit* edit);
// Digits only: a typed backspace is dropped too (Delete and the arrows still work).
void InstallStrictDigitKeyFilter(QLineEdit* edit);

} // namespace KeyFilters
