/*
 * Puts the purge at the end of a chain of gates: rights, chosen years, a count, a confirmation and
 * a finished backup. A gate that does not pass returns 0 before a guest line is touched. One
 * cutoff date, taken once the window is accepted, serves the count, the messages and the purge
 * alike.
 */
#include "maintenance/GuestPurge.h"

#include "app/GlobalHelper.h"
#include "core/Dialogs.h"
#include "data/Settings.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/TfrmPurgeGuests.h"
#include "receipts/GuestRetention.h"
#include "values/SystemFormats.h"

#include <QDateTime>

namespace GuestPurge {

int PurgeCommand(TfrmPurgeGuests& choice, const QDate& today) {
    if (!GlobalHelper::IsAdministrator()) {
        Dialogs::ShowTipMsg(QStringLiteral("只有管理员可以清理过期客人信息。"));
        return 0;
    }
    choice.Prepare(today, Settings::Read(Settings::GuestDataRetentionYears));
    if (Dialogs::ExecDialog(choice) != QDialog::Accepted)
        return 0;
    // Stored as soon as the window is accepted, so the chosen years are kept even when the
    // confirmation is then declined or the backup fails.
    Settings::Write(Settings::GuestDataRetentionYears, choice.Years());
    const QDate cutoff = choice.Cutoff();
    const int lines = GuestRetention::CountExpired(cutoff);
    // Zero means nothing is old enough and gets a tip; a negative count ends the command without
    // that tip.
    if (lines <= 0) {
        if (lines == 0)
            Dialogs::ShowTipMsg(QStringLiteral("%1 以前的收据中没有需要清理的客人信息。")
                                    .arg(cutoff.toString(SystemFormats::kShortDate)));
        return 0;
    }
    if (!Dialogs::ShowDangerConfirmMsg(
            QStringLiteral(
                "将清除 %1 以前的收据中 %2 行客人的电话、证件号码、车牌号和地址，姓名、金额和收据编号保留。\r"
                "清理前先备份数据。清理后无法从本程序恢复这些信息，确定要清理吗？")
                .arg(cutoff.toString(SystemFormats::kShortDate))
                .arg(lines)))
        return 0;
    if (!DatabaseBackup::RunBackup(DatabaseBackup::BackupFolder(), QDateTime::currentDateTime())) {
        Dialogs::ShowErrorMsg(QStringLiteral("备份数据失败，未清理任何客人信息。") +
                              DatabaseBackup::FailureNote(DatabaseBackup::LastFailure()));
        return 0;
    }
    const int blanked = GuestRetention::PurgeExpired(cutoff);
    if (blanked < 0)
        return 0;
    Dialogs::ShowDoneMsg(QStringLiteral("已清理 %1 行客人信息。").arg(blanked));
    return blanked;
}

} // namespace GuestPurge
