/*
 * Asks the desktop to open a folder or start a program, and ends a failure in one shared message
 * before returning false.
 */
#include "app/DesktopLaunch.h"

#include "core/Dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

namespace DesktopLaunch {

namespace {
void sayWhatToInstall(const QString& what, const QString& packages) {
    // Both values go into one arg call, so a "%2" inside a folder name is not taken for a
    // placeholder.
    Dialogs::ShowTipMsg(QStringLiteral("没有找到可以打开%1的程序。\n请安装 %2 后再试。").arg(what, packages));
}
} // namespace

bool OpenFolder(const QString& folder) {
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return true;
    sayWhatToInstall(QStringLiteral("文件夹“%1”").arg(QDir::toNativeSeparators(folder)),
                     kFileManagerPackages);
    return false;
}

bool StartFirstOf(const QStringList& programs, const QString& what, const QString& packages) {
    // A later program is tried only when the earlier ones failed to start.
    for (const QString& program : programs)
        if (QProcess::startDetached(program, {}))
            return true;
    sayWhatToInstall(what, packages);
    return false;
}

} // namespace DesktopLaunch
