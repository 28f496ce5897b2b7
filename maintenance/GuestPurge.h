#pragma once
// The system menu's "清理过期客人信息": an administrator chooses how many years of receipts keep their
// guests' data, is told how many guest lines will be blanked and asked (否 by default), then the data
// is backed up and the lines blanked in one transaction that also writes the audit row.
#include <QDate>

class TfrmPurgeGuests;

namespace GuestPurge {

// Runs the command with the window that asks for the years; the number of lines blanked, 0 when nothing
// was (refused, cancelled, nothing to do or a failure).
int PurgeCommand(TfrmPurgeGuests& choice, const QDate& today);

} // namespace GuestPurge
