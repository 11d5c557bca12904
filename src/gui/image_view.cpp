#include "image_view.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace pyrelume {

ImageView::ImageView(const Bitmap32& bitmap, Sizing sizing, QWidget* parent)
    : QWidget(parent), bitmap_(bitmap), sizing_(sizing) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageView::bitmapChanged() {
    if (sizing_ == Sizing::FollowBitmap && !bitmap_.empty() &&
        size() != QSize(bitmap_.width(), bitmap_.height())) {
        resize(bitmap_.width(), bitmap_.height());
    }
    update();
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    emit mousePressed(event->button(), event->position().toPoint(), event->modifiers());
}

void ImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect exposed = event->rect();
    painter.fillRect(exposed, palette().window());
    const QRect shown = exposed & QRect(0, 0, bitmap_.width(), bitmap_.height());
    if (shown.isEmpty()) {
        return;
    }
    // Only the exposed part is converted, with alpha forced opaque, so the
    // bitmap itself is never copied whole for display.
    QImage part(shown.size(), QImage::Format_RGB32);
    for (int y = 0; y < shown.height(); ++y) {
        const Color32* source = bitmap_.row(shown.top() + y) + shown.left();
        auto* target = reinterpret_cast<Color32*>(part.scanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            target[x] = source[x] | 0xFF000000u;
        }
    }
    painter.drawImage(shown.topLeft(), part);
}

}  // namespace pyrelume
