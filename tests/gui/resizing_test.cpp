/*
 * Checks how the main window lays out its band of controls and its two views at many client sizes,
 * and where the window opens on a given screen. The fixture joins a real window to a host whose
 * dialogs are answered from a script. The tests resize that window and read the widgets' geometry
 * back at once, so layout and scrolling have to be finished when the call returns. The placement
 * test builds no window: it passes screen rectangles and frame margins straight to
 * openingPlacement.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "fixture_files.h"
#include "main_window.h"
#include "scripted_dialogs_host.h"
#include "window_placement.h"

namespace pyrelume {
namespace {

class ResizingTest : public ::testing::Test {
protected:
    // The window is built from the host, and the host in turn must know the window, so the link
    // back is made here, once both exist.
    ResizingTest() { qtHost.attach(&window); }

    // The order of these members matters: qtHost keeps a reference to host, and window is built
    // from qtHost and home. Destruction runs the other way, so the window goes before what it
    // uses.
    fixtures::TempFolder home;
    ScriptedHost host{[](const std::string&) {}};
    ScriptedDialogsHost qtHost{host};
    MainWindow window{qtHost, home.path()};
};

QRect designPlace(const ControlDesign& design) {
    const ControlRect& r = design.bounds;
    return {r.left, r.top, r.width, r.height};
}

TEST_F(ResizingTest, ViewsTakeTheRoomAndControlsStayReachableAtEverySize) {
    struct Case {
        QSize client;
        bool bandScrolls;
    };
    // The first size is the design itself, 1525 x 904. The band is expected to scroll just for the
    // three sizes narrower than that.
    const Case cases[] = {
        {{1525, 904}, false}, {{1920, 1050}, false}, {{2560, 1400}, false},
        {{1366, 700}, true},  {{1100, 620}, true},   {{560, 330}, true},
    };
    window.show();
    for (const Case& c : cases) {
        window.resize(c.client);
        // A window that did not take the size would have the checks below judge another size than
        // the case names, so the test stops here.
        ASSERT_EQ(window.size(), c.client);
        const QRect client = window.rect();
        const QRect left = window.scrollBox(View::Left).geometry();
        const QRect right = window.scrollBox(View::Right).geometry();
        EXPECT_TRUE(client.contains(left) && client.contains(right)) << c.client.width();
        EXPECT_FALSE(left.intersects(right)) << c.client.width();
        EXPECT_EQ(window.bandScrollBar().isVisible(), c.bandScrolls) << c.client.width();
        // The views share the room: neither is more than a few pixels wider.
        EXPECT_LE(std::abs(left.width() - right.width()), 4) << c.client.width();
        EXPECT_GE(left.height(), 140) << c.client.width();

        // Every control lies above the views, at its designed place when the band does not
        // scroll, and within reach of the band's scroll bar when it does.
        QScrollBar& band = window.bandScrollBar();
        for (const ControlDesign& design : mainWindowControls()) {
            // The North Up dialog's controls are in their own window.
            if (design.place != ControlPlace::Band) {
                continue;
            }
            const QWidget* widget = window.control(design.name);
            EXPECT_LT(widget->geometry().bottom(), left.top()) << design.name;
            if (!c.bandScrolls) {
                EXPECT_EQ(widget->geometry(), designPlace(design)) << design.name;
                continue;
            }
            EXPECT_LT(band.geometry().bottom(), left.top());
            // The right edge is checked with the band scrolled to its end and the left edge with
            // it scrolled to its start. The check relies on scrolling to move the widget's own
            // geometry.
            band.setValue(band.maximum());
            EXPECT_LE(widget->geometry().right(), client.right()) << design.name;
            band.setValue(band.minimum());
            EXPECT_GE(widget->geometry().left(), 0) << design.name;
        }
    }
    // Coming back from 560 x 330, the views must return to their exact places, so nothing of the
    // smaller layouts may stick.
    window.resize(1525, 904);
    EXPECT_EQ(window.scrollBox(View::Left).geometry(), QRect(8, 155, 750, 740));
    EXPECT_EQ(window.scrollBox(View::Right).geometry(), QRect(764, 156, 753, 740));
}

TEST_F(ResizingTest, TheFocusedControlScrollsIntoView) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.resize(1100, 620);
    // Nothing waits between the focus change and the reading, so the band must scroll within
    // setFocus itself.
    for (const char* name : {"EditKmPix", "ButtonLoadImage", "EditYMove", "CameraBit"}) {
        window.control(name)->setFocus();
        const QRect place = window.control(name)->geometry();
        EXPECT_GE(place.left(), 0) << name;
        EXPECT_LE(place.right(), window.width()) << name;
    }
}

TEST(WindowPlacement, OpensAtItsDesignWhereItFitsAndWithinTheScreenElsewhere) {
    struct Case {
        QRect available;
        QPoint topLeft;
        QSize client;
    };
    // Left, top, right and bottom: the frame adds 8 to the client's width and 36 to its height.
    const QMargins frame(4, 32, 4, 4);
    // Where the designed size does not fit, the client is cut to the available room less the
    // frame: 1366 - 8 = 1358 and 736 - 36 = 700. Width and height are cut separately: 1525 + 8 =
    // 1533 still fits in 1536, so there just the height shrinks, to 834 - 36 = 798.
    const Case cases[] = {
        {{0, 0, 1920, 1040}, {245, 32}, {1525, 904}},
        {{0, 0, 2560, 1400}, {245, 32}, {1525, 904}},
        // A 1366 x 768 laptop with a panel of 32 pixels at the top.
        {{0, 32, 1366, 736}, {0, 32}, {1358, 700}},
        // 1920 x 1080 at 125 %: 1536 x 864 in the program's pixels.
        {{0, 0, 1536, 834}, {1, 0}, {1525, 798}},
        // A second screen to the right of the first.
        {{1920, 0, 1366, 768}, {1920, 0}, {1358, 732}},
    };
    for (const Case& c : cases) {
        const WindowPlacement place = openingPlacement(c.available, frame);
        EXPECT_EQ(place.frameTopLeft, c.topLeft) << c.available.width();
        EXPECT_EQ(place.clientSize, c.client) << c.available.width();
        EXPECT_TRUE(
            c.available.contains(QRect(place.frameTopLeft, place.clientSize.grownBy(frame))));
    }
}

}  // namespace
}  // namespace pyrelume
