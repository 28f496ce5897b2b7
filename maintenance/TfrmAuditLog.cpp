/*
 * Shows the audit trail in a grid filtered by dates, user and action, with the current entry in
 * full below it and an export to a file. Showing the window fills the two choice boxes and runs
 * the query; the query hands the entries to the grid as a row source. The detail and the export
 * both work from the grid, so they reflect the last query and not filter changes made since.
 */
#include "maintenance/TfrmAuditLog.h"

#include "app/ApplyLanguage.h"
#include "app/GlobalHelper.h"
#include "app/SecondaryWindow.h"
#include "app/WindowKeys.h"
#include "core/Dialogs.h"
#include "core/ErrorGuard.h"
#include "maintenance/AuditDetail.h"
#include "ui_TfrmAuditLog.h"
#include "widgets/GridExport.h"
#include "widgets/StringGridRows.h"

#include <QFileInfo>
#include <QShowEvent>

namespace {

// The order is shared by the headers and widths in InitLogGrid and by LogRows::text; a new column
// has to be added in all of them, before kColumnCount.
enum LogColumn { kNumber, kTime, kUser, kAction, kObject, kBefore, kAfter, kColumnCount };

// The grid reads the trail's rows where they are; column 0 numbers them.
class LogRows : public StringGridRows {
public:
    explicit LogRows(QVector<AuditTrail::Entry> entries) : m_entries(std::move(entries)) {}
    int rowCount() const override { return int(m_entries.size()); }
    QString text(int col, int row) const override {
        // Rows count from 0 here without the header, so row 0 is the first entry and is numbered
        // 1. The index isn't checked: it must be below rowCount().
        const AuditTrail::Entry& entry = m_entries[row];
        switch (col) {
        case kNumber:
            return QString::number(row + 1);
        case kTime:
            return entry.time;
        case kUser:
            return entry.user;
        case kAction:
            return entry.action;
        case kObject:
            return entry.object;
        case kBefore:
            return entry.before;
        case kAfter:
            return entry.after;
        default:
            return QString();
        }
    }

private:
    QVector<AuditTrail::Entry> m_entries;
};

// Refills the box but keeps the user's choice. The text is saved before clear() loses it; if it is
// no longer in the list, findText gives -1 and max turns that into 0, the entry for everyone.
void fillChoice(QComboBox* box, const QStringList& values) {
    const QString chosen = box->currentText();
    box->clear();
    box->addItem(TfrmAuditLog::kEveryone);
    box->addItems(values);
    box->setCurrentIndex(std::max(0, box->findText(chosen)));
}

// Index 0, or -1 for an empty box, means no restriction and becomes an empty string in the filter.
QString choiceOf(const QComboBox* box) {
    return box->currentIndex() <= 0 ? QString() : box->currentText();
}

} // namespace

TfrmAuditLog::TfrmAuditLog(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TfrmAuditLog>()) {
    ui->setupUi(this);
    // The grid is set up before currentRowChanged is connected, so building it can't call
    // ShowDetail.
    InitLogGrid();
    const QDate today = QDate::currentDate();
    // addMonths keeps to valid dates: from 31 March it goes back to the last day of February.
    ui->dtpFrom->setDate(today.addMonths(-1));
    ui->dtpTo->setDate(today);
    connect(ui->btnQuery, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmAuditLog::btnQueryClick));
    connect(ui->btnExport, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmAuditLog::btnExportClick));
    connect(ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->grdLog, &StringGrid::currentRowChanged, this, &TfrmAuditLog::ShowDetail);
    ui->splDetail->setStretchFactor(0, 3);
    ui->splDetail->setStretchFactor(1, 2);
    WindowKeys::CloseOnEscape(this);
    ApplyLanguage(this);
}

TfrmAuditLog::~TfrmAuditLog() = default;

void TfrmAuditLog::InitLogGrid() {
    StringGrid* grid = ui->grdLog;
    grid->setEditable(false);
    grid->setRowSelect(true);
    grid->setColCount(kColumnCount);
    // The single row is the header; entries come later through the row source.
    grid->setRowCount(1);
    const QStringList headers{QStringLiteral("序号"),  QStringLiteral("时间"), QStringLiteral("用户"),
                              QStringLiteral("操作"),  QStringLiteral("对象"), QStringLiteral("修改前"),
                              QStringLiteral("修改后")};
    for (int c = 0; c < kColumnCount; ++c)
        grid->setCells(c, 0, headers[c]);
    grid->setColWidths({50, 150, 90, 120, 160, 260, 260});
}

void TfrmAuditLog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (SecondaryWindow::CentreOnNewShowing(this, event))
        ErrorGuard::Run([this] { FormShow(); });
}

// The choices are filled first because the query reads its filter from those boxes.
void TfrmAuditLog::FormShow() {
    FillChoices();
    btnQueryClick();
}

void TfrmAuditLog::FillChoices() {
    fillChoice(ui->cbbUser, AuditTrail::Users());
    fillChoice(ui->cbbAction, AuditTrail::Actions());
}

AuditTrail::Filter TfrmAuditLog::CurrentFilter() const {
    return {ui->dtpFrom->date(), ui->dtpTo->date(), choiceOf(ui->cbbUser), choiceOf(ui->cbbAction)};
}

void TfrmAuditLog::btnQueryClick() {
    // The trail names the guests of every receipt: an ordinary user who reaches the window sees nothing.
    if (!GlobalHelper::IsAdministrator()) {
        // Clears rows and detail left from an earlier query too, so nothing remains on view once
        // the rights are gone.
        ui->grdLog->clearRows();
        ui->memDetail->clear();
        ui->lblCount->setText(QStringLiteral("只有管理员可以查看操作日志。"));
        return;
    }
    auto rows = std::make_shared<const LogRows>(AuditTrail::Read(CurrentFilter()));
    // The count is read before the pointer is moved into the grid, after which rows is empty.
    ui->lblCount->setText(QStringLiteral("共 %1 条").arg(rows->rowCount()));
    ui->grdLog->setRowSource(std::move(rows));
    // Called directly, since the current row's number can stay the same while the entry behind it
    // is a new one.
    ShowDetail(ui->grdLog->Row());
}

// The grid cuts the values to its columns; the detail shows the current row whole, field by field.
void TfrmAuditLog::ShowDetail(int row) {
    const StringGrid* grid = ui->grdLog;
    // Grid row 0 holds the headers, so entries start at 1; with no entries the detail is emptied.
    if (row < 1 || row >= grid->RowCount()) {
        ui->memDetail->clear();
        return;
    }
    ui->memDetail->setPlainText(AuditDetail::Describe({grid->Cells(kTime, row), grid->Cells(kUser, row),
                                                       grid->Cells(kAction, row), grid->Cells(kObject, row),
                                                       grid->Cells(kBefore, row), grid->Cells(kAfter, row)}));
}

void TfrmAuditLog::btnExportClick() {
    QString fileName = Dialogs::GetSaveFileName(
        windowTitle(),
        windowTitle() + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".xlsx"),
        QStringLiteral("Excel 工作簿 (*.xlsx);;Word 文档 (*.docx);;网页 (*.html)"));
    if (fileName.trimmed().isEmpty())
        return;
    // A name typed without an extension, such as "log", becomes "log.xlsx"; this must happen
    // before the format is derived from the name.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".xlsx");
    const auto format = GridExport::FormatForFile(fileName);
    if (!format) {
        Dialogs::ShowTipMsg(QStringLiteral("请选择 xlsx、docx 或 html 文件。"));
        return;
    }
    const GridExport::Outcome outcome =
        GridExport::WriteOffWindowThread(this, *ui->grdLog, fileName, *format);
    // Tested before written, so that a stopped export ends quietly instead of being reported as an
    // error.
    if (outcome.stopped)
        return;
    if (!outcome.written) {
        Dialogs::ShowErrorMsg(outcome.error);
        return;
    }
    Dialogs::ShowDoneMsg(QStringLiteral("导出成功！"));
}
