/*
 * Draws grid cells from a cache of finished images. draw first checks that the painter puts an
 * image down pixel for pixel and that the widget's background is one opaque colour; otherwise it
 * paints the cell directly. It then completes the caller's Look, which is the cache key, and
 * either draws the stored image or paints, shows and stores a new one.
 */
#include "widgets/CellPictures.h"

#include <QHashFunctions>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <cmath>
#include <memory>

namespace {

bool whole(qreal v) {
    return v == std::round(v);
}

// The image a raster painter paints on, when it paints on one.
const QImage* paintedImage(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    return device && device->devType() == QInternal::Image ? static_cast<const QImage*>(device) : nullptr;
}

// The image the painter paints on, when a picture drawn back through it lands on whole device pixels
// unchanged.
const QImage* imageTakingPictures(const QPainter& painter) {
    const QImage* image = paintedImage(painter);
    const QTransform& t = painter.worldTransform();
    const qreal scale = painter.device()->devicePixelRatio();
    // Offsets are tested in device pixels: a shift of 10.5 passes at scale 2, where it is 21
    // pixels, and fails at scale 1. A scale of 1.5 fails by itself.
    const bool asPainted = t.type() <= QTransform::TxTranslate && whole(t.dx() * scale) &&
                           whole(t.dy() * scale) && whole(scale) && scale >= 1 && painter.opacity() == 1.0 &&
                           painter.compositionMode() == QPainter::CompositionMode_SourceOver;
    return asPainted ? image : nullptr;
}

} // namespace

size_t qHash(const CellPictures::Look& look, size_t seed) noexcept {
    // Takes in the same fields that Look's operator== compares. Equal looks must hash alike, so
    // nothing from outside Look may be mixed in here.
    return qHashMulti(seed, look.text, look.size.width(), look.size.height(), look.palette, look.state,
                      look.features, look.alignment, look.direction, look.foreground, look.background,
                      look.hasForeground, look.hasBackground, look.underneath, look.scale, int(look.format),
                      quintptr(look.style));
}

CellPictures::CellPictures() {
    setCapacity(0);
}

void CellPictures::setCapacity(qint64 bytes) {
    // A picture's cost is its size in bytes, so this limit is one of bytes. A negative size counts
    // as 0, which draw takes as caching switched off.
    m_pictures.setMaxCost(qsizetype(std::max<qint64>(bytes, 0)));
}

void CellPictures::clear() {
    m_pictures.clear();
    m_background.reset();
}

std::optional<QRgb> CellPictures::backgroundOf(const QWidget* widget) {
    const QSize size = widget->size();
    const QStyle* style = widget->style();
    const qint64 palette = widget->palette().cacheKey();
    if (m_background && m_background->size == size && m_background->style == style &&
        m_background->palette == palette)
        return m_background->colour;
    // Stored without a colour before the work starts, so a background that fails a test below is
    // remembered as failed and not painted again for the next cell.
    m_background = Background{size, style, palette, std::nullopt};
    if (size.isEmpty())
        return std::nullopt;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // What the parent paints there shows through a widget without a background of its own, as a scroll
    // area's viewport is under a style sheet.
    if (QWidget* parent = widget->parentWidget())
        parent->render(&image, QPoint(), QRegion(widget->geometry()), QWidget::RenderFlags());
    {
        QPainter painter(&image);
        if (widget->autoFillBackground())
            painter.fillRect(image.rect(), widget->palette().brush(widget->backgroundRole()));
        if (widget->testAttribute(Qt::WA_StyledBackground)) {
            QStyleOption option;
            option.initFrom(widget);
            style->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
        }
    }
    const QRgb colour = image.pixel(0, 0);
    // One alpha test is enough, since the loop below demands that every pixel equal this one.
    if (qAlpha(colour) != 255)
        return std::nullopt;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] != colour)
                return std::nullopt;
    }
    m_background->colour = colour;
    return colour;
}

void CellPictures::draw(QPainter* painter, const QWidget* paintedOn, const QRect& rect, Look look,
                        const Paint& paintUnder, const Paint& paintCell) {
    const QImage* target =
        m_pictures.maxCost() > 0 && !rect.isEmpty() ? imageTakingPictures(*painter) : nullptr;
    const std::optional<QRgb> underneath = target ? backgroundOf(paintedOn) : std::nullopt;
    if (!underneath) {
        paintCell(painter, rect);
        return;
    }
    look.size = rect.size();
    look.underneath = *underneath;
    look.scale = int(painter->device()->devicePixelRatio());
    look.format = target->format();
    if (const QImage* picture = m_pictures.object(look)) {
        painter->drawImage(rect.topLeft(), *picture);
        return;
    }
    // The image is sized in device pixels but painted in logical ones: a 120 by 30 cell at scale 2
    // gets 240 by 60 pixels.
    auto picture = std::make_unique<QImage>(rect.size() * look.scale, look.format);
    picture->setDevicePixelRatio(look.scale);
    picture->fill(QColor::fromRgba(*underneath));
    {
        // A new painter starts with defaults, so the state the callbacks may rely on is copied
        // over. The block ends this painter before the image is drawn from.
        QPainter cell(picture.get());
        cell.setFont(painter->font());
        cell.setPen(painter->pen());
        cell.setBrush(painter->brush());
        cell.setRenderHints(painter->renderHints());
        cell.setLayoutDirection(painter->layoutDirection());
        const QRect at(QPoint(0, 0), rect.size());
        paintUnder(&cell, at);
        paintCell(&cell, at);
    }
    // Drawn before insert, which takes ownership and deletes the picture at once when it alone
    // exceeds the capacity. The byte count is read first because release gives the pointer away.
    painter->drawImage(rect.topLeft(), *picture);
    const qsizetype bytes = picture->sizeInBytes();
    m_pictures.insert(look, picture.release(), bytes);
}
