#pragma once
// Paints prepared pages on any QPainter at the device's own resolution (screen, printer, PDF):
// the page is drawn in 96 dpi pixels under a scale, so text is laid out by the font engine at
// the device's size and stays sharp, and PDF text stays real text.
#include "report/PreparedReport.h"

#include <QColor>
#include <QPageLayout>
#include <QString>

class QPainter;
class QPrinter;

namespace report {

// A stored colour (decimal BGR, "none", or a system colour) as a QColor; invalid for "none".
QColor ToQColor(qint64 stored);

// Paints one page with the painter's origin at the paper's top-left corner; `scale` is the
// number of device units per 96 dpi pixel (device dpi / 96 × zoom).
void PaintPage(QPainter& painter, const PreparedPage& page, double scale);

// Writes the pages into a PDF file, each page in its own paper size. Throws EReportError.
void ExportPdf(const PreparedReport& report, const QString& path, const QString& title = {});

// The paper of a prepared page (no margins: pages are painted from the paper's corner).
QPageLayout PageLayoutFor(const PreparedPage& page);

// Prints pages fromPage … toPage (counted from 1; 0 takes the printer's page range, else all) on a
// printer that is set up (copy count, output): each page in its own paper size, from the paper's
// corner; a printer that cannot make copies itself gets every page copyCount() times.
// Throws EReportError when printing cannot start.
void PrintReport(const PreparedReport& report, QPrinter& printer, int fromPage = 0, int toPage = 0);

} // namespace report
