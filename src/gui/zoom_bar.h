#pragma once

#include <QFrame>

class QLabel;
class QTimer;

namespace pyrelume {

// The zoom buttons of a view: a small bar over the view's top-right corner that shows while
// the mouse is over the view, and for a moment after a zoom from the keyboard, so that at
// rest the view shows nothing but its picture.
class ZoomBar : public QFrame {
    Q_OBJECT
public:
    explicit ZoomBar(QWidget* parent);

    // Shows the zoom as a percentage, "Fit" when the view follows its box.
    void showZoom(double zoom, bool fit);
    // Shows the bar for a moment.
    void flash();
    // Puts the bar in the top-right corner of `area` (parent coordinates).
    void placeIn(const QRect& area);

signals:
    void fitRequested();
    void actualSizeRequested();
    void zoomInRequested();
    void zoomOutRequested();

private:
    QLabel* percent_;
    QTimer* hideTimer_;
};

}  // namespace pyrelume
