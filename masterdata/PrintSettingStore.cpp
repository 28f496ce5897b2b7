/*
 * Keeps print settings in two places: one fixed row of tb_PrintSetting, and a set of keys reached
 * through Settings. The row is saved by a single update that AuditTrail receives together with the
 * table, the columns and the condition it touches. The keys have no such statement, so
 * SaveLianSettings renders them to text before and after its writes and compares the two texts.
 * Both kinds of change are recorded under the same action, and the target name in the entry tells
 * them apart.
 */
#include "masterdata/PrintSettingStore.h"

#include "app/GlobalHelper.h"
#include "data/ADOHelper.h"
#include "data/AuditTrail.h"
#include "data/Settings.h"

namespace PrintSettingStore {

using ADOHelper::JoinLines;
using ADOHelper::kAccess;
using ADOHelper::Quoted;

std::optional<BaseSettings> ReadBaseSettings() {
    ResultSet query;
    ADOHelper::GetQuery(query,
                        JoinLines({QStringLiteral(" select * "), QStringLiteral(" from tb_PrintSetting "),
                                   QStringLiteral(" where id = 1")}),
                        kAccess);
    // The fields are read only once a row is known to exist. Saving does not create it either:
    // SaveBaseSettings is an update on the same id.
    if (query.recordCount() < 1)
        return std::nullopt;
    query.first();
    // The values follow the field order of BaseSettings. All are QString, so two swapped lines
    // would still compile and show, say, the title as the remark.
    return BaseSettings{query.fieldAsString(QStringLiteral("Logo")),
                        query.fieldAsString(QStringLiteral("QRCode")),
                        query.fieldAsString(QStringLiteral("ReceiptTitle")),
                        query.fieldAsString(QStringLiteral("BottomRemark"))};
}

bool SaveBaseSettings(const BaseSettings& settings) {
    // The column list and the condition given after the statement describe the same row and
    // columns as the update itself, so a column added to one has to be added to the other.
    return AuditTrail::ExecRecorded(
        QStringLiteral("ExecSql"),
        JoinLines({QStringLiteral(" update tb_PrintSetting set "),
                   QStringLiteral(" Logo =") + Quoted(settings.logo),
                   QStringLiteral(",QRCode =") + Quoted(settings.qrCode),
                   QStringLiteral(",ReceiptTitle =") + Quoted(settings.receiptTitle),
                   QStringLiteral(",BottomRemark =") + Quoted(settings.bottomRemark),
                   QStringLiteral(" where id = 1 ")}),
        {QStringLiteral("tb_PrintSetting"),
         {QStringLiteral("Logo"), QStringLiteral("QRCode"), QStringLiteral("ReceiptTitle"),
          QStringLiteral("BottomRemark")},
         QStringLiteral("id = 1")},
        {QString(), GlobalHelper::CurrentUserName, AuditTrail::kChangePrintSettings,
         QStringLiteral("tb_PrintSetting"), QString(), QString()});
}

namespace {
// Renders the settings as name and value pairs in a fixed order, so equal settings give equal text
// and a plain string comparison finds a change.
QString lianText(const PrintSettings& settings) {
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return AuditTrail::Compact({{QStringLiteral("isOnePaperOneLian"), flag(settings.onePaperOneLian)},
                                {QStringLiteral("PrintCopies"), settings.copiesText},
                                {QStringLiteral("isLian2"), flag(settings.lian2)},
                                {QStringLiteral("isLian3"), flag(settings.lian3)},
                                {QStringLiteral("Lian1"), settings.shownCaption(1)},
                                {QStringLiteral("Lian2"), settings.shownCaption(2)},
                                {QStringLiteral("Lian3"), settings.shownCaption(3)},
                                {QStringLiteral("isMaskIDCardOnPrint"), flag(settings.maskIDCard)},
                                {QStringLiteral("TotalBigForm"), QString::number(int(settings.totalBigForm))},
                                {QStringLiteral("CapitalBoxMark"), QString::number(int(settings.boxMark))}});
}
} // namespace

void SaveLianSettings(const PrintSettings& settings) {
    // Has to be taken before the first Write; later the old values would be gone and nothing could
    // be compared.
    const QString before = lianText(PrintSettings::Read());
    Settings::Write(Settings::OnePaperOneLian, settings.onePaperOneLian);
    Settings::Write(Settings::PrintCopies, settings.copiesText);
    Settings::Write(Settings::Lian2, settings.lian2);
    Settings::Write(Settings::Lian3, settings.lian3);
    Settings::Write(Settings::Lian1Caption, settings.shownCaption(1));
    Settings::Write(Settings::Lian2Caption, settings.shownCaption(2));
    Settings::Write(Settings::Lian3Caption, settings.shownCaption(3));
    Settings::Write(Settings::MaskIDCardOnPrint, settings.maskIDCard);
    // The enum is stored as its number, so reordering its members would change the meaning of
    // settings already saved.
    Settings::Write(Settings::TotalBigForm, int(settings.totalBigForm));
    Settings::Write(Settings::CapitalBoxMark, int(settings.boxMark));
    // These keys live in Config.ini, which no database transaction covers: their row of the trail is
    // written on its own, once the file has been saved, and only when a value really changed.
    const QString after = lianText(PrintSettings::Read());
    // Both texts come from PrintSettings::Read, not from the argument, so the entry shows what
    // reading gives back. Ticking only lian2 turns isLian2 from 0 to 1 and adds one entry holding
    // both full texts.
    if (after != before)
        AuditTrail::Append({QString(), GlobalHelper::CurrentUserName, AuditTrail::kChangePrintSettings,
                            QStringLiteral("Config.ini"), before, after});
}

} // namespace PrintSettingStore
