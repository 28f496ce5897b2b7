#include "receipts/ReceiptPrinting.h"

#include "data/AppPaths.h"
#include "receipts/IdentityCard.h"
#include "receipts/PrintSettings.h"
#include "receipts/ReceiptPrintStore.h"
#include "receipts/ReceiptTemplateContract.h"
#include "report/ReportEngine.h"
#include "values/Money.h"

#include <QFile>

namespace ReceiptPrinting {
namespace {

// The rows of an open query as a report data source; a query that stayed closed throws here. The
// values of the column named masked (letter case ignored) go in masked.
std::shared_ptr<report::TableDataSource> dataSourceFrom(const QString& name, const ResultSet& query,
                                                        const QString& masked = QString()) {
    auto source = std::make_shared<report::TableDataSource>(name, query.fieldNames());
    const int rows = query.recordCount();
    const QStringList fields = query.fieldNames();
    const int columns = int(fields.size());
    int maskedColumn = -1;
    for (int column = 0; column < columns && !masked.isEmpty(); ++column)
        if (fields.at(column).compare(masked, Qt::CaseInsensitive) == 0)
            maskedColumn = column;
    for (int row = 0; row < rows; ++row) {
        QStringList values;
        values.reserve(columns);
        for (int column = 0; column < columns; ++column)
            values << (column == maskedColumn ? IdentityCard::Masked(query.valueAt(row, column))
                                              : query.valueAt(row, column));
        source->addRow(values);
    }
    return source;
}

QString firstRowField(const report::TableDataSource& source, const QString& field) {
    const int index = source.fieldIndex(field);
    return source.rowCount() > 0 && index >= 0 ? source.value(0, index) : QString();
}

// A picture object keeps the template's own picture unless the file is there.
void fillPictures(report::ReportEngine& engine, const QString& prefix, const QString& path) {
    for (int i = 1; i <= ReceiptTemplate::kReservedCount; ++i) {
        const QString name = prefix + QString::number(i);
        if (engine.findObject(name) && !path.isEmpty() && QFile::exists(path))
            engine.loadPicture(name, path);
    }
}

void writeLianCaptions(report::ReportEngine& engine, const QString& one, const QString& two,
                       const QString& three) {
    const QString captions[ReceiptTemplate::kReservedCount] = {one, two, three};
    for (int i = 0; i < ReceiptTemplate::kReservedCount; ++i)
        engine.setMemoText(ReceiptTemplate::kLianPrefix + QString::number(i + 1), captions[i]);
}

// Every lian object carries this lian's caption: one full run of the template per lian.
void writeLianCaption(report::ReportEngine& engine, const QString& caption) {
    writeLianCaptions(engine, caption, caption, caption);
}

// The capitals printed in the form the print settings choose now, from the stored total, so that a
// receipt saved before the form changed prints like the next one. A total that is no amount keeps
// the stored text.
void writeTotalBig(report::TableDataSource& main, MyHelper::CapitalsForm form) {
    for (int row = 0; row < main.rowCount(); ++row) {
        bool number = false;
        const double stored = main.value(row, main.fieldIndex(QStringLiteral("Total"))).toDouble(&number);
        if (const std::optional<Money> total = number ? Money::tryFromDouble(stored) : std::nullopt)
            main.setValue(row, QStringLiteral("TotalBig"), total->capitals(form));
    }
}

} // namespace

void BuildReceiptReport(report::ReportEngine& engine, const QString& receiptNO, const QString& templateName) {
    using namespace ReceiptTemplate;

    engine.clear();
    engine.loadFromFile(AppPaths::TemplateFile(templateName), false);
    const PrintSettings lians = PrintSettings::Read();

    ResultSet settingRow;
    ReceiptPrintStore::ReadSettingRow(settingRow);
    const auto setting = dataSourceFrom(kSetting, settingRow);
    engine.addDataSource(setting);
    fillPictures(engine, kLogoPrefix, firstRowField(*setting, kLogoField));
    fillPictures(engine, kQRCodePrefix, firstRowField(*setting, kQRCodeField));

    ResultSet receiptRow;
    ReceiptPrintStore::ReadReceiptRow(receiptRow, receiptNO);
    const auto main = dataSourceFrom(kMain, receiptRow);
    writeTotalBig(*main, lians.totalBigForm);
    engine.addDataSource(main);

    ResultSet guestRows;
    ReceiptPrintStore::ReadGuestRows(guestRows, receiptNO);
    engine.addDataSource(
        dataSourceFrom(kDetail, guestRows, lians.maskIDCard ? QStringLiteral("IDCard") : QString()));

    engine.setCopies(lians.copies());

    if (!lians.onePaperOneLian) {
        // The template's own lian sections: one run, each section its own caption.
        writeLianCaptions(engine, lians.printedCaption(1), lians.printedCaption(2), lians.printedCaption(3));
        engine.prepareReport(report::AppendMode::Replace);
        return;
    }
    // One full run of the template per lian, every lian object carrying that lian's caption.
    writeLianCaption(engine, lians.printedCaption(1));
    engine.prepareReport(report::AppendMode::Replace);
    if (lians.lian2) {
        writeLianCaption(engine, lians.printedCaption(2));
        engine.prepareReport(report::AppendMode::NewPage);
    }
    if (lians.lian3) {
        writeLianCaption(engine, lians.printedCaption(3));
        engine.prepareReport(report::AppendMode::NewPage);
    }
}

} // namespace ReceiptPrinting
