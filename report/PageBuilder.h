#pragma once
// Runs a report's bands over its data sources and produces prepared pages (display lists).
//
// Bands print in the order of their Top. A master or detail data band prints once per row of its
// data set (a detail band runs over all rows of its own data set for every master row); one
// without a data set prints RowCount rows. A header prints before its data band's rows (also
// when there are none), a footer after them. A child band prints after the band naming it; a
// child with ToNRows pads the data band above it to that many rows. A stretched band grows with
// its growing texts and pushes what follows; a band that does not fit goes onto a new page, where
// the page header (and headers marked ReprintOnNewPage) print again; the page footer sits at the
// page's bottom. [TotalPages#] is filled in once the run's pages are all built.
#include "report/PreparedReport.h"
#include "report/ReportData.h"
#include "report/ReportModel.h"

#include <QDateTime>
#include <functional>

namespace report {

enum class AppendMode {
    Replace,  // discard the pages built before
    NewPage,  // add the run's pages after the earlier ones (one paper per run)
    SamePage, // continue on the last page below the earlier run while there is room
};

struct BuildOptions {
    AppendMode append = AppendMode::Replace;
    QDateTime now; // what [Date] and [Time] print; invalid: the current time
    // Called every kProgressEvery objects laid out with the count so far; returning false stops the
    // build with EReportCancelled.
    std::function<bool(qint64 objectsLaidOut)> progress;
};
inline constexpr int kProgressEvery = 256;

// Bounds that stop a runaway template within a second or two instead of filling memory; a receipt
// needs a few dozen band prints on one to three pages.
namespace buildLimits {
inline constexpr int kMaxPages = 1000;
inline constexpr qsizetype kMaxItems = 300000;
inline constexpr int kMaxBandPrints = 20000;
inline constexpr int kMaxTextChars = 100000;
inline constexpr int kMaxLinesPerText = 10000;
} // namespace buildLimits

// Builds one run of the report into `out`; throws EReportError when a limit above is reached.
// [Page#] and [TotalPages#] count the pages of this run.
void BuildPages(const Report& report, const DataSources& data, PreparedReport& out,
                const BuildOptions& options = {});

// Text broken into lines the way the builder does it, for the designer's previews.
struct TextLines {
    QStringList lines;
    QList<bool> endsParagraph;
    double fontHeight = 0;  // height of one line of glyphs
    double lineAdvance = 0; // distance from one line to the next
    double blockHeight() const { return lines.isEmpty() ? 0 : fontHeight + (lines.size() - 1) * lineAdvance; }
};
// With `breakInWords` false a line breaks only where the text allows it (blanks, after hyphens,
// between Han characters), so a word too long for the width overhangs it.
TextLines LayoutTextLines(const QString& text, const FontSpec& font, double width, bool wordWrap,
                          double lineSpacing, int maxLines = buildLimits::kMaxLinesPerText,
                          bool breakInWords = true);

// The smallest character height, in pixels, a shrink-to-fit text is reduced to (6 pt: below it
// a receipt is no longer read).
inline constexpr int kShrinkFloorPx = 8;
// The lines of a memo that does not grow: a shrink-to-fit text in the largest size, from its own
// down to the floor, at which it fits unbroken or wrapped; past the floor, wrapped at the floor's
// size. Then only the lines that fit the box (with a fifth of a line of tolerance) are kept, so
// whatever is lost is lost at the end; a shrink-to-fit text cut so ends in a visible "…" and
// `*cut` is set. `usedFont` gets the font the lines are measured in.
TextLines FitTextLines(const QString& text, const ReportObject& o, FontSpec* usedFont, bool* cut = nullptr);

// The smallest character height, in pixels, a growing shrink-to-fit text is reduced to before it
// takes more lines (6 pt, still easy to read).
inline constexpr int kReadableFloorPx = 8;
// The lines of a shrink-to-fit memo that may grow: the largest size, down to `floorPx`, at which it
// fits its box; failing that, the largest at which it takes two lines broken between words; past
// that, wrapped at `floorPx` into as many lines as it needs. Nothing is cut. `*fitsBox` tells
// whether the lines fit the box (the box then keeps its height).
TextLines GrowTextLines(const QString& text, const ReportObject& o, int floorPx, FontSpec* usedFont,
                        bool* fitsBox);

} // namespace report
