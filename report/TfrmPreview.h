#pragma once
// The preview window of prepared pages: pages one below the other, zoom, page navigation,
// printing through the system print dialog (copy count preset) and export to PDF.
#include "report/PreparedReport.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmPreview;
}

namespace report {

class PreviewPageView;

class TfrmPreview : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPreview(const PreparedReport& report, QWidget* parent = nullptr);
    ~TfrmPreview() override;

    // The name proposed for the PDF file and shown to the print system.
    void setDocumentName(const QString& name) { m_documentName = name; }
    // The status line under the pages (what of the template does not print); hidden when empty.
    void setStatusText(const QString& text);
    const PreparedReport& preparedReport() const { return m_report; }

    int currentPage() const; // counted from 0
    void goToPage(int index);
    double zoom() const; // 1.0: paper size at the screen's resolution
    void setZoom(double zoom);

    void btnPrintClick();
    void btnExportPdfClick();
    void btnFirstPageClick() { goToPage(0); }
    void btnPriorPageClick() { goToPage(currentPage() - 1); }
    void btnNextPageClick() { goToPage(currentPage() + 1); }
    void btnLastPageClick() { goToPage(m_report.pageCount() - 1); }
    void btnZoomInClick();
    void btnZoomOutClick();
    void btnFitWidthClick();
    void btnFitPageClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateControls();
    void scrolled();

    std::unique_ptr<Ui::TfrmPreview> ui;
    PreparedReport m_report;
    PreviewPageView* m_view = nullptr;
    QString m_documentName;
    bool m_fitted = false;
};

} // namespace report
