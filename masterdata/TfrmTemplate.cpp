/*
 * Fills a two-column grid with template names and opens the double-clicked one in the report
 * designer. The constructor sets up the grid before loading it, and the refresh button repeats
 * only the loading. A single report object, m_report, serves every opening, so each template is
 * loaded over the one before.
 */
#include "masterdata/TfrmTemplate.h"

#include "app/ApplyLanguage.h"
#include "app/DesktopLaunch.h"
#include "app/MyHelper.h"
#include "app/WindowKeys.h"
#include "core/ErrorGuard.h"
#include "data/AppPaths.h"
#include "designer/ReportDesigner.h"
#include "receipts/ReceiptTemplateContract.h"
#include "ui_TfrmTemplate.h"
#include "widgets/StringGrid.h"

#include <QDir>

namespace {
constexpr int kNumberColumnWidth = 60;
constexpr int kGridAllowance = 30; // room for the frame and a vertical scroll bar
} // namespace

TfrmTemplate::TfrmTemplate(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TfrmTemplate>()) {
    ui->setupUi(this);
    WindowKeys::CloseOnEscape(this);
    connect(ui->btnOpenFolder, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmTemplate::btnOpenFolderClick));
    connect(ui->btnRefresh, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmTemplate::btnRefreshClick));
    // The row carried by the signal is dropped, since sgDblClick asks the grid for its current
    // row.
    connect(ui->sg, &StringGrid::rowDoubleClicked, this,
            [this](int) { ErrorGuard::Run([this] { sgDblClick(); }); });
    ErrorGuard::Run([this] {
        InitTemplateGrid();
        MyHelper::LoadTemplateGrid(ui->sg);
    });
    ApplyLanguage(this);
}

TfrmTemplate::~TfrmTemplate() = default;

StringGrid* TfrmTemplate::sg() const {
    return ui->sg;
}

void TfrmTemplate::InitTemplateGrid() {
    StringGrid* grid = ui->sg;
    grid->setRowSelect(true);
    grid->setEditable(false);
    grid->setColCount(2);
    grid->setRowCount(1);
    grid->setDefaultRowHeight(30);
    grid->setHeaderHeight(30);
    grid->setCells(0, 0, QStringLiteral("序号"));
    grid->setCells(1, 0, QStringLiteral("模板名称"));
    grid->setColWidth(0, kNumberColumnWidth);
    grid->setAlignmentCallback([](int col, int) {
        return col == 0 ? Qt::AlignHCenter | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter;
    });
    // Gives the name column a width now, without waiting for the first resize event.
    FormResize();
}

void TfrmTemplate::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ErrorGuard::Run([this] { FormResize(); });
}

void TfrmTemplate::FormResize() {
    // The name column takes what the number column and the allowance leave: a grid 400 wide gives
    // 400 - 60 - 30 = 310. Below 91 the difference would reach zero or less, so the width is held
    // at 1; std::max needs both sides to be int.
    ui->sg->setColWidth(1, std::max(1, ui->sg->width() - kNumberColumnWidth - kGridAllowance));
}

void TfrmTemplate::btnOpenFolderClick() {
    const QString folder = AppPaths::TemplateFolder();
    // When the folder does not exist the click does nothing, and no message appears.
    if (QDir(folder).exists())
        DesktopLaunch::OpenFolder(folder);
}

void TfrmTemplate::btnRefreshClick() {
    MyHelper::LoadTemplateGrid(ui->sg);
}

void TfrmTemplate::sgDblClick() {
    // Without a template row there is nothing to open: the head row's caption is no template name.
    if (ui->sg->Row() < 1)
        return;
    const QString path = AppPaths::TemplateFile(ui->sg->Cells(1, ui->sg->Row()));
    m_report.loadFromFile(path,
                          false); // a missing file leaves the report empty: the designer starts a new one
    report::DesignReport(m_report, ReceiptTemplate::Contract(), this);
}
