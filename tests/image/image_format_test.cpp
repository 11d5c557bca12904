/*
 * Tests telling a picture's format from the text of its path; no file is created for it. The
 * suffix is cut out first, then matched against the known spellings or a narrower list passed by
 * the caller.
 */
#include "image/image_format.h"

#include <gtest/gtest.h>

namespace pyrelume {
namespace {

TEST(ImageFormat, ExtensionIsTakenFromTheLastDotOfTheName) {
    // A dot in a folder name does not count, so "/a.b/sun" has no extension, while a name ending
    // in a dot gives just ".". Case is kept as written.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/sun.TIF", ".TIF"}, {"/a/sun.tar.tiff", ".tiff"},
        {"/a.b/sun", ""},       {"/a/.tif", ".tif"},
        {"sun.", "."},          {"", ""},
    };
    for (const auto& [path, extension] : cases) {
        EXPECT_EQ(extensionOf(path), extension) << path;
    }
}

TEST(ImageFormat, IsToldByTheNameInAnyCaseAndOnlyAmongTheSpellingsACommandTakes) {
    const struct {
        const char* path;
        ImageFormat any;
        ImageFormat amongLoadSpellings;  // .png .tif .fit .fits
    } cases[] = {
        {"/a/sun.TIF", ImageFormat::Tiff, ImageFormat::Tiff},
        {"/a/sun.tiff", ImageFormat::Tiff, ImageFormat::Unknown},
        {"/a/sun.Fits", ImageFormat::Fits, ImageFormat::Fits},
        {"/a/sun.jpeg", ImageFormat::Jpeg, ImageFormat::Unknown},
        {"/a/sun.bmp", ImageFormat::Bmp, ImageFormat::Unknown},
        {"/a.png/sun", ImageFormat::Unknown, ImageFormat::Unknown},
        {"/a/sun.png.txt", ImageFormat::Unknown, ImageFormat::Unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(imageFormatOf(c.path), c.any) << c.path;
        // The list holds spellings, not formats: ".tiff" is Unknown here although ".tif" is
        // accepted.
        EXPECT_EQ(imageFormatOf(c.path, {".png", ".tif", ".fit", ".fits"}), c.amongLoadSpellings)
            << c.path;
    }
}

}  // namespace
}  // namespace pyrelume
