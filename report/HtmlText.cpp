/*
 * Scans memo markup once from left to right, keeping the open styles as counters and the open
 * colours as a stack. Tags only change that state or add a line break; other characters go to the
 * output with the state of the moment, which extends the last run or starts a new one. Run
 * positions index the output text, not the markup, so the page builder can cut them to each
 * laid-out line with RunsWithin.
 */
#include "report/HtmlText.h"

#include "report/ReportModel.h"

#include <QRegularExpression>

namespace report {

namespace {

struct Entity {
    const char* name;
    QChar c;
};
// A decoded character is not scanned again, so "&amp;lt;" prints as "&lt;" and never opens a tag.
const Entity kEntities[] = {{"&lt;", QLatin1Char('<')},
                            {"&gt;", QLatin1Char('>')},
                            {"&amp;", QLatin1Char('&')},
                            {"&quot;", QLatin1Char('"')},
                            {"&nbsp;", QChar(0x00A0)}};

} // namespace

RichText ParseHtmlText(const QString& html) {
    // \G ties the match to the offset given, so a tag further on is not taken for one at this "<".
    // The \b keeps "<br>" from matching as "b".
    static const QRegularExpression tagPattern(QStringLiteral("\\G<\\s*(/?)\\s*(b|i|u|br|font)\\b([^<>]*)>"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression colorPattern(QStringLiteral("color\\s*=\\s*[\"']?([#\\w]+)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    RichText out;
    int bold = 0, italic = 0, underline = 0;
    QList<QColor> colors;
    auto append = [&](QChar c) {
        const int style = (bold > 0 ? kFontBold : 0) | (italic > 0 ? kFontItalic : 0) |
                          (underline > 0 ? kFontUnderline : 0);
        const QColor color = colors.isEmpty() ? QColor() : colors.last();
        const int at = int(out.text.size());
        out.text += c;
        if (style == 0 && !color.isValid())
            return;
        if (!out.runs.isEmpty()) {
            TextRun& last = out.runs.last();
            // Neighbours of equal look share a run even across tags: "<b>a</b><b>b</b>" gives one
            // run, start 0, length 2.
            if (last.start + last.length == at && last.style == style && last.color == color) {
                ++last.length;
                return;
            }
        }
        out.runs.append(TextRun{at, 1, style, color});
    };
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html[i];
        if (c == QLatin1Char('<')) {
            const QRegularExpressionMatch m = tagPattern.match(html, i);
            if (m.hasMatch()) {
                const bool closing = !m.captured(1).isEmpty();
                const QString tag = m.captured(2).toLower();
                const int step = closing ? -1 : 1;
                if (tag == QLatin1String("b")) {
                    // Stopping at 0 keeps a stray closing tag from cancelling the next opening
                    // one.
                    bold = std::max(0, bold + step);
                } else if (tag == QLatin1String("i")) {
                    italic = std::max(0, italic + step);
                } else if (tag == QLatin1String("u")) {
                    underline = std::max(0, underline + step);
                } else if (tag == QLatin1String("br")) {
                    // Bypasses append, so the break belongs to no run: "<b>a<br>b</b>" gives runs
                    // at 0 and 2, each of length 1.
                    out.text += QLatin1Char('\n');
                } else if (closing) {
                    if (!colors.isEmpty())
                        colors.removeLast();
                } else {
                    // An entry is pushed even without a usable colour, so that each closing tag
                    // removes its own.
                    const QRegularExpressionMatch color = colorPattern.match(m.captured(3));
                    const QColor value = color.hasMatch() ? QColor::fromString(color.captured(1)) : QColor();
                    // A font tag without a colour we know keeps the colour around it.
                    colors.append(value.isValid() ? value : colors.isEmpty() ? QColor() : colors.last());
                }
                i = m.capturedEnd();
                continue;
            }
        } else if (c == QLatin1Char('&')) {
            bool found = false;
            for (const Entity& e : kEntities) {
                if (QStringView(html).mid(i).startsWith(QLatin1String(e.name), Qt::CaseInsensitive)) {
                    append(e.c);
                    i += qsizetype(qstrlen(e.name));
                    found = true;
                    break;
                }
            }
            if (found)
                continue;
        }
        // A "<" or "&" that starts nothing known lands here and stays as written.
        append(c);
        ++i;
    }
    return out;
}

QList<TextRun> RunsWithin(const QList<TextRun>& runs, int from, int length) {
    QList<TextRun> result;
    for (const TextRun& run : runs) {
        const int start = std::max(run.start, from);
        const int end = std::min(run.start + run.length, from + length);
        // Drops runs outside the range or only touching it. With from 4 and length 10, a run at 2
        // of length 5 becomes start 0, length 3.
        if (end > start)
            result.append(TextRun{start - from, end - start, run.style, run.color});
    }
    return result;
}

} // namespace report
