/*
 * Paints a Bitmap32 it doesn't own, which has to outlive the view. A changed bitmap or zoom
 * discards the cached reduction, adjusts the widget's size where it follows the bitmap and asks
 * for a repaint. Painting then takes one of two ways: below zoom 1 it draws from the reduction,
 * built when first needed, and otherwise it converts just the pixels under the exposed area.
 */
#include "image_view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "shell/view_zoom.h"

namespace pyrelume {

ImageView::ImageView(const Bitmap32& bitmap, Sizing sizing, QWidget* parent)
    : QWidget(parent), bitmap_(bitmap), sizing_(sizing) {
    // Tells Qt not to erase the background first, which holds because paintEvent fills the exposed
    // area before anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageView::bitmapChanged() {
    // Most commands leave a view's picture as it was; its reduction and the screen then stay.
    if (bitmap_.contentVersion() == shownVersion_) {
        return;
    }
    shownVersion_ = bitmap_.contentVersion();
    // A null image marks the reduction as stale; reduction() builds it again at the next paint
    // that needs it.
    reduction_ = QImage();
    followBitmapSize();
    update();
}

void ImageView::setZoom(double zoom) {
    if (zoom == zoom_) {
        return;
    }
    zoom_ = zoom;
    reduction_ = QImage();
    followBitmapSize();
    update();
}

void ImageView::followBitmapSize() {
    if (sizing_ == Sizing::FollowBitmap && !bitmap_.empty()) {
        const QSize zoomed(zoomedExtent(bitmap_.width(), zoom_),
                           zoomedExtent(bitmap_.height(), zoom_));
        if (size() != zoomed) {
            resize(zoomed);
        }
    }
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    emit mousePressed(event->button(),
                      QPoint(bitmapCoordinate(at.x(), zoom_), bitmapCoordinate(at.y(), zoom_)),
                      event->modifiers());
}

QImage ImageView::opaquePart(const QRect& area) const {
    QImage part(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        const Color32* source = bitmap_.row(area.top() + y) + area.left();
        auto* target = reinterpret_cast<Color32*>(part.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            target[x] = source[x] | 0xFF000000u;
        }
    }
    return part;
}

const QImage& ImageView::reduction() {
    if (reduction_.isNull()) {
        // The bitmap's own memory, read in place: RGB32 reductions ignore the alpha byte
        // and give opaque pixels.
        const QImage whole(reinterpret_cast<const uchar*>(bitmap_.pixels().data()), bitmap_.width(),
                           bitmap_.height(), static_cast<qsizetype>(bitmap_.width()) * 4,
                           QImage::Format_RGB32);
        // The aspect ratio is ignored because width and height are each worked out already, the
        // same way as in followBitmapSize.
        reduction_ = whole.scaled(zoomedExtent(bitmap_.width(), zoom_),
                                  zoomedExtent(bitmap_.height(), zoom_), Qt::IgnoreAspectRatio,
                                  Qt::SmoothTransformation);
    }
    return reduction_;
}

void ImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect exposed = event->rect();
    painter.fillRect(exposed, palette().window());
    if (bitmap_.empty()) {
        return;
    }
    if (zoom_ < 1) {
        // The reduction has the scale of the widget, so the exposed rectangle serves as the source
        // rectangle unchanged.
        painter.drawImage(exposed.topLeft(), reduction(), exposed);
        return;
    }
    // Only the bitmap pixels under the exposed part are converted, so the bitmap itself is
    // never copied whole for display.
    const QRect covered = QRect(QPoint(bitmapCoordinate(exposed.left(), zoom_),
                                       bitmapCoordinate(exposed.top(), zoom_)),
                                QPoint(bitmapCoordinate(exposed.right(), zoom_),
                                       bitmapCoordinate(exposed.bottom(), zoom_))) &
                          QRect(0, 0, bitmap_.width(), bitmap_.height());
    if (covered.isEmpty()) {
        return;
    }
    const QImage part = opaquePart(covered);
    if (zoom_ == 1) {
        painter.drawImage(covered.topLeft(), part);
        return;
    }
    // Starts at whole bitmap pixels, even those exposed in part, so the blocks stay in place
    // between paints. At zoom 3, two pixels from column 4 on fill 6 widget pixels from 12 on.
    painter.drawImage(QRectF(covered.left() * zoom_, covered.top() * zoom_, covered.width() * zoom_,
                             covered.height() * zoom_),
                      part);
}

}  // namespace pyrelume
