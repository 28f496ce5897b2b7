/*
 * Runs the shared part of a statistics window: a conditions panel, a result grid, a chart beside
 * it and three exports. setUpStatWindow has to run before the window is shown, because showEvent
 * and the slots use the panel and widgets it stores. A press of btnStat copies the conditions into
 * m_shown, calls RunStatistics and redraws the chart; ExportResult later writes the grid with
 * those same conditions. m_ran records that a run was completed, and the chart and the exported
 * conditions line depend on it.
 */
#include "stats/TfrmStatBase.h"

#include "app/WindowKeys.h"
#include "core/Dialogs.h"
#include "core/ErrorGuard.h"
#include "data/Settings.h"
#include "stats/StatConditionsPanel.h"
#include "widgets/StringGrid.h"

#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QLayout>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>

namespace {

struct ExportKind {
    const char* extension;
    const char* filter;
};

ExportKind exportKind(GridExport::Format format) {
    switch (format) {
    case GridExport::Format::Xlsx:
        return {"xlsx", "Excel文件 (*.xlsx)"};
    case GridExport::Format::Docx:
        return {"docx", "Word文件 (*.docx)"};
    case GridExport::Format::Html:
        break;
    }
    return {"html", "Html文件 (*.html)"};
}

} // namespace

TfrmStatBase::TfrmStatBase(QWidget* parent) : QWidget(parent, Qt::Window) {}

TfrmStatBase::~TfrmStatBase() = default;

void TfrmStatBase::setUpStatWindow(const Parts& parts) {
    m_parts = parts;
    m_panel = parts.panel;
    WindowKeys::CloseOnEscape(this);
    // "统计" is the window's default button.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        // A default button answers the keyboard only inside a QDialog; this window is a plain
        // QWidget, so the shortcuts do the pressing. Key_Enter is the key on the number pad.
        auto* enter = new QShortcut(QKeySequence(key), this);
        enter->setContext(Qt::WindowShortcut);
        connect(enter, &QShortcut::activated, parts.btnStat, &QPushButton::click);
    }
    parts.btnStat->setDefault(true);

    // The chart takes the whole height beside the list, not a share of the grid's box.
    QWidget* area = parts.results->parentWidget();
    // The splitter must take over the place of results in the layout before addWidget moves
    // results into it; the other way round that place would be lost.
    m_splitter = new QSplitter(Qt::Horizontal, area);
    m_splitter->setObjectName(QStringLiteral("splChart"));
    m_splitter->setChildrenCollapsible(false);
    // replaceWidget hands back the old layout item, which is the caller's to delete; results
    // itself lives on.
    if (QLayout* layout = area->layout())
        delete layout->replaceWidget(parts.results, m_splitter);
    // The list and the chart take whatever height the conditions leave.
    if (auto* box = qobject_cast<QBoxLayout*>(area->layout()))
        box->setStretchFactor(m_splitter, 1);
    m_chartView = new QChartView(m_splitter);
    m_chartView->setObjectName(QStringLiteral("dbcht1"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setMinimumWidth(320);
    // The order of these two calls makes the list index 0 and the chart index 1, which the stretch
    // factor and the sizes in RestoreSplitter count on.
    m_splitter->addWidget(parts.results);
    m_splitter->addWidget(m_chartView);
    m_splitter->setStretchFactor(1, 1);
    m_chartView->hide();
    RestoreSplitter();
    // The state is raw bytes, so it is stored as base64 text, which RestoreSplitter decodes.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        ErrorGuard::Run(
            [this] { Settings::Write(Settings::StatChartSplitter, m_splitter->saveState().toBase64()); });
    });
    StatChart::AddSaveAsPictureMenu(m_chartView, [this] { return windowTitle(); });

    connect(parts.btnStat, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmStatBase::btnStatClick));
    connect(parts.btnExportExcel, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmStatBase::btnExportExcelClick));
    connect(parts.btnExportDoc, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmStatBase::btnExportDocClick));
    connect(parts.btnExportHtml, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmStatBase::btnExportHtmlClick));
    connect(m_panel, &StatConditionsPanel::showStyleChanged, this,
            [this](int style) { ErrorGuard::Run([&] { cbbShowStyleChange(style); }); });
}

// Runs at each show event, not just the first, so style and conditions are set up again when the
// window is shown anew.
void TfrmStatBase::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ErrorGuard::Run([this] { FormShow(); });
}

void TfrmStatBase::FormShow() {
    m_panel->RestoreShowStyle();
    m_panel->InitStatConditions();
}

void TfrmStatBase::RestoreSplitter() {
    const QString stored = Settings::Read(Settings::StatChartSplitter);
    if (stored.isEmpty() || !m_splitter->restoreState(QByteArray::fromBase64(stored.toLatin1()))) {
        // The splitter may still be narrow before it is laid out, so at least 1000 is assumed,
        // split 333 to 667; setSizes fits these shares to the real width.
        const int width = std::max(m_splitter->width(), 1000);
        m_splitter->setSizes({width / 3, width - width / 3}); // the chart the larger share
    }
}

void TfrmStatBase::btnStatClick() {
    // A reversed range matches nothing: an empty list would read as "no receipts".
    const StatQueries::StatConditions conditions = m_panel->conditions();
    if (conditions.useReceiptDate && conditions.beginDate > conditions.endDate) {
        Dialogs::ShowTipMsg(QStringLiteral("开单日期的开始日期（%1）晚于结束日期（%2），请改正后再统计。")
                                .arg(conditions.beginDate.toString(QStringLiteral("yyyy-MM-dd")),
                                     conditions.endDate.toString(QStringLiteral("yyyy-MM-dd"))));
        return;
    }
    // Kept apart from the panel, which may be changed after the run: an export must describe the
    // list as it was counted.
    m_shown = conditions;
    RunStatistics();
    m_ran = true;
    RefreshChart();
}

void TfrmStatBase::cbbShowStyleChange(int style) {
    // The exports write the grid, so they are off while a chart style is chosen.
    const bool figures = style == StatConditionsPanel::Figures;
    for (QPushButton* button : {m_parts.btnExportExcel, m_parts.btnExportDoc, m_parts.btnExportHtml})
        button->setEnabled(figures);
    RefreshChart();
}

void TfrmStatBase::RefreshChart() {
    const int style = m_panel->showStyle();
    if (style == StatConditionsPanel::Figures) {
        m_chartView->hide();
        return;
    }
    QChart* previous = m_chartView->chart();
    StatChart::Content content;
    // Before the first run the chart gets empty content and no hint, so it does not pass for a run
    // without results.
    if (m_ran)
        content = ChartContent(style);
    m_chartView->setChart(StatChart::BuildChart(style, content.points, content.titles,
                                                m_ran ? StatChart::kEmptyHint : QString()));
    delete previous; // the view gives up its old chart without freeing it
    if (!m_chartView->isVisible()) {
        m_chartView->show();
        RestoreSplitter(); // the place it was left at, now that both sides show
    }
}

void TfrmStatBase::InitResultGrid(StringGrid* grid, const QStringList& headers, const QList<int>& widths) {
    grid->setEditable(false);
    grid->setRowSelect(true);
    grid->setSortable(false); // the total row stays last
    grid->setDefaultRowHeight(30);
    grid->setHeaderHeight(30);
    grid->setColCount(int(headers.size()));
    grid->setRowCount(1);
    for (int c = 0; c < headers.size(); ++c)
        grid->setCells(c, 0, headers[c]);
    grid->setColWidths(widths);
}

QString TfrmStatBase::ProposedExportName(const QString& caption, const QDate& day) {
    return caption + QStringLiteral("(统计时间") + day.toString(QStringLiteral("yyyy年MM月dd日")) +
           QLatin1Char(')');
}

void TfrmStatBase::ExportResult(GridExport::Format format) {
    const ExportKind kind = exportKind(format);
    const QString extension = QString::fromLatin1(kind.extension);
    QString fileName = Dialogs::GetSaveFileName(
        windowTitle(), ProposedExportName(windowTitle(), QDate::currentDate()) + QLatin1Char('.') + extension,
        QString::fromUtf8(kind.filter));
    if (fileName.trimmed().isEmpty())
        return;
    // For Xlsx "May" becomes "May.xlsx"; a name with a suffix of its own, such as "May.txt", is
    // kept, and format still decides what is written.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QLatin1Char('.') + extension;
    GridExport::NumberCells numbers;
    if (format == GridExport::Format::Xlsx)
        numbers = [this](int col, int row) { return IsNumberCell(col, row); };
    const GridExport::Outcome outcome =
        GridExport::WriteOffWindowThread(this, *m_parts.grid, fileName, format, numbers,
                                         m_ran ? StatQueries::ConditionsLine(m_shown) : QString());
    // Tested before written, so a stopped export ends with neither an error nor a success message.
    if (outcome.stopped)
        return;
    if (!outcome.written) {
        Dialogs::ShowErrorMsg(outcome.error);
        return;
    }
    Dialogs::ShowDoneMsg(QStringLiteral("导出成功！"));
}
