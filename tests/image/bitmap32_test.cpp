/*
 * Exercises a bitmap that holds either Color32 pixels or gray bytes under one common alpha, and
 * whose copies share their pixels until one of them is written. The tests copy a bitmap, write
 * through one object and then read both, so a write that leaks into the other shows up. Whether an
 * object is const matters: const access to rows reads, while non-const access hands out writable
 * pixels. The gray tests also check that Color32 rows read from gray bytes follow later writes.
 */
#include "image/bitmap32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

namespace pyrelume {
namespace {

// The 40 is hexadecimal, so the gray byte is 64, whereas grayPixel(40) has the decimal byte 40.
constexpr Color32 kGray40 = 0xFF404040u;

// A 3 x 2 gray bitmap: pixel (x, y) has the byte 10 * (x + 3 * y).
Bitmap32 smallGray(std::uint8_t alpha = 0xFF) {
    Bitmap32 bitmap = Bitmap32::gray(3, 2, alpha);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            bitmap.grayRow(y)[x] = static_cast<std::uint8_t>(10 * (x + 3 * y));
        }
    }
    return bitmap;
}

Color32 grayPixel(std::uint8_t value, std::uint8_t alpha = 0xFF) {
    return color32(alpha, value, value, value);
}

TEST(Bitmap32Sharing, WritingACopyThroughAnyAccessorLeavesTheOriginalAlone) {
    using Write = void (*)(Bitmap32&);
    // Each write reaches pixel (1, 1), which is index 1 + 3 * 1 = 4 in pixels(). The colour has
    // unequal channels, so a gray copy cannot hold it as a gray byte.
    const Write writes[] = {
        [](Bitmap32& b) { b.setPixel(1, 1, 0xFF123456u); },
        [](Bitmap32& b) { b.row(1)[1] = 0xFF123456u; },
        [](Bitmap32& b) { b.pixels()[4] = 0xFF123456u; },
        [](Bitmap32& b) { b.fill(0xFF123456u); },
    };
    for (const bool gray : {false, true}) {
        for (const Write write : writes) {
            const Bitmap32 original = gray ? smallGray() : Bitmap32(3, 2, kGray40);
            Bitmap32 copy = original;
            write(copy);
            EXPECT_EQ(copy.pixel(1, 1), 0xFF123456u);
            EXPECT_EQ(original.pixel(1, 1), gray ? grayPixel(40) : kGray40);
        }
    }
}

// A cache of something made from the pixels stays right only if every way of writing them,
// shared or not, gray or colour, gives a version never seen before.
TEST(Bitmap32Sharing, EveryWriteGivesANewContentVersionAndCopiesShareTheirs) {
    using Write = void (*)(Bitmap32&);
    // The second write stores a gray pixel, which a gray bitmap can take without turning to
    // colour. The last keeps the size at 3 x 2, and must still count as a write.
    const Write writes[] = {
        [](Bitmap32& b) { b.setPixel(1, 1, 0xFF123456u); },
        [](Bitmap32& b) { b.setPixel(1, 1, grayPixel(3)); },
        [](Bitmap32& b) { b.row(1)[1] = 0xFF123456u; },
        [](Bitmap32& b) { b.pixels()[4] = 0xFF123456u; },
        [](Bitmap32& b) { b.fill(0xFF123456u); },
        [](Bitmap32& b) { b.setSize(3, 2); },
    };
    // Starts with the default version, which belongs to the empty bitmap, so a bitmap with pixels
    // may not have it.
    std::vector<Bitmap32::ContentVersion> seen = {{}};
    // Records the version as well as testing it, so a second call with the same version returns
    // false.
    const auto isNew = [&](Bitmap32::ContentVersion version) {
        const bool fresh = std::find(seen.begin(), seen.end(), version) == seen.end();
        seen.push_back(version);
        return fresh;
    };
    for (const bool gray : {false, true}) {
        for (const Write write : writes) {
            Bitmap32 original = gray ? smallGray() : Bitmap32(3, 2, kGray40);
            const Bitmap32::ContentVersion before = original.contentVersion();
            EXPECT_TRUE(isNew(before));
            // The copy must exist before either write. Writing it first separates the two, which
            // leaves the original as sole owner for the write in place.
            Bitmap32 copy = original;
            EXPECT_EQ(copy.contentVersion(), before);
            write(copy);  // shared: the copy gets pixels of its own
            EXPECT_TRUE(isNew(copy.contentVersion()));
            EXPECT_EQ(original.contentVersion(), before);
            write(original);  // alone: written in place
            EXPECT_TRUE(isNew(original.contentVersion()));
        }
    }
    Bitmap32 gray = smallGray();
    // These two run on a gray bitmap only. Each lambda has its own type, so both are converted to
    // Write to give the braced list one element type.
    for (const Write write : {Write([](Bitmap32& b) { b.grayRow(0)[0] = 1; }),
                              Write([](Bitmap32& b) { b.setGrayAlpha(0x10); })}) {
        write(gray);
        EXPECT_TRUE(isNew(gray.contentVersion()));
    }
    EXPECT_EQ(Bitmap32().contentVersion(), Bitmap32::ContentVersion{});
}

TEST(Bitmap32Sharing, AGrayCopyWrittenAsGrayStaysGrayAndApart) {
    const Bitmap32 original = smallGray();
    Bitmap32 copy = original;
    copy.grayRow(0)[0] = 99;
    // Equal channels and the bitmap's own alpha of 0xFF fit the gray form, so isGray() must stay
    // true.
    copy.setPixel(2, 1, grayPixel(7));
    EXPECT_TRUE(copy.isGray());
    EXPECT_EQ(copy.pixel(0, 0), grayPixel(99));
    EXPECT_EQ(copy.pixel(2, 1), grayPixel(7));
    EXPECT_EQ(original.pixel(0, 0), grayPixel(0));
    EXPECT_EQ(original.pixel(2, 1), grayPixel(50));

    Bitmap32 transparent = original;
    // Changes the alpha of the whole bitmap while the gray bytes stay, so (2, 1) keeps 50.
    transparent.setGrayAlpha(0x00);
    EXPECT_EQ(transparent.row(1)[2], grayPixel(50, 0x00));
    EXPECT_EQ(original.row(1)[2], grayPixel(50));
}

TEST(Bitmap32Gray, EveryReaderSeesTheColour32Pixels) {
    const Bitmap32 gray = smallGray(0x00);
    // The bitmap is const, so this is a read, and isGray() must still hold at the end. Row 1 holds
    // 30, 40 and 50.
    const Color32* row = gray.row(1);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(row[x], grayPixel(static_cast<std::uint8_t>(30 + 10 * x), 0x00));
        EXPECT_EQ(gray.pixel(x, 1), row[x]);
    }
    EXPECT_EQ(gray.pixels().size(), 6u);
    EXPECT_EQ(gray.pixels()[5], grayPixel(50, 0x00));
    EXPECT_TRUE(gray.isGray());
}

TEST(Bitmap32Gray, RowsReadBeforeAGrayWriteDoNotGoStale) {
    Bitmap32 gray = smallGray();
    // as_const selects the reading row(). Color32 values made for this read would still show 10
    // after the gray write if they were kept.
    EXPECT_EQ(std::as_const(gray).row(0)[1], grayPixel(10));
    gray.grayRow(0)[1] = 200;
    EXPECT_EQ(std::as_const(gray).row(0)[1], grayPixel(200));
}

TEST(Bitmap32Gray, APixelThatIsNotGrayOrHasAnotherAlphaMakesItColour) {
    // The first colour has unequal channels. The second is gray, but its alpha 0x80 differs from
    // the 0xFF that the other pixels share.
    for (const Color32 colour : {0xFF102030u, 0x80404040u}) {
        Bitmap32 bitmap = smallGray();
        bitmap.setPixel(0, 1, colour);
        EXPECT_FALSE(bitmap.isGray());
        EXPECT_EQ(bitmap.pixel(0, 1), colour);
        EXPECT_EQ(bitmap.pixel(2, 1), grayPixel(50));
    }
}

TEST(Bitmap32Equality, ComparesPixelsWhateverTheirKeeping) {
    Bitmap32 colour(3, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            colour.setPixel(x, y, grayPixel(static_cast<std::uint8_t>(10 * (x + 3 * y))));
        }
    }
    EXPECT_EQ(smallGray(), colour);
    EXPECT_EQ(colour, smallGray());
    // Only the alpha differs here, and after the next step only one pixel does, 51 against 50.
    EXPECT_NE(smallGray(0x00), colour);
    colour.setPixel(2, 1, grayPixel(51));
    EXPECT_NE(smallGray(), colour);
    // Both have six pixels, so the shape has to be compared too.
    EXPECT_NE(smallGray(), Bitmap32::gray(2, 3, 0xFF));
}

TEST(Bitmap32, AMovedFromBitmapIsEmpty) {
    Bitmap32 from(4, 4, kGray40);
    const Bitmap32 to = std::move(from);
    EXPECT_TRUE(from.empty());  // NOLINT(bugprone-use-after-move): the state is specified
    EXPECT_EQ(from.width(), 0);
    EXPECT_EQ(to.pixel(3, 3), kGray40);
}

// Readers on several threads may be the first to ask a shared gray bitmap for its rows.
TEST(Bitmap32Gray, ConcurrentFirstReadsAgree) {
    const Bitmap32 gray = smallGray();
    // Sized before the threads start, so each thread writes an element of its own and no lock is
    // needed.
    std::vector<const Color32*> seen(4);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        readers.emplace_back([&, i] {
            // The copy dies with the lambda, yet its row pointer is compared later. That works
            // because the copy shares its pixels with the outer bitmap, which lives on.
            const Bitmap32 copy = gray;
            seen[i] = copy.row(0);
        });
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    for (const Color32* row : seen) {
        // Equal addresses show that the readers got one shared set of rows, not merely equal
        // values.
        EXPECT_EQ(row, gray.row(0));
    }
    EXPECT_EQ(gray.row(1)[2], grayPixel(50));
}

}  // namespace
}  // namespace pyrelume
