/*
 * Sets the caption label's look once, in the constructor, and turns a left-button release into
 * clicked().
 */
#include "panel.h"

#include <QMouseEvent>

namespace pyrelume {

Panel::Panel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(true);
}

void Panel::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the rectangle emits nothing, so a press can be abandoned by dragging off.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        isEnabled()) {
        emit clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

}  // namespace pyrelume
