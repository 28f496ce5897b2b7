/*
 * Shows one report page as a tree of graphics items and turns mouse, key, wheel and drop input
 * into signals; the report itself is only read. rebuild() puts bands under the page item and
 * objects under their band, and has to run after an edit because the items keep copies of what
 * they show. A left press chooses a drag mode, moves change only the items, and the release emits
 * the result relative to a band. Selections and lookups go by name, so names must be unique on the
 * page. The view passes its scale on for the grab tolerances.
 */
#include "designer/DesignerScene.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace report {

// The switch has no default, so a compiler that checks enum switches can point out a newly added
// kind; until it has a case here, that kind gets the general caption at the end.
QString BandKindCaption(BandKind kind) {
    switch (kind) {
    case BandKind::ReportTitle:
        return QStringLiteral("报表标题");
    case BandKind::PageHeader:
        return QStringLiteral("页眉");
    case BandKind::ColumnHeader:
        return QStringLiteral("栏头");
    case BandKind::Header:
        return QStringLiteral("表头");
    case BandKind::GroupHeader:
        return QStringLiteral("分组头");
    case BandKind::MasterData:
        return QStringLiteral("主数据");
    case BandKind::DetailData:
        return QStringLiteral("明细数据");
    case BandKind::SubdetailData:
        return QStringLiteral("子明细数据");
    case BandKind::GroupFooter:
        return QStringLiteral("分组尾");
    case BandKind::Footer:
        return QStringLiteral("表尾");
    case BandKind::ColumnFooter:
        return QStringLiteral("栏尾");
    case BandKind::PageFooter:
        return QStringLiteral("页脚");
    case BandKind::ReportSummary:
        return QStringLiteral("报表汇总");
    case BandKind::Child:
        return QStringLiteral("子带区");
    case BandKind::Overlay:
        return QStringLiteral("覆盖层");
    }
    return QStringLiteral("带区");
}

QString ObjectKindCaption(ObjectKind kind) {
    switch (kind) {
    case ObjectKind::Memo:
        return QStringLiteral("文本");
    case ObjectKind::Picture:
        return QStringLiteral("图片");
    case ObjectKind::Line:
        return QStringLiteral("线条");
    case ObjectKind::Shape:
        return QStringLiteral("矩形");
    case ObjectKind::Barcode:
        return QStringLiteral("条码");
    }
    return QStringLiteral("对象");
}

namespace {

// type() returns these, and the scene compares them before each static_cast from QGraphicsItem.
// The rubber band rectangle has another type, so selection and hit tests pass over it.
enum ItemTypes { kPageItemType = QGraphicsItem::UserType + 1, kBandItemType, kObjectItemType };

double round2(double v) {
    return std::round(v * 100.0) / 100.0;
}

// A cosmetic pen keeps its width in screen pixels at every zoom, so outlines neither vanish when
// zoomed out nor grow thick when zoomed in.
QPen cosmeticPen(const QColor& color, Qt::PenStyle style = Qt::SolidLine, double width = 1) {
    QPen pen(color, width, style);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

// ---- items -------------------------------------------------------------------------------------

class DesignerPageItem : public QGraphicsItem {
public:
    // The page item works in pixels with the paper's corner at 0,0. designHeightPx may exceed the
    // paper's length; the content box then grows with it, while m_paperHeight keeps the real
    // length for the dotted mark in paint(). The low z value puts the page behind other top-level
    // items; bands and page objects are its children and so draw over it.
    DesignerPageItem(const Page& page, double designHeightPx, const DesignerScene* scene)
        : m_width(page.paperWidth * kPxPerMm), m_height(designHeightPx),
          m_paperHeight(MmToPx(page.paperHeight)),
          m_content(MmToPx(page.leftMargin), MmToPx(page.topMargin), page.contentWidthPx(),
                    designHeightPx - MmToPx(page.topMargin) - MmToPx(page.bottomMargin)),
          m_scene(scene) {
        setZValue(-1000);
        setAcceptedMouseButtons(Qt::NoButton);
    }
    int type() const override { return kPageItemType; }
    // The extra room on the right and below holds the shadow, which is drawn 4 px off the paper.
    QRectF boundingRect() const override { return QRectF(0, 0, m_width, m_height).adjusted(-2, -2, 6, 6); }
    QRectF paperRect() const { return QRectF(0, 0, m_width, m_height); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override {
        const QRectF paper = paperRect();
        painter->fillRect(paper.translated(4, 4), QColor(0x50, 0x50, 0x50));
        painter->fillRect(paper, Qt::white);
        // The grid inside the margins: every grid step when it is far enough apart on the screen,
        // every 5 mm otherwise.
        const double lod = option->levelOfDetailFromTransform(painter->worldTransform());
        double step = MmToPx(m_scene->gridMm());
        // The step grows fivefold until lines are at least 8 screen pixels apart. A step of 4 at
        // scale 0.25 is 1 pixel on screen, so it goes to 20 (5 pixels) and then 100 (25 pixels). A
        // step of zero would never leave this loop; the floor in setGridMm() guards against that.
        while (step * lod < 8)
            step *= 5;
        const QRectF exposed = option->exposedRect.intersected(m_content);
        painter->setPen(cosmeticPen(QColor(0xE4, 0xE8, 0xF0)));
        // Starts at the first grid line at or after the exposed left edge, counted from the
        // margin. With the margin at 50, the exposed edge at 73 and a step of 10 this gives 80, so
        // the lines stay put wherever painting begins.
        for (double x = m_content.left() + std::ceil((exposed.left() - m_content.left()) / step) * step;
             x <= exposed.right(); x += step)
            painter->drawLine(QPointF(x, exposed.top()), QPointF(x, exposed.bottom()));
        for (double y = m_content.top() + std::ceil((exposed.top() - m_content.top()) / step) * step;
             y <= exposed.bottom(); y += step)
            painter->drawLine(QPointF(exposed.left(), y), QPointF(exposed.right(), y));
        painter->setPen(cosmeticPen(QColor(0xA0, 0xA8, 0xB8), Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(m_content);
        if (m_height > m_paperHeight + 0.5) {
            // The bands reach past the paper's length here; printing stacks them without the gaps.
            painter->setPen(cosmeticPen(QColor(0xE0, 0x90, 0x90), Qt::DotLine));
            painter->drawLine(QPointF(0, m_paperHeight), QPointF(m_width, m_paperHeight));
        }
        painter->setPen(cosmeticPen(QColor(0x80, 0x80, 0x80)));
        painter->drawRect(paper);
    }

private:
    double m_width, m_height, m_paperHeight;
    QRectF m_content;
    const DesignerScene* m_scene;
};

// A band's body starts at y 0 and its caption lies above that, at negative y. Objects are children
// of this item, so their Left/Top serve directly as positions within the band. Name, kind, height
// and caption are copied from the model, which lets setLiveHeight() stretch the band during a drag
// while the report stays as it was.
class DesignerBandItem : public QGraphicsItem {
public:
    DesignerBandItem(const Band& band, double width)
        : m_name(band.name), m_kind(band.kind), m_width(width), m_height(band.height) {
        // A data set name takes the place of the fixed row count, which is shown only for data
        // bands without one. A visible master data band M with 3 rows, filled up to 10 and not
        // stretched, reads "主数据: M  [3 行]  [补足 10 行]".
        m_caption = BandKindCaption(band.kind) + QStringLiteral(": ") + band.name;
        if (!band.dataSetName.isEmpty())
            m_caption += QStringLiteral("  [") + band.dataSetName + QLatin1Char(']');
        else if (IsDataBand(band.kind))
            m_caption += QStringLiteral("  [%1 行]").arg(band.rowCount);
        if (band.toNRows > 0)
            m_caption += QStringLiteral("  [补足 %1 行]").arg(band.toNRows);
        if (band.stretched)
            m_caption += QStringLiteral("  [可伸展]");
        if (!band.visible)
            m_caption += QStringLiteral("  [隐藏]");
        setFlag(ItemIsSelectable);
        setAcceptedMouseButtons(Qt::NoButton);
    }
    int type() const override { return kBandItemType; }
    const QString& name() const { return m_name; }
    double height() const { return m_height; }
    double width() const { return m_width; }
    void setLiveHeight(double height) {
        // Must come before the height changes: the scene needs the old bounding rectangle to clear
        // the old area and keep its item index right.
        prepareGeometryChange();
        m_height = height;
    }
    QRectF bodyRect() const { return QRectF(0, 0, m_width, m_height); }
    QRectF captionRect() const {
        return QRectF(0, -DesignerScene::kCaptionHeight, m_width, DesignerScene::kCaptionHeight);
    }
    QRectF boundingRect() const override {
        return QRectF(0, -DesignerScene::kCaptionHeight, m_width, m_height + DesignerScene::kCaptionHeight)
            .adjusted(-2, -2, 2, 4);
    }

    QColor tint() const {
        switch (m_kind) {
        case BandKind::MasterData:
        case BandKind::DetailData:
        case BandKind::SubdetailData:
            return QColor(0x4A, 0x7B, 0xD0);
        case BandKind::Header:
        case BandKind::Footer:
        case BandKind::GroupHeader:
        case BandKind::GroupFooter:
        case BandKind::ColumnHeader:
        case BandKind::ColumnFooter:
            return QColor(0x3C, 0x9A, 0x6A);
        case BandKind::Child:
            return QColor(0x8A, 0x8A, 0x8A);
        // Report title and summary, page header and footer and the overlay come here, as would a
        // kind added later.
        default:
            return QColor(0xD0, 0x86, 0x2E);
        }
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        const QColor color = tint();
        QColor wash = color;
        wash.setAlpha(isSelected() ? 40 : 14);
        painter->fillRect(bodyRect(), wash);
        painter->setPen(cosmeticPen(color.lighter(130), Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(bodyRect());
        // The lower edge is where the height is dragged.
        painter->setPen(cosmeticPen(color, Qt::SolidLine, isSelected() ? 2 : 1));
        painter->drawLine(bodyRect().bottomLeft(), bodyRect().bottomRight());

        QColor captionFill = color;
        captionFill.setAlpha(isSelected() ? 235 : 150);
        const QRectF caption = captionRect();
        painter->fillRect(caption, captionFill);
        QFont font = QApplication::font();
        // This size is in scene pixels, so the caption text scales with the zoom and keeps fitting
        // its strip.
        font.setPixelSize(12);
        font.setBold(isSelected());
        painter->setFont(font);
        painter->setPen(Qt::white);
        painter->drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, m_caption);
    }

private:
    QString m_name;
    BandKind m_kind;
    double m_width, m_height;
    QString m_caption;
};

// An object item draws through a shared, read-only ObjectPicture that the scene also caches by
// name. A preview swaps this item's pointer for a new picture, so the cached one never changes.
// The position set in the constructor suits a child of a band; for objects on the page itself
// rebuild() sets it again with the margins added.
class DesignerObjectItem : public QGraphicsItem {
public:
    DesignerObjectItem(std::shared_ptr<const ObjectPicture> picture, const QString& band,
                       const DesignerScene* scene)
        : m_picture(std::move(picture)), m_band(band), m_scene(scene) {
        setFlag(ItemIsSelectable);
        setAcceptedMouseButtons(Qt::NoButton); // the scene handles the mouse itself
        setPos(object().left, object().top);
    }
    int type() const override { return kObjectItemType; }
    const ReportObject& object() const { return m_picture->object(); }
    const QString& name() const { return object().name; }
    const QString& band() const { return m_band; }
    bool isLine() const { return object().kind == ObjectKind::Line; }

    // Shows the object with other geometry while it is being resized.
    void setPreview(const ReportObject& object) {
        prepareGeometryChange();
        // A new picture means a run through the page builder, so the text breaks its lines for the
        // size being dragged and object() returns the preview from here on. Whoever needs the
        // geometry from before the drag must have copied it first.
        m_picture = std::make_shared<ObjectPicture>(object);
        setPos(object.left, object.top);
    }
    void geometryChanged() { prepareGeometryChange(); }

    // Lines may have a negative height, and Qt's rectangle tests expect positive sizes: a height
    // of -30 becomes a box from -30 to 0.
    QRectF box() const { return QRectF(0, 0, object().width, object().height).normalized(); }
    QRectF boundingRect() const override {
        const double h = m_scene->handleSize();
        // Handles are centred on the box's edge and stick out by half their size, so a full handle
        // size on each side covers them. Anything painted outside this rectangle would leave
        // traces when the item moves.
        return m_picture->paintedRect().united(box()).adjusted(-h, -h, h, h);
    }
    QPainterPath shape() const override {
        QPainterPath path;
        // A line is hit along its stroke and not anywhere in its box, so objects beneath a long
        // diagonal can still be clicked. The stroke is at least 8 screen pixels wide: at scale 2
        // that is 4 scene pixels, unless the line itself is wider.
        if (isLine()) {
            path.moveTo(0, 0);
            path.lineTo(object().width, object().height);
            QPainterPathStroker stroker;
            stroker.setWidth(std::max(object().frame.width, 8.0 / m_scene->viewScale()));
            return stroker.createStroke(path);
        }
        path.addRect(box());
        return path;
    }

    // The order is a contract with handleAt(), updateCursor() and resizeTo(). Boxes have eight
    // handles clockwise from the top left: 0, 2, 4 and 6 are corners, 1, 3, 5 and 7 the middles of
    // the sides. A line has 0 at its start and 1 at its end.
    QList<QRectF> handleRects() const {
        const double s = m_scene->handleSize();
        auto at = [s](double x, double y) { return QRectF(x - s / 2, y - s / 2, s, s); };
        const double w = object().width, h = object().height;
        if (isLine())
            return {at(0, 0), at(w, h)};
        const QRectF b = box();
        return {at(b.left(), b.top()),         at(b.center().x(), b.top()), at(b.right(), b.top()),
                at(b.right(), b.center().y()), at(b.right(), b.bottom()),   at(b.center().x(), b.bottom()),
                at(b.left(), b.bottom()),      at(b.left(), b.center().y())};
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        const ReportObject& o = object();
        painter->save();
        if (!o.visible)
            painter->setOpacity(0.4);
        m_picture->paint(*painter);
        const QRectF b = box();
        if (o.kind == ObjectKind::Picture && o.picture.image.isNull()) {
            // An empty picture prints nothing; the designer shows where it stands.
            painter->fillRect(b, QColor(0xF2, 0xF4, 0xF8));
            QFont font = QApplication::font();
            // A fifth of the shorter side, held between 6 and 12: a 40 px side gives 8, a 100 px
            // side gives 12. The lower limit also keeps the size valid for tiny boxes, as Qt wants
            // a pixel size above zero.
            font.setPixelSize(std::clamp(int(std::min(b.width(), b.height()) / 5), 6, 12));
            painter->setFont(font);
            painter->setPen(QColor(0x70, 0x78, 0x88));
            painter->drawText(b, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("图片\n") + o.name);
        }
        // When at least one side has no frame, a dotted outline shows the box's extent. It belongs
        // to the designer alone and is not part of the object's picture.
        if (!isLine() && (o.frame.sides & kFrameAll) != kFrameAll) {
            painter->setPen(cosmeticPen(QColor(0xB0, 0xB8, 0xC8), Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(b);
        }
        // Restoring here ends the faded opacity, so a hidden object still gets its selection
        // outline and handles at full strength.
        painter->restore();
        if (isSelected()) {
            painter->setPen(cosmeticPen(QColor(0x1E, 0x6F, 0xE8), Qt::DashLine));
            painter->setBrush(Qt::NoBrush);
            if (!isLine())
                painter->drawRect(b);
            painter->setPen(cosmeticPen(QColor(0x1E, 0x6F, 0xE8)));
            painter->setBrush(Qt::white);
            for (const QRectF& handle : handleRects())
                painter->drawRect(handle);
        }
    }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override {
        if (change == ItemSelectedHasChanged)
            update();
        return QGraphicsItem::itemChange(change, value);
    }

private:
    std::shared_ptr<const ObjectPicture> m_picture;
    QString m_band;
    const DesignerScene* m_scene;
};

// ---- scene -------------------------------------------------------------------------------------

DesignerScene::DesignerScene(QObject* parent) : QGraphicsScene(parent) {
    setBackgroundBrush(QColor(0x9A, 0xA0, 0xA8));
    // While m_rebuilding is set, a change is only noted in m_selectionDirty. rebuild() and
    // setSelection() touch many items in a row, and listeners then hear one signal about the final
    // state instead of several about half-made ones.
    connect(this, &QGraphicsScene::selectionChanged, this, [this] {
        if (m_rebuilding)
            m_selectionDirty = true;
        else
            emit selectionNamesChanged();
    });
}

// The base class clears the items after this part is gone; their selection changes must not reach it.
DesignerScene::~DesignerScene() {
    blockSignals(true);
}

// Only the pointer is kept, so the report has to stay alive until another one or nullptr is set.
// rebuild() reads it afresh, and after a change inside the same report calling that alone is
// enough, which also keeps the pictures of unchanged objects.
void DesignerScene::setReport(const Report* report, int pageIndex) {
    m_report = report;
    m_pageIndex = pageIndex;
    m_pictures.clear();
    rebuild();
}

const Page* DesignerScene::page() const {
    if (!m_report || m_pageIndex < 0 || m_pageIndex >= m_report->pages.size())
        return nullptr;
    return &m_report->pages[m_pageIndex];
}

void DesignerScene::rebuild() {
    // The names must be read before clear() deletes the items. They are applied again to the new
    // items at the end, and a name no longer on the page simply drops out.
    const DesignerSelection kept = selection();
    m_rebuilding = true;
    m_selectionDirty = false;
    m_drag = Drag::None;
    m_primary = nullptr;
    m_dragBand = nullptr;
    m_rubber = nullptr;
    // clear() deletes each item, including a rubber band or an item held by a running drag. The
    // pointers to them are therefore reset around it and the drag is given up; a later mouse move
    // then finds Drag::None.
    clear();
    m_bands.clear();
    m_objects.clear();
    m_pageItem = nullptr;

    const Page* p = page();
    if (!p) {
        setSceneRect(QRectF(0, 0, 800, 600));
        m_rebuilding = false;
        emit selectionNamesChanged();
        return;
    }
    QHash<QString, std::shared_ptr<const ObjectPicture>> pictures;
    auto pictureOf = [&](const ReportObject& o) {
        auto cached = m_pictures.value(o.name);
        // A picture is used again only if the object under that name is still equal in full.
        // Editing one object of fifty thus costs one run of the page builder, not fifty. The new
        // table replaces m_pictures below, which drops the pictures of deleted and renamed
        // objects.
        if (!cached || !(cached->object() == o))
            cached = std::make_shared<ObjectPicture>(o);
        pictures.insert(o.name, cached);
        return cached;
    };

    // The design page is as long as the paper, or longer when the bands need it.
    double bottom = 0;
    for (const Band& band : p->bands)
        bottom = std::max(bottom, band.top + band.height);
    // Taking the larger of both ends covers a negative height: top 100 with height -40 needs room
    // down to 100, not just to 60.
    for (const ReportObject& o : p->objects)
        bottom = std::max(bottom, std::max(o.top, o.top + o.height));
    const double designHeight =
        std::max(MmToPx(p->paperHeight), MmToPx(p->topMargin + p->bottomMargin) + bottom);
    m_pageItem = new DesignerPageItem(*p, designHeight, this);
    addItem(m_pageItem);

    const QPointF origin = contentOrigin();
    int z = 0;
    for (int index : p->bandOrder()) {
        const Band& band = p->bands[index];
        // A band without a width of its own spans the page between the margins.
        auto* item = new DesignerBandItem(band, band.width > 0 ? band.width : p->contentWidthPx());
        item->setParentItem(m_pageItem);
        item->setPos(origin + QPointF(band.left, band.top));
        // Bands later in bandOrder() lie over earlier ones, and the count runs on into the page's
        // own objects below. Within a band, objects stack in list order. bandCaptionAt() relies on
        // these values when captions overlap.
        item->setZValue(z++);
        m_bands.insert(band.name, item);
        int oz = 0;
        for (const ReportObject& o : band.objects) {
            auto* objectItem = new DesignerObjectItem(pictureOf(o), band.name, this);
            objectItem->setParentItem(item);
            objectItem->setZValue(oz++);
            m_objects.insert(o.name, objectItem);
        }
    }
    // Objects on the page itself lie over the bands, as they print.
    for (const ReportObject& o : p->objects) {
        auto* objectItem = new DesignerObjectItem(pictureOf(o), QString(), this);
        objectItem->setParentItem(m_pageItem);
        objectItem->setPos(origin + QPointF(o.left, o.top));
        objectItem->setZValue(z++);
        m_objects.insert(o.name, objectItem);
    }
    m_pictures = pictures;
    const QRectF paper = m_pageItem->paperRect();
    setSceneRect(paper.adjusted(-40, -40, 40, 40));

    // Still under m_rebuilding, so restoring the selection sends nothing by itself. The one signal
    // after it goes out even if the names are the same, because the values behind them may have
    // changed.
    selectOnly(kept.objects, kept.band);
    m_rebuilding = false;
    emit selectionNamesChanged();
}

// Returns objects or a band, never both: as soon as an object is selected the band is dropped. Qt
// gives selected items in no fixed order, so the names are sorted from top to bottom and, at equal
// height, from left to right.
DesignerSelection DesignerScene::selection() const {
    DesignerSelection result;
    for (QGraphicsItem* item : selectedItems()) {
        if (item->type() == kObjectItemType)
            result.objects.append(static_cast<DesignerObjectItem*>(item)->name());
        else if (item->type() == kBandItemType)
            result.band = static_cast<DesignerBandItem*>(item)->name();
    }
    // In the template's order, so that the first one is stable.
    std::sort(result.objects.begin(), result.objects.end(), [this](const QString& a, const QString& b) {
        const auto* ia = m_objects.value(a);
        const auto* ib = m_objects.value(b);
        const QPointF pa = ia->scenePos(), pb = ib->scenePos();
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    if (!result.objects.isEmpty())
        result.band.clear();
    return result;
}

// Sends at most one signal, and none if nothing changed. Within a rebuild it stays silent and
// leaves the signal to rebuild(), which is why the earlier flag value is put back instead of
// false.
void DesignerScene::setSelection(const DesignerSelection& selection) {
    const bool wasRebuilding = m_rebuilding;
    m_rebuilding = true;
    m_selectionDirty = false;
    selectOnly(selection.objects, selection.band);
    m_rebuilding = wasRebuilding;
    if (!wasRebuilding && m_selectionDirty)
        emit selectionNamesChanged();
}

// Selects exactly the named items and deselects the rest. The band is taken only if no objects are
// named, which keeps the two kinds of selection apart.
void DesignerScene::selectOnly(const QStringList& objects, const QString& band) {
    for (DesignerObjectItem* item : std::as_const(m_objects))
        item->setSelected(objects.contains(item->name()));
    for (DesignerBandItem* item : std::as_const(m_bands))
        item->setSelected(objects.isEmpty() && item->name() == band);
}

void DesignerScene::notifySelection() {
    if (!m_rebuilding)
        emit selectionNamesChanged();
}

QPointF DesignerScene::contentOrigin() const {
    const Page* p = page();
    return p ? QPointF(MmToPx(p->leftMargin), MmToPx(p->topMargin)) : QPointF();
}

// Objects on the page itself carry an empty band name, which finds no band and leads to the
// content corner. Positions can thus be made relative with the same call for both sorts of object.
QPointF DesignerScene::bandOrigin(const QString& band) const {
    if (DesignerBandItem* item = m_bands.value(band))
        return item->scenePos();
    return contentOrigin();
}

QRectF DesignerScene::bandRect(const QString& band) const {
    if (DesignerBandItem* item = m_bands.value(band))
        return item->mapRectToScene(item->bodyRect());
    return {};
}

// Only the height on the page decides; a point left or right of the band still counts. Where bands
// share an edge or overlap, the one starting lowest wins: with bands from 0 to 100 and from 100 to
// 200, y 100 belongs to the second. Between bands or off the paper's length the name is empty.
QString DesignerScene::bandAt(const QPointF& scenePos) const {
    QString found;
    double foundTop = -1e9;
    for (DesignerBandItem* item : m_bands) {
        const QRectF r = item->mapRectToScene(item->bodyRect());
        if (scenePos.y() >= r.top() && scenePos.y() < r.bottom() + 0.001 && r.top() > foundTop &&
            pageRect().contains(QPointF(pageRect().center().x(), scenePos.y()))) {
            found = item->name();
            foundTop = r.top();
        }
    }
    return found;
}

QString DesignerScene::bandOf(const QString& objectName) const {
    const DesignerObjectItem* item = m_objects.value(objectName);
    return item ? item->band() : QString();
}

QRectF DesignerScene::objectRect(const QString& objectName) const {
    const DesignerObjectItem* item = m_objects.value(objectName);
    return item ? item->mapRectToScene(item->box()) : QRectF();
}

QString DesignerScene::objectAt(const QPointF& scenePos) const {
    const DesignerObjectItem* item = objectItemAt(scenePos);
    return item ? item->name() : QString();
}

QRectF DesignerScene::pageRect() const {
    return m_pageItem ? m_pageItem->paperRect() : QRectF();
}

void DesignerScene::setGridMm(double mm) {
    // The floor keeps the grid step above zero, since snap() divides by it and the page's painting
    // multiplies it up in a loop.
    m_gridMm = std::max(0.1, mm);
    update();
}

void DesignerScene::setSnapToGrid(bool on) {
    m_snap = on;
}

// Expects a distance from the band or content corner, not a scene position, because the grid
// starts there. With a step of 10, 23 becomes 20 and 27 becomes 30. With snapping off the value is
// still rounded to hundredths.
double DesignerScene::snap(double px) const {
    if (!m_snap)
        return round2(px);
    const double step = MmToPx(m_gridMm);
    return round2(std::round(px / step) * step);
}

void DesignerScene::setViewScale(double scale) {
    // Tolerances are divided by this scale, so it must never reach zero. Line shapes depend on it
    // as well, which is why each object item reports a geometry change.
    m_viewScale = std::max(0.01, scale);
    for (DesignerObjectItem* item : std::as_const(m_objects))
        item->geometryChanged();
}

void DesignerScene::armPlacement(ObjectKind kind) {
    m_placement = kind;
    for (QGraphicsView* view : views())
        view->viewport()->setCursor(Qt::CrossCursor);
}

void DesignerScene::disarmPlacement() {
    m_placement.reset();
    for (QGraphicsView* view : views())
        view->viewport()->unsetCursor();
}

// First the exact point, topmost item first, then a square reaching 3 screen pixels to each side.
// The exact pass has to come first, or a line nearby could take a click that lies squarely on
// another object.
DesignerObjectItem* DesignerScene::objectItemAt(const QPointF& scenePos) const {
    const double tolerance = 3 / m_viewScale;
    const QRectF probe(scenePos - QPointF(tolerance, tolerance), QSizeF(2 * tolerance, 2 * tolerance));
    for (QGraphicsItem* item : items(scenePos, Qt::IntersectsItemShape, Qt::DescendingOrder))
        if (item->type() == kObjectItemType)
            return static_cast<DesignerObjectItem*>(item);
    // Thin lines are hard to hit: accept a click close by.
    for (QGraphicsItem* item : items(probe, Qt::IntersectsItemShape, Qt::DescendingOrder))
        if (item->type() == kObjectItemType)
            return static_cast<DesignerObjectItem*>(item);
    return nullptr;
}

// Handles work only with a single selected object, matching resizeTo(), which changes just one.
// They are one screen pixel larger to the mouse than they look. Without a hit, *handle is left as
// it was.
DesignerObjectItem* DesignerScene::handleAt(const QPointF& scenePos, int* handle) const {
    const QList<DesignerObjectItem*> selected = selectedObjectItems();
    if (selected.size() != 1)
        return nullptr;
    DesignerObjectItem* item = selected.first();
    const QPointF local = item->mapFromScene(scenePos);
    const QList<QRectF> handles = item->handleRects();
    for (int i = 0; i < handles.size(); ++i) {
        if (handles[i]
                .adjusted(-1 / m_viewScale, -1 / m_viewScale, 1 / m_viewScale, 1 / m_viewScale)
                .contains(local)) {
            *handle = i;
            return item;
        }
    }
    return nullptr;
}

DesignerBandItem* DesignerScene::bandEdgeAt(const QPointF& scenePos) const {
    const double tolerance = 3 / m_viewScale;
    for (DesignerBandItem* item : m_bands) {
        const QRectF r = item->mapRectToScene(item->bodyRect());
        if (scenePos.x() >= r.left() && scenePos.x() <= r.right() &&
            std::abs(scenePos.y() - r.bottom()) <= tolerance)
            return item;
    }
    return nullptr;
}

// A caption lies above its band's top and can cover the band or caption before it, so among
// several hits the one drawn on top is taken.
DesignerBandItem* DesignerScene::bandCaptionAt(const QPointF& scenePos) const {
    DesignerBandItem* found = nullptr;
    for (DesignerBandItem* item : m_bands)
        if (item->mapRectToScene(item->captionRect()).contains(scenePos) &&
            (!found || item->zValue() > found->zValue()))
            found = item;
    return found;
}

QList<DesignerObjectItem*> DesignerScene::selectedObjectItems() const {
    QList<DesignerObjectItem*> result;
    for (QGraphicsItem* item : selectedItems())
        if (item->type() == kObjectItemType)
            result.append(static_cast<DesignerObjectItem*>(item));
    return result;
}

// Tests in the same order as mousePressEvent(): placement, handle, object, band edge. A change to
// one order needs the same change in the other, or the cursor promises something the click does
// not do.
void DesignerScene::updateCursor(const QPointF& scenePos) {
    Qt::CursorShape shape = Qt::ArrowCursor;
    int handle = -1;
    if (m_placement) {
        shape = Qt::CrossCursor;
    } else if (DesignerObjectItem* item = handleAt(scenePos, &handle)) {
        if (item->isLine()) {
            shape = Qt::SizeAllCursor;
        } else {
            static const Qt::CursorShape shapes[] = {
                Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
                Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor};
            // Indexed by the handle number from handleRects(); opposite handles share a shape,
            // such as 0 and 4 on one diagonal.
            shape = shapes[handle];
        }
    } else if (objectItemAt(scenePos)) {
        shape = Qt::SizeAllCursor;
    } else if (bandEdgeAt(scenePos)) {
        shape = Qt::SplitVCursor;
    }
    for (QGraphicsView* view : views())
        view->viewport()->setCursor(shape);
}

// Does not call the base class, and the items accept no mouse buttons, so selection and dragging
// are decided here alone. A right click on an object already selected leaves a multiple selection
// whole, so the menu can act on all of it.
void DesignerScene::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    event->accept();
    const QPointF pos = event->scenePos();
    if (event->button() != Qt::LeftButton) {
        if (event->button() == Qt::RightButton) {
            // A right click picks what it is on, as a left click would, before the menu shows.
            if (DesignerObjectItem* item = objectItemAt(pos)) {
                if (!item->isSelected())
                    selectOnly({item->name()}, {});
            } else if (DesignerBandItem* band = bandCaptionAt(pos)) {
                selectOnly({}, band->name());
            }
        }
        return;
    }
    m_pressPos = pos;
    m_dragStarted = false;
    m_drag = Drag::None;

    if (m_placement) {
        const ObjectKind kind = *m_placement;
        // Disarmed before anything else, so one press uses up the placement whether or not it hits
        // the paper.
        disarmPlacement();
        if (!pageRect().contains(pos)) // a click beside the paper only cancels
            return;
        const QString band = bandAt(pos);
        const QPointF rel = pos - bandOrigin(band);
        emit placeRequested(kind, band, QPointF(snap(rel.x()), snap(rel.y())));
        return;
    }
    const bool toggle = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    int handle = -1;
    // Handles lie over the object's own area and must be tested before it. With Ctrl or Shift held
    // the press goes on to toggle the object instead.
    if (DesignerObjectItem* item = handleAt(pos, &handle); item && !toggle) {
        m_drag = Drag::Resize;
        m_primary = item;
        m_handle = handle;
        // A copy, because setPreview() replaces what item->object() returns.
        m_resizeOriginal = item->object();
        m_resizeGeometry = QRectF(m_resizeOriginal.left, m_resizeOriginal.top, m_resizeOriginal.width,
                                  m_resizeOriginal.height);
        return;
    }
    if (DesignerObjectItem* item = objectItemAt(pos)) {
        if (toggle) {
            // Toggling an object ends a band selection, since setSelected() on the object alone
            // would leave both selected.
            for (DesignerBandItem* band : std::as_const(m_bands))
                band->setSelected(false);
            item->setSelected(!item->isSelected());
        } else if (!item->isSelected()) {
            selectOnly({item->name()}, {});
        }
        if (item->isSelected()) {
            m_drag = Drag::Move;
            m_primary = item;
            m_dragOrigins.clear();
            // Scene positions, because the selected objects may belong to different bands. They
            // are stored by name and looked up again on each move.
            for (DesignerObjectItem* selected : selectedObjectItems())
                m_dragOrigins.insert(selected->name(), selected->scenePos());
        }
        return;
    }
    if (DesignerBandItem* band = bandEdgeAt(pos)) {
        selectOnly({}, band->name());
        m_drag = Drag::BandHeight;
        m_dragBand = band;
        m_bandHeight = band->height();
        return;
    }
    if (DesignerBandItem* band = bandCaptionAt(pos)) {
        selectOnly({}, band->name());
        return;
    }
    // With Ctrl or Shift the rubber band adds to the objects already selected; otherwise it starts
    // from nothing.
    m_rubberBase = toggle ? selection().objects : QStringList();
    if (!toggle)
        selectOnly({}, {});
    m_drag = Drag::Rubber;
}

void DesignerScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    event->accept();
    const QPointF pos = event->scenePos();
    emit pointerMoved((pos - contentOrigin()) / kPxPerMm);
    if (m_drag == Drag::None || !(event->buttons() & Qt::LeftButton)) {
        if (m_drag == Drag::None)
            updateCursor(pos);
        return;
    }
    if (!m_dragStarted) {
        // A click that wobbles a pixel is no drag.
        if ((pos - m_pressPos).manhattanLength() * m_viewScale < QApplication::startDragDistance() / 2.0)
            return;
        m_dragStarted = true;
    }
    switch (m_drag) {
    case Drag::Move: {
        // The object taken hold of lands on the grid; the others keep their distance to it.
        const QPointF origin = bandOrigin(m_primary->band());
        const QPointF start = m_dragOrigins.value(m_primary->name()) - origin;
        const QPointF wanted = start + (pos - m_pressPos);
        // Example with a step of 10: the held object starts at 13 and the mouse moves 9, so 22 is
        // wanted and 20 taken. The delta is 7, and a second object at 31 goes to 38 without being
        // snapped itself.
        const QPointF delta = QPointF(snap(wanted.x()), snap(wanted.y())) - start;
        for (auto it = m_dragOrigins.constBegin(); it != m_dragOrigins.constEnd(); ++it)
            if (DesignerObjectItem* item = m_objects.value(it.key()))
                item->setPos(item->parentItem()->mapFromScene(it.value() + delta));
        break;
    }
    case Drag::Resize:
        resizeTo(pos);
        break;
    case Drag::BandHeight: {
        // Measured from the band's top. The height cannot fall below one grid step, so the lower
        // edge stays clear of the upper one and the band can be taken hold of again.
        const double height = std::max(MmToPx(m_gridMm), snap(pos.y() - m_dragBand->scenePos().y()));
        m_bandHeight = height;
        m_dragBand->setLiveHeight(height);
        break;
    }
    case Drag::Rubber: {
        const QRectF area = QRectF(m_pressPos, pos).normalized();
        if (!m_rubber) {
            m_rubber = addRect(area, cosmeticPen(QColor(0x1E, 0x6F, 0xE8), Qt::DashLine),
                               QColor(0x1E, 0x6F, 0xE8, 30));
            m_rubber->setZValue(1e6);
        }
        m_rubber->setRect(area);
        // Starts from the base list on each move, so an object drops out again when the rubber
        // band shrinks away from it. Overlap is enough; the box need not lie wholly inside.
        QStringList picked = m_rubberBase;
        for (DesignerObjectItem* item : std::as_const(m_objects))
            if (item->mapRectToScene(item->box()).intersects(area) && !picked.contains(item->name()))
                picked.append(item->name());
        selectOnly(picked, {});
        break;
    }
    case Drag::None:
        break;
    }
}

// Works from the geometry at the press and the current pointer, not from the last preview, so
// rounding does not add up over many moves. Coordinates are relative to the object's band, as in
// the model.
void DesignerScene::resizeTo(const QPointF& scenePos) {
    const ReportObject& o = m_resizeOriginal;
    const QPointF rel = scenePos - bandOrigin(m_primary->band());
    const double x = snap(rel.x()), y = snap(rel.y());
    QRectF geometry;
    if (o.kind == ObjectKind::Line) {
        QPointF fixed = m_handle == 0 ? QPointF(o.left + o.width, o.top + o.height) : QPointF(o.left, o.top);
        QPointF moving(x, y);
        if (!o.diagonal) { // a straight line stays level or upright
            if (std::abs(moving.x() - fixed.x()) >= std::abs(moving.y() - fixed.y()))
                moving.setY(fixed.y());
            else
                moving.setX(fixed.x());
        }
        QPointF p1 = m_handle == 0 ? moving : fixed;
        QPointF p2 = m_handle == 0 ? fixed : moving;
        // The left end comes first, or the upper one if the line is upright, so the width is never
        // negative while a rising line has a negative height. From 10,50 to 40,20 gives width 30
        // and height -30; the QRectF just carries these numbers and must not be normalized.
        if (p2.x() < p1.x() || (p2.x() == p1.x() && p2.y() < p1.y()))
            std::swap(p1, p2);
        geometry = QRectF(p1.x(), p1.y(), round2(p2.x() - p1.x()), round2(p2.y() - p1.y()));
    } else {
        double x1 = o.left, y1 = o.top, x2 = o.left + o.width, y2 = o.top + o.height;
        // The dragged side stops 2 px before the opposite one, so a box cannot turn inside out.
        // With left 10 and width 30, pulling the left side to 55 stops at 38 and leaves a width of
        // 2.
        const double minimum = 2;
        if (m_handle == 0 || m_handle == 6 || m_handle == 7)
            x1 = std::min(x, x2 - minimum);
        if (m_handle == 2 || m_handle == 3 || m_handle == 4)
            x2 = std::max(x, x1 + minimum);
        if (m_handle == 0 || m_handle == 1 || m_handle == 2)
            y1 = std::min(y, y2 - minimum);
        if (m_handle == 4 || m_handle == 5 || m_handle == 6)
            y2 = std::max(y, y1 + minimum);
        geometry = QRectF(round2(x1), round2(y1), round2(x2 - x1), round2(y2 - y1));
    }
    m_resizeGeometry = geometry;
    ReportObject preview = o;
    preview.left = geometry.x();
    preview.top = geometry.y();
    preview.width = geometry.width();
    preview.height = geometry.height();
    m_primary->setPreview(preview);
}

void DesignerScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    finishDrag(event->scenePos());
}

// Takes the drag down before reporting it: the mode is reset, the rubber band is removed and
// deleted, and only a drag that really began goes further. removeItem() hands the rectangle back
// to the caller, hence the delete.
void DesignerScene::finishDrag(const QPointF&) {
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (m_rubber) {
        removeItem(m_rubber);
        delete m_rubber;
        m_rubber = nullptr;
    }
    if (!m_dragStarted)
        return;
    m_dragStarted = false;
    // Signals last: the designer rebuilds the scene in answer, which deletes the items used here.
    switch (drag) {
    case Drag::Move: {
        QList<ObjectPlacement> placements;
        for (auto it = m_dragOrigins.constBegin(); it != m_dragOrigins.constEnd(); ++it) {
            DesignerObjectItem* item = m_objects.value(it.key());
            if (!item)
                continue;
            const QPointF at = item->scenePos();
            QString band = bandAt(at);
            if (band.isEmpty())
                band = item->band(); // dropped between bands: it stays in its own
            QPointF rel = at - bandOrigin(band);
            // A new band starts its grid at its own top, so the position is snapped again. With a
            // step of 10 and band tops at 100 and 203, an object at 230 was on the first grid
            // (130) but is 27 into the second, and becomes 30. In its own band it keeps the exact
            // distance to the others.
            if (band != item->band())
                rel = QPointF(snap(rel.x()), snap(rel.y()));
            placements.append({item->name(), band, round2(rel.x()), round2(rel.y())});
        }
        // placements is complete by now, and nothing after the signal touches an item.
        m_dragOrigins.clear();
        emit objectsMoved(placements);
        break;
    }
    case Drag::Resize:
        emit objectResized(m_resizeOriginal.name, m_resizeGeometry);
        break;
    case Drag::BandHeight:
        if (m_dragBand)
            emit bandResized(m_dragBand->name(), m_bandHeight);
        break;
    case Drag::Rubber:
    case Drag::None:
        break;
    }
}

void DesignerScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // Qt sends a double click in place of the second press. No drag is set up here, so the release
    // that follows reports nothing.
    m_drag = Drag::None;
    if (DesignerObjectItem* item = objectItemAt(event->scenePos())) {
        selectOnly({item->name()}, {});
        emit editRequested(item->name());
    }
}

void DesignerScene::contextMenuEvent(QGraphicsSceneContextMenuEvent* event) {
    event->accept();
    emit contextMenuRequested(event->screenPos());
}

void DesignerScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event) {
    event->setAccepted(event->mimeData()->hasText() && page());
}

void DesignerScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event) {
    // Text can be dropped only while a page is shown. The base class is not called, as it offers a
    // drag only to items that accept drops, and none here does.
    event->setAccepted(event->mimeData()->hasText() && page());
    if (event->isAccepted())
        event->setDropAction(Qt::CopyAction);
}

void DesignerScene::dragLeaveEvent(QGraphicsSceneDragDropEvent* event) {
    event->accept();
}

void DesignerScene::dropEvent(QGraphicsSceneDragDropEvent* event) {
    if (!event->mimeData()->hasText() || !page()) {
        event->ignore();
        return;
    }
    // A copy leaves the source its data; with a move action the source may delete what was
    // dragged.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    const QString band = bandAt(event->scenePos());
    const QPointF rel = event->scenePos() - bandOrigin(band);
    emit textDropped(event->mimeData()->text(), band, QPointF(snap(rel.x()), snap(rel.y())));
}

// ---- view --------------------------------------------------------------------------------------

DesignerView::DesignerView(QWidget* parent) : QGraphicsView(parent) {
    setObjectName(QStringLiteral("gvPage"));
    setRenderHint(QPainter::TextAntialiasing, true);
    setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The scene runs its own rubber band and moves, so the view's drag modes stay off.
    setDragMode(QGraphicsView::NoDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

// Zoom 1 means 96 pixels per inch: at 120 dpi the scale is 1.25. The scene is told the resulting
// scale, not the zoom, because its tolerances count real screen pixels. zoomChanged carries the
// clamped value, which may differ from the one asked for.
void DesignerView::setZoom(double zoom) {
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    const double scale = m_zoom * logicalDpiX() / 96.0;
    setTransform(QTransform::fromScale(scale, scale));
    if (auto* designerScene = qobject_cast<DesignerScene*>(scene()))
        designerScene->setViewScale(scale);
    emit zoomChanged(m_zoom);
}

void DesignerView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool arrow =
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    // Arrows without Ctrl or Shift go on to the base class, which scrolls. If both keys are held,
    // Shift wins and the object is resized.
    if (arrow && (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
        const double dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
        const double dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
        if (event->modifiers() & Qt::ShiftModifier)
            emit resizeRequested(dx, dy);
        else
            emit nudgeRequested(dx, dy);
        event->accept();
        return;
    }
    if (key == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        emit deleteRequested();
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape) {
        bool handled = false;
        // The receiver answers through a pointer to a local variable, so it must be connected
        // directly; a queued call would come too late and write to a dead address.
        emit escapeRequested(&handled);
        if (handled)
            event->accept();
        else
            event->ignore(); // the dialog's own Esc: close
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

void DesignerView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // A wheel notch is 120 units, and each one multiplies the zoom by 1.15: two notches from 1
        // give about 1.32. The exponent handles the smaller steps of fine wheels, and equal turns
        // up and down cancel out within the zoom limits.
        const double steps = event->angleDelta().y() / 120.0;
        if (steps != 0)
            setZoom(m_zoom * std::pow(1.15, steps));
        event->accept();
        return;
    }
    QGraphicsView::wheelEvent(event);
}

} // namespace report
