#pragma once
// A picture that acts as a button: hand cursor, clicked() on a left click released over it.
#include <QLabel>
#include <QPixmap>

class ClickableImage : public QLabel {
    Q_OBJECT

public:
    // How the picture fills the widget: at its own size (centred, shrunk to fit when larger), scaled to
    // fit keeping its proportions, or stretched over the whole widget.
    enum class Scaling { Natural, Fit, Stretch };

    explicit ClickableImage(QWidget* parent = nullptr);

    // Loads from a file or a resource (":/..."); on failure the shown picture is unchanged and the
    // error text (when asked for) names the file.
    bool loadPicture(const QString& fileName, QString* error = nullptr);
    void setPicture(const QPixmap& picture);
    void clearPicture();
    QPixmap picture() const { return m_picture; }
    bool hasPicture() const { return !m_picture.isNull(); }

    Scaling scaling() const { return m_scaling; }
    void setScaling(Scaling scaling);
    // The platform picture's Stretch switch: on = Stretch, off = Fit.
    void setStretch(bool on) { setScaling(on ? Scaling::Stretch : Scaling::Fit); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect pictureRect() const;

    QPixmap m_picture;
    Scaling m_scaling = Scaling::Fit;
    bool m_pressed = false;
};
