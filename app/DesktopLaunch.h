#pragma once
// Handing things to the desktop's own programs (file manager, calculator). A click that finds no such
// program says so and names what to install, instead of doing nothing.
#include <QString>
#include <QStringList>

namespace DesktopLaunch {

// Debian packages that bring the programs, as the messages name them.
inline const QString kFileManagerPackages =
    QStringLiteral("xdg-utils 和一个文件管理器（如 pcmanfm 或 nautilus）");
inline const QString kCalculatorPackages = QStringLiteral("gnome-calculator 或 galculator");

// Opens an existing folder in the file manager; false (after the message) when none could be started.
bool OpenFolder(const QString& folder);

// Starts the first of the programs (looked up on PATH) that starts; false (after the message naming
// `what` and the packages) when none does.
bool StartFirstOf(const QStringList& programs, const QString& what, const QString& packages);

} // namespace DesktopLaunch
