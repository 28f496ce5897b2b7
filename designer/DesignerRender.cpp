/*
 * Lays one object out on a page just big enough for it plus padding, runs that page through the
 * page builder in the constructor and keeps the result, so paint() only replays prepared items.
 */
#include "designer/DesignerRender.h"

#include "report/PageBuilder.h"
#include "report/ReportPainter.h"

#include <QPainter>
#include <algorithm>

namespace report {

ObjectPicture::ObjectPicture(const ReportObject& object) : m_object(object) {
    // Room around the box for frames and lines wider than the box itself.
    const double pad = std::max(8.0, object.frame.width * 2);
    ReportObject alone = object;
    alone.visible = true;           // hidden objects are still edited, so still drawn
    alone.allowExpressions = false; // the designer shows the expression, not its value
    // A negative width or height reaches left or up from Left/Top, so the start moves by that
    // much. Width -30 with pad 8 gives left 38, and the box spans 8 to 38 on a band 46 wide.
    alone.left = pad - std::min(0.0, object.width);
    alone.top = pad - std::min(0.0, object.height);
    m_origin = QPointF(alone.left, alone.top);

    Band band;
    band.kind = BandKind::ReportTitle;
    band.name = QStringLiteral("DesignerBand");
    band.height = std::abs(object.height) + 2 * pad;
    band.width = std::abs(object.width) + 2 * pad;
    band.objects.append(alone);

    Page page;
    page.name = QStringLiteral("DesignerPage");
    page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 0;
    page.paperWidth = PxToMm(band.width);
    page.paperHeight = PxToMm(band.height);
    page.bands.append(band);

    Report report;
    report.pages.append(page);
    PreparedReport prepared;
    BuildPages(report, DataSources(), prepared);
    if (!prepared.pages.isEmpty())
        m_page = prepared.pages.first();
    if (!m_page.items.isEmpty()) {
        DisplayItem item = m_page.items.first();
        // The rectangle, both line ends and m_painted must shift by the same origin, or hit areas
        // and drawing drift apart.
        item.rect.translate(-m_origin);
        item.p1 -= m_origin;
        item.p2 -= m_origin;
        m_item = item;
    }
    m_painted = QRectF(-m_origin, QSizeF(m_page.widthPx(), m_page.heightPx()));
}

void ObjectPicture::paint(QPainter& painter) const {
    if (m_page.items.isEmpty())
        return;
    painter.save();
    painter.translate(-m_origin);
    PaintPage(painter, m_page, 1.0);
    painter.restore();
}

} // namespace report
