#pragma once
// Printing a receipt through a template: the three data sources, the reserved pictures and lian
// captions, and the lian runs the print settings ask for.
#include <QString>

namespace report {
class ReportEngine;
}

namespace ReceiptPrinting {

// The capital boxes TotalBig9 … TotalBig1 reach from 佰万 down to 分: a total of this or more
// cannot be written in them.
inline constexpr int kCapitalBoxes = 9;
inline constexpr double kTotalLimit = 10000000.0;
// The object name of the 作废 mark over every page of a voided receipt.
inline const QString kVoidMarkName = QStringLiteral("VoidMark");

// Clears the engine, loads Data/Template/<templateName>.fr3 (a missing file leaves the report
// empty, without a message), binds Setting, Main and Detail for the receipt, fills the logo,
// QR-code and lian objects, marks the capital boxes left of the total's first digit, and prepares
// the pages of every lian. Database and picture errors, and a total too large for the capital
// boxes, throw and reach the general error display. A voided receipt gets a large 作废 over every page.
void BuildReceiptReport(report::ReportEngine& engine, const QString& receiptNO, const QString& templateName);

} // namespace ReceiptPrinting
