#pragma once
// What a receipt template may refer to, in one place: the data sources Setting, Main and Detail
// with their fields, the objects the printing fills by name (logo, QR code, lian captions), and
// the sample receipt the designer previews with. The designer gets it as a generic contract; the
// printing code binds and fills by the same names.
#include "designer/DesignerFields.h"
#include "report/ReportData.h"

#include <memory>

namespace ReceiptTemplate {

// Data source names, as a template's expressions and data bands name them.
inline const QString kSetting = QStringLiteral("Setting");
inline const QString kMain = QStringLiteral("Main");
inline const QString kDetail = QStringLiteral("Detail");

// Setting fields the printing reads itself: the pictures' file paths.
inline const QString kLogoField = QStringLiteral("Logo");
inline const QString kQRCodeField = QStringLiteral("QRCode");

// Reserved object names: a prefix and the numbers 1 … kReservedCount.
inline const QString kLogoPrefix = QStringLiteral("PicLogo");
inline const QString kQRCodePrefix = QStringLiteral("picQRCode");
inline const QString kLianPrefix = QStringLiteral("mmLian");
constexpr int kReservedCount = 3;

// The contract handed to the designer.
const report::TemplateContract& Contract();

// The fields of one data source (kSetting, kMain or kDetail); empty for another name.
QStringList Fields(const QString& dataSource);

struct SampleData {
    std::shared_ptr<report::TableDataSource> setting;
    std::shared_ptr<report::TableDataSource> main;
    std::shared_ptr<report::TableDataSource> detail;
    void addTo(report::DataSources& sources) const;
};

// A receipt of 2 nights at 180.00 with `guests` guests (each with every field filled).
SampleData MakeSampleData(int guests);

} // namespace ReceiptTemplate
