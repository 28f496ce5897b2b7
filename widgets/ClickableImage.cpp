/*
 * Shows a pixmap in a label and turns a left press followed by a release inside the widget into
 * clicked(). Loading, setting and clearing all end in setPicture, which stores the pixmap and asks
 * for a new layout and a repaint; painting then takes its target from pictureRect under the
 * current scaling. With a null picture, the size hints and the painting fall back to QLabel.
 */
#include "widgets/ClickableImage.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

ClickableImage::ClickableImage(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignCenter);
}

bool ClickableImage::loadPicture(const QString& fileName, QString* error) {
    QImageReader reader(fileName);
    // Applies the orientation stored in the image's metadata, so a photo taken sideways comes out
    // upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("无法读取图片“%1”：%2").arg(fileName, reader.errorString());
        return false;
    }
    setPicture(QPixmap::fromImage(image));
    return true;
}

void ClickableImage::setPicture(const QPixmap& picture) {
    m_picture = picture;
    // Both size hints depend on the picture, so the layout has to ask for them again.
    updateGeometry();
    update();
}

void ClickableImage::clearPicture() {
    setPicture(QPixmap());
}

void ClickableImage::setScaling(Scaling scaling) {
    m_scaling = scaling;
    update();
}

QSize ClickableImage::sizeHint() const {
    return m_picture.isNull() ? QLabel::sizeHint() : m_picture.deviceIndependentSize().toSize();
}

// A scaled picture must not hold its layout open at the picture's full size.
QSize ClickableImage::minimumSizeHint() const {
    return m_picture.isNull() ? QLabel::minimumSizeHint() : QSize(1, 1);
}

QRect ClickableImage::pictureRect() const {
    const QRect area = contentsRect();
    const QSize own = m_picture.deviceIndependentSize().toSize();
    QSize size = own;
    switch (m_scaling) {
    case Scaling::Stretch:
        return area;
    case Scaling::Fit:
        size = own.scaled(area.size(), Qt::KeepAspectRatio);
        break;
    case Scaling::Natural:
        // Only ever shrinks: in a 100x100 area a 200x100 picture becomes 100x50, while a 50x50 one
        // keeps its size.
        if (own.width() > area.width() || own.height() > area.height())
            size = own.scaled(area.size(), Qt::KeepAspectRatio);
        break;
    }
    QRect r(QPoint(0, 0), size);
    r.moveCenter(area.center());
    return r;
}

void ClickableImage::paintEvent(QPaintEvent* event) {
    if (m_picture.isNull()) {
        QLabel::paintEvent(event); // no picture: the caption (e.g. "预览图") shows instead
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(pictureRect(), m_picture);
}

void ClickableImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void ClickableImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        event->accept();
        // A release outside ends the press without a click.
        if (rect().contains(event->position().toPoint()))
            emit clicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}
