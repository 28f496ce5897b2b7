#pragma once
// Reading and writing templates in the .fr3 XML layout. The reader refuses what it cannot trust
// (broken XML, DTDs and entity declarations, absurd sizes, runaway nesting) with an EReportError
// whose message names the place; it never runs scripts. Unknown elements and attributes are
// kept in the model and written back; pictures it cannot decode are kept, undrawn, with a warning.
#include "report/ReportError.h"
#include "report/ReportModel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace report {

// Bounds on what a template may ask for; anything beyond is refused with a clear message.
namespace limits {
inline constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
inline constexpr int kMaxDepth = 32;
inline constexpr int kMaxElements = 100000;
inline constexpr double kMaxCoordinate = 100000; // px, about 26 m
inline constexpr double kMaxPaperMm = 5000;
inline constexpr int kMaxRowCount = 100000;
inline constexpr int kMaxFontHeight = 2000; // px
inline constexpr double kMaxFrameWidth = 1000;
inline constexpr qint64 kMaxPicturePixels = 25LL * 1000 * 1000;
inline constexpr qint64 kMaxPictureFileBytes = 20LL * 1024 * 1024;
} // namespace limits

// How much the reader did before it finished or refused: what bounds its cost on a hostile file.
struct ReadWork {
    qint64 tokens = 0; // XML tokens read
    int elements = 0;  // elements entered
    int deepest = 0;   // deepest nesting entered
};

// Parses template XML. Throws EReportError; warnings (skipped pictures, renamed duplicates) are
// appended to *warnings when given; *work counts what was read, also when the file is refused.
Report ReadFr3(const QByteArray& xml, QStringList* warnings = nullptr, ReadWork* work = nullptr);
// A table object (TfrxTableObject, kept as read among a band's or page's unknown elements) as memos
// on its grid of columns and rows, spans merged; cells a span covers are left out.
struct TableGrid {
    QList<ReportObject> cells;
    QList<int> firstRow, rowSpan; // of each cell
    QList<double> rowEdges;       // the top of each row and the bottom of the last
    double left = 0, right = 0;
};
// Cells without their own font print in the table's (ParentFont False), else in `parentFont`;
// cells without their own fill take the table's. Throws EReportError like ReadFr3.
TableGrid TableCells(const XmlElement& table, const FontSpec& parentFont);
// Loads a template file; a missing or unreadable file throws EReportError.
Report LoadFr3File(const QString& path, QStringList* warnings = nullptr);

// Writes the template: "." decimals, defaults left out, unknown content back in its place.
QByteArray WriteFr3(const Report& report);
// Saves through a temporary file so a failed write never leaves half a template; throws EReportError.
void SaveFr3File(const Report& report, const QString& path);

// Pictures. The stored form is a short type header followed by the PNG, JPEG or BMP bytes.
// Decodes stored picture bytes (finding the image signature after the header); a null image
// and *error set when there is no image we can read.
QImage DecodePictureData(const QByteArray& propData, QString* error = nullptr);
// Builds the stored form from the bytes of an image file; throws EReportError for an unknown type.
PictureData PictureFromImageBytes(const QByteArray& bytes, const QString& sourceName = {});
// Reads a picture file (png, jpg, bmp, gif); throws EReportError when missing or not an image.
PictureData PictureFromFile(const QString& path);

} // namespace report
