#include "report/ReportFonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QTextLayout>

namespace report {

namespace {

// Template font names (lower case) and the Debian families drawn in their place, the first one
// installed. The Windows Latin fonts get their metric-compatible twins (Liberation for Arial, Times
// and Courier and for Arial Narrow, Carlito for Calibri, Caladea for Cambria), so a line measured
// in the designer of another program still fits its box here; Verdana gets DejaVu Sans, drawn from
// the same design, and its narrower siblings Tahoma and Segoe UI the condensed cut. The brush faces
// take an AR PL font when one is installed, else the CJK serif.
struct FontAlias {
    const char* name;
    const char* families[3]; // candidates in order; unused ones are null
};
const FontAlias kAliases[] = {
    {"arial", {"Liberation Sans"}},
    {"helvetica", {"Liberation Sans"}},
    {"arial narrow", {"Liberation Sans Narrow", "Nimbus Sans Narrow", "Liberation Sans"}},
    {"times new roman", {"Liberation Serif"}},
    {"times", {"Liberation Serif"}},
    {"courier new", {"Liberation Mono"}},
    {"courier", {"Liberation Mono"}},
    {"calibri", {"Carlito", "Liberation Sans"}},
    {"cambria", {"Caladea", "Liberation Serif"}},
    {"verdana", {"DejaVu Sans", "Liberation Sans"}},
    {"tahoma", {"DejaVu Sans Condensed", "DejaVu Sans", "Liberation Sans"}},
    {"segoe ui", {"DejaVu Sans Condensed", "DejaVu Sans", "Liberation Sans"}},
    {"宋体", {"Noto Serif CJK SC"}},
    {"新宋体", {"Noto Serif CJK SC"}},
    {"simsun", {"Noto Serif CJK SC"}},
    {"nsimsun", {"Noto Serif CJK SC"}},
    {"宋体-18030", {"Noto Serif CJK SC"}},
    {"stsong", {"Noto Serif CJK SC"}},
    {"华文宋体", {"Noto Serif CJK SC"}},
    {"黑体", {"Noto Sans CJK SC"}},
    {"simhei", {"Noto Sans CJK SC"}},
    {"微软雅黑", {"Noto Sans CJK SC"}},
    {"microsoft yahei", {"Noto Sans CJK SC"}},
    {"等线", {"Noto Sans CJK SC"}},
    {"dengxian", {"Noto Sans CJK SC"}},
    {"幼圆", {"Noto Sans CJK SC"}},
    {"youyuan", {"Noto Sans CJK SC"}},
    {"华文细黑", {"Noto Sans CJK SC"}},
    {"stxihei", {"Noto Sans CJK SC"}},
    {"苹方", {"Noto Sans CJK SC"}},
    {"pingfang sc", {"Noto Sans CJK SC"}},
    {"楷体", {"AR PL UKai CN", "AR PL KaitiM GB", "Noto Serif CJK SC"}},
    {"楷体_gb2312", {"AR PL UKai CN", "AR PL KaitiM GB", "Noto Serif CJK SC"}},
    {"kaiti", {"AR PL UKai CN", "AR PL KaitiM GB", "Noto Serif CJK SC"}},
    {"kaiti_gb2312", {"AR PL UKai CN", "AR PL KaitiM GB", "Noto Serif CJK SC"}},
    {"华文楷体", {"AR PL UKai CN", "AR PL KaitiM GB", "Noto Serif CJK SC"}},
    {"stkaiti", {"AR PL UKai CN", "AR PL KaitiM GB", "Noto Serif CJK SC"}},
    {"仿宋", {"AR PL UMing CN", "Noto Serif CJK SC"}},
    {"仿宋_gb2312", {"AR PL UMing CN", "Noto Serif CJK SC"}},
    {"fangsong", {"AR PL UMing CN", "Noto Serif CJK SC"}},
    {"fangsong_gb2312", {"AR PL UMing CN", "Noto Serif CJK SC"}},
    {"华文仿宋", {"AR PL UMing CN", "Noto Serif CJK SC"}},
    {"stfangsong", {"AR PL UMing CN", "Noto Serif CJK SC"}},
};

// The first candidate installed; the last one when none is, so that the choice stays the table's.
QString firstInstalled(const FontAlias& alias) {
    QString family;
    for (const char* candidate : alias.families) {
        if (!candidate)
            break;
        family = QString::fromUtf8(candidate);
        if (QFontDatabase::hasFamily(family))
            break;
    }
    return family;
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
            family = firstInstalled(alias);
            mapped = true;
            break;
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
