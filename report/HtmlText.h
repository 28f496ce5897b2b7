#pragma once
// The little HTML a memo with AllowHTML may hold: <b>, <i>, <u>, <font color=…> and <br>, plus
// the entities &lt; &gt; &amp; &quot; and &nbsp;. The text is split into plain characters and
// runs of style; any other tag stays in the text as written, so it is visible on paper.
#include <QColor>
#include <QList>
#include <QString>

namespace report {

// A stretch of characters drawn with extra font styles (FontStyle bits) and, when valid, its own
// colour.
struct TextRun {
    int start = 0;
    int length = 0;
    int style = 0;
    QColor color;
    bool operator==(const TextRun&) const = default;
};

struct RichText {
    QString text;        // the characters, <br> as a line break
    QList<TextRun> runs; // only the styled stretches, in order
};

RichText ParseHtmlText(const QString& html);

// The runs of `runs` that fall inside [from, from + length), moved to start at 0.
QList<TextRun> RunsWithin(const QList<TextRun>& runs, int from, int length);

} // namespace report
