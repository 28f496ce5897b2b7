#pragma once
// The receipts area of the main window: the receipt editor (upper half, grpEdit) and the history list
// (lower half, grpHistory), with the flows that save, change, delete and reopen receipts.
// The statements live in ReceiptStore and ReceiptLists; this class reads and fills the controls.
#include "receipts/CardGuestLine.h"
#include "receipts/ReceiptPrinting.h"
#include "receipts/ReceiptStore.h"
#include "receipts/RoomLookup.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLineEdit;
class QMenu;
class StringGrid;

namespace Ui {
class ReceiptPanel;
}

class ReceiptPanel : public QWidget {
    Q_OBJECT

public:
    explicit ReceiptPanel(QWidget* parent = nullptr);
    ~ReceiptPanel() override;

    // The loading steps when the main window is shown (after its title-bar item). Run once per run.
    void FormShow();

    // Builds the report for the history list's current receipt and shows it in the preview window.
    // Called by "预览收据" and "打印收据".
    void PrintReceipt();
    // The same for the receipt with this number ("新增并打印" prints the receipt it has just stored).
    void PrintReceipt(const QString& receiptNO);

    // Editor operations.
    void InitMainGrids();
    void FillRoomNoList();
    // Asks for the room box's room; its charge and deposit arrive a moment later.
    void LookUpRoom();
    // Waits for the lookup still under way and puts its answer in: what a save stores or prints is what
    // the room box shows.
    void SettleRoomLookup();
    void ClearReceiptFields();
    void ClearGuestGrid();

    // Store operations: the editor's receipt with its guests, and the deletes run as one transaction.
    ReceiptStore::ReceiptInput EditorInput() const;
    void DeleteReceipt(const QString& receiptNO);
    void DeleteAllReceipts();

    // History.
    void LoadReceiptList();

    // Whether a receipt loaded from the history is being edited ("修改" enabled).
    bool isLoadedMode() const;
    // Whether the editor holds what a clerk has not stored: a loaded receipt, a room or a guest cell.
    bool HoldsUnsavedReceipt() const;
    // Another user logged in: the editor starts afresh with the new payee, and the history is read again.
    void UserChanged();
    bool isSaving() const { return m_saving; }

    QLineEdit* receiptNOField() const;
    StringGrid* historyGrid() const;
    StringGrid* guestGrid() const;
    QComboBox* templateBox() const;

signals:
    // A double click on the receipt-number field asks for the receipt-number window.
    void receiptNOWindowRequested();
    // What the identity-number check finds wrong in the guest lines, for the status line; empty when
    // nothing is.
    void guestCheckChanged(const QString& message);
    // What the ID-card reader did ("已读取：张三", or why nothing was filled), for the status line.
    void cardReadReported(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Handlers.
    void cbbRoomNoChange();
    void imgRefreshRoomClick();
    void imgRefreshRemarkMainClick();
    void edtChargeChange();
    void ChargeChanged();
    void edtTotalChange();
    void cbbCheckInTimeChange();
    void cbbCheckOutTimeChange();
    void edtReceiptNOClick();
    void edtReceiptNODblClick();
    void btnOnlyAddClick();
    void btnAddPrintClick();
    void btnEditClick();
    void btnCleanClick();
    void mniCleanSGAllInputClick();
    void sgGuestGetEditorType();
    void sgGuestCellEdited(int col, int row);
    void cbbListFilterChange();
    void sgHistoryDblClick();
    void mniDeleteSelectReceiptClick();
    void mniDeleteAllReceiptClick();
    bool AllReceiptsDeletionConfirmed();
    void cbbTemplateChange();
    void imgRefreshTemplateClick();
    void SelectSavedTemplate();
    void FillPaymentList();
    void VoidReceipt(const QString& receiptNO);
    void ReleaseLoaded(const QString& receiptNO);
    void SelectPayment(const QString& method);
    void btnPreviewReceiptClick();
    void btnPrintReceiptClick();
    void btnReadCardClick();
    void chkAutoReadCardClick();
    // The reader's device and polling as Config.ini holds them.
    void ApplyCardReaderSettings();
    // A card the reader read goes into the first empty guest line, or is refused with the reason.
    void ApplyCard(const IdCardRecord& card);
    // The expiry notice of a line filled from an expired card; empty otherwise.
    QString CardExpiry(int row) const;

    // The add flow: the number stored, empty when nothing was (a refused save, or a save already running).
    QString AddReceipt();
    // The nine capital boxes of a printed receipt hold at most 9 999 999.99.
    static constexpr double kTotalLimit = ReceiptPrinting::kTotalLimit;
    bool TotalFitsTheReceipt() const;
    // Refuses a nameless guest line with data and a check-out before the check-in, asks about a receipt
    // without room and guests (default No) and about days that differ from the nights (default Yes), and
    // about another receipt of the room whose stay overlaps (default No). replacing: the receipt a change
    // replaces, empty for a new one.
    bool EditorMaySave(const QString& replacing = QString()) const;
    static QDateTime EditorDateTime(const class QDateEdit* date, const QComboBox* time);
    void LoadAmounts(const ReceiptStore::StoredAmounts& amounts);
    // Runs the deletes gathered by the store operations as one transaction.
    bool StoreGathered();
    // Shows why a save stored nothing, unless the database layer has shown it already.
    static void ReportRefusal(const ReceiptStore::SaveOutcome& outcome);
    void CommitGuestEdit();
    // The identity number's problem in a guest line; empty when it passes or is no mainland number.
    QString GuestIDProblem(int row) const;
    void CheckGuestIDs();
    // Offers the latest stay of a known identity number for the line; Enter takes it.
    void OfferReturningGuest(int row);
    void EnterLoadedMode(const QString& receiptNO);
    void ApplyRoomAnswer(const RoomLookup::Answer& answer);
    // Code set the room box: no answer asked for before may change the boxes any more.
    void DropRoomLookup();
    void LoadDateTime(const QString& text, class QDateEdit* date, QComboBox* time);
    // The splitter between the editor and the history: put in at creation, its editor height restored
    // once the window is laid out and written whenever the clerk moves it.
    void SetUpEditHistorySplitter();
    // The history's search box: Enter searches, Esc clears.
    void SetUpHistorySearch();
    void RestoreEditorHeight();
    void splEditHistoryMoved();

    std::unique_ptr<Ui::ReceiptPanel> ui;
    QMenu* m_pmCleanDetail = nullptr;
    QMenu* m_pmList = nullptr;
    QMenu* m_pmReturningGuest = nullptr;
    QString m_guestCheck; // the status line's last message
    CardGuestLine::CardLines m_cardLines;
    ReceiptStore::ReceiptWriter m_writer;
    QString m_historyTitle; // "【收据记录：%1】" in the current language
    class QSplitter* m_editHistorySplitter = nullptr;
    bool m_saving = false;
    bool m_afterDoubleClick = false;
    RoomLookup* m_roomLookup = nullptr;
    quint64 m_roomAnswered = 0; // the newest request whose answer is in the boxes, or was dropped
    // The clerk typed the amount after the newest request: its answer leaves that box alone, as a lookup
    // that ran before the typing did.
    bool m_chargeTyped = false, m_depositTyped = false;
    // The loaded receipt's stored total stands: it has no stored charge and days, or they give another
    // total. Ends when a charge is put in.
    bool m_storedTotalKept = false;
    bool m_loadingAmounts = false;
};
