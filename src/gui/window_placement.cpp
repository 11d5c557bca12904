/*
 * Tests the designed place with the frame included and otherwise falls back to a centred window.
 */
#include "window_placement.h"

#include "shell/control_catalog.h"

namespace pyrelume {

WindowPlacement openingPlacement(const QRect& available, const QMargins& frame) {
    const QSize design(kWindowClientWidth, kWindowClientHeight);
    const QPoint designPlace(245, 32);
    const QSize frameExtra(frame.left() + frame.right(), frame.top() + frame.bottom());
    if (available.contains(QRect(designPlace, design + frameExtra))) {
        return {designPlace, design};
    }
    // The frame comes off first so that the outer window fits, not just the client area; boundedTo
    // limits width and height separately.
    const QSize client = design.boundedTo(available.size() - frameExtra);
    const QSize outer = client + frameExtra;
    const QPoint centred(available.left() + (available.width() - outer.width()) / 2,
                         available.top() + (available.height() - outer.height()) / 2);
    return {centred, client};
}

}  // namespace pyrelume
