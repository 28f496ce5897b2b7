#pragma once
// The program's look: ten skins, each a style sheet built into the program, or the platform's plain
// look while skinning is off. The look is the application's, so a change shows at once in every
// window, open or not yet shown.
#include <QString>
#include <QStringList>

namespace Skins {

// The ten skins by their menu captions. A skin is applied by its caption followed by " (internal)".
const QStringList& Names();
inline const QString kInternalSuffix = QStringLiteral(" (internal)");

// The style sheet of a skin named "<caption> (internal)"; empty for a name that is no skin.
QString StyleSheet(const QString& internalName);

// Skinning on or off; off shows the plain look whatever skin is chosen.
void SetActive(bool active);
bool IsActive();
// Chooses the skin by its internal name; it shows while skinning is on. A name that is no skin
// leaves the plain look.
void SetSkin(const QString& internalName);
QString CurrentSkin();

} // namespace Skins
