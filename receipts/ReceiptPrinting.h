#pragma once
// Printing a receipt through a template: the three data sources, the reserved pictures and lian
// captions, and the lian runs the print settings ask for.
#include <QString>

namespace report {
class ReportEngine;
}

namespace ReceiptPrinting {

// Clears the engine, loads Data/Template/<templateName>.fr3 (a missing file leaves the report
// empty, without a message), binds Setting, Main and Detail for the receipt, fills the logo,
// QR-code and lian objects and prepares the pages of every lian. Database and picture errors
// throw and reach the general error display.
void BuildReceiptReport(report::ReportEngine& engine, const QString& receiptNO, const QString& templateName);

} // namespace ReceiptPrinting
