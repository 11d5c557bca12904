#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>
#include <functional>
#include <optional>

#include "image/bitmap32.h"
#include "shell/host.h"

class QScrollArea;
class QWidget;

namespace pyrelume {

class ImageView;
class ZoomBar;

// The left and right views in their scroll boxes: their places in the window, the right box
// following the left one, and the zoom of both, which moves together while the views are
// synchronised.
class ViewPair : public QObject {
    Q_OBJECT
public:
    ViewPair(QWidget* window, const Bitmap32& left, const Bitmap32& right,
             std::function<bool()> synchronised);

    ImageView& view(View which) const;
    QScrollArea& box(View which) const;

    // The boxes for a window of `client` size whose controls end `bandShift` pixels lower
    // than designed: the design places at the design size, the room gained or lost shared
    // between the two views.
    void place(QSize client, int bandShift);
    // Shows the current bitmap of a view, refitted when the view follows its box.
    void refresh(View which);
    // Both views to the top-left corner, scrolled to the origin.
    void setup();
    void SynchronizeScrollPositions();
    void ScrollBoxResize(QScrollArea* sender);

    // Zoom commands on a view, or on both while synchronised. An anchor (viewport
    // coordinates) stays over the same bitmap point; without one, the viewport's centre does.
    void zoomToFit(View which);
    void zoomToActualSize(View which);
    void zoomIn(View which, std::optional<QPoint> anchor = {});
    void zoomOut(View which, std::optional<QPoint> anchor = {});
    // Shows the zoom bar of `which`, or of both while synchronised, for a moment.
    void showZoomBriefly(View which);
    bool fits(View which) const { return fit_[index(which)]; }
    // The view the mouse was over last: the one keyboard zooms act on while desynchronised.
    View lastHovered() const { return lastHovered_; }

signals:
    // A press at a bitmap pixel of a view.
    void mousePressed(View which, Qt::MouseButton button, QPoint pixel,
                      Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static int index(View which) { return which == View::Left ? 0 : 1; }
    QScrollArea* makeBox(QWidget* window, const char* name);
    ImageView* makeView(const char* name, const Bitmap32& bitmap, QScrollArea* box, View which);
    double fitZoomOf(View which) const;
    ZoomBar& zoomBar(View which);
    // The zoom on the bar of `which`, if it has one yet.
    void showZoom(View which);
    // Sets the zoom of `which`, or of both while synchronised, and shows it on the bars.
    void applyZoom(View which, double zoom, bool fit, std::optional<QPoint> anchor);
    void zoomView(View which, double zoom, QPoint anchor);
    std::optional<View> viewOfBox(QObject* object) const;

    std::function<bool()> synchronised_;
    QScrollArea* boxes_[2] = {};
    ImageView* views_[2] = {};
    ZoomBar* bars_[2] = {};
    bool fit_[2] = {false, false};
    int wheelSteps_[2] = {0, 0};
    View lastHovered_ = View::Left;
};

}  // namespace pyrelume
