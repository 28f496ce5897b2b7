#include "report/ReportFonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QTextLayout>
#include <cstddef>

namespace report {

namespace {

// Template font names (lower case) and the installed family drawn in their place. The Windows
// Latin fonts get their metric-compatible Liberation twins, so a line measured for Arial in the
// designer of another program still fits its box here.
struct FontAlias {
    const char* name;
    const char* family;
};
const FontAlias kAliases[] = {
    {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"times new roman", "Liberation Serif"},
    {"times", "Liberation Serif"},
    {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},
    {"宋体", "Noto Serif CJK SC"},
    {"新宋体", "Noto Serif CJK SC"},
    {"simsun", "Noto Serif CJK SC"},
    {"nsimsun", "Noto Serif CJK SC"},
    {"宋体-18030", "Noto Serif CJK SC"},
    {"stsong", "Noto Serif CJK SC"},
    {"华文宋体", "Noto Serif CJK SC"},
    {"黑体", "Noto Sans CJK SC"},
    {"simhei", "Noto Sans CJK SC"},
    {"微软雅黑", "Noto Sans CJK SC"},
    {"microsoft yahei", "Noto Sans CJK SC"},
    {"等线", "Noto Sans CJK SC"},
    {"dengxian", "Noto Sans CJK SC"},
    {"幼圆", "Noto Sans CJK SC"},
    {"youyuan", "Noto Sans CJK SC"},
    {"华文细黑", "Noto Sans CJK SC"},
    {"stxihei", "Noto Sans CJK SC"},
    {"苹方", "Noto Sans CJK SC"},
    {"pingfang sc", "Noto Sans CJK SC"},
};

// Brush-style faces: a Debian font of the style when one is installed, else the CJK serif.
const char* const kKaiNames[] = {"楷体", "楷体_gb2312", "kaiti", "kaiti_gb2312", "华文楷体", "stkaiti"};
const char* const kFangNames[] = {"仿宋",     "仿宋_gb2312", "fangsong", "fangsong_gb2312",
                                  "华文仿宋", "stfangsong"};
const char* const kKaiFamilies[] = {"AR PL UKai CN", "AR PL KaitiM GB"};
const char* const kFangFamilies[] = {"AR PL UMing CN"};

template <std::size_t N> bool listed(const char* const (&names)[N], const QString& key) {
    for (const char* n : names)
        if (key == QString::fromUtf8(n))
            return true;
    return false;
}

template <std::size_t N> QString firstInstalled(const char* const (&families)[N]) {
    for (const char* f : families)
        if (QFontDatabase::hasFamily(QString::fromUtf8(f)))
            return QString::fromUtf8(f);
    return kSerifFamily;
}

} // namespace

QString ResolveFontFamily(const QString& name) {
    static QHash<QString, QString> cache;
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    const QString key = name.trimmed().toLower();
    QString family = name.trimmed();
    bool mapped = false;
    for (const FontAlias& alias : kAliases)
        if (key == QString::fromUtf8(alias.name)) {
            family = QString::fromUtf8(alias.family);
            mapped = true;
        }
    if (listed(kKaiNames, key)) {
        family = firstInstalled(kKaiFamilies);
        mapped = true;
    } else if (listed(kFangNames, key)) {
        family = firstInstalled(kFangFamilies);
        mapped = true;
    }
    if (!mapped && (family.isEmpty() || !QFontDatabase::hasFamily(family))) {
        // Other Latin names are left to fontconfig's aliases; anything it cannot place, and every
        // CJK name we do not know, gets the CJK sans.
        bool latin = !family.isEmpty();
        for (QChar c : family)
            latin = latin && c.unicode() < 0x2E80;
        if (!latin)
            family = kSansFamily;
    }
    cache.insert(name, family);
    return family;
}

QFont MakeQFont(const FontSpec& fontSpec) {
    QFont font;
    const QString family = ResolveFontFamily(fontSpec.name);
    // Han characters in a Latin font come from the CJK face of the same style.
    const QString cjk = family.contains(QLatin1String("Serif")) ? kSerifFamily : kSansFamily;
    font.setFamilies(family == cjk ? QStringList{family} : QStringList{family, cjk});
    font.setPixelSize(std::max(1, std::abs(fontSpec.height)));
    font.setBold(fontSpec.style & kFontBold);
    font.setItalic(fontSpec.style & kFontItalic);
    font.setUnderline(fontSpec.style & kFontUnderline);
    font.setStrikeOut(fontSpec.style & kFontStrikeOut);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    // Shaping swaps in contextual digit forms (after a Latin letter) that have no character of
    // their own, so a PDF would lose "2405" in "NO2405"; Han and Latin text need no shaping.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QPaintDevice* MeasureDevice() {
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = qRound(96 / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

QFontMetricsF MeasureMetrics(const QFont& font) {
    return QFontMetricsF(font, MeasureDevice());
}

void PreloadFonts() {
    const QString sample =
        QStringLiteral("澜汀酒店住宿收据 单号：NO2405010001 ￥360.00 叁佰陆拾零元零角零分");
    for (const QString& family : {kSansFamily, kSerifFamily}) {
        for (int style : {0, int(kFontBold)}) {
            const QFont font = MakeQFont(FontSpec{family, -12, style, 0});
            QTextLayout layout(sample, font, MeasureDevice());
            layout.beginLayout();
            layout.createLine().setLineWidth(1000);
            layout.endLayout();
        }
    }
}

} // namespace report
