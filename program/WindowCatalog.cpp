/*
 * Creates three of the secondary windows as children of the main window, and lists the main window
 * together with the secondary windows it holds.
 */
#include "program/WindowCatalog.h"

#include "maintenance/TfrmTranslate.h"
#include "masterdata/TfrmTemplate.h"
#include "receipts/TfrmReceiptNO.h"

SecondaryWindows CreateSecondaryWindows(TfrmMain& mainWindow) {
    SecondaryWindows windows;
    windows.Template = new TfrmTemplate(&mainWindow);
    windows.Translate = new TfrmTranslate(&mainWindow);
    windows.ReceiptNO = new TfrmReceiptNO(&mainWindow);
    return windows;
}

// Reads the windows from mainWindow, so setSecondaryWindows must have run first; null entries are
// skipped.
QList<QWidget*> AllWindows(TfrmMain& mainWindow) {
    const SecondaryWindows& w = mainWindow.secondaryWindows();
    QList<QWidget*> all{&mainWindow};
    for (QWidget* window : {w.Room, w.Remark, w.PrintSetting, w.User, w.StatSale, w.StatReceipt, w.Template,
                            w.DatabaseBackup, w.DatabaseRestore, w.Help, w.ReceiptNO})
        if (window)
            all << window;
    return all; // the custom texts window keeps its own texts
}
