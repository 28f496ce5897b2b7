#include "report/ReportFonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QTextLayout>

namespace report {

namespace {

const char* const kSerifNames[] = {"宋体",        "新宋体",    "simsun",   "nsimsun",     "仿宋",
                                   "仿宋_gb2312", "fangsong",  "楷体",     "楷体_gb2312", "kaiti",
                                   "stsong",      "华文宋体",  "华文仿宋", "华文楷体",    "stfangsong",
                                   "stkaiti",     "宋体-18030"};
const char* const kSansNames[] = {"黑体", "simhei",  "微软雅黑", "microsoft yahei", "等线", "dengxian",
                                  "幼圆", "youyuan", "华文细黑", "stxihei",         "苹方", "pingfang sc"};

} // namespace

QString ResolveFontFamily(const QString& name) {
    static QHash<QString, QString> cache;
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    const QString key = name.trimmed().toLower();
    QString family = name.trimmed();
    bool mapped = false;
    for (const char* n : kSerifNames)
        if (key == QString::fromUtf8(n)) {
            family = kSerifFamily;
            mapped = true;
        }
    for (const char* n : kSansNames)
        if (key == QString::fromUtf8(n)) {
            family = kSansFamily;
            mapped = true;
        }
    if (!mapped && (family.isEmpty() || !QFontDatabase::hasFamily(family))) {
        // Leave Latin names to fontconfig's aliases (Arial → Liberation Sans); anything it cannot
        // place, and every CJK name we do not know, gets the CJK sans.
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
    font.setFamilies(family == kSansFamily || family == kSerifFamily ? QStringList{family}
                                                                     : QStringList{family, kSansFamily});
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
