/*
 * Builds a row of buttons whose clicks only emit the bar's signals, so the zooming is left to
 * whoever connects to them, and a label for the zoom they are told to show. The bar starts hidden;
 * flash() shows it and starts the timer that hides it again.
 */
#include "zoom_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace pyrelume {

ZoomBar::ZoomBar(QWidget* parent)
    : QFrame(parent), percent_(new QLabel(this)), hideTimer_(new QTimer(this)) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 2, 3, 2);
    layout->setSpacing(2);
    const auto addButton = [this, layout](const QString& text, const QString& tip,
                                          void (ZoomBar::*signal)()) {
        auto* button = new QToolButton(this);
        button->setText(text);
        button->setToolTip(tip);
        // A click must not take the keyboard focus from the widget that has it.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, signal);
        layout->addWidget(button);
    };
    addButton("Fit", "Whole picture (Ctrl+0)", &ZoomBar::fitRequested);
    addButton("1:1", "Pixel for pixel, 100 % (Ctrl+1)", &ZoomBar::actualSizeRequested);
    addButton(QString::fromUtf8("\u2212"), "Zoom out (Ctrl+-, Ctrl+wheel)",
              &ZoomBar::zoomOutRequested);
    addButton("+", "Zoom in (Ctrl++, Ctrl+wheel)", &ZoomBar::zoomInRequested);
    // Room for a long text, so that the bar keeps its width while the digits change.
    percent_->setMinimumWidth(percent_->fontMetrics().horizontalAdvance("Fit 1600 %"));
    percent_->setAlignment(Qt::AlignCenter);
    layout->addWidget(percent_);
    hideTimer_->setSingleShot(true);
    hideTimer_->setInterval(1500);
    // Stays while the mouse is over its view, as it would after coming there.
    connect(hideTimer_, &QTimer::timeout, this, [this] {
        if (!parentWidget()->underMouse()) {
            hide();
        }
    });
    hide();
}

void ZoomBar::showZoom(double zoom, bool fit) {
    // Rounds to a tenth of a percent: 0.33333 gives 333 and then "33.3 %", 1.0 gives "100 %".
    const QString percent = QString::number(std::lround(zoom * 1000) / 10.0) + " %";
    percent_->setText(fit ? "Fit " + percent : percent);
    adjustSize();
}

void ZoomBar::flash() {
    show();
    raise();
    // Starting a running timer restarts it, so repeated zooms keep the bar up.
    hideTimer_->start();
}

void ZoomBar::placeIn(const QRect& area) {
    adjustSize();
    // QRect::right() is the last column inside the area, hence the + 1; the 4s leave a gap to the
    // edges.
    move(area.right() + 1 - width() - 4, area.top() + 4);
}

}  // namespace pyrelume
