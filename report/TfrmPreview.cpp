/*
 * Shows prepared pages in a scrolling dialog with paging, zoom, printing and PDF export. The child
 * view turns page sizes and zoom into one rectangle per page, and painting, hit testing and
 * scrolling work from those rectangles. The current page number lives in the spin box: goToPage
 * and scrolled write it, currentPage reads it. The zoom lives in the view, and a zoom change goes
 * through setZoom, which lays the pages out anew and then returns to the page that was current.
 */
#include "report/TfrmPreview.h"

#include "ui_TfrmPreview.h"

#include "core/Dialogs.h"
#include "core/ErrorGuard.h"
#include "report/ReportPainter.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShortcut>
#include <QWheelEvent>
#include <cmath>

namespace report {

namespace {
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 5.0;
// A factor, not an amount. From 100% the eighth step in would be 5.96 and is clamped to 5.0; one
// step out from there gives 4.0, not the earlier 4.77.
constexpr double kZoomStep = 1.25;
constexpr int kGap = 16; // around and between pages, in screen pixels
} // namespace

// Draws the pages one below the other at the current zoom; only the pages in view are painted.
class PreviewPageView : public QWidget {
public:
    // Holds a reference, not a copy, so the report must outlive the view's use of it; the dialog
    // passes its own m_report, not the caller's object.
    PreviewPageView(const PreparedReport& report, QWidget* parent) : QWidget(parent), m_report(report) {
        setObjectName(QStringLiteral("pageView"));
        // Qt then no longer erases the background, so paintEvent must cover the whole exposed area
        // itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        relayout();
    }

    double zoom() const { return m_zoom; }
    void setZoom(double zoom) {
        m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
        relayout();
        update();
    }
    // Screen pixels per 96 dpi pixel.
    double scale() const { return m_zoom * logicalDpiX() / 96.0; }
    QRect pageRect(int index) const {
        return index >= 0 && index < m_rects.size() ? m_rects[index] : QRect();
    }
    // The border between two pages lies in the middle of the gap. A first page 1000 pixels high
    // runs from y 16 to 1015, so y 1022 still belongs to it and y 1023 to the second page, which
    // starts at 1032. A y below the last page gives the last page; an empty report gives -1.
    int pageAt(int y) const {
        for (int i = 0; i < m_rects.size(); ++i)
            if (y < m_rects[i].bottom() + kGap / 2)
                return i;
        return int(m_rects.size()) - 1;
    }

    // The whole of a text cut with "…" under the point `at` of this view; empty elsewhere.
    QString cutTextAt(const QPoint& at) const {
        const int index = pageAt(at.y());
        if (index < 0 || !m_rects[index].contains(at))
            return {};
        // Item rectangles are in 96 dpi page pixels, so the offset is divided by the scale: at
        // 125% on a 96 dpi screen, 250 screen pixels become 200.
        const QPointF onPage = QPointF(at - m_rects[index].topLeft()) / scale();
        for (const DisplayItem& item : m_report.pages[index].items)
            if (!item.fullText.isEmpty() && item.rect.contains(onPage))
                return item.fullText;
        return {};
    }

protected:
    bool event(QEvent* event) override {
        // The text is set before the base class handles the same event, because QWidget shows
        // whatever tool tip is set at that moment; an empty text shows none.
        if (event->type() == QEvent::ToolTip)
            setToolTip(cutTextAt(static_cast<QHelpEvent*>(event)->pos()));
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), QColor(0x80, 0x80, 0x80));
        for (int i = 0; i < m_rects.size(); ++i) {
            const QRect r = m_rects[i];
            // The four extra pixels take in the shadow, which is drawn 3 pixels off the page, so
            // an exposed strip that holds just shadow is still repainted.
            if (!r.adjusted(0, 0, 4, 4).intersects(event->rect()))
                continue;
            painter.fillRect(r.translated(3, 3), QColor(0x40, 0x40, 0x40));
            painter.fillRect(r, Qt::white);
            painter.save();
            painter.translate(r.topLeft());
            PaintPage(painter, m_report.pages[i], scale());
            painter.restore();
        }
    }

private:
    // Two passes, since centring needs the widest page first: at scale 1, pages 800 and 600 wide
    // are placed at x 16 and 116. m_rects keeps the order of m_report.pages, so one index serves
    // both lists.
    void relayout() {
        m_rects.clear();
        const double s = scale();
        int width = 0;
        for (const PreparedPage& page : m_report.pages)
            width = std::max(width, int(std::ceil(page.widthPx() * s)));
        int y = kGap;
        for (const PreparedPage& page : m_report.pages) {
            const int w = int(std::ceil(page.widthPx() * s));
            const int h = int(std::ceil(page.heightPx() * s));
            m_rects.append(QRect(kGap + (width - w) / 2, y, w, h));
            y += h + kGap;
        }
        setFixedSize(width + 2 * kGap, std::max(y, kGap * 2));
    }

    const PreparedReport& m_report;
    QList<QRect> m_rects;
    double m_zoom = 1.0;
};

TfrmPreview::TfrmPreview(const PreparedReport& report, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmPreview>()), m_report(report) {
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    m_view = new PreviewPageView(m_report, ui->scrPages);
    ui->scrPages->setWidget(m_view);
    // Wheel events over the pages pass through the viewport, so watching it lets eventFilter see
    // Ctrl with the wheel before the scroll area scrolls.
    ui->scrPages->viewport()->installEventFilter(this);
    ui->scrPages->setBackgroundRole(QPalette::Dark);

    const bool any = !m_report.isEmpty();
    ui->scrPages->setVisible(any);
    ui->lblEmpty->setVisible(!any);
    ui->spnPage->setMaximum(std::max(1, m_report.pageCount()));
    ui->lblPageCount->setText(QStringLiteral("/ %1").arg(m_report.pageCount()));
    ui->lblStatus->setVisible(false);

    using ErrorGuard::Guarded;
    connect(ui->btnPrint, &QPushButton::clicked, this, Guarded(this, &TfrmPreview::btnPrintClick));
    connect(ui->btnExportPdf, &QPushButton::clicked, this, Guarded(this, &TfrmPreview::btnExportPdfClick));
    connect(ui->btnFirstPage, &QToolButton::clicked, this, Guarded(this, &TfrmPreview::btnFirstPageClick));
    connect(ui->btnPriorPage, &QToolButton::clicked, this, Guarded(this, &TfrmPreview::btnPriorPageClick));
    connect(ui->btnNextPage, &QToolButton::clicked, this, Guarded(this, &TfrmPreview::btnNextPageClick));
    connect(ui->btnLastPage, &QToolButton::clicked, this, Guarded(this, &TfrmPreview::btnLastPageClick));
    connect(ui->btnZoomIn, &QToolButton::clicked, this, Guarded(this, &TfrmPreview::btnZoomInClick));
    connect(ui->btnZoomOut, &QToolButton::clicked, this, Guarded(this, &TfrmPreview::btnZoomOutClick));
    connect(ui->btnFitWidth, &QToolButton::clicked, this, Guarded(this, &TfrmPreview::btnFitWidthClick));
    connect(ui->btnFitPage, &QToolButton::clicked, this, Guarded(this, &TfrmPreview::btnFitPageClick));
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->spnPage, &QSpinBox::valueChanged, this, [this](int page) {
        if (page - 1 != currentPage())
            goToPage(page - 1);
    });
    connect(ui->scrPages->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrolled(); });

    auto shortcut = [this](const QKeySequence& keys, void (TfrmPreview::*handler)()) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, Guarded(this, handler));
    };
    shortcut(QKeySequence::Print, &TfrmPreview::btnPrintClick);
    // Shortcuts are matched before the key reaches the scroll area, so Page Down and Page Up turn
    // whole pages instead of scrolling by a screenful.
    shortcut(QKeySequence(Qt::Key_PageDown), &TfrmPreview::btnNextPageClick);
    shortcut(QKeySequence(Qt::Key_PageUp), &TfrmPreview::btnPriorPageClick);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Home), &TfrmPreview::btnFirstPageClick);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_End), &TfrmPreview::btnLastPageClick);
    shortcut(QKeySequence::ZoomIn, &TfrmPreview::btnZoomInClick);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), &TfrmPreview::btnZoomInClick);
    shortcut(QKeySequence::ZoomOut, &TfrmPreview::btnZoomOutClick);
    updateControls();
}

// Defined here, where Ui::TfrmPreview is a complete type, as unique_ptr needs in order to delete
// it.
TfrmPreview::~TfrmPreview() = default;

void TfrmPreview::setStatusText(const QString& text) {
    ui->lblStatus->setText(text);
    ui->lblStatus->setToolTip(text);
    ui->lblStatus->setVisible(!text.isEmpty());
}

int TfrmPreview::currentPage() const {
    return m_report.isEmpty() ? -1 : ui->spnPage->value() - 1;
}

void TfrmPreview::goToPage(int index) {
    if (m_report.isEmpty())
        return;
    // Prior page on the first page asks for -1, and next page on the last asks for the page count;
    // both are pulled back into range.
    index = std::clamp(index, 0, m_report.pageCount() - 1);
    {
        const QSignalBlocker block(ui->spnPage);
        ui->spnPage->setValue(index + 1);
    }
    // Half a gap stays visible above the page. QScrollBar limits the value to its range, so a
    // short last page may not reach the top.
    ui->scrPages->verticalScrollBar()->setValue(m_view->pageRect(index).top() - kGap / 2);
    updateControls();
}

double TfrmPreview::zoom() const {
    return m_view->zoom();
}

void TfrmPreview::setZoom(double zoom) {
    // Read before the view is resized, because the new size can move the scroll bar, and
    // scrolled() would then put another page into the spin box.
    const int page = currentPage();
    m_view->setZoom(zoom);
    // A zoom set before the window appears also counts, and keeps showEvent from replacing it with
    // the page width.
    m_fitted = true;
    goToPage(page);
}

void TfrmPreview::btnZoomInClick() {
    setZoom(zoom() * kZoomStep);
}
void TfrmPreview::btnZoomOutClick() {
    setZoom(zoom() / kZoomStep);
}

void TfrmPreview::btnFitWidthClick() {
    if (m_report.isEmpty())
        return;
    double widest = 0;
    for (const PreparedPage& page : m_report.pages)
        widest = std::max(widest, page.widthPx());
    // A viewport 1000 pixels wide leaves 968 between the margins; a widest page of 794 pixels on a
    // 96 dpi screen then gives a zoom of about 1.22.
    const double available = ui->scrPages->viewport()->width() - 2 * kGap;
    setZoom(available / (widest * logicalDpiX() / 96.0));
}

void TfrmPreview::btnFitPageClick() {
    if (m_report.isEmpty())
        return;
    const PreparedPage& page = m_report.pages[std::max(0, currentPage())];
    const double dpi = logicalDpiX() / 96.0;
    const double byWidth = (ui->scrPages->viewport()->width() - 2 * kGap) / (page.widthPx() * dpi);
    const double byHeight = (ui->scrPages->viewport()->height() - 2 * kGap) / (page.heightPx() * dpi);
    // The larger factor would push the other side of the page out of view.
    setZoom(std::min(byWidth, byHeight));
}

void TfrmPreview::btnPrintClick() {
    if (m_report.isEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_documentName);
    printer.setFullPage(true);
    printer.setPageLayout(PageLayoutFor(m_report.pages.first()));
    printer.setCopyCount(std::max(1, m_report.copies));
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, m_report.pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    if (Dialogs::ExecDialog(dialog) != QDialog::Accepted)
        return;
    // currentPage() counts from 0 and PrintReport from 1, so on the third page both bounds are 3.
    // Without bounds, PrintReport takes the range the dialog left in the printer.
    if (printer.printRange() == QPrinter::CurrentPage)
        PrintReport(m_report, printer, currentPage() + 1, currentPage() + 1);
    else
        PrintReport(m_report, printer);
}

void TfrmPreview::btnExportPdfClick() {
    if (m_report.isEmpty())
        return;
    // A document name may hold characters a file name cannot ("/" in a typed receipt number).
    QString proposed = m_documentName.isEmpty() ? QStringLiteral("报表") : m_documentName;
    static const QRegularExpression unsafe(QStringLiteral("[/\\\\:*?\"<>|]"));
    proposed.replace(unsafe, QStringLiteral("_"));
    proposed += QStringLiteral(".pdf");
    QString path =
        Dialogs::GetSaveFileName(QStringLiteral("导出PDF"), proposed, QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    // The comparison ignores case, so a typed name.PDF does not become name.PDF.pdf.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    ExportPdf(m_report, path, m_documentName);
    Dialogs::ShowDoneMsg(QStringLiteral("已导出 PDF：%1").arg(path));
}

bool TfrmPreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->scrPages->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            wheel->angleDelta().y() > 0 ? btnZoomInClick() : btnZoomOutClick();
            // Reporting the event as handled stops the scroll area from also scrolling by the same
            // wheel turn.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Open at the page's full width when the window first appears.
    if (!m_fitted && !m_report.isEmpty()) {
        // This waits for the show event because the viewport has its real width by then. setZoom
        // sets m_fitted, so hiding and showing the window again keeps the zoom.
        btnFitWidthClick();
        goToPage(0);
    }
}

void TfrmPreview::scrolled() {
    if (m_report.isEmpty())
        return;
    // The page a third of the way down the viewport counts as current, so the number changes
    // before the next page reaches the top edge.
    const int y = ui->scrPages->verticalScrollBar()->value() + ui->scrPages->viewport()->height() / 3;
    const int page = m_view->pageAt(y);
    if (page + 1 != ui->spnPage->value()) {
        const QSignalBlocker block(ui->spnPage);
        ui->spnPage->setValue(page + 1);
    }
    updateControls();
}

void TfrmPreview::updateControls() {
    const bool any = !m_report.isEmpty();
    const int page = currentPage();
    ui->btnPrint->setEnabled(any);
    ui->btnExportPdf->setEnabled(any);
    ui->btnFirstPage->setEnabled(any && page > 0);
    ui->btnPriorPage->setEnabled(any && page > 0);
    ui->btnNextPage->setEnabled(any && page < m_report.pageCount() - 1);
    ui->btnLastPage->setEnabled(any && page < m_report.pageCount() - 1);
    ui->spnPage->setEnabled(any);
    ui->lblZoom->setText(QStringLiteral("%1%").arg(qRound(zoom() * 100)));
    // The tolerance keeps a rounding difference from leaving a button enabled at its limit.
    ui->btnZoomIn->setEnabled(zoom() < kMaxZoom - 1e-9);
    ui->btnZoomOut->setEnabled(zoom() > kMinZoom + 1e-9);
}

} // namespace report
