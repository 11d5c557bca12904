#pragma once

#include <QWidget>

#include "image/bitmap32.h"

namespace pyrelume {

// Shows a Bitmap32 pixel for pixel from its top-left corner, every pixel
// opaque whatever its alpha; the rest of the view shows its background.
class ImageView : public QWidget {
    Q_OBJECT
public:
    // A view that follows the bitmap takes its size whenever the bitmap is not
    // empty; the others keep the size their window gives them.
    enum class Sizing { FollowBitmap, Fixed };

    ImageView(const Bitmap32& bitmap, Sizing sizing, QWidget* parent);

    // Call after the bitmap changed.
    void bitmapChanged();
    const Bitmap32& bitmap() const { return bitmap_; }

signals:
    void mousePressed(Qt::MouseButton button, QPoint position, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const Bitmap32& bitmap_;
    Sizing sizing_;
};

}  // namespace pyrelume
