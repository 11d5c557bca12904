#include "image/picture_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "image/bitmap32.h"
#include "image/image16.h"

namespace pyrelume {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Every byte of a block can be written and read back, up to its last, on both sides of the
// size from which blocks are mapped on their own and of the huge pages they are rounded to.
TEST(PictureMemory, BlocksOfEverySizeHoldAllTheirBytes) {
    for (const std::size_t bytes :
         {std::size_t{1}, 2 * kMiB - 1, 4 * kMiB - 1, 4 * kMiB, 4 * kMiB + 1, 9 * kMiB + 3}) {
        SCOPED_TRACE(bytes);
        // Two at once, so a block reaching into its neighbour would show.
        auto* first = static_cast<std::uint8_t*>(allocatePictureBytes(bytes));
        auto* second = static_cast<std::uint8_t*>(allocatePictureBytes(bytes));
        for (std::size_t i = 0; i < bytes; ++i) {
            first[i] = static_cast<std::uint8_t>(i * 7);
            second[i] = static_cast<std::uint8_t>(i * 7 + 1);
        }
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            wrong += first[i] != static_cast<std::uint8_t>(i * 7) ||
                     second[i] != static_cast<std::uint8_t>(i * 7 + 1);
        }
        EXPECT_EQ(wrong, 0u);
        freePictureBytes(first, bytes);
        freePictureBytes(second, bytes);
    }
}

TEST(PictureMemory, ContainersAndPicturesGrowAndCopyInIt) {
    std::vector<std::uint16_t, PictureAllocator<std::uint16_t>> samples;
    for (std::uint32_t i = 0; i < 5 * kMiB; ++i) {  // grows through small and mapped blocks
        samples.push_back(static_cast<std::uint16_t>(i));
    }
    const auto copy = samples;
    EXPECT_EQ(copy, samples);
    EXPECT_EQ(copy.back(), static_cast<std::uint16_t>(5 * kMiB - 1));

    Image16 image(2048, 1024, 3, 4321);
    Image16 same = image;
    EXPECT_EQ(same, image);
    same.row(1023)[3 * 2047 + 2] = 1;
    EXPECT_NE(same, image);

    Bitmap32 gray = Bitmap32::gray(2048, 2048, 255);
    std::fill_n(gray.grayRow(0), 2048 * 2048, std::uint8_t{9});
    EXPECT_EQ(gray.pixel(2047, 2047), 0xFF090909u);
}

}  // namespace
}  // namespace pyrelume
