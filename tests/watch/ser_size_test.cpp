/*
 * Writes small SER files whose header and data length are set case by case, and checks that
 * serHoldsItsFrames accepts only a size matching the header's frame count.
 */
#include "watch/ser_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fixture_files.h"
#include "ser_bytes.h"

namespace pyrelume {
namespace {

TEST(SerSize, AgreesOnlyWhenTheSizeHoldsEveryFrameTheHeaderCounts) {
    struct Case {
        const char* what;
        std::uint32_t colour, width, height, depth, frames;
        std::size_t dataBytes;
        bool holds;
    };
    // Data sizes are frames times bytes per frame: 4 x 3 pixels give 12 bytes at depth 8, 24 at
    // depth 12 (two bytes a sample) and 36 for RGB. Time stamps add 8 bytes a frame.
    const Case cases[] = {
        {"mono 8-bit", 0, 4, 3, 8, 2, 2 * 12, true},
        {"mono 16-bit with time stamps", 0, 4, 3, 12, 2, 2 * 24 + 2 * 8, true},
        {"RGB 8-bit", 100, 4, 3, 8, 2, 2 * 36, true},
        {"a frame short by a byte", 0, 4, 3, 8, 2, 2 * 12 - 1, false},
        {"the count not yet written", 0, 4, 3, 8, 0, 2 * 12, false},
        {"a frame more than it counts", 0, 4, 3, 8, 2, 3 * 12, false},
        {"no depth", 0, 4, 3, 0, 2, 0, false},
    };
    fixtures::TempFolder folder;
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes =
            fixtures::serHeader(c.colour, c.width, c.height, c.depth, c.frames);
        bytes.resize(bytes.size() + c.dataBytes, 7);
        fixtures::writeBytes(folder / "v.ser", bytes);
        EXPECT_EQ(serHoldsItsFrames(folder / "v.ser"), c.holds) << c.what;
    }
    // Two bytes cannot hold a header, and the next path is never written; both must give false,
    // not throw.
    fixtures::writeBytes(folder / "short.ser", {'L', 'U'});
    EXPECT_FALSE(serHoldsItsFrames(folder / "short.ser"));
    EXPECT_FALSE(serHoldsItsFrames(folder / "missing.ser"));
}

}  // namespace
}  // namespace pyrelume
