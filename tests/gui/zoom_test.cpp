/*
 * Drives zooming through the real window with key presses, Ctrl and the wheel, calls on the view
 * pair and clicks on a view. The fixture writes a synthetic sun frame and loads it through the
 * load button, so each test starts with the same picture in the window. Results are read from view
 * sizes, zoom factors, scroll bars, the form's circle and grabbed pixels. Synchronised views are
 * brought into step by a periodic tick, so a key press or a change of synchronisation is followed
 * by a short wait before the views are read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "fixture_files.h"
#include "image/atomic_file.h"
#include "image/png_writer.h"
#include "image_view.h"
#include "main_window.h"
#include "scripted_dialogs_host.h"
#include "synthetic_sun.h"
#include "view_pair.h"

namespace pyrelume {
namespace {

// A window with a sun frame loaded: 240 x 200 pixels, disk of radius 80 at (120, 100).
class ZoomTest : public ::testing::Test {
protected:
    // The window must be active before the tests send it key sequences, so the constructor waits
    // for that before it loads the frame.
    ZoomTest() {
        qtHost.attach(&window);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        const fixtures::SunScene scene{240, 200, 120, 100, 80, 5};
        fixtures::writeGrayTiff(home / "sun.tif", 240, 200, 16, fixtures::syntheticSun(scene));
        window.controls().setText("CameraBit", "12");
        // The answer has to be queued before the click, because the click opens the file dialog
        // and the script must already hold the path.
        host.queueDialog((home / "sun.tif").string());
        QTest::mouseClick(window.control("ButtonLoadImage"), Qt::LeftButton);
    }

    void press(const QKeySequence& keys) {
        QTest::keySequence(&window, keys);
        QTest::qWait(60);  // one tick of the synchronisation
    }

    void ctrlWheel(View which, QPoint at, int notches) {
        QWidget* viewport = window.scrollBox(which).viewport();
        // Qt counts one wheel notch as 120, so three notches arrive as a single event of 360. The
        // event is delivered directly, and the zoom has changed when sendEvent returns.
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }

    fixtures::TempFolder home;
    std::vector<std::string> lines;
    // The callback writes to lines, so lines is declared before host and outlives it.
    ScriptedHost host{[this](const std::string& line) { lines.push_back(line); }};
    ScriptedDialogsHost qtHost{host};
    MainWindow window{qtHost, home.path()};
};

TEST_F(ZoomTest, KeysZoomBothViewsTogetherWhileSynchronised) {
    ImageView& left = window.view(View::Left);
    ImageView& right = window.view(View::Right);
    EXPECT_EQ(left.size(), QSize(240, 200)) << "pixel for pixel at start";

    // The zoom moves in fixed steps, here 1, 1.5, 2 and 3. At 1.5 the 240 x 200 frame becomes 360
    // x 300, and at 3 it becomes 720 x 600.
    press(QKeySequence(Qt::CTRL | Qt::Key_Plus));
    EXPECT_DOUBLE_EQ(left.zoom(), 1.5);
    EXPECT_EQ(left.size(), QSize(360, 300));
    // Ctrl with the equals key must zoom in just as Ctrl with plus does: two presses lead from 1.5
    // over 2 to 3.
    press(QKeySequence(Qt::CTRL | Qt::Key_Equal));
    press(QKeySequence(Qt::CTRL | Qt::Key_Equal));
    EXPECT_DOUBLE_EQ(left.zoom(), 3.0);
    EXPECT_DOUBLE_EQ(right.zoom(), 3.0);
    EXPECT_EQ(right.size(), QSize(720, 600));
    press(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    EXPECT_DOUBLE_EQ(right.zoom(), 2.0);

    // A frame smaller than its box fits pixel for pixel: Fit never enlarges.
    press(QKeySequence(Qt::CTRL | Qt::Key_0));
    EXPECT_DOUBLE_EQ(left.zoom(), 1.0);
    EXPECT_TRUE(window.views().fits(View::Left) && window.views().fits(View::Right));
    // The zoom is 1 before and after this key, so the fit flag is the one thing that shows the
    // change.
    press(QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_FALSE(window.views().fits(View::Left));

    window.controls().setChecked("CheckBoxDesync", true);
    // Two notches in one event count as two steps, from 1 over 1.5 to 2.
    ctrlWheel(View::Right, QPoint(10, 10), 2);
    EXPECT_DOUBLE_EQ(right.zoom(), 2.0);
    EXPECT_DOUBLE_EQ(left.zoom(), 1.0) << "desynchronised views zoom alone";
    window.controls().setChecked("CheckBoxDesync", false);
    // This is twice the wait that press() uses, to let the synchronisation take effect.
    QTest::qWait(120);
    EXPECT_DOUBLE_EQ(right.zoom(), 1.0) << "synchronised again, the right view follows the left";
}

TEST_F(ZoomTest, FitShowsTheWholePictureAndFollowsTheWindow) {
    ImageView& left = window.view(View::Left);
    QScrollArea& box = window.scrollBox(View::Left);
    window.resize(560, 330);  // boxes smaller than the frame
    press(QKeySequence(Qt::CTRL | Qt::Key_0));
    EXPECT_LT(left.zoom(), 1.0);
    EXPECT_LE(left.width(), box.contentsRect().width());
    EXPECT_LE(left.height(), box.contentsRect().height());
    // The tighter direction decides the zoom, so one side must fill the box while the other may
    // leave room.
    EXPECT_TRUE(left.width() == box.contentsRect().width() ||
                left.height() == box.contentsRect().height())
        << "as large as fits";
    EXPECT_FALSE(box.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(box.verticalScrollBar()->isVisible());
    const double small = left.zoom();
    // No key is pressed after this resize: the larger zoom has to come from Fit still being in
    // force.
    window.resize(900, 480);
    EXPECT_GT(left.zoom(), small) << "Fit stays in force as the window grows";
    EXPECT_DOUBLE_EQ(window.view(View::Right).zoom(), left.zoom());
}

TEST_F(ZoomTest, CtrlWheelKeepsThePixelUnderTheCursor) {
    window.resize(560, 330);  // room to scroll at 300 %
    QScrollArea& box = window.scrollBox(View::Left);
    const QPoint cursor(100, 80);  // over bitmap pixel (100, 80) at 100 %
    ctrlWheel(View::Left, cursor, 3);
    const double zoom = window.view(View::Left).zoom();
    EXPECT_DOUBLE_EQ(zoom, 3.0);
    const QPoint scroll(box.horizontalScrollBar()->value(), box.verticalScrollBar()->value());
    // Bitmap pixel (100, 80) lies at (300, 240) at 300 %. Less the cursor's (100, 80), that leaves
    // a scroll of (200, 160).
    EXPECT_EQ(scroll, QPoint(200, 160));
    ctrlWheel(View::Left, cursor, -3);
    EXPECT_DOUBLE_EQ(window.view(View::Left).zoom(), 1.0);
    EXPECT_EQ(box.horizontalScrollBar()->value(), 0);
}

TEST_F(ZoomTest, ClicksFitTheSameLimbAtEveryZoom) {
    // Each point lies 80 pixels from the centre (120, 100): to its left, above it and to its
    // right. Three points fix a circle, so the third click completes it.
    const QPoint limb[] = {{40, 100}, {120, 20}, {200, 100}};
    for (const double zoom : {1.0, 2.0, 0.5}) {
        window.form().mouseDown(View::Left, MouseButton::Right, 0, 0, false);  // starts over
        window.views().zoomToActualSize(View::Left);
        // Walks step by step from 1 to the wanted zoom, which therefore has to be one of the
        // steps. The assertion after the loops catches a value that the steps miss.
        while (window.view(View::Left).zoom() < zoom) {
            window.views().zoomIn(View::Left, QPoint(0, 0));
        }
        while (window.view(View::Left).zoom() > zoom) {
            window.views().zoomOut(View::Left, QPoint(0, 0));
        }
        ASSERT_DOUBLE_EQ(window.view(View::Left).zoom(), zoom);
        for (const QPoint pixel : limb) {
            // The centre of the pixel's block on the screen.
            const QPoint at((pixel.x() + 0.5) * zoom, (pixel.y() + 0.5) * zoom);
            // At zoom 2, pixel 40 is clicked at 40.5 * 2 = 81. At 0.5 the result 20.25 is cut to
            // 20, which stands for pixels 40 and 41, so even limb coordinates come back exactly.
            // The click goes to the view itself, whatever part of it is scrolled into sight.
            QTest::mouseClick(&window.view(View::Left), Qt::LeftButton, Qt::NoModifier, at);
        }
        EXPECT_TRUE(window.form().state().CircleDrawn) << zoom;
        EXPECT_EQ(window.form().state().CircleRadius, 80) << zoom;
        EXPECT_EQ(window.form().state().CircleCenter.X, 120) << zoom;
    }
}

TEST_F(ZoomTest, ViewsShowTheBitmapPixelForPixelAtOneAndAsBlocksAbove) {
    ImageView& left = window.view(View::Left);
    const Bitmap32& bitmap = left.bitmap();
    // A grabbed pixel is opaque, so the bitmap's top byte is set to full alpha before the two are
    // compared.
    const auto shown = [](const Bitmap32& b, int x, int y) { return b.pixel(x, y) | 0xFF000000u; };
    QImage shot = left.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(240, 200));
    for (int y = 0; y < 200; y += 7) {
        for (int x = 0; x < 240; x += 7) {
            ASSERT_EQ(shot.pixel(x, y), shown(bitmap, x, y)) << x << "," << y;
        }
    }
    window.views().zoomIn(View::Left, QPoint(0, 0));
    window.views().zoomIn(View::Left, QPoint(0, 0));
    ASSERT_DOUBLE_EQ(left.zoom(), 2.0);
    shot = left.grab().toImage();
    // The first pixel, one with odd coordinates and the last one: (239, 199) with (1, 1) added
    // reaches (479, 399), the last pixel of the 480 x 400 view.
    for (const QPoint p : {QPoint(0, 0), QPoint(121, 99), QPoint(239, 199)}) {
        for (const QPoint inBlock : {QPoint(0, 0), QPoint(1, 1)}) {
            EXPECT_EQ(shot.pixel(p * 2 + inBlock), shown(bitmap, p.x(), p.y())) << p.x();
        }
    }
    // Below 1 a reduction: a uniform area stays its colour.
    window.views().zoomToActualSize(View::Left);
    // One step below 1 is two thirds: 240 becomes 160, and 133.3 is rounded up to 134. The pixel
    // (80, 67) then shows the area round (120, 100), the middle of the disk.
    window.views().zoomOut(View::Left, QPoint(0, 0));
    shot = left.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(160, 134));
    EXPECT_EQ(shot.pixel(80, 67), shown(bitmap, 120, 100));
}

}  // namespace
}  // namespace pyrelume
