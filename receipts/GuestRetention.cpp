#include "receipts/GuestRetention.h"

#include "app/GlobalHelper.h"
#include "core/AppErrors.h"
#include "data/ADOHelper.h"
#include "data/AuditTrail.h"
#include "receipts/ReceiptStore.h"
#include "values/SystemFormats.h"

namespace GuestRetention {
namespace {

int countOf(const ResultSet& rows) {
    return rows.recordCount() > 0 ? rows.valueAt(0, 0).toInt() : 0;
}

} // namespace

QDate Cutoff(const QDate& today, int years) {
    return today.addYears(-years);
}

int CountExpired(const QDate& cutoff) {
    ResultSet rows;
    ADOHelper::GetQuery(rows, ReceiptStore::ExpiredGuestLinesCountStatement(cutoff), ADOHelper::kAccess);
    return rows.isOpen() ? countOf(rows) : -1;
}

int PurgeExpired(const QDate& cutoff) {
    int blanked = 0;
    const bool stored = ADOHelper::RunInTransaction(
        QStringLiteral("ExecTransaction"), ADOHelper::kAccess, [&](ADOHelper::Transaction& transaction) {
            ResultSet rows;
            transaction.Query(rows, ReceiptStore::ExpiredGuestLinesCountStatement(cutoff));
            const int expected = countOf(rows);
            blanked = transaction.Exec(ReceiptStore::BlankExpiredGuestLinesStatement(cutoff));
            if (blanked != expected)
                throw EDatabaseError(QStringLiteral("清理的行数（%1）与统计的行数（%2）不符，全部撤销。")
                                         .arg(blanked)
                                         .arg(expected));
            const QString cutoffText = cutoff.toString(SystemFormats::kShortDate);
            transaction.Exec(AuditTrail::InsertStatement(
                {QString(), GlobalHelper::CurrentUserName, AuditTrail::kPurgeGuests,
                 QStringLiteral("tb_ReceiptDetail"),
                 AuditTrail::Compact({{QStringLiteral("ReceiptDateBefore"), cutoffText},
                                      {QStringLiteral("GuestLines"), QString::number(expected)}}),
                 AuditTrail::Compact(
                     {{QStringLiteral("Blanked"), QStringLiteral("Phone,IDCard,PlateNo,Address")},
                      {QStringLiteral("GuestLines"), QString::number(blanked)}})}));
            return true;
        });
    return stored ? blanked : -1;
}

} // namespace GuestRetention
