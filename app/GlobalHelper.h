#pragma once
// The current-user record: set once by a successful login, read by every window that checks rights.
#include <QString>

namespace GlobalHelper {

inline QString CurrentUserName;
inline QString CurrentRealName;
inline QString CurrentPower;
// The shipped administrator logged in with its empty password and has not set one yet.
inline bool CurrentPasswordEmpty = false;
// Setting that password was put off once in this run: it is not offered again.
inline bool PasswordPostponed = false;
inline QString CurrentLanguage = QStringLiteral("简体中文");

// The version the clerk sees: in the main window's caption and in the help window.
inline const QString kVersion = QStringLiteral("V20160905");

inline const QString kPowerAdministrator = QStringLiteral("管理员");
inline const QString kPowerOrdinary = QStringLiteral("普通用户");
inline const QString kStatusActive = QStringLiteral("有效");
inline const QString kStatusInactive = QStringLiteral("失效");

// The one administrator test of the program: a plain, exact comparison of the power.
inline bool IsAdministrator() {
    return CurrentPower == kPowerAdministrator;
}

} // namespace GlobalHelper
