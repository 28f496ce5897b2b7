#include "maintenance/Skins.h"

#include <QApplication>
#include <QFile>

static void initSkinResources() {
    Q_INIT_RESOURCE(skins); // the sheets are linked in from a static library
}

namespace Skins {
namespace {

struct State {
    bool active = false;
    QString skin;
};

State& state() {
    static State current;
    return current;
}

void apply() {
    const State& current = state();
    qApp->setStyleSheet(current.active ? StyleSheet(current.skin) : QString());
}

} // namespace

const QStringList& Names() {
    static const QStringList names{QStringLiteral("Cold"),          QStringLiteral("Emerald"),
                                   QStringLiteral("Notes Leather"), QStringLiteral("Notes Sport"),
                                   QStringLiteral("Notes Wood"),    QStringLiteral("Sapphire"),
                                   QStringLiteral("The Frog"),      QStringLiteral("Ubuntu"),
                                   QStringLiteral("Vista"),         QStringLiteral("Wood")};
    return names;
}

QString StyleSheet(const QString& internalName) {
    if (!internalName.endsWith(kInternalSuffix))
        return {};
    const QString caption = internalName.chopped(kInternalSuffix.size());
    if (!Names().contains(caption))
        return {};
    static const bool registered = (initSkinResources(), true);
    Q_UNUSED(registered);
    QFile sheet(QStringLiteral(":/skins/") + caption + QStringLiteral(".qss"));
    if (!sheet.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(sheet.readAll());
}

void SetActive(bool active) {
    state().active = active;
    apply();
}

bool IsActive() {
    return state().active;
}

void SetSkin(const QString& internalName) {
    state().skin = internalName;
    apply();
}

QString CurrentSkin() {
    return state().skin;
}

} // namespace Skins
