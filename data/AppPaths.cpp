#include "data/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace AppPaths {
namespace {
QString& folderSlot() {
    static QString folder;
    return folder;
}
} // namespace

QString ProgramFolder() {
    QString& folder = folderSlot();
    if (folder.isEmpty() && QCoreApplication::instance())
        folder = QCoreApplication::applicationDirPath();
    return folder;
}

void SetProgramFolder(const QString& folder) {
    folderSlot() = QDir::cleanPath(folder);
}

QString Resolve(const QString& windowsStyleName) {
    QString name = windowsStyleName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(name).isAbsolute())
        return QDir::cleanPath(name);
    return QDir::cleanPath(ProgramFolder() + QLatin1Char('/') + name);
}

QString LocalizeWindowsDefault(const QString& path) {
    // "D:\folder\sub" → ~/folder/sub; anything without a drive letter is left alone.
    if (path.size() >= 2 && path.at(0).isLetter() && path.at(1) == QLatin1Char(':')) {
        QString rest = path.mid(2);
        rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
        while (rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
        return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + rest);
    }
    return path;
}

bool MakeOwnerOnly(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || info.isSymLink())
        return false;
    QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (info.isDir())
        owner |= QFileDevice::ExeOwner;
    return QFile::setPermissions(path, owner);
}

void SecureDataFolder() {
    const QString folder = Resolve(QStringLiteral("Data"));
    QDir().mkpath(folder);
    MakeOwnerOnly(folder);
    // SQLite gives the journal the database file's mode, so tightening the database covers it too.
    for (const QString& file : {DatabaseFile(), DatabaseFile() + QStringLiteral("-journal"), ConfigFile()})
        if (QFileInfo(file).isWritable())
            MakeOwnerOnly(file);
}

QString ConfigFile() {
    return Resolve(QStringLiteral("Data\\Config.ini"));
}
QString DatabaseFile() {
    return Resolve(QStringLiteral("Data\\Data.mdb"));
}
QString TemplateFolder() {
    return Resolve(QStringLiteral("Data\\Template"));
}
QString TemplateFile(const QString& templateName) {
    return TemplateFolder() + QLatin1Char('/') + templateName + QStringLiteral(".fr3");
}
QString LanguageFolder() {
    return Resolve(QStringLiteral("Data\\Language"));
}

} // namespace AppPaths
