#pragma once
// Fonts of the report engine: template font names mapped to installed families (the Windows Latin
// fonts become their metric twins from Liberation, Carlito and Caladea, the Chinese ones Noto CJK
// or AR PL), and the one
// measuring device at 96 dpi that the page builder lays text out on, so that layout does not
// depend on the screen.
#include "report/ReportModel.h"

#include <QFont>
#include <QFontMetricsF>

class QPaintDevice;

namespace report {

inline const QString kSansFamily = QStringLiteral("Noto Sans CJK SC");
inline const QString kSerifFamily = QStringLiteral("Noto Serif CJK SC");

// The family drawn for a template font name.
QString ResolveFontFamily(const QString& name);
// The QFont for a template font: pixel size at 96 dpi, CJK fallback, no hinting (the same advances
// at every resolution, so lines broken at 96 dpi fit on paper and in PDF too).
QFont MakeQFont(const FontSpec& fontSpec);
// A 96 dpi paint device for measuring.
QPaintDevice* MeasureDevice();
QFontMetricsF MeasureMetrics(const QFont& font);
// Opens the CJK fonts and lays a line out in each, so that the first print after the program's
// start does not pay for it (a few tens of milliseconds); call once when the main window is up.
void PreloadFonts();

} // namespace report
