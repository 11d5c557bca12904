#pragma once

#include <QWidget>

#include "image/bitmap32.h"

namespace pyrelume {

class ImageView;

// "Full Image (Fit)": a resizable window whose one view fills it and shows
// the picture the last "FIT" made. Closing it only hides it.
class ViewerWindow : public QWidget {
    Q_OBJECT
public:
    ViewerWindow(const Bitmap32& picture, QWidget* owner);

    ImageView& DebugImage() const { return *debugImage_; }
    // Shows the window with its new picture, in front.
    void ShowBitmap();

private:
    ImageView* debugImage_;
};

}  // namespace pyrelume
