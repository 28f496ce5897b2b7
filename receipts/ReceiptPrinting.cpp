#include "receipts/ReceiptPrinting.h"

#include "data/ADOHelper.h"
#include "data/AppPaths.h"
#include "data/Settings.h"
#include "receipts/IdentityCard.h"
#include "receipts/ReceiptTemplateContract.h"
#include "report/ReportEngine.h"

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

} // namespace

LianSettings ReadLianSettings() {
    LianSettings settings;
    settings.onePaperOneLian = Settings::Read(Settings::OnePaperOneLian);
    settings.copies = Settings::Read(Settings::PrintCopies);
    settings.lian2 = Settings::Read(Settings::Lian2);
    settings.lian3 = Settings::Read(Settings::Lian3);
    settings.captions[0] = Settings::Read(Settings::Lian1Caption);
    settings.captions[1] = Settings::Read(Settings::Lian2Caption);
    settings.captions[2] = Settings::Read(Settings::Lian3Caption);
    settings.maskIDCard = Settings::Read(Settings::MaskIDCardOnPrint);
    return settings;
}

void BuildReceiptReport(report::ReportEngine& engine, const QString& receiptNO, const QString& templateName) {
    using ADOHelper::JoinLines;
    using namespace ReceiptTemplate;
    const QString quotedNO = ADOHelper::Quoted(receiptNO);

    engine.clear();
    engine.loadFromFile(AppPaths::TemplateFile(templateName), false);
    const LianSettings lians = ReadLianSettings();

    ResultSet settingQuery;
    ADOHelper::GetQuery(settingQuery,
                        JoinLines({QStringLiteral(" select * "), QStringLiteral(" from tb_PrintSetting "),
                                   QStringLiteral(" where id = 1 ")}),
                        ADOHelper::kAccess);
    const auto setting = dataSourceFrom(kSetting, settingQuery);
    engine.addDataSource(setting);
    fillPictures(engine, kLogoPrefix, firstRowField(*setting, kLogoField));
    fillPictures(engine, kQRCodePrefix, firstRowField(*setting, kQRCodeField));

    ResultSet mainQuery;
    ADOHelper::GetQuery(mainQuery,
                        JoinLines({QStringLiteral(" select * from tb_ReceiptMain "),
                                   QStringLiteral("  where ReceiptNO  = ") + quotedNO}),
                        ADOHelper::kAccess);
    engine.addDataSource(dataSourceFrom(kMain, mainQuery));

    ResultSet detailQuery;
    ADOHelper::GetQuery(detailQuery,
                        JoinLines({QStringLiteral(" select * "), QStringLiteral(" from tb_ReceiptDetail "),
                                   QStringLiteral(" where ReceiptNO =") + quotedNO}),
                        ADOHelper::kAccess);
    engine.addDataSource(
        dataSourceFrom(kDetail, detailQuery, lians.maskIDCard ? QStringLiteral("IDCard") : QString()));

    engine.setCopies(lians.copies);

    if (!lians.onePaperOneLian) {
        // The template's own lian sections: one run, each section its own caption.
        writeLianCaptions(engine, lians.captions[0], lians.captions[1], lians.captions[2]);
        engine.prepareReport(report::AppendMode::Replace);
        return;
    }
    // One full run of the template per lian, every lian object carrying that lian's caption.
    writeLianCaptions(engine, lians.captions[0], lians.captions[0], lians.captions[0]);
    engine.prepareReport(report::AppendMode::Replace);
    if (lians.lian2) {
        writeLianCaptions(engine, lians.captions[1], lians.captions[1], lians.captions[1]);
        engine.prepareReport(report::AppendMode::NewPage);
    }
    if (lians.lian3) {
        writeLianCaptions(engine, lians.captions[2], lians.captions[2], lians.captions[2]);
        engine.prepareReport(report::AppendMode::NewPage);
    }
}

} // namespace ReceiptPrinting
