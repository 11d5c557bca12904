/*
 * Puts one view, without margins, in a window of its own, and tells the view that its bitmap
 * changed before the window is shown, raised and activated.
 */
#include "viewer_window.h"

#include <QVBoxLayout>

#include "image_view.h"

namespace pyrelume {

ViewerWindow::ViewerWindow(const Bitmap32& picture, QWidget* owner)
    : QWidget(owner, Qt::Window),
      debugImage_(new ImageView(picture, ImageView::Sizing::Fixed, this)) {
    setObjectName("Form1");
    setWindowTitle("Full Image (Fit)");
    debugImage_->setObjectName("DebugImage");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(debugImage_);
    resize(1326, 863);
}

void ViewerWindow::ShowBitmap() {
    debugImage_->bitmapChanged();
    show();
    raise();
    activateWindow();
}

}  // namespace pyrelume
