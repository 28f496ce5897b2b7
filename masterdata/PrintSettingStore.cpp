#include "masterdata/PrintSettingStore.h"

#include "data/ADOHelper.h"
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
    if (query.recordCount() < 1)
        return std::nullopt;
    query.first();
    return BaseSettings{query.fieldAsString(QStringLiteral("Logo")),
                        query.fieldAsString(QStringLiteral("QRCode")),
                        query.fieldAsString(QStringLiteral("ReceiptTitle")),
                        query.fieldAsString(QStringLiteral("BottomRemark"))};
}

bool SaveBaseSettings(const BaseSettings& settings) {
    return ADOHelper::ExecSql(JoinLines({QStringLiteral(" update tb_PrintSetting set "),
                                         QStringLiteral(" Logo =") + Quoted(settings.logo),
                                         QStringLiteral(",QRCode =") + Quoted(settings.qrCode),
                                         QStringLiteral(",ReceiptTitle =") + Quoted(settings.receiptTitle),
                                         QStringLiteral(",BottomRemark =") + Quoted(settings.bottomRemark),
                                         QStringLiteral(" where id = 1 ")}),
                              kAccess);
}

LianSettings ReadLianSettings() {
    LianSettings settings;
    settings.onePaperOneLian = Settings::Read(Settings::OnePaperOneLian);
    settings.printCopies = Settings::Read(Settings::PrintCopiesText);
    settings.lian2 = Settings::Read(Settings::Lian2);
    settings.lian3 = Settings::Read(Settings::Lian3);
    settings.captions[0] = Settings::Read(Settings::Lian1CaptionShown);
    settings.captions[1] = Settings::Read(Settings::Lian2CaptionShown);
    settings.captions[2] = Settings::Read(Settings::Lian3CaptionShown);
    settings.maskIDCard = Settings::Read(Settings::MaskIDCardOnPrint);
    return settings;
}

void SaveLianSettings(const LianSettings& settings) {
    Settings::Write(Settings::OnePaperOneLian, settings.onePaperOneLian);
    Settings::Write(Settings::PrintCopiesText, settings.printCopies);
    Settings::Write(Settings::Lian2, settings.lian2);
    Settings::Write(Settings::Lian3, settings.lian3);
    Settings::Write(Settings::Lian1CaptionShown, settings.captions[0]);
    Settings::Write(Settings::Lian2CaptionShown, settings.captions[1]);
    Settings::Write(Settings::Lian3CaptionShown, settings.captions[2]);
    Settings::Write(Settings::MaskIDCardOnPrint, settings.maskIDCard);
}

} // namespace PrintSettingStore
