#include "shell/view_zoom.h"

#include <gtest/gtest.h>

namespace pyrelume {
namespace {

TEST(ViewZoom, StepsGoThroughTheStopsAndStayAtTheEnds) {
    struct Case {
        double zoom, in, out;
    };
    const Case cases[] = {
        {1.0, 1.5, 2.0 / 3},         {2.0 / 3, 1.0, 0.5},
        {16.0, 16.0, 12.0},          {1.0 / 16, 1.0 / 12, 1.0 / 16},
        {0.4, 0.5, 1.0 / 3},          // a fit zoom between two stops
        {0.01, 1.0 / 16, 0.01},       // a fit of a huge frame below the smallest stop
        {1.0 + 1e-12, 1.5, 2.0 / 3},  // a fit that rounds to a stop counts as the stop
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(zoomIn(c.zoom), c.in) << c.zoom;
        EXPECT_DOUBLE_EQ(zoomOut(c.zoom), c.out) << c.zoom;
    }
}

TEST(ViewZoom, FitShowsTheWholeBitmapAndNeverEnlarges) {
    EXPECT_DOUBLE_EQ(fitZoom(2048, 2048, 734, 734), 734.0 / 2048);
    EXPECT_DOUBLE_EQ(fitZoom(4000, 3000, 734, 734), 734.0 / 4000);
    EXPECT_DOUBLE_EQ(fitZoom(3000, 4000, 734, 734), 734.0 / 4000);
    EXPECT_DOUBLE_EQ(fitZoom(100, 80, 734, 734), 1.0);
    EXPECT_DOUBLE_EQ(fitZoom(0, 0, 734, 734), 1.0);
    EXPECT_DOUBLE_EQ(fitZoom(100, 100, 0, 734), 1.0);
    // The fitted picture fills the viewport exactly, so no scroll bar appears.
    for (const int size : {2048, 3000, 4096, 16383}) {
        const double zoom = fitZoom(size, size, 734, 520);
        EXPECT_EQ(zoomedExtent(size, zoom), 520) << size;
    }
}

TEST(ViewZoom, AClickLandsOnTheSameBitmapPixelAtEveryZoom) {
    for (const double zoom : {1.0 / 16, 1.0 / 3, 0.358, 2.0 / 3, 1.0, 1.5, 3.0, 16.0}) {
        for (const int pixel : {0, 1, 7, 719, 2047}) {
            // The first and last view points inside the pixel's area.
            const double first = pixel * zoom;
            const double last = (pixel + 1) * zoom - 0.01;
            if (zoom >= 1) {
                EXPECT_EQ(bitmapCoordinate(first, zoom), pixel) << zoom << " " << pixel;
            }
            EXPECT_EQ(bitmapCoordinate(last, zoom), pixel) << zoom << " " << pixel;
        }
    }
    EXPECT_EQ(bitmapCoordinate(1199.0, 1.0), 1199) << "pixel for pixel at 100 %";
    EXPECT_EQ(zoomedExtent(2048, 1.0), 2048);
    EXPECT_EQ(zoomedExtent(1001, 1.0 / 3), 334) << "the last, partly shown pixel counts";
}

TEST(ViewZoom, AnchoredScrollKeepsThePointUnderTheCursor) {
    // Bitmap pixel 500 under the cursor at viewport x 200, scrolled by 300 at 100 %.
    EXPECT_EQ(anchoredScroll(300, 200, 1.0, 2.0), 800);
    EXPECT_EQ(anchoredScroll(800, 200, 2.0, 1.0), 300);
    EXPECT_EQ(anchoredScroll(300, 200, 1.0, 0.5), 50);
    EXPECT_EQ(anchoredScroll(0, 0, 1.0, 4.0), 0) << "the corner stays";
}

}  // namespace
}  // namespace pyrelume
