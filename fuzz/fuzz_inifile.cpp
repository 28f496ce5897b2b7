// The INI reader on arbitrary file contents, and the writer on what it read. Checks, besides
// crashes: a file that is only read comes back byte for byte; a write that is accepted reads back
// as written after saving and reloading, and leaves every other key's value as it was; a write
// that is refused changes nothing.
#include "FuzzSupport.h"
#include "data/IniFile.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <utility>

namespace {

using Values = QMap<std::pair<QString, QString>, QString>; // (section, key) folded -> value

QString folded(const QString& name) {
    QString lowered = name;
    for (QChar& c : lowered)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return lowered;
}

Values valuesOf(const IniFile& ini) {
    Values values;
    for (const QString& section : ini.sections())
        for (const QString& key : ini.keys(section)) {
            const std::optional<QString> value = ini.value(section, key);
            fuzz::Check(value.has_value(), "a listed key has no value", section + u'/' + key);
            values.insert({folded(section), folded(key)}, *value);
            // The typed reads must cope with any text.
            ini.readInteger(section, key, 7);
            ini.readBool(section, key, true);
        }
    return values;
}

// Saving syncs to disk; in memory (tmpfs) when the machine has one, or the run crawls.
const QString& filePath() {
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/fuzz_inifile-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz_inifile-XXXXXX"));
    static const QString path = dir.path() + QStringLiteral("/fuzz.ini");
    return path;
}

void writeFile(const QByteArray& bytes) {
    QFile file(filePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fuzz::Fail("cannot write the temporary file", filePath());
}

IniFile loaded() {
    IniFile ini(filePath());
    fuzz::Check(ini.load() == IniFile::LoadStatus::Loaded, "the temporary file did not load");
    return ini;
}

QString show(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' '));
}

QString difference(const Values& expected, const Values& actual) {
    QString text;
    auto describe = [](const Values& values, const std::pair<QString, QString>& name) {
        return values.contains(name) ? show(values.value(name).toUtf8()) : QStringLiteral("<none>");
    };
    QList<std::pair<QString, QString>> names = expected.keys() + actual.keys();
    for (const auto& name : names)
        if (expected.value(name, QStringLiteral("<none>")) != actual.value(name, QStringLiteral("<none>")))
            text += QStringLiteral("\n[%1] %2: expected %3, read %4")
                        .arg(name.first, name.second, describe(expected, name), describe(actual, name));
    return text;
}

// One write through the whole cycle: change in memory, save, load again, compare.
void checkWrite(const QByteArray& original, const QString& section, const QString& key,
                const QString& value) {
    writeFile(original);
    IniFile ini = loaded();
    const Values before = valuesOf(ini);
    const QString what = QStringLiteral("[%1] %2=%3\nfile: %4").arg(section, key, value, show(original));

    if (!ini.setValue(section, key, value)) {
        fuzz::Check(ini.bytes() == original, "a refused write changed the file", what);
        return;
    }
    fuzz::Check(ini.save(), "save failed", what);
    const IniFile reread = loaded();
    fuzz::Check(reread.bytes() == ini.bytes(), "the saved file differs from the bytes in memory", what);
    fuzz::Check(reread.value(section, key) == value, "the written value does not read back",
                what + QStringLiteral("\nread: ") +
                    reread.value(section, key).value_or(QStringLiteral("<none>")) +
                    QStringLiteral("\nafter: ") + show(reread.bytes()));
    Values expected = before;
    expected.insert({folded(section), folded(key)}, value);
    const Values after = valuesOf(reread);
    if (after != expected)
        fuzz::Fail("a write changed other values",
                   what + QStringLiteral("\nafter: ") + show(reread.bytes()) + difference(expected, after));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray original(reinterpret_cast<const char*>(data), qsizetype(size));
    writeFile(original);
    const IniFile ini = loaded();
    fuzz::Check(ini.bytes() == original, "reading alone changed the bytes", show(original));
    const Values values = valuesOf(ini);

    // Writes drawn from the file itself: its last key gets a new value (in place), its first
    // section a new key (appended), and a new section at the end. The value is the file's first
    // value with a Chinese character, so that the file's encoding matters.
    QString firstSection = QStringLiteral("Main");
    QString lastSection = firstSection;
    QString lastKey = QStringLiteral("Key");
    QString value = QStringLiteral("值");
    if (!values.isEmpty()) {
        const QStringList sections = ini.sections();
        firstSection = sections.first();
        for (const QString& section : sections)
            if (!ini.keys(section).isEmpty()) {
                lastSection = section;
                lastKey = ini.keys(section).last();
            }
        value = values.first() + value;
    }
    checkWrite(original, lastSection, lastKey, value);
    checkWrite(original, firstSection, QStringLiteral("FuzzNewKey"), value);
    checkWrite(original, QStringLiteral("FuzzNewSection"), lastKey, value);
    return 0;
}
