/*
 * Turns Fr3 template XML into the Report model and back, and unpacks and packs the picture data
 * inside it. The reader goes through the XML once: each element's attributes are taken first, then
 * its children up to its end tag; bad numbers and exceeded limits throw EReportError. What the
 * model has no place for is kept as extra attributes and anchored extra elements, which the writer
 * puts back. The writer omits many values that equal a default, so its conditions must agree with
 * the model's defaults. Table cells are written out as a small template and sent through the same
 * reader.
 */
#include "report/Fr3Format.h"

#include "report/Expression.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>

namespace report {

namespace {

// The noreturn mark matters to callers: boolean ends in a failing call with no return after it,
// and in next the failing cases would otherwise run on into the following ones.
[[noreturn]] void fail(const QString& message) {
    throw EReportError(message);
}

// ---------------------------------------------------------------------------------------------
// Value texts

const char* const kHAlign[] = {"haLeft", "haRight", "haCenter", "haBlock"};
// In these tables a text's position is the number of its enumerator, since enumFromText casts the
// index and enumText indexes by the value. A reordered or inserted entry must be matched in the
// enum, or templates would silently change meaning.
const char* const kVAlign[] = {"vaTop", "vaCenter", "vaBottom"};
const char* const kStretch[] = {"smDontStretch", "smActualHeight", "smMaxHeight"};
const char* const kShift[] = {"smAlways", "smDontShift", "smWhenOverlapped"};
const char* const kLineStyle[] = {"fsSolid", "fsDash", "fsDot", "fsDashDot", "fsDashDotDot", "fsDouble"};
// The per-side frame lines, in the order of FrameSideIndex.
const char* const kFrameLineNames[] = {"LeftLine", "TopLine", "RightLine", "BottomLine"};
const char* const kShape[] = {"skRectangle", "skRoundRectangle", "skEllipse",  "skTriangle",
                              "skDiamond",   "skDiagonal1",      "skDiagonal2"};
const char* const kToNRowsMode[] = {"rmCount", "rmAddToCount", "rmTillPageEnds"};
const char* const kDisplayKind[] = {"fkText", "fkNumeric", "fkDateTime", "fkBoolean"};

// Ignores case. On an unknown text *value is left as it was, so the caller keeps the default and
// can store the attribute as an extra, which saves a spelling this code does not know.
template <class E, size_t N> bool enumFromText(const char* const (&names)[N], const QString& text, E* value) {
    for (size_t i = 0; i < N; ++i) {
        if (text.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) {
            *value = static_cast<E>(i);
            return true;
        }
    }
    return false;
}

// Does no bounds check: the value must be an enumerator that has an entry in the table.
template <class E, size_t N> QString enumText(const char* const (&names)[N], E value) {
    return QString::fromLatin1(names[static_cast<size_t>(value)]);
}

QString numberText(double v) {
    // Catches negative zero too, which compares equal to 0 and would otherwise be written with a
    // minus sign.
    if (v == 0)
        return QStringLiteral("0");
    // The shortest digits that read back as the same double, without an exponent: 0.1 gives 0.1
    // and not a long tail of digits.
    return QString::number(v, 'f', QLocale::FloatingPointShortest);
}

// ---------------------------------------------------------------------------------------------
// XML names

bool isNameStartChar(char32_t c) {
    return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// Digits, the hyphen and the full stop are allowed after the first character but not as the first,
// so a1 is a name and 1a is not.
bool isNameChar(char32_t c) {
    return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Calls fn(code point, valid) for each character; a lone surrogate is no character.
template <class Fn> void forEachCodePoint(QStringView text, Fn&& fn) {
    // QString holds UTF-16, so a character above U+FFFF takes two units. They are joined into one
    // code point and the extra step of i skips the second unit; without it the low half would be
    // reported again as a lone surrogate.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            fn(QChar::surrogateToUcs4(c, text[i + 1]), true);
            ++i;
        } else {
            fn(char32_t(c.unicode()), !c.isSurrogate());
        }
    }
}

// A Name as XML 1.0 (fifth edition) defines it.
bool isXmlName(QStringView name) {
    // An empty name is refused here, as the loop below would never run for it. Once ok is false it
    // stays false.
    bool ok = !name.isEmpty();
    bool first = true;
    forEachCodePoint(name, [&](char32_t c, bool valid) {
        ok = ok && valid && (first ? isNameStartChar(c) : isNameChar(c));
        first = false;
    });
    return ok;
}

// The name for a message, with the characters XML forbids in it spelled as code points.
QString shownName(QStringView name) {
    // Limits the message to 40 characters of the name, counted as code points and not as QChars.
    constexpr int kShownChars = 40;
    QString shown;
    int count = 0;
    forEachCodePoint(name, [&](char32_t c, bool valid) {
        // True for one character, the 41st, so a longer name gets a single ellipsis however much
        // follows.
        if (count == kShownChars)
            shown += QStringLiteral("…");
        if (count++ >= kShownChars)
            return;
        // count has already gone up, so 1 means the first character. The name "a b" is shown as
        // a[U+0020]b, and a leading digit is spelled as a code point because it cannot start a
        // name.
        if (valid && (count == 1 ? isNameStartChar(c) : isNameChar(c)))
            shown += QString::fromUcs4(&c, 1);
        else
            shown += QStringLiteral("[U+%1]").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    });
    return shown;
}

// ---------------------------------------------------------------------------------------------
// Reader

struct FontSeen {
    // Set by the four Font.* attributes and not by ParentFont, which says where the font comes
    // from and writes no part of it.
    bool any = false;
};

// Reads one template and is then spent: the stream position, the counters and the claimed names
// are not reset. Each read method starts with the stream on its element's start tag and returns
// with it on the matching end tag.
class Reader {
public:
    // Without a caller's ReadWork the counts go to the reader's own, so the counting code needs no
    // null checks.
    Reader(const QByteArray& xml, QStringList* warnings, ReadWork* work)
        : m_xml(xml), m_warnings(warnings), m_work(work ? work : &m_ownWork) {}

    Report read() {
        // Checked before the parser gets the data. LoadFr3File reads one byte beyond the same
        // limit so that a file too large ends here.
        if (m_xml.size() > limits::kMaxFileBytes)
            fail(QStringLiteral("模板文件过大（%1 字节），不予读取。").arg(m_xml.size()));
        if (m_xml.trimmed().isEmpty())
            fail(QStringLiteral("模板文件是空的。"));
        m_r.addData(m_xml);
        // We refuse every DTD below; this guards entity expansion all the same.
        m_r.setEntityExpansionLimit(1024);
        Report report;
        bool haveRoot = false;
        // The loop goes on after the root element has been read, so that broken or extra content
        // behind it still fails the read.
        while (!m_r.atEnd()) {
            const auto token = next();
            if (token == QXmlStreamReader::StartElement) {
                // Report is assigned once; without this check a second root would replace the
                // first.
                if (haveRoot)
                    fail(QStringLiteral("模板文件格式错误：%1 有第二个根元素。").arg(where()));
                if (m_r.name() != QLatin1String("TfrxReport"))
                    fail(QStringLiteral("不是报表模板：根元素是 <%1>，应为 <TfrxReport>。").arg(m_r.name()));
                haveRoot = true;
                enter();
                report = readReport();
                leave();
            } else if (token == QXmlStreamReader::EndDocument) {
                break;
            }
        }
        // Reached when the document ended without an error and without a start tag.
        if (!haveRoot)
            fail(QStringLiteral("模板文件格式错误：没有 <TfrxReport> 元素。"));
        return report;
    }

private:
    // The position the stream has reached, which is at or just after the token being complained
    // about.
    QString where() const {
        return QStringLiteral("第 %1 行第 %2 列").arg(m_r.lineNumber()).arg(m_r.columnNumber());
    }

    void warn(const QString& text) {
        if (m_warnings)
            m_warnings->append(text);
    }

    // The one place that advances the stream, so the checks below cover modelled and unknown
    // elements alike.
    QXmlStreamReader::TokenType next() {
        const auto token = m_r.readNext();
        // Counted before the token is judged, so a refused token is in the caller's figures as
        // well.
        ++m_work->tokens;
        switch (token) {
        case QXmlStreamReader::StartElement:
            // The stream reader checks element names but lets any character into attribute names;
            // written back, such a name gives a file other tools refuse.
            for (const QXmlStreamAttribute& a : m_r.attributes())
                if (!isXmlName(a.qualifiedName()))
                    fail(QStringLiteral("模板文件格式错误（%1）：属性名“%2”含有 XML 不允许的字符。")
                             .arg(where(), shownName(a.qualifiedName())));
            return token;
        case QXmlStreamReader::Invalid:
            fail(QStringLiteral("模板文件格式错误（%1）：%2").arg(where(), m_r.errorString()));
        case QXmlStreamReader::DTD:
            fail(QStringLiteral("模板文件含有 DTD 或实体声明（%1），不予读取。").arg(where()));
        case QXmlStreamReader::EntityReference:
            fail(QStringLiteral("模板文件含有未定义的实体（%1）。").arg(where()));
        default:
            return token;
        }
    }

    void enter() {
        // Recorded before the limits are tested: when one of them throws, ReadWork already
        // includes the element that broke it.
        m_work->elements = m_elements + 1;
        m_work->deepest = std::max(m_work->deepest, m_depth + 1);
        // The read methods call themselves for nested elements, so this limit also bounds the use
        // of the call stack.
        if (++m_depth > limits::kMaxDepth)
            fail(QStringLiteral("模板文件嵌套过深（%1），不予读取。").arg(where()));
        if (++m_elements > limits::kMaxElements)
            fail(QStringLiteral("模板文件元素过多（超过 %1 个），不予读取。").arg(limits::kMaxElements));
    }
    // Undoes enter's depth count; the element count keeps rising over the whole document. After a
    // throw it is not called, and the reader is not used again.
    void leave() { --m_depth; }

    // Walks the children of the current element: calls onChild at each child's start (which must
    // consume the child up to its end), onText with each piece of character data, and returns at
    // the element's end.
    template <class F> void children(F&& onChild) {
        // For elements whose text has no place in the model: character data is passed over.
        children(onChild, [] {});
    }
    // Comments and processing instructions match none of the branches and are skipped.
    template <class F, class T> void children(F&& onChild, T&& onText) {
        while (true) {
            const auto token = next();
            if (token == QXmlStreamReader::StartElement) {
                // Paired with leave around the call, so while onChild runs m_depth includes the
                // child.
                enter();
                onChild();
                leave();
            } else if (token == QXmlStreamReader::EndElement) {
                return;
            } else if (token == QXmlStreamReader::Characters) {
                onText();
            } else if (token == QXmlStreamReader::EndDocument) {
                fail(QStringLiteral("模板文件不完整：文件在元素结束之前就结束了。"));
            }
        }
    }

    // Copies an element and its subtree as plain data. The anchor is the number of modelled
    // siblings read before it, by which writeChildren finds its place again; for nested elements
    // it is just their position.
    XmlElement readUnknown(int anchor) {
        XmlElement e;
        e.name = m_r.name().toString();
        e.anchor = anchor;
        // The attributes belong to the current token and must be copied before children moves the
        // stream on.
        for (const QXmlStreamAttribute& a : m_r.attributes())
            e.attributes.append({a.qualifiedName().toString(), a.value().toString()});
        // Text before the first child is the element's, text after a child that child's tail. Text
        // that is only white space everywhere in the element is layout and dropped; beside other
        // text (mixed content) it is content and kept as it is.
        bool onlySpace = true;
        // A child is appended before later text arrives, so the last child is the right owner of
        // that text. One run of text may come in several pieces, hence append and not assignment.
        children([&] { e.children.append(readUnknown(e.children.size())); },
                 [&] {
                     (e.children.isEmpty() ? e.text : e.children.last().tail).append(m_r.text());
                     onlySpace = onlySpace && m_r.isWhitespace();
                 });
        // For an element holding a line break, <b/> and another line break, both breaks are
        // dropped and the writer indents anew. With "x " before <b/> and " " after it, both texts
        // stay, the blank included.
        if (onlySpace) {
            e.text.clear();
            for (XmlElement& child : e.children)
                child.tail.clear();
        }
        return e;
    }

    // --- attribute values -----------------------------------------------------------------

    [[noreturn]] void badValue(const QString& owner, const QString& attr, const QString& value,
                               const QString& why) {
        // The arg overload taking several strings replaces the markers in one pass, so a value
        // that itself contains %1 is shown as it is. At most 40 characters of the value are
        // quoted.
        fail(QStringLiteral("模板中 %1 的属性 %2 的值“%3”%4（%5）。")
                 .arg(owner, attr, value.left(40), why, where()));
    }

    // Both bounds are allowed values. Text that is no number and a number out of range both throw,
    // so nothing is silently clamped while a template is read.
    double number(const QString& owner, const QString& attr, const QString& value, double min, double max) {
        double v = 0;
        if (!NumberFromText(value, &v))
            badValue(owner, attr, value, QStringLiteral("不是数字"));
        if (v < min || v > max)
            badValue(owner, attr, value, QStringLiteral("超出范围 %1 … %2").arg(min).arg(max));
        return v;
    }

    int integer(const QString& owner, const QString& attr, const QString& value, int min, int max) {
        // The range test comes first, so the cast to int below cannot overflow. A whole number
        // written with a decimal point passes; 12.5 is refused.
        const double v = number(owner, attr, value, min, max);
        if (v != std::floor(v))
            badValue(owner, attr, value, QStringLiteral("不是整数"));
        return int(v);
    }

    // Accepts True and False in any case as well as 1 and 0, with white space around them.
    // Everything else throws, an empty value included.
    bool boolean(const QString& owner, const QString& attr, const QString& value) {
        const QString t = value.trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
            return false;
        badValue(owner, attr, value, QStringLiteral("不是 True 或 False"));
    }

    qint64 color(const QString& owner, const QString& attr, const QString& value) {
        qint64 v = 0;
        if (!ColorFromText(value, &v))
            badValue(owner, attr, value, QStringLiteral("不是颜色或超出颜色范围"));
        return v;
    }

    int frameSides(const QString& owner, const QString& attr, const QString& value) {
        const QString t = value.trimmed();
        bool ok = false;
        // Two notations are read. A number is taken as the bit mask itself, 15 being the highest;
        // if the text is no integer it is read as a list of side names.
        const int v = t.toInt(&ok);
        if (ok) {
            if (v < 0 || v > 15)
                badValue(owner, attr, value, QStringLiteral("超出范围 0 … 15"));
            return v;
        }
        // Set notation: "ftLeft, ftTop"
        int sides = 0;
        // "ftLeft, ftTop" gives kFrameLeft | kFrameTop. Empty parts are skipped, so an empty value
        // means no sides. Names are matched with exact case, and an unknown one throws.
        for (const QString& part : t.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString p = part.trimmed();
            if (p == QLatin1String("ftLeft"))
                sides |= kFrameLeft;
            else if (p == QLatin1String("ftRight"))
                sides |= kFrameRight;
            else if (p == QLatin1String("ftTop"))
                sides |= kFrameTop;
            else if (p == QLatin1String("ftBottom"))
                sides |= kFrameBottom;
            else
                badValue(owner, attr, value, QStringLiteral("不是边框类型"));
        }
        return sides;
    }

    double coordinate(const QString& owner, const QString& attr, const QString& value) {
        return number(owner, attr, value, -limits::kMaxCoordinate, limits::kMaxCoordinate);
    }
    // Negative widths and heights pass here because objects may have them; readBand refuses a
    // negative height for bands.
    double extent(const QString& owner, const QString& attr, const QString& value) {
        return number(owner, attr, value, -limits::kMaxCoordinate, limits::kMaxCoordinate);
    }

    // Font attributes shared by pages, bands and objects; true when the attribute was one of them.
    bool fontAttribute(FontSpec& font, bool& parentFont, FontSeen& seen, const QString& owner,
                       const QString& n, const QString& v) {
        // Values land in font at once, whether or not the parent's font is to be used. Since
        // attributes come in any order, settleFont decides that after the last one.
        if (n == QLatin1String("Font.Name")) {
            font.name = v;
        } else if (n == QLatin1String("Font.Height")) {
            font.height = integer(owner, n, v, -limits::kMaxFontHeight, limits::kMaxFontHeight);
        } else if (n == QLatin1String("Font.Style")) {
            font.style = integer(owner, n, v, 0, 15);
        } else if (n == QLatin1String("Font.Color")) {
            font.color = color(owner, n, v);
        } else if (n == QLatin1String("ParentFont")) {
            // Returns before seen.any is set: ParentFont="True" alone must leave the element with
            // its parent's font.
            parentFont = boolean(owner, n, v);
            return true;
        } else {
            return false;
        }
        seen.any = true;
        return true;
    }

    // Geometry and names; returns true when the attribute was one of them.
    template <class T> bool boxAttribute(T& item, const QString& owner, const QString& n, const QString& v) {
        // Shared by bands and objects. The names tested here are taken before the kind-specific
        // ones, so they never reach the extra attributes.
        if (n == QLatin1String("Name"))
            item.name = v;
        else if (n == QLatin1String("Left"))
            item.left = coordinate(owner, n, v);
        else if (n == QLatin1String("Top"))
            item.top = coordinate(owner, n, v);
        else if (n == QLatin1String("Width"))
            item.width = extent(owner, n, v);
        else if (n == QLatin1String("Height"))
            item.height = extent(owner, n, v);
        else if (n == QLatin1String("Visible"))
            item.visible = boolean(owner, n, v);
        else
            return false;
        return true;
    }

    // Applies the inherited font when the element wrote none of its own.
    static void settleFont(FontSpec& font, bool parentFont, const FontSeen& seen, const FontSpec& parent,
                           const QList<QPair<QString, QString>>& fontAttrs) {
        // Three cases: ParentFont off keeps the element's font as read; ParentFont on with nothing
        // written takes the parent's whole; ParentFont on with some parts written mixes the two.
        if (!parentFont || seen.any) {
            if (parentFont) {
                // Start from the parent and apply what was written.
                FontSpec merged = parent;
                // The list tells which parts were written; their parsed values are in font
                // already. With a parent font of height -13 and only Font.Style="1" on the
                // element, the result has height -13, the parent's name and colour, and style 1.
                for (const auto& [n, v] : fontAttrs) {
                    if (n == QLatin1String("Font.Name"))
                        merged.name = font.name;
                    else if (n == QLatin1String("Font.Height"))
                        merged.height = font.height;
                    else if (n == QLatin1String("Font.Style"))
                        merged.style = font.style;
                    else if (n == QLatin1String("Font.Color"))
                        merged.color = font.color;
                }
                font = merged;
            }
            return;
        }
        font = parent;
    }

    // --- names -----------------------------------------------------------------------------

    void claimName(QString& name, const QString& prefix) {
        // Names are unique over the whole report, not per page, and compared with case. The first
        // element to claim a name keeps it.
        if (!name.isEmpty() && !m_names.contains(name)) {
            m_names.insert(name);
            return;
        }
        const QString old = name;
        int n = 1;
        // Takes the lowest free number: a second page called Page1 becomes Page2, or Page3 if
        // Page2 is already claimed. An element without a name gets one this way too, without a
        // warning.
        while (m_names.contains(prefix + QString::number(n)))
            ++n;
        name = prefix + QString::number(n);
        m_names.insert(name);
        if (!old.isEmpty())
            warn(QStringLiteral("名称“%1”重复，已改为“%2”。").arg(old, name));
    }

    // --- elements --------------------------------------------------------------------------

    Report readReport() {
        Report report;
        const QString owner = QStringLiteral("TfrxReport");
        // Attributes that are not modelled are kept in the order read, so writing the report gives
        // them back.
        for (const QXmlStreamAttribute& a : m_r.attributes()) {
            const QString n = a.qualifiedName().toString();
            const QString v = a.value().toString();
            if (n == QLatin1String("PrintOptions.Copies"))
                report.copies = integer(owner, n, v, 0, 9999);
            else
                report.extraAttributes.append({n, v});
        }
        // The number of pages read so far is the anchor of an unknown element: one between the
        // first and second page gets 1.
        children([&] {
            if (m_r.name() == QLatin1String("TfrxReportPage"))
                report.pages.append(readPage());
            else
                report.extraElements.append(readUnknown(report.pages.size()));
        });
        return report;
    }

    Page readPage() {
        Page page;
        QString owner = QStringLiteral("TfrxReportPage");
        FontSeen seen;
        bool parentFont = true;
        QList<QPair<QString, QString>> fontAttrs;
        // owner changes to the page's name once that attribute is met, so messages about
        // attributes before it show the element's name instead.
        for (const QXmlStreamAttribute& a : m_r.attributes()) {
            const QString n = a.qualifiedName().toString();
            const QString v = a.value().toString();
            if (n == QLatin1String("Name")) {
                page.name = v;
                owner = v;
            } else if (n == QLatin1String("PaperWidth")) {
                page.paperWidth = number(owner, n, v, 1, limits::kMaxPaperMm);
            } else if (n == QLatin1String("PaperHeight")) {
                page.paperHeight = number(owner, n, v, 1, limits::kMaxPaperMm);
            } else if (n == QLatin1String("LeftMargin")) {
                page.leftMargin = number(owner, n, v, 0, limits::kMaxPaperMm);
            } else if (n == QLatin1String("RightMargin")) {
                page.rightMargin = number(owner, n, v, 0, limits::kMaxPaperMm);
            } else if (n == QLatin1String("TopMargin")) {
                page.topMargin = number(owner, n, v, 0, limits::kMaxPaperMm);
            } else if (n == QLatin1String("BottomMargin")) {
                // An orientation other than the two tested below fits neither branch and ends up
                // with the extra attributes, while the model keeps its default.
                page.bottomMargin = number(owner, n, v, 0, limits::kMaxPaperMm);
            } else if (n == QLatin1String("Orientation") && v == QLatin1String("poLandscape")) {
                page.orientation = Orientation::Landscape;
            } else if (n == QLatin1String("Orientation") && v == QLatin1String("poPortrait")) {
                page.orientation = Orientation::Portrait;
            } else if (n == QLatin1String("TitleBeforeHeader")) {
                page.titleBeforeHeader = boolean(owner, n, v);
            } else if (n == QLatin1String("ResetPageNumbers")) {
                page.resetPageNumbers = boolean(owner, n, v);
            } else if (n.startsWith(QLatin1String("Font.")) &&
                       fontAttribute(page.font, parentFont, seen, owner, n, v)) {
                fontAttrs.append({n, v});
            } else {
                page.extraAttributes.append({n, v});
            }
        }
        // Tested after the loop because paper size and margins may be written in any order. It
        // ensures that each page read has a printable area larger than nothing in both directions.
        if (page.leftMargin + page.rightMargin >= page.paperWidth ||
            page.topMargin + page.bottomMargin >= page.paperHeight)
            fail(QStringLiteral("模板页面 %1 的页边距不小于纸张尺寸（%2）。").arg(owner, where()));
        claimName(page.name, QStringLiteral("Page"));
        // The settled page font, given to bands and free objects as the one they inherit from.
        const FontSpec pageFont = page.font;
        children([&] {
            const QString element = m_r.name().toString();
            BandKind kind;
            // Bands and free objects are counted together, matching the single numbering that
            // writePage gives to writeChildren. An unknown element after two bands has anchor 2.
            const int anchor = int(page.bands.size() + page.objects.size());
            if (BandKindFromElement(element, &kind)) {
                page.bands.append(readBand(kind, pageFont));
            } else if (ObjectKind ok; objectKind(element, &ok)) {
                page.objects.append(readObject(ok, element, pageFont));
            } else {
                noteUnknown(element);
                page.extraElements.append(readUnknown(anchor));
            }
        });
        return page;
    }

    // Several element names share a kind. The object keeps its element name separately, so it is
    // written back under the name it was read with.
    static bool objectKind(const QString& element, ObjectKind* kind) {
        if (element == QLatin1String("TfrxMemoView") || element == QLatin1String("TfrxSysMemoView"))
            *kind = ObjectKind::Memo;
        else if (element == QLatin1String("TfrxPictureView"))
            *kind = ObjectKind::Picture;
        else if (element == QLatin1String("TfrxLineView"))
            *kind = ObjectKind::Line;
        else if (element == QLatin1String("TfrxShapeView"))
            *kind = ObjectKind::Shape;
        else if (element == QLatin1String("TfrxBarCodeView") || element == QLatin1String("TfrxBarcode2DView"))
            *kind = ObjectKind::Barcode;
        else
            return false;
        return true;
    }

    void noteUnknown(const QString& element) {
        // Objects of kinds we do not draw are worth a word; other unknown elements are routine.
        if (element.startsWith(QLatin1String("Tfrx")) && element.endsWith(QLatin1String("View")) &&
            !m_reportedKinds.contains(element)) {
            // Remembered for the rest of the report, so fifty charts give one warning and not
            // fifty.
            m_reportedKinds.insert(element);
            if (element == QLatin1String("TfrxChartView"))
                warn(QStringLiteral("图表（%1）不能绘制：保留在模板中，打印为“图表未显示”的方框。")
                         .arg(element));
            else
                warn(QStringLiteral("不支持的对象类型 %1：保留在模板中，但不打印。").arg(element));
        }
    }

    // Takes the band's attributes, settles its font and name, and then reads its objects, which
    // inherit that font.
    Band readBand(BandKind kind, const FontSpec& parentFontSpec) {
        Band band;
        band.kind = kind;
        QString owner = BandElementName(kind);
        FontSeen seen;
        QList<QPair<QString, QString>> fontAttrs;
        for (const QXmlStreamAttribute& a : m_r.attributes()) {
            const QString n = a.qualifiedName().toString();
            const QString v = a.value().toString();
            // Looked at without consuming it: the name goes on to boxAttribute, and here it serves
            // the messages.
            if (n == QLatin1String("Name"))
                owner = v;
            if (boxAttribute(band, owner, n, v))
                continue;
            if (fontAttribute(band.font, band.parentFont, seen, owner, n, v)) {
                fontAttrs.append({n, v});
                continue;
            }
            // An attribute that is not modelled, or a ToNRowsMode text that is not known, falls
            // through to the last branch and is kept as an extra.
            if (n == QLatin1String("DataSetName"))
                band.dataSetName = v;
            else if (n == QLatin1String("RowCount"))
                band.rowCount = integer(owner, n, v, 0, limits::kMaxRowCount);
            else if (n == QLatin1String("Stretched"))
                band.stretched = boolean(owner, n, v);
            else if (n == QLatin1String("StartNewPage"))
                band.startNewPage = boolean(owner, n, v);
            else if (n == QLatin1String("Child"))
                band.child = v;
            else if (n == QLatin1String("PrintOnFirstPage"))
                band.printOnFirstPage = boolean(owner, n, v);
            else if (n == QLatin1String("PrintOnLastPage"))
                band.printOnLastPage = boolean(owner, n, v);
            else if (n == QLatin1String("ReprintOnNewPage"))
                band.reprintOnNewPage = boolean(owner, n, v);
            else if (n == QLatin1String("Condition"))
                band.condition = v;
            else if (n == QLatin1String("ToNRows"))
                band.toNRows = integer(owner, n, v, 0, limits::kMaxRowCount);
            else if (n == QLatin1String("Columns"))
                band.columns = integer(owner, n, v, 0, 100);
            else if (n == QLatin1String("ColumnWidth"))
                band.columnWidth = number(owner, n, v, 0, limits::kMaxPaperMm * kPxPerMm);
            else if (n == QLatin1String("ToNRowsMode") && enumFromText(kToNRowsMode, v, &band.toNRowsMode))
                continue;
            else
                band.extraAttributes.append({n, v});
        }
        // The shared box reading allows negative heights, so the band's own rule is applied here.
        // The message shows the parsed number, as the written text is gone by now.
        if (band.height < 0)
            badValue(owner, QStringLiteral("Height"), numberText(band.height), QStringLiteral("是负数"));
        settleFont(band.font, band.parentFont, seen, parentFontSpec, fontAttrs);
        claimName(band.name, DefaultNamePrefix(kind));
        // Settled before the children are read; objects given an unsettled font would miss what
        // the band inherits from its page.
        const FontSpec bandFont = band.font;
        children([&] {
            const QString element = m_r.name().toString();
            ObjectKind ok;
            if (objectKind(element, &ok)) {
                band.objects.append(readObject(ok, element, bandFont));
            } else {
                noteUnknown(element);
                band.extraElements.append(readUnknown(band.objects.size()));
            }
        });
        return band;
    }

    // Offers each attribute to the box, the font and the object readers in turn; the first to
    // accept it ends the search, and what none accepts is kept as an extra.
    ReportObject readObject(ObjectKind kind, const QString& element, const FontSpec& parentFontSpec) {
        ReportObject o;
        o.kind = kind;
        o.elementName = element;
        // The defaults of a 2D barcode, set before the attributes so that written values replace
        // them. writeObject omits ShowText by the same rule, and the two have to be changed
        // together.
        if (element == QLatin1String("TfrxBarcode2DView")) {
            o.barType = QStringLiteral("bcCodeQR");
            o.showText = false;
        }
        QString owner = element;
        FontSeen seen;
        QList<QPair<QString, QString>> fontAttrs;
        QString propDataText;
        bool havePropData = false;
        for (const QXmlStreamAttribute& a : m_r.attributes()) {
            const QString n = a.qualifiedName().toString();
            const QString v = a.value().toString();
            if (n == QLatin1String("Name"))
                owner = v;
            if (boxAttribute(o, owner, n, v))
                continue;
            if (fontAttribute(o.font, o.parentFont, seen, owner, n, v)) {
                fontAttrs.append({n, v});
                continue;
            }
            if (objectAttribute(o, owner, n, v))
                continue;
            // Only put aside here: the picture is decoded after claimName, so that warnings carry
            // the object's final name. On an object of another kind the attribute is an ordinary
            // extra.
            if (n == QLatin1String("Picture.PropData") && kind == ObjectKind::Picture) {
                propDataText = v;
                havePropData = true;
                continue;
            }
            o.extraAttributes.append({n, v});
        }
        settleFont(o.font, o.parentFont, seen, parentFontSpec, fontAttrs);
        claimName(o.name, DefaultNamePrefix(kind));
        if (havePropData)
            readPicture(o, propDataText);
        // Elements inside an object are not modelled, so their order among themselves is all that
        // matters, and the anchor is 0.
        children([&] { o.extraElements.append(readUnknown(0)); });
        return o;
    }

    void readPicture(ReportObject& o, const QString& hex) {
        const QString compact = hex.trimmed();
        // Checked by hand because QByteArray::fromHex skips characters that are not hex digits;
        // damaged text would turn into shifted bytes without any sign. An odd length is refused as
        // well, while empty text passes and gives no data and no warning.
        bool hexOk = compact.size() % 2 == 0;
        for (QChar c : compact) {
            if (!hexOk)
                break;
            hexOk = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                    (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                    (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        }
        if (!hexOk) {
            // Kept as written; nothing to draw.
            o.extraAttributes.append({QStringLiteral("Picture.PropData"), hex});
            warn(QStringLiteral("图片 %1 的数据不是十六进制文本，已跳过。").arg(o.name));
            return;
        }
        // The bytes are kept even if no image can be made of them, so saving the template does not
        // lose a picture this program cannot show.
        o.picture.propData = QByteArray::fromHex(compact.toLatin1());
        QString error;
        o.picture.image = DecodePictureData(o.picture.propData, &error);
        if (o.picture.image.isNull() && !o.picture.propData.isEmpty())
            warn(QStringLiteral("图片 %1 无法显示（%2），已跳过。").arg(o.name, error));
    }

    // Frame.LeftLine.Color, Frame.TopLine.Style, Frame.RightLine.Width …: one side's own line.
    bool frameLineAttribute(FrameSpec& frame, const QString& owner, const QString& n, const QString& v) {
        // Frame.LeftLine.Color splits into three parts, of which the middle one names the side and
        // the last one the property. Any other shape is reported as not taken, so the attribute
        // stays an extra.
        const QStringList parts = n.split(QLatin1Char('.'));
        if (parts.size() != 3)
            return false;
        int side = 0;
        while (side < kSideCount && parts[1] != QLatin1String(kFrameLineNames[side]))
            ++side;
        if (side == kSideCount)
            return false;
        // Colour, width and style are optional values. Assigning one marks it as the side's own;
        // writeObject writes just those that are set.
        FrameLineSpec& line = frame.lines[side];
        if (parts[2] == QLatin1String("Color")) {
            line.color = color(owner, n, v);
        } else if (parts[2] == QLatin1String("Width")) {
            line.width = number(owner, n, v, 0, limits::kMaxFrameWidth);
        } else if (parts[2] == QLatin1String("Style")) {
            // Read into a plain variable first, since the field is an optional; an unknown style
            // leaves it unset.
            LineStyle style;
            if (!enumFromText(kLineStyle, v, &style))
                return false;
            line.style = style;
        } else {
            return false;
        }
        return true;
    }

    // Returns true when the attribute was stored. The names common to all kinds are tested first,
    // then those of the object's own kind, so Text is read for a memo and a barcode and kept as an
    // extra for a line.
    bool objectAttribute(ReportObject& o, const QString& owner, const QString& n, const QString& v) {
        if (n == QLatin1String("Frame.Typ")) {
            o.frame.sides = frameSides(owner, n, v);
        } else if (n == QLatin1String("Frame.Width")) {
            o.frame.width = number(owner, n, v, 0, limits::kMaxFrameWidth);
        } else if (n == QLatin1String("Frame.Color")) {
            o.frame.color = color(owner, n, v);
        } else if (n == QLatin1String("Frame.Style")) {
            // False here means the style text is unknown: the model keeps its default and the
            // caller stores the text as an extra.
            return enumFromText(kLineStyle, v, &o.frame.style);
        } else if (n.startsWith(QLatin1String("Frame.")) && n.contains(QLatin1String("Line."))) {
            return frameLineAttribute(o.frame, owner, n, v);
        } else if (n == QLatin1String("Fill.BackColor")) {
            // A fill comes under either of two attribute names. The flag remembers which, so the
            // same one is written back; if both occur, the later one decides colour and flag.
            o.fillColor = color(owner, n, v);
            o.fillAsColorAttribute = false;
        } else if (n == QLatin1String("Color")) {
            o.fillColor = color(owner, n, v);
            o.fillAsColorAttribute = true;
        } else if (n == QLatin1String("StretchMode")) {
            return enumFromText(kStretch, v, &o.stretchMode);
        } else if (n == QLatin1String("ShiftMode")) {
            return enumFromText(kShift, v, &o.shiftMode);
        } else if (o.kind == ObjectKind::Memo) {
            return memoAttribute(o, owner, n, v);
        } else if (o.kind == ObjectKind::Picture) {
            if (n == QLatin1String("Center"))
                o.center = boolean(owner, n, v);
            else if (n == QLatin1String("Stretched"))
                o.stretched = boolean(owner, n, v);
            else if (n == QLatin1String("KeepAspectRatio"))
                o.keepAspectRatio = boolean(owner, n, v);
            else
                return false;
        } else if (o.kind == ObjectKind::Line) {
            if (n == QLatin1String("Diagonal"))
                o.diagonal = boolean(owner, n, v);
            else
                return false;
        } else if (o.kind == ObjectKind::Barcode) {
            if (n == QLatin1String("BarType"))
                o.barType = v;
            else if (n == QLatin1String("Expression"))
                o.expression = v;
            else if (n == QLatin1String("Text"))
                o.text = v;
            else if (n == QLatin1String("ShowText"))
                o.showText = boolean(owner, n, v);
            else
                return false;
        } else if (o.kind == ObjectKind::Shape) {
            if (n == QLatin1String("Shape"))
                return enumFromText(kShape, v, &o.shape);
            // Reached only when the name is not Shape, whose branch above has returned either way.
            if (n == QLatin1String("Curve"))
                o.curve = number(owner, n, v, 0, 1000);
            else
                return false;
        } else {
            return false;
        }
        return true;
    }

    // As in objectAttribute, false sends the attribute to the extras. The two names for HTML set
    // the same field, which the writer spells AllowHTML.
    bool memoAttribute(ReportObject& o, const QString& owner, const QString& n, const QString& v) {
        if (n == QLatin1String("Text"))
            o.text = v;
        else if (n == QLatin1String("HAlign"))
            return enumFromText(kHAlign, v, &o.hAlign);
        else if (n == QLatin1String("VAlign"))
            return enumFromText(kVAlign, v, &o.vAlign);
        else if (n == QLatin1String("WordWrap"))
            o.wordWrap = boolean(owner, n, v);
        else if (n == QLatin1String("ShrinkToFit"))
            o.shrinkToFit = boolean(owner, n, v);
        else if (n == QLatin1String("GapX"))
            o.gapX = number(owner, n, v, -1000, 1000);
        else if (n == QLatin1String("GapY"))
            o.gapY = number(owner, n, v, -1000, 1000);
        else if (n == QLatin1String("LineSpacing"))
            o.lineSpacing = number(owner, n, v, -1000, 1000);
        else if (n == QLatin1String("AllowExpressions"))
            o.allowExpressions = boolean(owner, n, v);
        else if (n == QLatin1String("AllowHTML") || n == QLatin1String("AllowHTMLTags")) // both names occur
            o.allowHtml = boolean(owner, n, v);
        else if (n == QLatin1String("DisplayFormat.Kind"))
            return enumFromText(kDisplayKind, v, &o.displayFormat.kind);
        else if (n == QLatin1String("DisplayFormat.FormatStr"))
            o.displayFormat.formatStr = v;
        else if (n == QLatin1String("DataSetName"))
            o.dataSetName = v;
        else if (n == QLatin1String("DataField"))
            o.dataField = v;
        else
            return false;
        return true;
    }

    QByteArray m_xml;
    QStringList* m_warnings;
    ReadWork m_ownWork;
    ReadWork* m_work;
    QXmlStreamReader m_r;
    // Depth is the number of elements open now, m_elements the number met so far; enter tests both
    // against their limits.
    int m_depth = 0;
    int m_elements = 0;
    QSet<QString> m_names;
    QSet<QString> m_reportedKinds;
};

// ---------------------------------------------------------------------------------------------
// Writer

QString escape(const QString& text, bool attribute) {
    // Escapes for reading back unchanged: inside an attribute a parser turns a raw tab or line
    // feed into a space, so both are written as character references there, while in element text
    // they may stay as they are.
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += attribute ? QLatin1String("&#34;") : QLatin1String("\"");
            break;
        case '\r': // a raw one would come back as a line feed
            out += QLatin1String("&#13;");
            break;
        case '\n':
            out += attribute ? QLatin1String("&#10;") : QLatin1String("\n");
            break;
        case '\t':
            out += attribute ? QLatin1String("&#9;") : QLatin1String("\t");
            break;
        default:
            // The three control characters that XML allows were handled above; the rest are
            // dropped, since even a reference to one would make the file unreadable.
            if (c.unicode() < 0x20)
                break; // not allowed in XML 1.0
            out += c;
        }
    }
    return out;
}

// Builds the text from the model, one element per line, with an indentation of two spaces per
// level except inside mixed content. An object writes one report, since the output and the depth
// are not cleared.
class Writer {
public:
    QByteArray write(const Report& report) {
        m_out = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n");
        Attributes attrs;
        if (report.copies != 1)
            attrs.append({QStringLiteral("PrintOptions.Copies"), QString::number(report.copies)});
        addExtras(attrs, report.extraAttributes);
        // Decides between an empty tag and an open one, so it must count the extra elements too; a
        // report with nothing but extras still needs its end tag.
        const bool hasChildren = !report.pages.isEmpty() || !report.extraElements.isEmpty();
        open(QStringLiteral("TfrxReport"), attrs, hasChildren);
        if (hasChildren) {
            writeChildren(report.pages.size(), report.extraElements,
                          [&](int i) { writePage(report.pages[i]); });
            close(QStringLiteral("TfrxReport"));
        }
        return m_out.toUtf8();
    }

private:
    // Adds the kept attributes after the modelled ones, leaving out names already present. Say
    // HAlign was read with an unknown text and later set to haCenter: only the modelled value is
    // written, as an element with the same attribute twice is not well-formed.
    static void addExtras(Attributes& attrs, const Attributes& extras) {
        QSet<QString> written;
        for (const auto& a : attrs)
            written.insert(a.first);
        for (const auto& a : extras)
            if (!written.contains(a.first)) {
                attrs.append(a);
                written.insert(a.first);
            }
    }

    void indent() { m_out += QString(m_depth * 2, QLatin1Char(' ')); }

    void attributes(const Attributes& attrs) {
        for (const auto& [n, v] : attrs)
            m_out += QLatin1Char(' ') + n + QLatin1String("=\"") + escape(v, true) + QLatin1Char('"');
    }

    // Leaves one of three states: closed as an empty tag, open with text on the same line, or open
    // with a new line and a deeper level for children. The caller must then call close in the
    // matching form, or not at all for the first.
    void open(const QString& name, const Attributes& attrs, bool hasChildren, const QString& text = {}) {
        indent();
        m_out += QLatin1Char('<') + name;
        attributes(attrs);
        if (!hasChildren && text.isEmpty()) {
            m_out += QLatin1String("/>\n");
            return;
        }
        m_out += QLatin1Char('>');
        if (!text.isEmpty())
            m_out += escape(text, false);
        if (hasChildren) {
            m_out += QLatin1Char('\n');
            ++m_depth;
        }
    }

    // indented is false after an element with text alone: open did not raise the depth for it, and
    // a line break before the end tag would become part of the text.
    void close(const QString& name, bool indented = true) {
        if (indented) {
            --m_depth;
            indent();
        }
        m_out += QLatin1String("</") + name + QLatin1String(">\n");
    }

    // Writes count modelled children, with the kept unknown elements in their places.
    template <class F> void writeChildren(qsizetype count, const QList<XmlElement>& unknown, F&& writeKnown) {
        // u runs forward once, so the unknown elements must be in order of rising anchors, which
        // is how the reader collects them.
        qsizetype u = 0;
        // One pass more than there are modelled children: the last has no child to write and
        // flushes the unknown elements still waiting.
        for (qsizetype i = 0; i <= count; ++i) {
            // With three modelled children and anchors 0 and 2 the order is unknown, first,
            // second, unknown, third. An anchor beyond count, as after removing pages or objects
            // from the model, puts the element at the end instead of losing it.
            while (u < unknown.size() && (unknown[u].anchor <= i || i == count))
                writeElement(unknown[u++]);
            if (i < count)
                writeKnown(int(i));
        }
    }

    // Text beside child elements: line breaks and indentation written inside would become part of it.
    static bool hasMixedContent(const XmlElement& e) {
        // Text without children is not mixed: it stands on one line between its tags and can be
        // written the ordinary way.
        if (e.children.isEmpty())
            return false;
        if (!e.text.isEmpty())
            return true;
        return std::any_of(e.children.begin(), e.children.end(),
                           [](const XmlElement& c) { return !c.tail.isEmpty(); });
    }

    // Writes the element exactly as read, without formatting inside it.
    void writeVerbatim(const XmlElement& e) {
        // Uses neither indent nor open, since both add white space.
        m_out += QLatin1Char('<') + e.name;
        attributes(e.attributes);
        if (e.children.isEmpty() && e.text.isEmpty()) {
            m_out += QLatin1String("/>");
            return;
        }
        m_out += QLatin1Char('>') + escape(e.text, false);
        // The tail belongs to the child in the model but stands after its end tag, so the parent
        // writes it.
        for (const XmlElement& c : e.children) {
            writeVerbatim(c);
            m_out += escape(c.tail, false);
        }
        m_out += QLatin1String("</") + e.name + QLatin1Char('>');
    }

    void writeElement(const XmlElement& e) {
        // The indentation before and the line break after lie outside the element and do not touch
        // its content.
        if (hasMixedContent(e)) {
            indent();
            writeVerbatim(e);
            m_out += QLatin1Char('\n');
            return;
        }
        // An element with children and text went the verbatim way above, so here it has children
        // or text or neither, and each case gets the closing form that open expects.
        const bool hasChildren = !e.children.isEmpty();
        open(e.name, e.attributes, hasChildren, e.text);
        if (hasChildren) {
            for (const XmlElement& c : e.children)
                writeElement(c);
            close(e.name);
        } else if (!e.text.isEmpty()) {
            close(e.name, false);
        }
    }

    static void fontAttributes(Attributes& a, const FontSpec& font, bool parentFont, const FontSpec& parent) {
        // Leaves the font out when it is inherited and equal to the parent's. If it differs in one
        // part, all four are written, and settleFont then rebuilds exactly this font whatever the
        // parent has.
        if (!parentFont || !(font == parent)) {
            a.append({QStringLiteral("Font.Name"), font.name});
            a.append({QStringLiteral("Font.Height"), QString::number(font.height)});
            a.append({QStringLiteral("Font.Style"), QString::number(font.style)});
            a.append({QStringLiteral("Font.Color"), QString::number(font.color)});
        }
        if (!parentFont)
            a.append({QStringLiteral("ParentFont"), QStringLiteral("False")});
    }

    // A zero Left or Top and a true Visible are left out and come back as the model's defaults;
    // width and height are written even when zero.
    template <class T> static void boxAttributes(Attributes& a, const T& item) {
        a.append({QStringLiteral("Name"), item.name});
        if (item.left != 0)
            a.append({QStringLiteral("Left"), numberText(item.left)});
        if (item.top != 0)
            a.append({QStringLiteral("Top"), numberText(item.top)});
        a.append({QStringLiteral("Width"), numberText(item.width)});
        a.append({QStringLiteral("Height"), numberText(item.height)});
        if (!item.visible)
            a.append({QStringLiteral("Visible"), QStringLiteral("False")});
    }

    // Margins and paper size are written even at their defaults, so the page keeps its layout if
    // those defaults ever change.
    void writePage(const Page& page) {
        Attributes a;
        a.append({QStringLiteral("Name"), page.name});
        if (page.orientation == Orientation::Landscape)
            a.append({QStringLiteral("Orientation"), QStringLiteral("poLandscape")});
        a.append({QStringLiteral("PaperWidth"), numberText(page.paperWidth)});
        a.append({QStringLiteral("PaperHeight"), numberText(page.paperHeight)});
        a.append({QStringLiteral("LeftMargin"), numberText(page.leftMargin)});
        a.append({QStringLiteral("RightMargin"), numberText(page.rightMargin)});
        a.append({QStringLiteral("TopMargin"), numberText(page.topMargin)});
        a.append({QStringLiteral("BottomMargin"), numberText(page.bottomMargin)});
        if (!page.titleBeforeHeader)
            a.append({QStringLiteral("TitleBeforeHeader"), QStringLiteral("False")});
        if (page.resetPageNumbers)
            a.append({QStringLiteral("ResetPageNumbers"), QStringLiteral("True")});
        // A page has no parent to inherit from, so its font is compared with a default FontSpec,
        // the one reading starts from.
        const FontSpec defaults;
        if (!(page.font == defaults)) {
            a.append({QStringLiteral("Font.Name"), page.font.name});
            a.append({QStringLiteral("Font.Height"), QString::number(page.font.height)});
            a.append({QStringLiteral("Font.Style"), QString::number(page.font.style)});
            a.append({QStringLiteral("Font.Color"), QString::number(page.font.color)});
        }
        addExtras(a, page.extraAttributes);
        // Bands take the indexes from 0, free objects follow: with two bands, i = 2 is the first
        // object. Hence all bands are written before the free objects.
        const qsizetype known = page.bands.size() + page.objects.size();
        const bool hasChildren = known > 0 || !page.extraElements.isEmpty();
        open(QStringLiteral("TfrxReportPage"), a, hasChildren);
        if (!hasChildren)
            return;
        writeChildren(known, page.extraElements, [&](int i) {
            if (i < page.bands.size())
                writeBand(page.bands[i], page.font);
            else
                writeObject(page.objects[i - page.bands.size()], page.font);
        });
        close(QStringLiteral("TfrxReportPage"));
    }

    // The font passed in must be the one the band inherits from, here the page's; fontAttributes
    // compares with it to decide what can be left out.
    void writeBand(const Band& band, const FontSpec& parentFont) {
        Attributes a;
        boxAttributes(a, band);
        fontAttributes(a, band.font, band.parentFont, parentFont);
        if (!band.dataSetName.isEmpty())
            a.append({QStringLiteral("DataSetName"), band.dataSetName});
        // Each test below compares with the value the band has when the attribute is absent. A
        // changed default in the model has to be changed here too, or a saved template would read
        // back differently.
        if (band.rowCount != 1)
            a.append({QStringLiteral("RowCount"), QString::number(band.rowCount)});
        if (band.stretched)
            a.append({QStringLiteral("Stretched"), QStringLiteral("True")});
        if (band.startNewPage)
            a.append({QStringLiteral("StartNewPage"), QStringLiteral("True")});
        if (!band.child.isEmpty())
            a.append({QStringLiteral("Child"), band.child});
        if (!band.printOnFirstPage)
            a.append({QStringLiteral("PrintOnFirstPage"), QStringLiteral("False")});
        if (!band.printOnLastPage)
            a.append({QStringLiteral("PrintOnLastPage"), QStringLiteral("False")});
        if (band.reprintOnNewPage)
            a.append({QStringLiteral("ReprintOnNewPage"), QStringLiteral("True")});
        if (!band.condition.isEmpty())
            a.append({QStringLiteral("Condition"), band.condition});
        if (band.toNRows != 0)
            a.append({QStringLiteral("ToNRows"), QString::number(band.toNRows)});
        if (band.toNRowsMode != ToNRowsMode::Count)
            a.append({QStringLiteral("ToNRowsMode"), enumText(kToNRowsMode, band.toNRowsMode)});
        if (band.columns != 0)
            a.append({QStringLiteral("Columns"), QString::number(band.columns)});
        if (band.columnWidth != 0)
            a.append({QStringLiteral("ColumnWidth"), numberText(band.columnWidth)});
        addExtras(a, band.extraAttributes);
        const QString element = BandElementName(band.kind);
        const bool hasChildren = !band.objects.isEmpty() || !band.extraElements.isEmpty();
        open(element, a, hasChildren);
        if (!hasChildren)
            return;
        writeChildren(band.objects.size(), band.extraElements,
                      [&](int i) { writeObject(band.objects[i], band.font); });
        close(element);
    }

    // Writes the attributes common to all kinds, then those of the object's kind, then the extras,
    // which is the order addExtras needs to let modelled values win.
    void writeObject(const ReportObject& o, const FontSpec& parentFont) {
        Attributes a;
        boxAttributes(a, o);
        fontAttributes(a, o.font, o.parentFont, parentFont);
        const FrameSpec frameDefaults;
        if (o.frame.sides != 0)
            a.append({QStringLiteral("Frame.Typ"), QString::number(o.frame.sides)});
        if (o.frame.width != frameDefaults.width)
            a.append({QStringLiteral("Frame.Width"), numberText(o.frame.width)});
        if (o.frame.color != frameDefaults.color)
            a.append({QStringLiteral("Frame.Color"), QString::number(o.frame.color)});
        if (o.frame.style != frameDefaults.style)
            a.append({QStringLiteral("Frame.Style"), enumText(kLineStyle, o.frame.style)});
        // Writes a side's property only if that side has its own; the others stay absent and do
        // not turn into copies of the common frame settings.
        for (int side = 0; side < kSideCount; ++side) {
            const FrameLineSpec& line = o.frame.lines[side];
            const QString prefix = QStringLiteral("Frame.%1.").arg(QLatin1String(kFrameLineNames[side]));
            if (line.color)
                a.append({prefix + QStringLiteral("Color"), QString::number(*line.color)});
            if (line.style)
                a.append({prefix + QStringLiteral("Style"), enumText(kLineStyle, *line.style)});
            if (line.width)
                a.append({prefix + QStringLiteral("Width"), numberText(*line.width)});
        }
        // A fill that came in as Color is written even when it is no colour, so the attribute does
        // not vanish; under the other name, no colour is simply left out.
        if (o.fillColor != kColorNone || o.fillAsColorAttribute)
            a.append({o.fillAsColorAttribute ? QStringLiteral("Color") : QStringLiteral("Fill.BackColor"),
                      QString::number(o.fillColor)});
        if (o.stretchMode != StretchMode::DontStretch)
            a.append({QStringLiteral("StretchMode"), enumText(kStretch, o.stretchMode)});
        if (o.shiftMode != ShiftMode::Always)
            a.append({QStringLiteral("ShiftMode"), enumText(kShift, o.shiftMode)});
        switch (o.kind) {
        case ObjectKind::Memo:
            memoAttributes(a, o);
            break;
        case ObjectKind::Picture:
            if (o.center)
                a.append({QStringLiteral("Center"), QStringLiteral("True")});
            if (!o.stretched)
                a.append({QStringLiteral("Stretched"), QStringLiteral("False")});
            if (!o.keepAspectRatio)
                a.append({QStringLiteral("KeepAspectRatio"), QStringLiteral("False")});
            // Written from the stored bytes and not from the decoded image, so the picture is not
            // encoded anew and its type header survives.
            if (!o.picture.propData.isEmpty())
                a.append(
                    {QStringLiteral("Picture.PropData"), QString::fromLatin1(o.picture.propData.toHex())});
            break;
        case ObjectKind::Line:
            if (o.diagonal)
                a.append({QStringLiteral("Diagonal"), QStringLiteral("True")});
            break;
        case ObjectKind::Barcode:
            a.append({QStringLiteral("BarType"), o.barType});
            if (!o.expression.isEmpty())
                a.append({QStringLiteral("Expression"), o.expression});
            // The default differs by element: shown for TfrxBarCodeView, hidden for
            // TfrxBarcode2DView. A hidden text is therefore written for the first, a shown one for
            // the second.
            if (o.showText != (o.elementName != QLatin1String("TfrxBarcode2DView")))
                a.append({QStringLiteral("ShowText"),
                          o.showText ? QStringLiteral("True") : QStringLiteral("False")});
            if (!o.text.isEmpty())
                a.append({QStringLiteral("Text"), o.text});
            break;
        case ObjectKind::Shape:
            if (o.shape != ShapeKind::Rectangle)
                a.append({QStringLiteral("Shape"), enumText(kShape, o.shape)});
            if (o.curve != 0)
                a.append({QStringLiteral("Curve"), numberText(o.curve)});
            break;
        }
        addExtras(a, o.extraAttributes);
        const bool hasChildren = !o.extraElements.isEmpty();
        open(o.elementName, a, hasChildren);
        if (hasChildren) {
            for (const XmlElement& e : o.extraElements)
                writeElement(e);
            close(o.elementName);
        }
    }

    static void memoAttributes(Attributes& a, const ReportObject& o) {
        // A fresh object supplies the defaults for the gaps and the line spacing, so those numbers
        // are not repeated here.
        const ReportObject d;
        if (!o.dataSetName.isEmpty())
            a.append({QStringLiteral("DataSetName"), o.dataSetName});
        if (!o.dataField.isEmpty())
            a.append({QStringLiteral("DataField"), o.dataField});
        if (o.displayFormat.kind != DisplayKind::Text)
            a.append({QStringLiteral("DisplayFormat.Kind"), enumText(kDisplayKind, o.displayFormat.kind)});
        if (!o.displayFormat.formatStr.isEmpty())
            a.append({QStringLiteral("DisplayFormat.FormatStr"), o.displayFormat.formatStr});
        if (o.gapX != d.gapX)
            a.append({QStringLiteral("GapX"), numberText(o.gapX)});
        if (o.gapY != d.gapY)
            a.append({QStringLiteral("GapY"), numberText(o.gapY)});
        if (o.lineSpacing != d.lineSpacing)
            a.append({QStringLiteral("LineSpacing"), numberText(o.lineSpacing)});
        if (o.hAlign != HAlign::Left)
            a.append({QStringLiteral("HAlign"), enumText(kHAlign, o.hAlign)});
        if (o.vAlign != VAlign::Top)
            a.append({QStringLiteral("VAlign"), enumText(kVAlign, o.vAlign)});
        if (o.allowHtml)
            a.append({QStringLiteral("AllowHTML"), QStringLiteral("True")});
        if (!o.wordWrap)
            a.append({QStringLiteral("WordWrap"), QStringLiteral("False")});
        if (o.shrinkToFit)
            a.append({QStringLiteral("ShrinkToFit"), QStringLiteral("True")});
        if (!o.allowExpressions)
            a.append({QStringLiteral("AllowExpressions"), QStringLiteral("False")});
        // Written even when empty, unlike the other texts.
        a.append({QStringLiteral("Text"), o.text});
    }

    // Collected as UTF-16 and converted once at the end of write, in line with the encoding the
    // XML header states.
    QString m_out;
    int m_depth = 0;
};

// ---------------------------------------------------------------------------------------------
// Pictures

struct Signature {
    // The bytes an image of this format begins with; format is the name QImageReader knows it by.
    QByteArray bytes;
    const char* format;
};

// Used for finding an image inside stored data and for recognising a picture file. "BM" is just
// two bytes and may turn up by chance, so a match is a candidate until the image has been decoded.
const QList<Signature>& signatures() {
    static const QList<Signature> list = {
        {QByteArray("\x89PNG\r\n\x1a\n", 8), "png"},
        {QByteArray("\xFF\xD8\xFF", 3), "jpeg"},
        {QByteArray("GIF8", 4), "gif"},
        {QByteArray("BM", 2), "bmp"},
    };
    return list;
}

QImage decodeAt(const QByteArray& data, qsizetype offset, const char* format, QString* error) {
    // QBuffer keeps a pointer to the array, so the slice must be a variable that outlives the
    // buffer and the reader.
    QByteArray slice = data.mid(offset);
    QBuffer buffer(&slice);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAllocationLimit(128); // MB; a forged header must not claim gigabytes
    // Asks for the size from the header before any pixels are decoded, so an oversized picture is
    // refused without the cost of decoding it.
    const QSize size = reader.size();
    if (!size.isValid()) {
        if (error)
            *error = reader.errorString();
        return {};
    }
    // Multiplied as 64-bit numbers: 70000 × 70000 is 4.9 billion, more than an int holds.
    if (qint64(size.width()) * size.height() > limits::kMaxPicturePixels) {
        if (error)
            *error = QStringLiteral("图片尺寸过大 %1×%2").arg(size.width()).arg(size.height());
        return {};
    }
    QImage image = reader.read();
    if (image.isNull() && error)
        *error = reader.errorString();
    return image;
}

} // namespace

namespace {

// Layouts the builder does not print as designed: a vertical data band crossing horizontal data
// bands (a cross-tab made of bands) prints its strip below them, not in a cell per row and column.
QStringList LayoutWarnings(const Report& report) {
    // Gives at most one warning per page, naming the first data band of each direction.
    QStringList warnings;
    for (const Page& page : report.pages) {
        QString across, down;
        for (const Band& band : page.bands) {
            if (!IsDataBand(band.kind))
                continue;
            // Vertical is not a modelled attribute, so it is looked up among the band's extras.
            // The reference picks which of the two names to fill, and a name already set is left
            // alone.
            QString& name = AttributeFlag(band.extraAttributes, QStringLiteral("Vertical")) ? across : down;
            if (name.isEmpty())
                name = band.name;
        }
        if (!across.isEmpty() && !down.isEmpty())
            warnings.append(QStringLiteral("纵向数据带 %1 与数据带 %2 交叉（交叉表）：不支持，"
                                           "纵向带区在其下方单独打印。")
                                .arg(across, down));
    }
    return warnings;
}

} // namespace

// Problems that still allow the template to be used go to warnings, the others are thrown. With
// warnings null the layout and expression checks are not run at all.
Report ReadFr3(const QByteArray& xml, QStringList* warnings, ReadWork* work) {
    Report report = Reader(xml, warnings, work).read();
    if (warnings) {
        warnings->append(LayoutWarnings(report));
        warnings->append(ExpressionWarnings(report));
    }
    return report;
}

namespace {

// Lenient where the reader is strict: a missing or unreadable size counts as 0, a negative one is
// raised to 0 and a huge one cut to the limit, so one bad column does not refuse the table.
double sizeOf(const XmlElement& e, const QString& name) {
    double v = 0;
    return NumberFromText(AttributeValue(e.attributes, name), &v) ? std::clamp(v, 0.0, limits::kMaxCoordinate)
                                                                  : 0;
}

// A missing or unreadable span is 1. With room 2, a span of 5 becomes 2 and 0 becomes 1. The inner
// max keeps the upper bound from falling below the lower one, which std::clamp requires.
int spanOf(const XmlElement& cell, const QString& name, int room) {
    bool ok = false;
    const int span = AttributeValue(cell.attributes, name).toInt(&ok);
    return std::clamp(ok ? span : 1, 1, std::max(1, room));
}

// The font cells inherit: the table's own when it does not take its parent's.
FontSpec tableFont(const XmlElement& table, const FontSpec& parentFont) {
    // Starts from the parent's font, so parts the table does not write remain the parent's even
    // when it has a font of its own.
    FontSpec font = parentFont;
    if (!AttributeFlag(table.attributes, QStringLiteral("ParentFont"), true)) {
        bool ok = false;
        if (const QString name = AttributeValue(table.attributes, QStringLiteral("Font.Name"));
            !name.isEmpty())
            font.name = name;
        // Clamped to the limits the reader enforces, because TableCells writes the value into XML
        // that the strict reader will read.
        if (const int h = AttributeValue(table.attributes, QStringLiteral("Font.Height")).toInt(&ok); ok)
            font.height = std::clamp(h, -limits::kMaxFontHeight, limits::kMaxFontHeight);
        if (const int style = AttributeValue(table.attributes, QStringLiteral("Font.Style")).toInt(&ok); ok)
            font.style = style & kFontStyleMask;
        qint64 color = 0;
        if (ColorFromText(AttributeValue(table.attributes, QStringLiteral("Font.Color")), &color))
            font.color = color;
    }
    return font;
}

} // namespace

// Works out the grid lines, marks the places hidden by spans, writes the remaining cells as memos
// and reads those back. cells, firstRow and rowSpan of the result run in parallel, one entry per
// cell that is shown.
TableGrid TableCells(const XmlElement& table, const FontSpec& parentFont) {
    // Holds column edges, one more than there are columns: Left 10 with widths 50 and 70 gives 10,
    // 60, 130. rowEdges is built the same way from Top and the heights.
    QList<double> columnLeft{sizeOf(table, QStringLiteral("Left"))};
    TableGrid grid;
    grid.rowEdges = {sizeOf(table, QStringLiteral("Top"))};
    QList<const XmlElement*> rows;
    for (const XmlElement& child : table.children) {
        if (child.name == QLatin1String("TfrxTableColumn"))
            columnLeft.append(columnLeft.last() + sizeOf(child, QStringLiteral("Width")));
        else if (child.name == QLatin1String("TfrxTableRow")) {
            grid.rowEdges.append(grid.rowEdges.last() + sizeOf(child, QStringLiteral("Height")));
            // Points into table.children, which is const here and does not move while the function
            // runs.
            rows.append(&child);
        }
    }
    grid.left = columnLeft.first();
    grid.right = columnLeft.last();
    // One less than the edges; a table without columns gives 0, and then no cell is written.
    const int columns = int(columnLeft.size()) - 1;
    const FontSpec font = tableFont(table, parentFont);
    // The table's fill, under either attribute name, is the background of cells that have none of
    // their own.
    QString fill = AttributeValue(table.attributes, QStringLiteral("Fill.BackColor"));
    if (fill.isEmpty())
        fill = AttributeValue(table.attributes, QStringLiteral("Color"));
    // The cells as memos of a one-band template, so that they are read as any memo is.
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("TfrxReport"));
    w.writeStartElement(QStringLiteral("TfrxReportPage"));
    // The memos stand in this band and inherit its font, which is how the table's font reaches
    // each cell that does not write its own.
    w.writeStartElement(QStringLiteral("TfrxReportTitle"));
    w.writeAttribute(QStringLiteral("Font.Name"), font.name);
    w.writeAttribute(QStringLiteral("Font.Height"), QString::number(font.height));
    w.writeAttribute(QStringLiteral("Font.Style"), QString::number(font.style));
    w.writeAttribute(QStringLiteral("Font.Color"), QString::number(font.color));
    w.writeAttribute(QStringLiteral("ParentFont"), QStringLiteral("False"));
    // One flag per grid place, set once a cell has claimed it, its own or by its span.
    QList<QList<bool>> covered(rows.size(), QList<bool>(columns, false));
    // These are left out when a cell's attributes are copied: the position is computed from the
    // grid and written below, and an attribute written twice would make the XML unreadable.
    static const QSet<QString> placement{QStringLiteral("Left"),    QStringLiteral("Top"),
                                         QStringLiteral("Width"),   QStringLiteral("Height"),
                                         QStringLiteral("ColSpan"), QStringLiteral("RowSpan")};
    for (int r = 0; r < rows.size(); ++r) {
        int c = 0;
        for (const XmlElement& cell : rows[r]->children) {
            if (cell.name != QLatin1String("TfrxTableCell"))
                continue;
            // Cells beyond the last column have no edges to stand between and are ignored.
            if (c >= columns)
                break;
            // c advances even for a covered place, since the row still has a cell element there.
            // After a cell with ColSpan 2 in column 0, the element for column 1 is skipped and the
            // next one is column 2.
            const int column = c++;
            if (covered[r][column])
                continue;
            // Cut to what remains of the grid, so the flags below and the edge lookups at column +
            // colSpan and r + rowSpan stay within their lists.
            const int colSpan = spanOf(cell, QStringLiteral("ColSpan"), columns - column);
            const int rowSpan = spanOf(cell, QStringLiteral("RowSpan"), int(rows.size()) - r);
            for (int i = r; i < r + rowSpan; ++i)
                for (int j = column; j < column + colSpan; ++j)
                    covered[i][j] = true;
            w.writeStartElement(QStringLiteral("TfrxMemoView"));
            bool ownFill = false;
            for (const auto& [n, v] : cell.attributes) {
                if (placement.contains(n))
                    continue;
                w.writeAttribute(n, v);
                ownFill = ownFill || n == QLatin1String("Fill.BackColor") || n == QLatin1String("Color");
            }
            // Added only if the cell has neither fill attribute, so a cell's own colour wins over
            // the table's.
            if (!ownFill && !fill.isEmpty())
                w.writeAttribute(QStringLiteral("Fill.BackColor"), fill);
            w.writeAttribute(QStringLiteral("Left"), QString::number(columnLeft[column], 'g', 12));
            w.writeAttribute(QStringLiteral("Top"), QString::number(grid.rowEdges[r], 'g', 12));
            // The distance between the outer edges: with edges 10, 60, 130 a cell over both
            // columns from the first is 130 - 10 = 120 wide.
            w.writeAttribute(QStringLiteral("Width"),
                             QString::number(columnLeft[column + colSpan] - columnLeft[column], 'g', 12));
            w.writeAttribute(QStringLiteral("Height"),
                             QString::number(grid.rowEdges[r + rowSpan] - grid.rowEdges[r], 'g', 12));
            w.writeEndElement();
            // Appended once for each memo written, in the same order, which keeps both lists in
            // step with the cells read back.
            grid.firstRow.append(r);
            grid.rowSpan.append(rowSpan);
        }
    }
    w.writeEndDocument();
    // Both first calls have something to return, as the page and the title band were written above
    // even for a table without cells. No warnings list is passed, so remarks about cells are not
    // reported from here; errors still throw.
    grid.cells = ReadFr3(xml).pages.first().bands.first().objects;
    return grid;
}

// Tests the path before opening it and puts the file name in front of errors from the content.
Report LoadFr3File(const QString& path, QStringList* warnings) {
    QFile file(path);
    if (!file.exists())
        throw EReportError(QStringLiteral("找不到模板文件：%1").arg(path));
    // A pipe would block the window on opening, a device read without end.
    if (!QFileInfo(path).isFile())
        throw EReportError(
            QStringLiteral("模板文件无法读取：%1（不是普通文件，而是文件夹、设备或管道）").arg(path));
    // Refuses on the size alone, before anything is read into memory.
    if (file.size() > limits::kMaxFileBytes)
        throw EReportError(
            QStringLiteral("模板文件过大（%1 字节），不予读取：%2").arg(file.size()).arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("模板文件无法读取：%1（%2）").arg(path, file.errorString()));
    // One byte more than allowed: if the file has grown since the size was taken, the reader sees
    // more than the limit and refuses it, instead of parsing a cut-off template.
    const QByteArray bytes = file.read(limits::kMaxFileBytes + 1);
    try {
        return ReadFr3(bytes, warnings);
    } catch (const EReportError& e) {
        // The reader knows lines and columns but no file. The errors above contain the path
        // already and are thrown outside this try.
        throw EReportError(QFileInfo(path).fileName() + QStringLiteral("：") + e.message());
    }
}

QByteArray WriteFr3(const Report& report) {
    return Writer().write(report);
}

void SaveFr3File(const Report& report, const QString& path) {
    // QSaveFile writes beside the target and replaces it on commit, so after a failure the old
    // template is still there in full.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EReportError(QStringLiteral("无法写入模板文件：%1（%2）").arg(path, file.errorString()));
    // The result of write needs no test here: QSaveFile remembers a write error and commit then
    // fails.
    file.write(WriteFr3(report));
    if (!file.commit())
        throw EReportError(QStringLiteral("无法保存模板文件：%1（%2）").arg(path, file.errorString()));
}

QImage DecodePictureData(const QByteArray& propData, QString* error) {
    // No data is no error: the result is null and *error is left untouched, which is why
    // readPicture asks for data before it warns.
    if (propData.isEmpty())
        return {};
    // The image starts after a short type header; look for the first signature near the start.
    constexpr qsizetype kSearch = 512;
    // Gathers the matches of all formats near the start, then tries them from the front until one
    // decodes.
    QList<QPair<qsizetype, const char*>> candidates;
    for (const Signature& s : signatures()) {
        qsizetype from = 0;
        // Goes on one byte after each match, so a chance hit does not hide a real start behind it.
        // For the forms PictureFromImageBytes writes, a PNG starts at 10 (a length byte and 9
        // letters) and a JPEG at 15 (1 + 10 + 4).
        while (from < kSearch) {
            const qsizetype at = propData.indexOf(s.bytes, from);
            if (at < 0 || at >= kSearch)
                break;
            candidates.append({at, s.format});
            from = at + 1;
        }
    }
    // The earliest start first, whatever its format: the real image follows a short header, and
    // later matches are more likely bytes inside it.
    std::sort(candidates.begin(), candidates.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // Stays if no signature was found or no attempt gave a reason; otherwise the last reason
    // replaces it.
    QString lastError = QStringLiteral("不是 PNG、JPEG 或 BMP 图片");
    for (const auto& [offset, format] : candidates) {
        QString why;
        QImage image = decodeAt(propData, offset, format, &why);
        if (!image.isNull())
            return image;
        if (!why.isEmpty())
            lastError = why;
    }
    if (error)
        *error = lastError;
    return {};
}

// Makes stored data out of an image file's content; DecodePictureData can read the result again.
// The file's bytes are kept as they are, not encoded anew.
PictureData PictureFromImageBytes(const QByteArray& bytes, const QString& sourceName) {
    // The format is recognised by the first bytes and not by the name, so a JPEG named .png is
    // stored as a JPEG.
    const char* format = nullptr;
    for (const Signature& s : signatures())
        if (bytes.startsWith(s.bytes)) {
            format = s.format;
            break;
        }
    const QString shown = sourceName.isEmpty() ? QStringLiteral("图片") : sourceName;
    if (!format)
        throw EReportError(QStringLiteral("图片格式无法识别（只支持 PNG、JPEG、BMP、GIF）：%1").arg(shown));
    QString error;
    // Decoded before the data is built, so a damaged picture is refused here and does not get into
    // a template.
    QImage image = decodeAt(bytes, 0, format, &error);
    if (image.isNull())
        throw EReportError(QStringLiteral("图片无法读取：%1（%2）").arg(shown, error));
    // The stored form: the graphic's class name as a length-prefixed text, then the image
    // (with its size in front for the formats whose readers expect one).
    QByteArray header;
    auto className = [&header](const char* name) {
        // The length goes into a single byte, enough for the class names used below: 9 for
        // TPngImage, 10 for TJPEGImage.
        header.append(char(qstrlen(name)));
        header.append(name);
    };
    auto sizePrefix = [&header, &bytes] {
        // Four bytes with the lowest first: a picture of 0x00012345 bytes gives 45 23 01 00.
        const quint32 n = quint32(bytes.size());
        for (int i = 0; i < 4; ++i)
            header.append(char((n >> (8 * i)) & 0xFF));
    };
    if (qstrcmp(format, "png") == 0) {
        className("TPngImage");
    } else if (qstrcmp(format, "jpeg") == 0) {
        className("TJPEGImage");
        sizePrefix();
    } else if (qstrcmp(format, "gif") == 0) {
        className("TGIFImage");
    } else {
        className("TBitmap");
        sizePrefix();
    }
    PictureData picture;
    picture.propData = header + bytes;
    picture.image = image;
    return picture;
}

PictureData PictureFromFile(const QString& path) {
    // A device, FIFO or folder named as a picture would be read without end or block the window:
    // only a regular file of bounded size is read, and no more than the bound.
    const QFileInfo info(path);
    if (!info.exists())
        throw EReportError(QStringLiteral("找不到图片文件：%1").arg(path));
    if (!info.isFile())
        throw EReportError(QStringLiteral("不是普通的图片文件（文件夹或设备）：%1").arg(path));
    if (info.size() > limits::kMaxPictureFileBytes)
        throw EReportError(QStringLiteral("图片文件过大（%1 MB，最多 %2 MB）：%3")
                               .arg(info.size() / (1024 * 1024))
                               .arg(limits::kMaxPictureFileBytes / (1024 * 1024))
                               .arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("无法打开图片文件：%1（%2）").arg(path, file.errorString()));
    // Asked of the opened file itself, as the path may have come to mean something else since the
    // check above.
    if (file.isSequential())
        throw EReportError(QStringLiteral("不是普通的图片文件（文件夹或设备）：%1").arg(path));
    // The extra byte shows whether the file is larger than the limit, even if it has grown since
    // its size was taken.
    const QByteArray bytes = file.read(limits::kMaxPictureFileBytes + 1);
    if (bytes.size() > limits::kMaxPictureFileBytes)
        throw EReportError(QStringLiteral("图片文件过大（最多 %1 MB）：%2")
                               .arg(limits::kMaxPictureFileBytes / (1024 * 1024))
                               .arg(path));
    return PictureFromImageBytes(bytes, path);
}

} // namespace report
