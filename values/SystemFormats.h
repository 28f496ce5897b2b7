#pragma once
// The system's date and time formats, in one place.
#include <QString>

namespace SystemFormats {
inline const QString kShortDate = QStringLiteral("yyyy-MM-dd");
inline const QString kLongTime = QStringLiteral("HH:mm:ss");
inline const QString kDateTime = QStringLiteral("yyyy-MM-dd HH:mm:ss");
} // namespace SystemFormats
