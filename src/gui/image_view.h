#pragma once

#include <QImage>
#include <QWidget>

#include "image/bitmap32.h"

namespace pyrelume {

// Shows a Bitmap32 from its top-left corner at a zoom, every pixel opaque whatever its
// alpha; the rest of the view shows its background. At zoom 1 it draws pixel for pixel,
// above 1 each pixel as a square block, below 1 an area-averaged reduction.
class ImageView : public QWidget {
    Q_OBJECT
public:
    // A view that follows the bitmap takes its zoomed size whenever the bitmap is not
    // empty; the others keep the size their window gives them.
    enum class Sizing { FollowBitmap, Fixed };

    ImageView(const Bitmap32& bitmap, Sizing sizing, QWidget* parent);

    // Call after the bitmap may have changed; nothing is redrawn when it did not.
    void bitmapChanged();
    const Bitmap32& bitmap() const { return bitmap_; }

    double zoom() const { return zoom_; }
    void setZoom(double zoom);

signals:
    // `position` is the bitmap pixel under the mouse, whatever the zoom.
    void mousePressed(Qt::MouseButton button, QPoint position, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void followBitmapSize();
    // The bitmap's pixels in `area` (bitmap coordinates), alpha forced opaque.
    QImage opaquePart(const QRect& area) const;
    const QImage& reduction();

    const Bitmap32& bitmap_;
    Sizing sizing_;
    double zoom_ = 1.0;
    // The whole bitmap at a zoom below 1, made once for each change of bitmap or zoom.
    QImage reduction_;
    Bitmap32::ContentVersion shownVersion_;  // the bitmap's when last shown
};

}  // namespace pyrelume
