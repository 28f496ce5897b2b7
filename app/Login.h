#pragma once
// The login's work, apart from its window: which users are offered and whether a name and password
// open the program.
#include <QString>

class QComboBox;

namespace Login {

// Fills the user-name box with the active users and sets its text to the last login name.
void LoadLoginUserList(QComboBox* userNameBox);

// Checks the typed name (as typed) and password (trimmed) against the active users. On success
// sets the current-user record, remembers the name as typed in LastLogin and returns true. Either way
// the attempt leaves a row in the audit trail (the name and the result, never the password).
// Throws EDatabaseError when the database cannot be read.
bool TryLogin(const QString& typedUserName, const QString& typedPassword);

} // namespace Login
