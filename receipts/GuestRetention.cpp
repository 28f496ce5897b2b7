/*
 * Counts and blanks the contact and identity fields on guest lines of receipts dated before a
 * cutoff day. The count and the purge build their statements on one shared condition, so both pick
 * lines by the same test. The purge counts again inside its own transaction, and its update and
 * audit row are stored together or not at all.
 */
#include "receipts/GuestRetention.h"

#include "app/GlobalHelper.h"
#include "core/AppErrors.h"
#include "data/ADOHelper.h"
#include "data/AuditTrail.h"
#include "values/SystemFormats.h"

namespace GuestRetention {
namespace {

using ADOHelper::Quoted;

// The guest lines of old receipts that still hold something to blank.
QString expiredLines(const QDate& cutoff) {
    // Begins at "from" so that callers can put a count or an ID list before it. The comparison
    // with midnight is strict: for a cutoff of 2020-05-01, a receipt of 2020-04-30 matches and one
    // of 2020-05-01 does not. Null counts as blank here.
    return QStringLiteral(
               " from tb_ReceiptDetail where ReceiptNO in (select ReceiptNO from tb_ReceiptMain where "
               "ReceiptDate < %1) and (coalesce(Phone, '') <> '' or coalesce(IDCard, '') <> '' or "
               "coalesce(PlateNo, '') <> '' or coalesce(Address, '') <> '')")
        .arg(Quoted(cutoff.toString(SystemFormats::kShortDate) + QStringLiteral(" 00:00:00")));
}

int countOf(const ResultSet& rows) {
    return rows.recordCount() > 0 ? rows.valueAt(0, 0).toInt() : 0;
}

} // namespace

// A day the target year lacks moves back: 2024-02-29 less one year gives 2023-02-28.
QDate Cutoff(const QDate& today, int years) {
    return today.addYears(-years);
}

int CountExpired(const QDate& cutoff) {
    ResultSet rows;
    ADOHelper::GetQuery(rows, QStringLiteral(" select count(*)") + expiredLines(cutoff), ADOHelper::kAccess);
    // A result left closed means the query failed, which must not look like 0, nothing to blank.
    return rows.isOpen() ? countOf(rows) : -1;
}

int PurgeExpired(const QDate& cutoff) {
    int blanked = 0;
    const bool stored = ADOHelper::RunInTransaction(
        QStringLiteral("ExecTransaction"), ADOHelper::kAccess, [&](ADOHelper::Transaction& transaction) {
            ResultSet rows;
            transaction.Query(rows, QStringLiteral(" select count(*)") + expiredLines(cutoff));
            const int expected = countOf(rows);
            // The lines are chosen by the very test that counted them.
            blanked = transaction.Exec(
                QStringLiteral(" update tb_ReceiptDetail set Phone = '', IDCard = '', PlateNo = '', "
                               "Address = '' where ID in (select ID") +
                expiredLines(cutoff) + QStringLiteral(")"));
            if (blanked != expected)
                throw EDatabaseError(QStringLiteral("清理的行数（%1）与统计的行数（%2）不符，全部撤销。")
                                         .arg(blanked)
                                         .arg(expected));
            const QString cutoffText = cutoff.toString(SystemFormats::kShortDate);
            // Reached with zero lines too, so a purge that finds nothing still leaves an audit
            // row.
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
    // blanked may already be set when a later step fails, so stored decides.
    return stored ? blanked : -1;
}

} // namespace GuestRetention
