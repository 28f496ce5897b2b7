/*
 * Builds the windows behind the menus, and flattens the pointers the main window keeps into one
 * list. The two functions meet only through TfrmMain: the struct that CreateSecondaryWindows
 * returns has to reach setSecondaryWindows before AllWindows can find anything in it. A new window
 * needs a field in SecondaryWindows, a line in the creation and, if its texts are to be walked, an
 * entry in the list.
 */
#include "shell/WindowCatalog.h"

#include "maintenance/TfrmAuditLog.h"
#include "maintenance/TfrmBackupKey.h"
#include "maintenance/TfrmDatabaseBackup.h"
#include "maintenance/TfrmDatabaseRestore.h"
#include "maintenance/TfrmHelp.h"
#include "maintenance/TfrmPurgeGuests.h"
#include "maintenance/TfrmTranslate.h"
#include "masterdata/TfrmCardReader.h"
#include "masterdata/TfrmPrintSetting.h"
#include "masterdata/TfrmRemark.h"
#include "masterdata/TfrmRoom.h"
#include "masterdata/TfrmTemplate.h"
#include "masterdata/TfrmUser.h"
#include "receipts/TfrmReceiptNO.h"
#include "stats/TfrmStatReceipt.h"
#include "stats/TfrmStatSale.h"

// The windows get the main window as their parent, so whoever holds the returned struct must not
// delete them.
SecondaryWindows CreateSecondaryWindows(TfrmMain& mainWindow) {
    SecondaryWindows windows;
    windows.Room = new TfrmRoom(&mainWindow);
    windows.Remark = new TfrmRemark(&mainWindow);
    windows.PrintSetting = new TfrmPrintSetting(&mainWindow);
    windows.CardReader = new TfrmCardReader(&mainWindow);
    windows.User = new TfrmUser(&mainWindow);
    windows.StatSale = new TfrmStatSale(&mainWindow);
    windows.StatReceipt = new TfrmStatReceipt(&mainWindow);
    windows.Template = new TfrmTemplate(&mainWindow);
    windows.DatabaseBackup = new TfrmDatabaseBackup(&mainWindow);
    windows.DatabaseRestore = new TfrmDatabaseRestore(&mainWindow);
    windows.Help = new TfrmHelp(&mainWindow);
    windows.Translate = new TfrmTranslate(&mainWindow);
    windows.ReceiptNO = new TfrmReceiptNO(&mainWindow);
    windows.AuditLog = new TfrmAuditLog(&mainWindow);
    windows.PurgeGuests = new TfrmPurgeGuests(&mainWindow);
    windows.BackupKey = new TfrmBackupKey(&mainWindow);
    return windows;
}

// Until setSecondaryWindows has run, the pointers are all nullptr and the list holds just the main
// window.
QList<QWidget*> AllWindows(TfrmMain& mainWindow) {
    const SecondaryWindows& w = mainWindow.secondaryWindows();
    QList<QWidget*> all{&mainWindow};
    for (QWidget* window :
         {w.Room, w.Remark, w.PrintSetting, w.CardReader, w.User, w.StatSale, w.StatReceipt, w.Template,
          w.DatabaseBackup, w.DatabaseRestore, w.Help, w.ReceiptNO, w.AuditLog, w.PurgeGuests, w.BackupKey})
        if (window)
            all << window;
    return all; // the custom texts window keeps its own texts
}
