#include "data/IniHelper.h"

#include "data/AppPaths.h"
#include "data/IniFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <exception>
#include <optional>
#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

namespace IniHelper {
namespace {

// Only the configuration file lives beside the program whatever the current directory; any other
// name is used as given, a relative one against the current directory as on Windows.
QString resolve(const QString& fileName) {
    if (fileName == kConfigFile)
        return AppPaths::Resolve(fileName);
    QString name = fileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name;
}

// The loaded file, or nothing when it exists but cannot be read (a missing file loads as empty).
std::optional<IniFile> open(const QString& fileName) {
    if (fileName.isEmpty())
        return std::nullopt;
    IniFile ini(resolve(fileName));
    if (ini.load() == IniFile::LoadStatus::Failed)
        return std::nullopt;
    return ini;
}

// What identifies one version of a file on disk: a write changes the size or the times, a
// replacement through a temporary file the change time too.
struct Stamp {
    bool exists = false;
    qint64 size = 0, modifiedMs = 0, changedMs = 0;
    bool operator==(const Stamp&) const = default;
};

// Every statement asks for this stamp; QFileInfo's times go through the local time zone, which costs
// more than the stat itself, so on POSIX systems the times are taken from stat as they are.
Stamp stampOf(const QString& path) {
#if defined(Q_OS_UNIX)
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    const auto ms = [](const timespec& t) { return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000; };
    return {true, qint64(info.st_size), ms(info.st_mtim), ms(info.st_ctim)};
#else
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {true, info.size(), info.lastModified().toMSecsSinceEpoch(),
            info.metadataChangeTime().toMSecsSinceEpoch()};
#endif
}

// Reads are answered from the parsed file for as long as the file on disk carries the stamp it had
// when it was parsed, so the settings read by every statement cost a stat, not a parse. File times
// are coarse: a change made in the same tick as the parse would keep the stamp, so a file changed
// shortly before its parse is read again on every read until it has been quiet for a while; it is
// parsed again only when its bytes differ (the counter, written by every save, would otherwise have
// every statement of the save parse the file).
class ReadCache {
public:
    template <class F> auto read(const QString& fileName, F&& reader) {
        using Result = std::optional<decltype(reader(std::declval<const IniFile&>()))>;
        const QString path = resolve(fileName);
        const Stamp stamp = stampOf(path);
        QMutexLocker lock(&m_mutex);
        auto it = m_entries.find(path);
        if (it == m_entries.end() || !(it->stamp == stamp) || it->settling) {
            IniFile::Content content = IniFile::ReadContent(path);
            if (content.status == IniFile::LoadStatus::Failed) {
                m_entries.remove(path);
                return Result();
            }
            const bool settling = !stamp.exists || std::max(stamp.modifiedMs, stamp.changedMs) >
                                                       QDateTime::currentMSecsSinceEpoch() - kQuietMs;
            if (it != m_entries.end() && it->content == content) {
                it->stamp = stamp;
                it->settling = settling;
            } else {
                IniFile ini(path);
                ini.loadFrom(content);
                it = m_entries.insert(path, Entry{stamp, settling, std::move(content), std::move(ini)});
            }
        }
        return Result(reader(it->ini));
    }
    void forget(const QString& fileName) {
        QMutexLocker lock(&m_mutex);
        m_entries.remove(resolve(fileName));
    }

private:
    static constexpr qint64 kQuietMs = 1000; // beyond any file system's time step but FAT's
    struct Entry {
        Stamp stamp;
        bool settling; // changed too recently to trust the stamp alone
        IniFile::Content content;
        IniFile ini;
    };
    QMutex m_mutex;
    QHash<QString, Entry> m_entries;
};

ReadCache& cache() {
    static ReadCache instance;
    return instance;
}

bool write(const QString& section, const QString& key, const QString& value, const QString& fileName) {
    try {
        cache().forget(fileName);
        if (fileName.isEmpty())
            return false;
        // Another program instance may change the same file between our read and our rewrite.
        const IniFile::WriteLock lock(resolve(fileName));
        if (!lock.isLocked())
            return false;
        std::optional<IniFile> ini = open(fileName);
        return ini && ini->setValue(section, key, value) && ini->save();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue,
                      const QString& fileName) {
    try {
        if (fileName.isEmpty())
            return QString();
        return cache()
            .read(fileName, [&](const IniFile& ini) { return ini.readString(section, key, defaultValue); })
            .value_or(QString());
    } catch (const std::exception&) {
        return QString();
    }
}

int ReadIniInteger(const QString& section, const QString& key, int defaultValue, const QString& fileName) {
    try {
        if (fileName.isEmpty())
            return -1;
        return cache()
            .read(fileName, [&](const IniFile& ini) { return ini.readInteger(section, key, defaultValue); })
            .value_or(-1);
    } catch (const std::exception&) {
        return -1;
    }
}

bool ReadIniBool(const QString& section, const QString& key, bool defaultValue, const QString& fileName) {
    try {
        if (fileName.isEmpty())
            return false;
        return cache()
            .read(fileName, [&](const IniFile& ini) { return ini.readBool(section, key, defaultValue); })
            .value_or(false);
    } catch (const std::exception&) {
        return false;
    }
}

bool WriteIniString(const QString& section, const QString& key, const QString& value,
                    const QString& fileName) {
    return write(section, key, value, fileName);
}

bool WriteIniInteger(const QString& section, const QString& key, int value, const QString& fileName) {
    return write(section, key, QString::number(value), fileName);
}

bool WriteIniBool(const QString& section, const QString& key, bool value, const QString& fileName) {
    return write(section, key, value ? QStringLiteral("1") : QStringLiteral("0"), fileName);
}

} // namespace IniHelper
