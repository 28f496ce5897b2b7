#pragma once
// The rows a receipt template is fed: the print settings row, the receipt and its guests. Every stored
// column goes along, since a template may name any of them, so these stay result sets and not records.
#include "data/ResultSet.h"

#include <QString>

namespace ReceiptPrintStore {

// Row 1 of tb_PrintSetting.
void ReadSettingRow(ResultSet& rows);
// The receipt with this number: one row, or none.
void ReadReceiptRow(ResultSet& rows, const QString& receiptNO);
// Its guests in the order they were saved.
void ReadGuestRows(ResultSet& rows, const QString& receiptNO);

} // namespace ReceiptPrintStore
