#include "maintenance/Skins.h"

#include <QApplication>
#include <QFile>
#include <QProxyStyle>
#include <QStyleOptionGroupBox>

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

// The plain look measures a group box's caption by the ink of its text, not by its advance: a caption
// that ends in a full-width bracket, whose ink sits in the left half of its cell, loses that bracket
// ("【收据编辑】" shows as "【收据编辑"). The caption gets room for its whole advance here.
class WholeCaptionStyle : public QProxyStyle {
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
        if (control != CC_GroupBox || sub != SC_GroupBoxLabel)
            return rect;
        if (const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option)) {
            const int whole = option->fontMetrics.horizontalAdvance(box->text) + 2;
            if (rect.width() < whole)
                rect.setWidth(whole);
        }
        return rect;
    }
};

void apply() {
    // Once, over the platform's own style; a skin's sheet is laid over it in turn.
    static const bool captionsFit = (qApp->setStyle(new WholeCaptionStyle), true);
    Q_UNUSED(captionsFit);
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
