/*
 * Keeps two scrollable image views side by side and coordinates their zoom, scroll position and
 * zoom bars. Zoom commands from the bars, the Ctrl wheel or callers meet in applyZoom(), which
 * changes one view, or both while synchronised_ answers true. The event filter on the boxes and
 * their viewports refits views after a resize, shows and hides the bars, and turns wheel movement
 * into zoom steps. Views, boxes, bars, fit flags and wheel remainders are held in parallel arrays,
 * left at 0 and right at 1. When positions are synchronised, the left view leads.
 */
#include "view_pair.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "image_view.h"
#include "shell/control_catalog.h"
#include "shell/view_zoom.h"
#include "zoom_bar.h"

namespace pyrelume {
namespace {

// The boxes' places at the window's design size.
constexpr QRect kLeftBoxDesign(8, 155, 750, 740);
constexpr QRect kRightBoxDesign(764, 156, 753, 740);
// One notch of a mouse wheel.
constexpr int kWheelStep = 120;

}  // namespace

ViewPair::ViewPair(QWidget* window, const Bitmap32& left, const Bitmap32& right,
                   std::function<bool()> synchronised)
    : QObject(window), synchronised_(std::move(synchronised)) {
    boxes_[0] = makeBox(window, "ScrollBox1");
    boxes_[1] = makeBox(window, "ScrollBox2");
    boxes_[0]->setGeometry(kLeftBoxDesign);
    boxes_[1]->setGeometry(kRightBoxDesign);
    boxes_[0]->verticalScrollBar()->setStyleSheet(
        "QScrollBar:vertical { background: blue; width: 16px; }"
        "QScrollBar::handle:vertical { background: #e0e0e0; min-height: 24px; margin: 1px; }");
    views_[0] = makeView("ImageHigh", left, boxes_[0], View::Left);
    views_[1] = makeView("ImageLow", right, boxes_[1], View::Right);
}

QScrollArea* ViewPair::makeBox(QWidget* window, const char* name) {
    auto* box = new QScrollArea(window);
    box->setObjectName(name);
    // The view keeps its own size and the box scrolls over it; a resizable widget would be
    // stretched to the box and override the zoom.
    box->setWidgetResizable(false);
    box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Both are watched because the events are split: resize, enter and leave are taken from the
    // box, the wheel from its viewport.
    box->installEventFilter(this);
    box->viewport()->installEventFilter(this);
    return box;
}

ImageView* ViewPair::makeView(const char* name, const Bitmap32& bitmap, QScrollArea* box,
                              View which) {
    auto* view = new ImageView(bitmap, ImageView::Sizing::FollowBitmap, box);
    view->setObjectName(name);
    view->setGeometry(3, 3, 720, 720);
    box->setWidget(view);
    connect(view, &ImageView::mousePressed, this,
            [this, which](Qt::MouseButton button, QPoint pixel, Qt::KeyboardModifiers keys) {
                emit mousePressed(which, button, pixel, keys);
            });

    return view;
}

ZoomBar& ViewPair::zoomBar(View which) {
    // A reference to the slot, so the assignment below stores the new bar for later calls.
    ZoomBar*& bar = bars_[index(which)];
    if (!bar) {
        // Made when first needed, so a window no one zooms holds only its designed widgets.
        bar = new ZoomBar(&box(which));
        bar->setObjectName(view(which).objectName() + "Zoom");
        bar->showZoom(view(which).zoom(), fits(which));
        connect(bar, &ZoomBar::fitRequested, this, [this, which] { zoomToFit(which); });
        connect(bar, &ZoomBar::actualSizeRequested, this,
                [this, which] { zoomToActualSize(which); });
        connect(bar, &ZoomBar::zoomInRequested, this, [this, which] { zoomIn(which); });
        connect(bar, &ZoomBar::zoomOutRequested, this, [this, which] { zoomOut(which); });
    }
    // Repeated on each call, since the viewport may have changed since the bar was made. The bar
    // is a child of the box, not of the scrolled view, so it stays put while the image scrolls.
    bar->placeIn(box(which).viewport()->geometry());
    return *bar;
}

ImageView& ViewPair::view(View which) const {
    return *views_[index(which)];
}

QScrollArea& ViewPair::box(View which) const {
    return *boxes_[index(which)];
}

// Shares the window's growth over its design size between the boxes. With 101 extra pixels of
// width, leftShare is 50: the left box widens by 50, the right one moves by 50 and widens by 51,
// and the gap between them stays the same. The tops move down by bandShift, while the bottoms
// follow the client height, because bandShift is taken out of extraHeight and added back. A
// smaller window gives negative extras, which shrink the boxes.
void ViewPair::place(QSize client, int bandShift) {
    const int extraWidth = client.width() - kWindowClientWidth;
    const int extraHeight = client.height() - kWindowClientHeight - bandShift;
    const int leftShare = extraWidth / 2;
    boxes_[0]->setGeometry(
        kLeftBoxDesign.adjusted(0, bandShift, leftShare, bandShift + extraHeight));
    boxes_[1]->setGeometry(
        kRightBoxDesign.adjusted(leftShare, bandShift, extraWidth, bandShift + extraHeight));
}

void ViewPair::refresh(View which) {
    // Comes before the refit, which measures the bitmap's new size.
    view(which).bitmapChanged();
    if (fits(which)) {
        zoomToFit(which);
    }
}

void ViewPair::setup() {
    for (QScrollArea* box : boxes_) {
        box->widget()->move(0, 0);
        box->horizontalScrollBar()->setValue(0);
        box->verticalScrollBar()->setValue(0);
    }
    // Hiding the right box's bars does not stop it scrolling: their values can still be set from
    // code, which is how it follows the left one.
    boxes_[1]->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    boxes_[1]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBoxResize(boxes_[0]);
}

// Copies the horizontal position only, from the sender to the other box, and does so without
// asking synchronised_. Any other sender changes nothing.
void ViewPair::ScrollBoxResize(QScrollArea* sender) {
    if (sender == boxes_[0]) {
        boxes_[1]->horizontalScrollBar()->setValue(boxes_[0]->horizontalScrollBar()->value());
    } else if (sender == boxes_[1]) {
        boxes_[0]->horizontalScrollBar()->setValue(boxes_[1]->horizontalScrollBar()->value());
    }
}

void ViewPair::SynchronizeScrollPositions() {
    if (!synchronised_()) {
        return;
    }
    // Zoom is matched before the scroll positions, since a value copied at a different zoom would
    // point at another part of the image. The anchor does not matter here, as the loop below
    // overwrites both positions.
    if (views_[1]->zoom() != views_[0]->zoom()) {
        fit_[1] = fit_[0];
        zoomView(View::Right, views_[0]->zoom(), QPoint(0, 0));
        showZoom(View::Right);
    }
    for (auto bar : {&QScrollArea::horizontalScrollBar, &QScrollArea::verticalScrollBar}) {
        QScrollBar* left = (boxes_[0]->*bar)();
        QScrollBar* right = (boxes_[1]->*bar)();
        if (right->value() != left->value()) {
            right->setValue(left->value());
        }
    }
}

double ViewPair::fitZoomOf(View which) const {
    const Bitmap32& bitmap = view(which).bitmap();
    // Measured inside the frame but including the room scroll bars take, so the result does not
    // depend on whether they are showing at the moment.
    const QSize room = box(which).contentsRect().size();
    return fitZoom(bitmap.width(), bitmap.height(), room.width(), room.height());
}

void ViewPair::zoomToFit(View which) {
    double zoom = fitZoomOf(which);
    if (synchronised_()) {
        // Both views at one zoom, small enough for the smaller box, so both show it whole.
        zoom = std::min(fitZoomOf(View::Left), fitZoomOf(View::Right));
    }
    applyZoom(which, zoom, true, QPoint(0, 0));
}

void ViewPair::zoomToActualSize(View which) {
    applyZoom(which, 1.0, false, std::nullopt);
}

void ViewPair::zoomIn(View which, std::optional<QPoint> anchor) {
    // The qualified name reaches the free function that computes the next zoom; unqualified, the
    // member of the same name would hide it.
    applyZoom(which, pyrelume::zoomIn(view(which).zoom()), false, anchor);
}

void ViewPair::zoomOut(View which, std::optional<QPoint> anchor) {
    applyZoom(which, pyrelume::zoomOut(view(which).zoom()), false, anchor);
}

void ViewPair::applyZoom(View which, double zoom, bool fit, std::optional<QPoint> anchor) {
    const bool both = synchronised_();
    for (const View target : {View::Left, View::Right}) {
        if (target != which && !both) {
            continue;
        }
        fit_[index(target)] = fit;
        // Without an anchor each box uses its own viewport's centre, as the two can differ in
        // size. A given anchor is applied to both as it is.
        zoomView(target, zoom, anchor.value_or(box(target).viewport()->rect().center()));
        showZoom(target);
    }
}

void ViewPair::showZoomBriefly(View which) {
    const bool both = synchronised_();
    for (const View target : {View::Left, View::Right}) {
        if (target == which || both) {
            ZoomBar& bar = zoomBar(target);
            bar.raise();
            bar.flash();
        }
    }
}

void ViewPair::showZoom(View which) {
    // A bar not made yet needs no update: zoomBar() gives it the current zoom when it creates it.
    if (ZoomBar* bar = bars_[index(which)]) {
        bar->showZoom(view(which).zoom(), fits(which));
    }
}

void ViewPair::zoomView(View which, double zoom, QPoint anchor) {
    ImageView& shown = view(which);
    QScrollArea& scroller = box(which);
    const double old = shown.zoom();
    if (zoom == old) {
        return;
    }
    // Both positions are worked out from the old scroll values before the zoom changes, and set
    // after it, because a scroll bar clamps a value to the range it has at that time.
    const int x = anchoredScroll(scroller.horizontalScrollBar()->value(), anchor.x(), old, zoom);
    const int y = anchoredScroll(scroller.verticalScrollBar()->value(), anchor.y(), old, zoom);
    shown.setZoom(zoom);
    scroller.horizontalScrollBar()->setValue(x);
    scroller.verticalScrollBar()->setValue(y);
}

std::optional<View> ViewPair::viewOfBox(QObject* object) const {
    for (const View which : {View::Left, View::Right}) {
        if (object == &box(which) || object == box(which).viewport()) {
            return which;
        }
    }
    return std::nullopt;
}

bool ViewPair::eventFilter(QObject* watched, QEvent* event) {
    const std::optional<View> which = viewOfBox(watched);
    if (!which) {
        return QObject::eventFilter(watched, event);
    }
    QScrollArea& scroller = box(*which);
    if (watched == &scroller) {
        switch (event->type()) {
            case QEvent::Resize:
                if (*which == View::Left) {
                    ScrollBoxResize(&scroller);
                }
                if (fits(*which)) {
                    // Zooming can show or hide scroll bars, which resizes the viewport but not the
                    // box, so this handler is not set off again by its own refit.
                    zoomToFit(*which);
                }
                if (ZoomBar* bar = bars_[index(*which)]) {
                    // Placed after the refit, when the viewport has its final geometry.
                    bar->placeIn(scroller.viewport()->geometry());
                }
                break;
            case QEvent::Enter: {
                lastHovered_ = *which;
                ZoomBar& bar = zoomBar(*which);
                bar.show();
                bar.raise();
                break;
            }
            case QEvent::Leave:
                if (ZoomBar* bar = bars_[index(*which)]) {
                    bar->hide();
                }
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (!wheel->modifiers().testFlag(Qt::ControlModifier)) {
            // Without Ctrl the event passes on, and the box scrolls as usual.
            return false;
        }
        // High-resolution wheels send fractions of a notch: zoom once per whole notch.
        int& steps = wheelSteps_[index(*which)];
        // The remainder is kept per view between events: two moves of 80 make 160, which zooms
        // once and leaves 40. A following -120 gives -80 and does not zoom yet.
        steps += wheel->angleDelta().y();
        const QPoint anchor = wheel->position().toPoint();
        for (; steps >= kWheelStep; steps -= kWheelStep) {
            zoomIn(*which, anchor);
        }
        for (; steps <= -kWheelStep; steps += kWheelStep) {
            zoomOut(*which, anchor);
        }
        // Consumed even when no whole notch was reached, so a Ctrl wheel movement never scrolls
        // the image as well.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace pyrelume
