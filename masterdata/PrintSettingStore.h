#pragma once
// What printing takes from outside the template: row 1 of tb_PrintSetting (pictures, title, bottom
// remark) and the lian keys of Config.ini as the print settings window shows and saves them.
#include "receipts/PrintSettings.h"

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

// The lian keys (PrintSettings::Read reads them); a missing caption is written as the window shows it.
void SaveLianSettings(const PrintSettings& settings);

} // namespace PrintSettingStore
