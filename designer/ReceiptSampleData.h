#pragma once
// Sample rows for the three data sources a receipt template is printed with (Setting, Main,
// Detail), for previews of a template in the designer, for the tests and for the benchmarks.
#include "report/ReportData.h"

#include <memory>

namespace report {

// Field lists of the three data sources, as the print queries deliver them.
QStringList ReceiptSettingFields();
QStringList ReceiptMainFields();
QStringList ReceiptDetailFields();

struct ReceiptSampleData {
    std::shared_ptr<TableDataSource> setting;
    std::shared_ptr<TableDataSource> main;
    std::shared_ptr<TableDataSource> detail;
    void addTo(DataSources& sources) const;
};

// A receipt of 2 nights at 180.00 with `guests` guests (each with every field filled).
ReceiptSampleData MakeReceiptSampleData(int guests);

} // namespace report
