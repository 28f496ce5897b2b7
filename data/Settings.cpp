/*
 * Hands each typed key to the IniHelper call for its value type; the key's own type picks the
 * overload. Reads pass the key's fallback along, and writes return IniHelper's result unchanged.
 */
#include "data/Settings.h"

namespace Settings {

QString Read(const Key<QString>& key) {
    return IniHelper::ReadIniString(key.section, key.name, key.fallback);
}

int Read(const Key<int>& key) {
    return IniHelper::ReadIniInteger(key.section, key.name, key.fallback);
}

bool Read(const Key<bool>& key) {
    return IniHelper::ReadIniBool(key.section, key.name, key.fallback);
}

bool Write(const Key<QString>& key, const QString& value) {
    return IniHelper::WriteIniString(key.section, key.name, value);
}

bool Write(const Key<int>& key, int value) {
    return IniHelper::WriteIniInteger(key.section, key.name, value);
}

bool Write(const Key<bool>& key, bool value) {
    return IniHelper::WriteIniBool(key.section, key.name, value);
}

// Builds a key at run time, with a null and so empty string as fallback.
Key<QString> ServerValue(const QString& section, const QString& name) {
    return {section, name, QString()};
}

} // namespace Settings
