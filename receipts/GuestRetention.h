#pragma once
// Guests' contact and identity data is kept only as long as it is needed: on receipts older than a
// number of years the phone, identity number, plate and address of every guest are blanked, while the
// names, amounts and receipt numbers stay for the accounts.
#include <QDate>

namespace GuestRetention {

// The first day whose receipts are kept whole: receipts dated before it are old.
QDate Cutoff(const QDate& today, int years);

// Guest lines on receipts dated before cutoff that still hold any of the four values; -1 when the
// database cannot be read.
int CountExpired(const QDate& cutoff);

// Blanks those lines in one write transaction that also writes the audit trail's row; the number of
// lines blanked, or -1 when nothing was changed (the database layer has shown why).
int PurgeExpired(const QDate& cutoff);

} // namespace GuestRetention
