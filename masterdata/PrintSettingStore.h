#pragma once
// What printing takes from outside the template: row 1 of tb_PrintSetting (pictures, title, bottom
// remark) and the lian keys of Config.ini as the print settings window shows and saves them.
#include <QString>
#include <optional>

namespace PrintSettingStore {

struct BaseSettings {
    QString logo;   // full path of the logo picture
    QString qrCode; // full path of the QR-code picture
    QString receiptTitle;
    QString bottomRemark;
};
// Row 1, or nothing when the row is missing (or cannot be read).
std::optional<BaseSettings> ReadBaseSettings();
// Stores the texts as given (the window trims them); true when row 1 was changed.
bool SaveBaseSettings(const BaseSettings& settings);

struct LianSettings {
    bool onePaperOneLian = true;
    QString printCopies; // as typed: an empty text is stored empty
    bool lian2 = false;
    bool lian3 = false;
    QString captions[3];
    bool maskIDCard = false;
};
LianSettings ReadLianSettings();
void SaveLianSettings(const LianSettings& settings);

} // namespace PrintSettingStore
