#pragma once
// What one template object looks like on paper, for the designer: the object alone is run through
// the page builder (expressions shown as written, not filled in) and drawn by the report painter,
// so the designer shows exactly the fonts, line breaks, frames and pictures that print.
#include "report/PreparedReport.h"
#include "report/ReportModel.h"

#include <QRectF>
#include <optional>

class QPainter;

namespace report {

class ObjectPicture {
public:
    explicit ObjectPicture(const ReportObject& object);

    const ReportObject& object() const { return m_object; }
    // The object's display item in the object's own coordinates (its Left/Top at 0,0); nullptr when
    // the builder makes nothing of it.
    const DisplayItem* item() const { return m_item.has_value() ? &*m_item : nullptr; }
    // What the painting may touch, in the object's own coordinates (frames reach past the box).
    QRectF paintedRect() const { return m_painted; }
    // Paints the object with the painter's origin at the object's Left/Top.
    void paint(QPainter& painter) const;

private:
    ReportObject m_object;
    PreparedPage m_page; // the object alone on a page of its own
    QPointF m_origin;    // where the object's Left/Top lies on that page
    std::optional<DisplayItem> m_item;
    QRectF m_painted;
};

} // namespace report
