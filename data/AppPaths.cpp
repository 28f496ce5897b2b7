/*
 * Turns the program's file names into paths and prepares the folder they lead to. Two stored
 * folders, the program folder and an optional separate data folder, decide the outcome: the
 * config, database, template and language paths all go through Resolve, which reads them afresh on
 * each call. SetProgramFolder clears the separate data folder, so SetDataFolder has to come after
 * it. ChooseDataFolder and SeedDataFolder store nothing; the folder takes effect only once it is
 * handed to SetDataFolder.
 */
#include "data/AppPaths.h"

#include "data/SchemaUpgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace AppPaths {
namespace {
// Built on the first call, so static initialisers elsewhere can use it whatever order they run in.
QString& folderSlot() {
    static QString folder;
    return folder;
}
QString& dataFolderSlot() { // empty: the program folder's Data/
    static QString folder;
    return folder;
}

const QString kDataName = QStringLiteral("Data");

// Copies the files of a shipped folder that the data folder lacks, each owner-only.
QString copyMissing(const QString& from, const QString& to) {
    // A missing source folder yields no files and so counts as success.
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (QFileInfo::exists(target))
            continue;
        // The order matters: copying needs the parent folder, and QFile::copy carries over the
        // source's mode, so a shipped read-only file becomes writable for its owner only through
        // MakeOwnerOnly.
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target) ||
            !MakeOwnerOnly(target))
            return QStringLiteral("无法复制“%1”到“%2”").arg(source, target);
    }
    return {};
}
} // namespace

QString ProgramFolder() {
    QString& folder = folderSlot();
    // applicationDirPath needs the application object. Before it exists the result is empty and is
    // not kept, so a later call tries again.
    if (folder.isEmpty() && QCoreApplication::instance())
        folder = QCoreApplication::applicationDirPath();
    return folder;
}

void SetProgramFolder(const QString& folder) {
    folderSlot() = QDir::cleanPath(folder);
    dataFolderSlot().clear();
}

QString DataFolder() {
    if (!dataFolderSlot().isEmpty())
        return dataFolderSlot();
    return QDir::cleanPath(ProgramFolder() + QLatin1Char('/') + kDataName);
}

void SetDataFolder(const QString& folder) {
    // A relative folder is fixed against the current directory now; a later change of directory
    // does not move the data. An empty one brings back the default.
    dataFolderSlot() = folder.isEmpty() ? QString() : QDir::cleanPath(QDir().absoluteFilePath(folder));
}

QString Resolve(const QString& windowsStyleName) {
    QString name = windowsStyleName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(name).isAbsolute())
        return QDir::cleanPath(name);
    // Cleaned before the comparison, so the name is judged by where it ends: "Data\..\x.ini"
    // becomes "x.ini" and lies in the program folder.
    name = QDir::cleanPath(name);
    // Windows names were case-blind: "data\config.ini" is the data folder's file too.
    if (name.compare(kDataName, Qt::CaseInsensitive) == 0)
        return DataFolder();
    // The slash belongs to the test, or "Database.txt" would match too. For "data/Config.ini"
    // mid(4) leaves "/Config.ini", which is appended to the data folder.
    if (name.startsWith(kDataName + QLatin1Char('/'), Qt::CaseInsensitive))
        return DataFolder() + name.mid(kDataName.size());
    return QDir::cleanPath(ProgramFolder() + QLatin1Char('/') + name);
}

QString LocalizeWindowsDefault(const QString& path) {
    // "D:\folder\sub" → ~/folder/sub; anything without a drive letter is left alone.
    if (path.size() >= 2 && path.at(0).isLetter() && path.at(1) == QLatin1Char(':')) {
        QString rest = path.mid(2);
        rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // "D:\a\b" leaves "a/b"; a bare "D:\" leaves nothing and gives the base folder itself.
        while (rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
        // Beside a data folder of its own the backups stay with the data they save.
        const bool ownDataFolder = dataFolderSlot().isEmpty();
        // True here means that no separate data folder is set. With one at /srv/x/Data, "D:\a"
        // becomes /srv/x/a.
        const QString base = ownDataFolder ? QDir::homePath() : QFileInfo(DataFolder()).path();
        return QDir::cleanPath(base + QLatin1Char('/') + rest);
    }
    return path;
}

QString SharedFilesFolder() {
    // Taken from the executable, not from ProgramFolder, so SetProgramFolder does not move it:
    // /usr/bin gives /usr/share/lanting-receipt.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/lanting-receipt"));
}

QString ChooseDataFolder(const QString& requested) {
    QString folder = requested.isEmpty() ? qEnvironmentVariable(kDataDirVariable) : requested;
    // A folder named explicitly is returned even when it does not exist yet.
    if (!folder.isEmpty())
        return QDir::cleanPath(QDir().absoluteFilePath(folder));
    const QString beside = QDir::cleanPath(ProgramFolder() + QLatin1Char('/') + kDataName);
    if (QFileInfo(beside).isDir())
        return beside;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome)) // relative ones are to be ignored
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome + QStringLiteral("/lanting-receipt/") + kDataName);
}

QString SeedDataFolder(const QString& folder, const QString& sharedFolder) {
    if (!QDir().mkpath(folder))
        return QStringLiteral("无法创建数据目录“%1”").arg(folder);
    MakeOwnerOnly(folder);
    for (const QString& shipped : {QStringLiteral("Language"), QStringLiteral("Template")}) {
        const QString failure =
            copyMissing(sharedFolder + QLatin1Char('/') + shipped, folder + QLatin1Char('/') + shipped);
        if (!failure.isEmpty())
            return failure;
    }
    const QString config = folder + QStringLiteral("/Config.ini");
    if (!QFileInfo::exists(config) &&
        (!QFile::copy(sharedFolder + QStringLiteral("/Config.ini"), config) || !MakeOwnerOnly(config)))
        return QStringLiteral("无法复制“%1”").arg(sharedFolder + QStringLiteral("/Config.ini"));
    const QString database = folder + QStringLiteral("/Data.mdb");
    // An existing database ends the work here, so seeding the same folder again never recreates
    // it.
    if (QFileInfo::exists(database))
        return {};
    return SchemaUpgrade::CreateSqliteDatabase(database, sharedFolder + QStringLiteral("/schema.sql"));
}

bool MakeOwnerOnly(const QString& path) {
    const QFileInfo info(path);
    // setPermissions follows a symbolic link and would change the mode of its target, so links are
    // refused.
    if (!info.exists() || info.isSymLink())
        return false;
    QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Without the execute bit the owner could not enter the folder.
    if (info.isDir())
        owner |= QFileDevice::ExeOwner;
    return QFile::setPermissions(path, owner);
}

void SecureDataFolder() {
    const QString folder = DataFolder();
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
QString DataWriteProblem(const QString& databaseFile) {
    const QString file = databaseFile.isEmpty() ? DatabaseFile() : databaseFile;
    const QString folder = QFileInfo(file).absolutePath();
    // Creates a real file under a unique name; it is removed when probe goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-test-XXXXXX")));
    if (!probe.open())
        return QStringLiteral("%1（%2）").arg(QDir::toNativeSeparators(folder), probe.errorString());
    probe.close();
    QFile database(file);
    // Opening for ReadWrite would create a missing database as an empty file, hence the test for
    // existence first. An existing one is not truncated.
    if (database.exists() && !database.open(QIODevice::ReadWrite))
        return QStringLiteral("%1（%2）")
            .arg(QDir::toNativeSeparators(database.fileName()), database.errorString());
    return {};
}

QString ReadOnlyDataMessage(const QString& problem) {
    return QStringLiteral("数据目录只读，不能保存收据：%1").arg(problem);
}

// Despite its ending this is an SQLite file: SeedDataFolder makes it through CreateSqliteDatabase.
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
