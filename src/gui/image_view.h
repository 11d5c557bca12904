#pragma once

#include <QWidget>

#include "image/bitmap32.h"

namespace pyrelume {

// Shows a Bitmap32 pixel for pixel from its top-left corner, every pixel
// opaque whatever its alpha, and takes the bitmap's size whenever the bitmap
// is not empty.
class ImageView : public QWidget {
    Q_OBJECT
public:
    ImageView(const Bitmap32& bitmap, QWidget* parent);

    // Call after the bitmap changed.
    void bitmapChanged();
    const Bitmap32& bitmap() const { return bitmap_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Bitmap32& bitmap_;
};

}  // namespace pyrelume
