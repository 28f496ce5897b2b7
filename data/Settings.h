#pragma once
// Every key of Config.ini that the program reads or writes, with its section, type and default,
// declared once. Reads and writes go through IniHelper, which keeps no value longer than the file
// on disk stays unchanged: a value written by one window is what the next read anywhere sees. A key that two
// places read with different defaults (the print settings window and printing) reads as kMissingValue when it
// is absent, and its reader supplies the default it needs (PrintSettings).
#include "data/IniHelper.h"

#include <QString>

namespace Settings {

template <typename T> struct Key {
    QString section;
    QString name;
    T fallback;
};

QString Read(const Key<QString>& key);
int Read(const Key<int>& key);
bool Read(const Key<bool>& key);
bool Write(const Key<QString>& key, const QString& value);
bool Write(const Key<int>& key, int value);
bool Write(const Key<bool>& key, bool value);

inline const QString kMain = QStringLiteral("Main");

// Start-up, login and the main window.
inline const Key<QString> CurrentLanguage{kMain, QStringLiteral("CurrentLanguage"),
                                          QStringLiteral("简体中文")};
inline const Key<QString> LastLogin{kMain, QStringLiteral("LastLogin"), QStringLiteral("admin")};
inline const Key<int> WindowState{kMain, QStringLiteral("WindowState"), 0};
inline const Key<QString> DatabaseBackupPath{kMain, QStringLiteral("DatabaseBackupPath"),
                                             QStringLiteral("D:\\澜汀收据（备份目录）")};
inline const Key<bool> ActiveSkin{kMain, QStringLiteral("ActiveSkin"), true};
inline const Key<QString> Skin{kMain, QStringLiteral("Skin"), QStringLiteral("Notes Sport")};
// Why the backup at the last closing failed, shown once at the next start; empty when it did not.
inline const Key<QString> LastAutoBackupFailure{kMain, QStringLiteral("LastAutoBackupFailure"), QString()};

// Encrypted backups: the owner's age recipient (age1…); empty keeps backups unencrypted. Keep is how
// many of its own backups the command-line backup leaves in its folder (0 keeps them all).
inline const QString kBackupSection = QStringLiteral("Backup");
inline const Key<QString> BackupRecipient{kBackupSection, QStringLiteral("Recipient"), QString()};
inline const Key<int> BackupKeep{kBackupSection, QStringLiteral("Keep"), 30};

// The receipt editor and history.
inline const Key<int> ReceiptListFilter{kMain, QStringLiteral("ReceiptListFilter"), 0};
// The chosen template by its file name; the position is still read when no name is stored.
inline const Key<QString> ReceiptTemplateName{kMain, QStringLiteral("ReceiptTemplateName"), QString()};
inline const Key<int> ReceiptTemplateIndex{kMain, QStringLiteral("ReceiptTemplateIndex"), 0};
inline const Key<int> CheckInTime{kMain, QStringLiteral("CheckInTime"), 0};
inline const Key<int> CheckOutTime{kMain, QStringLiteral("CheckOutTime"), 0};
// The editor's height above the history in pixels, as the clerk last pulled the splitter; 0: as designed.
inline const Key<int> ReceiptEditorHeight{kMain, QStringLiteral("ReceiptEditorHeight"), 0};

// The payment methods the editor offers, separated by commas (the administrator may add more), and the one
// last stored, which a new receipt starts with.
inline const Key<QString> PaymentMethods{kMain, QStringLiteral("PaymentMethods"),
                                         QStringLiteral("现金,微信,支付宝,银行卡,其他")};
inline const Key<QString> LastPaymentMethod{kMain, QStringLiteral("LastPaymentMethod"), QString()};

// The ID-card reader: its device path, "自动" to try each serial device, empty for none; and whether
// the editor reads every card placed on it without a click.
inline const QString kCardReaderAuto = QStringLiteral("自动");
inline const Key<QString> CardReaderPort{kMain, QStringLiteral("CardReaderPort"), QString()};
inline const Key<bool> AutoReadCard{kMain, QStringLiteral("AutoReadCard"), false};

// Receipt numbering.
inline const Key<QString> ReceiptNOPreCustom{kMain, QStringLiteral("ReceiptNOPreCustom"), QString()};
inline const Key<QString> ReceiptNOPreDate{kMain, QStringLiteral("ReceiptNOPreDate"), QString()};
inline const Key<QString> ReceiptNOBeginNum{kMain, QStringLiteral("ReceiptNOBeginNum"), QString()};

// No INI value holds a line break: the value a key defaults to when each reader supplies its own default.
inline const QString kMissingValue = QStringLiteral("\n");

// Printing and the print settings window (both through PrintSettings). The copies box holds text.
inline const Key<bool> OnePaperOneLian{kMain, QStringLiteral("isOnePaperOneLian"), true};
inline const Key<QString> PrintCopies{kMain, QStringLiteral("PrintCopies"), QStringLiteral("1")};
inline const Key<bool> Lian2{kMain, QStringLiteral("isLian2"), false};
inline const Key<bool> Lian3{kMain, QStringLiteral("isLian3"), false};
inline const Key<QString> Lian1Caption{kMain, QStringLiteral("Lian1"), kMissingValue};
inline const Key<QString> Lian2Caption{kMain, QStringLiteral("Lian2"), kMissingValue};
inline const Key<QString> Lian3Caption{kMain, QStringLiteral("Lian3"), kMissingValue};
// Printed identity numbers show only their first six and last four characters.
inline const Key<bool> MaskIDCardOnPrint{kMain, QStringLiteral("isMaskIDCardOnPrint"), false};
// How the total is written in capitals (MyHelper::CapitalsForm): 0 every digit with its unit, 1 as
// accountants write it. The boxed single characters always follow every digit.
inline const Key<int> TotalBigForm{kMain, QStringLiteral("TotalBigForm"), 0};
// What the capital boxes left of the total's first digit print: 0 ⊗ with ￥ next to the digit,
// 1 ⊗ only, 2 ￥ only, 3 nothing.
inline const Key<int> CapitalBoxMark{kMain, QStringLiteral("CapitalBoxMark"), 0};

// How many years guests' phone, identity number, plate and address are kept on a receipt.
inline const Key<int> GuestDataRetentionYears{kMain, QStringLiteral("GuestDataRetentionYears"), 3};

// Both statistics windows share these.
inline const Key<int> StatShowStyle{kMain, QStringLiteral("StatShowStyle"), 0};
inline const Key<bool> StatReceiptDate{kMain, QStringLiteral("StatReceiptDate"), true};
inline const Key<bool> StatReceiptNO{kMain, QStringLiteral("StatReceiptNO"), true};
inline const Key<bool> StatPayee{kMain, QStringLiteral("StatPayee"), true};
inline const Key<bool> StatRoomNo{kMain, QStringLiteral("StatRoomNo"), true};
inline const Key<bool> StatCheckIn{kMain, QStringLiteral("StatCheckIn"), true};
inline const Key<bool> StatCheckOut{kMain, QStringLiteral("StatCheckOut"), true};
// Where the splitter between the list and the chart was left, as QSplitter's state in Base64.
inline const Key<QString> StatChartSplitter{kMain, QStringLiteral("StatChartSplitter"), QString()};

// Built-in secrets moved into settings; the defaults are the values the program always had.
inline const Key<QString> DatabasePassword{kMain, QStringLiteral("DatabasePassword"),
                                           QStringLiteral("Lumo@PXE")};
inline const Key<QString> DecryptKey{kMain, QStringLiteral("DecryptKey"), QStringLiteral("qarnelvistowe")};

// Which database "access" means: the embedded file (the default) or "PostgreSQL", whose connection
// values are the keys of section "postgresql" below (Password enciphered for DecryptString with DecryptKey).
inline const Key<QString> DatabaseEngine{kMain, QStringLiteral("DatabaseEngine"), QStringLiteral("SQLite")};
inline const QString kPostgreSqlSection = QStringLiteral("postgresql");
inline const Key<QString> PgHost{kPostgreSqlSection, QStringLiteral("Host"), QStringLiteral("127.0.0.1")};
inline const Key<QString> PgPort{kPostgreSqlSection, QStringLiteral("Port"), QStringLiteral("5432")};
inline const Key<QString> PgDatabase{kPostgreSqlSection, QStringLiteral("Database"),
                                     QStringLiteral("lanting")};
inline const Key<QString> PgUserID{kPostgreSqlSection, QStringLiteral("UserID"), QString()};
inline const Key<QString> PgPassword{kPostgreSqlSection, QStringLiteral("Password"), QString()};

// A server database section ("mssql", "sybase_oledb", "sybase_odbc"): DataSource, Database, UserID,
// Password, each a string defaulting to empty.
Key<QString> ServerValue(const QString& section, const QString& name);

} // namespace Settings
