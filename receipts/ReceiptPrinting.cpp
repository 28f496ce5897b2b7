#include "receipts/ReceiptPrinting.h"

#include "data/AppPaths.h"
#include "receipts/IdentityCard.h"
#include "receipts/PrintSettings.h"
#include "receipts/ReceiptPrintStore.h"
#include "receipts/ReceiptTemplateContract.h"
#include "report/ReportEngine.h"
#include "report/ReportError.h"
#include "report/ReportFonts.h"
#include "values/Money.h"

#include <QFile>
#include <QLocale>
#include <cmath>

namespace ReceiptPrinting {
namespace {

using ReceiptTemplate::kLianPrefix;
using ReceiptTemplate::kReservedCount;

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

// Lian i's caption goes into mmLian<i> and into every text named mmLian<i>_… (the same caption
// again, such as a continuation page's header).
void writeLianCaptions(report::ReportEngine& engine, const QString& one, const QString& two,
                       const QString& three) {
    const QString captions[kReservedCount] = {one, two, three};
    for (int i = 0; i < kReservedCount; ++i) {
        const QString name = kLianPrefix + QString::number(i + 1);
        engine.setMemoText(name, captions[i]);
        for (report::Page& page : engine.report().pages)
            for (report::Band& band : page.bands)
                for (report::ReportObject& o : band.objects)
                    if (o.kind == report::ObjectKind::Memo && o.name.startsWith(name + QLatin1Char('_')))
                        o.text = captions[i];
    }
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

// The capital boxes left of the total's first digit are what a forger would fill: ⊗ closes each
// of them, ￥ stands next to the first digit, as the print settings choose.
void markCapitalBoxes(report::TableDataSource& main, PrintSettings::BoxMark mark) {
    using Mark = PrintSettings::BoxMark;
    if (main.rowCount() == 0 || mark == Mark::Blank)
        return;
    const auto place = [](int n) { return QStringLiteral("TotalBig%1").arg(n); };
    int first = 0; // the highest place that holds a digit
    for (int n = kCapitalBoxes; n >= 1 && first == 0; --n)
        if (!firstRowField(main, place(n)).trimmed().isEmpty())
            first = n;
    if (first == 0)
        return;
    for (int n = first + 1; n <= kCapitalBoxes; ++n) {
        const bool yuanBox = n == first + 1 && mark != Mark::Cross;
        if (yuanBox)
            main.setValue(0, place(n), QStringLiteral("￥"));
        else if (mark != Mark::Yuan)
            main.setValue(0, place(n), QStringLiteral("⊗"));
    }
}

// A total the boxes cannot hold would print a wrong amount: refused as the editor refuses to save it.
void refuseTotalTooLarge(const report::TableDataSource& main) {
    const QString total = firstRowField(main, QStringLiteral("Total")).trimmed();
    bool ok = false;
    const double amount = QLocale::c().toDouble(total, &ok);
    if (ok && std::abs(amount) >= kTotalLimit)
        throw report::EReportError(QStringLiteral("合计金额“%1”太大：收据的大写金额最多只能写到9999999.99元，"
                                                  "不能打印。请先改正这张收据的金额。")
                                       .arg(total));
}

// A template that holds every lian's section (mmLian2, mmLian3 …) printed one paper per lian
// keeps its first section only: each run is then one lian, on its own paper.
void keepFirstLianSection(report::ReportEngine& engine) {
    for (report::Page& page : engine.report().pages) {
        bool later = false;
        for (int index : page.bandOrder()) {
            report::Band& band = page.bands[index];
            for (int lian = 2; lian <= kReservedCount && !later; ++lian)
                later = band.indexOfObject(kLianPrefix + QString::number(lian)) >= 0;
            using report::BandKind;
            const bool pageBand = band.kind == BandKind::PageHeader || band.kind == BandKind::PageFooter ||
                                  band.kind == BandKind::Overlay || band.kind == BandKind::ColumnHeader ||
                                  band.kind == BandKind::ColumnFooter;
            if (later && !pageBand)
                band.visible = false;
        }
    }
}

// The template once per lian, or once with its own lian sections.
void buildLians(report::ReportEngine& engine, const PrintSettings& lians) {

    if (!lians.onePaperOneLian) {
        // The template's own lian sections: one run, each section its own caption.
        writeLianCaptions(engine, lians.printedCaption(1), lians.printedCaption(2), lians.printedCaption(3));
        engine.prepareReport(report::AppendMode::Replace);
        return;
    }
    // One full run of the template per lian, every lian object carrying that lian's caption.
    keepFirstLianSection(engine);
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

// A voided receipt previews and prints with a large red 作废 across what was built on every page.
void markVoided(report::ReportEngine& engine) {
    for (report::PreparedPage& page : engine.preparedReportToMark().pages) {
        QRectF built;
        for (const report::DisplayItem& item : page.items)
            built = built.united(item.rect);
        if (built.isEmpty())
            built = QRectF(0, 0, page.widthPx(), page.heightPx());
        const double height = std::min(built.height() * 0.6, built.width() / 2.5);
        report::DisplayItem mark;
        mark.type = report::ItemType::Text;
        mark.objectName = kVoidMarkName;
        mark.rect = built;
        mark.lines = QStringList{QStringLiteral("作废")};
        mark.font.name = report::kSansFamily;
        mark.font.height = -int(height);
        mark.font.style = report::kFontBold;
        mark.font.color = 0x0000FF; // red, stored blue-green-red
        mark.hAlign = report::HAlign::Center;
        mark.fontHeight = mark.lineAdvance = height;
        mark.textTop = (built.height() - height) / 2;
        page.items.append(mark);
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
    refuseTotalTooLarge(*main);
    markCapitalBoxes(*main, lians.boxMark);
    writeTotalBig(*main, lians.totalBigForm);
    engine.addDataSource(main);

    ResultSet guestRows;
    ReceiptPrintStore::ReadGuestRows(guestRows, receiptNO);
    engine.addDataSource(
        dataSourceFrom(kDetail, guestRows, lians.maskIDCard ? QStringLiteral("IDCard") : QString()));

    engine.setCopies(lians.copies());
    buildLians(engine, lians);
    if (!firstRowField(*main, QStringLiteral("VoidReason")).trimmed().isEmpty())
        markVoided(engine);
}

} // namespace ReceiptPrinting
