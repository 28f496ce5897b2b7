#pragma once
// Pictures of grid cells as they were last painted, drawn again for a cell that looks the same: a list
// repainted after a save or a scroll shows mostly texts it painted a moment before, and laying Chinese
// text out again is the dearest part of a paint. A picture holds the whole cell, what lies under it
// included, so drawing it gives the same pixels as painting the cell.
#include <QBrush>
#include <QCache>
#include <QImage>
#include <QRgb>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QPainter;
class QStyle;
class QWidget;

class CellPictures {
public:
    // Everything that decides a cell's pixels besides the view's font, which clears the pictures. The
    // caller gives what the cell shows; draw fills in size, underneath, scale and format.
    struct Look {
        QString text;
        QSize size;
        const QStyle* style = nullptr;
        qint64 palette = 0; // the option's palette's cache key
        quint32 state = 0;  // QStyle::State
        quint32 features = 0;
        int alignment = 0;
        int direction = 0;
        QRgb foreground = 0, background = 0; // the model's colours of the cell, where it has them
        bool hasForeground = false, hasBackground = false;
        QRgb underneath = 0;                            // the colour of the widget painted on
        int scale = 1;                                  // device pixels per pixel
        QImage::Format format = QImage::Format_Invalid; // the painted image's, so blending rounds alike
        bool operator==(const Look&) const = default;
    };

    // Keeps no pictures until setCapacity gives it room.
    CellPictures();

    // Paints a cell at a rect of the painter; for a picture the rect is moved to the origin.
    using Paint = std::function<void(QPainter*, const QRect&)>;

    // Draws the cell at rect of the widget painted on from its picture. A new picture is filled with the
    // widget's background, then paintUnder paints what the view paints before the cell (its row's panel)
    // and paintCell the cell. A cell that a picture cannot stand for (a background that is not one opaque
    // colour, a painter that scales or paints on something else than an image, a fractional scale) is
    // painted where it is by paintCell alone.
    void draw(QPainter* painter, const QWidget* paintedOn, const QRect& rect, Look look,
              const Paint& paintUnder, const Paint& paintCell);

    // Room for pictures, in bytes; 0 keeps none.
    void setCapacity(qint64 bytes);
    void clear();
    int count() const { return m_pictures.count(); }

private:
    // The widget's background as the widget system paints it (its fill, then its style's panel), when
    // that is one opaque colour; worked out again when the widget's size, style or palette changes.
    std::optional<QRgb> backgroundOf(const QWidget* widget);

    QCache<Look, QImage> m_pictures;
    struct Background {
        QSize size;
        const QStyle* style = nullptr;
        qint64 palette = 0;
        std::optional<QRgb> colour;
    };
    std::optional<Background> m_background;
};

size_t qHash(const CellPictures::Look& look, size_t seed = 0) noexcept;
