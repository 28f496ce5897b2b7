#pragma once
// What the receipt and the sales statistics windows have in common: the condition panel, the
// statistics button pressed by Enter, the three export buttons (enabled only while figures are
// shown), the chart shown beside the list for a chart style, and the restore of conditions and
// show style at every showing. A window adds its grid, its statistics and its chart's data.
#include "stats/StatChart.h"
#include "widgets/GridExport.h"

#include <QDate>
#include <QWidget>

class QChartView;
class QPushButton;
class QSplitter;
class StatConditionsPanel;
class StringGrid;

class TfrmStatBase : public QWidget {
    Q_OBJECT

public:
    explicit TfrmStatBase(QWidget* parent = nullptr);
    ~TfrmStatBase() override;

    StatConditionsPanel* conditionsPanel() const { return m_panel; }
    QChartView* chartView() const { return m_chartView; }

    void btnStatClick();
    void btnExportExcelClick() { ExportResult(GridExport::Format::Xlsx); }
    void btnExportDocClick() { ExportResult(GridExport::Format::Docx); }
    void btnExportHtmlClick() { ExportResult(GridExport::Format::Html); }

    // The file name an export proposes: the caption, "(统计时间", the day as "yyyy年MM月dd日", ")".
    static QString ProposedExportName(const QString& caption, const QDate& day);

protected:
    struct Parts {
        StatConditionsPanel* panel;
        QPushButton* btnStat;
        QPushButton* btnExportExcel;
        QPushButton* btnExportDoc;
        QPushButton* btnExportHtml;
        StringGrid* grid;
        QWidget* results; // the grid's area, which the chart stands beside
    };
    // Header row, widths, rows 30 pixels high, whole-row selection, read-only, not sortable.
    static void InitResultGrid(StringGrid* grid, const QStringList& headers, const QList<int>& widths);
    // Wires the common parts; the chart view is put beside the results area behind a splitter whose
    // place is remembered, hidden.
    void setUpStatWindow(const Parts& parts);
    // The conditions of the statistics shown, as they were when 统计 was pressed.
    const StatQueries::StatConditions& shownConditions() const { return m_shown; }

    // The window's statistics into its grid.
    virtual void RunStatistics() = 0;
    virtual StatChart::Content ChartContent(int style) const = 0;
    // Whether the grid's data cell is written to a workbook as a number (when it holds one).
    virtual bool IsNumberCell(int col, int row) const = 0;

    void showEvent(QShowEvent* event) override;
    void FormShow();

private:
    void cbbShowStyleChange(int style);
    void ExportResult(GridExport::Format format);
    void RefreshChart();
    void RestoreSplitter();

    QSplitter* m_splitter = nullptr;
    bool m_ran = false; // whether 统计 was pressed: before, an empty chart says nothing
    StatQueries::StatConditions m_shown;

    Parts m_parts{};
    StatConditionsPanel* m_panel = nullptr;
    QChartView* m_chartView = nullptr;
};
