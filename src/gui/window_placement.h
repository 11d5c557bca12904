#pragma once

#include <QMargins>
#include <QRect>

namespace pyrelume {

// Where the main window opens on a screen whose free area is `available`, given the frame
// the window manager adds around the client area: at its designed place and size when that
// fits, otherwise as large as fits up to the designed size, centred. The result is the frame's
// top-left corner and the client size.
struct WindowPlacement {
    QPoint frameTopLeft;
    QSize clientSize;
};
WindowPlacement openingPlacement(const QRect& available, const QMargins& frame);

}  // namespace pyrelume
