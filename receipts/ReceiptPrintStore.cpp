/*
 * Runs one query per part of a printed receipt into the caller's result set, all with the same
 * connection constant; BuildReceiptReport then turns each set into a report data source.
 */
#include "receipts/ReceiptPrintStore.h"

#include "data/ADOHelper.h"
#include "receipts/ReceiptLists.h"

namespace ReceiptPrintStore {

using ADOHelper::JoinLines;

void ReadSettingRow(ResultSet& rows) {
    ADOHelper::GetQuery(rows,
                        JoinLines({QStringLiteral(" select * "), QStringLiteral(" from tb_PrintSetting "),
                                   QStringLiteral(" where id = 1 ")}),
                        ADOHelper::kAccess);
}

// The number goes in as a quoted literal exactly as passed: nothing here normalises it, so callers
// pass it in its stored form.
void ReadReceiptRow(ResultSet& rows, const QString& receiptNO) {
    ADOHelper::GetQuery(rows,
                        JoinLines({QStringLiteral(" select * from tb_ReceiptMain "),
                                   QStringLiteral("  where ReceiptNO  = ") + ADOHelper::Quoted(receiptNO)}),
                        ADOHelper::kAccess);
}

void ReadGuestRows(ResultSet& rows, const QString& receiptNO) {
    ADOHelper::GetQuery(rows, ReceiptLists::ReceiptGuestsStatement(receiptNO), ADOHelper::kAccess);
}

} // namespace ReceiptPrintStore
