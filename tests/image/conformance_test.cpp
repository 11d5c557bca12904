// The public PNG and TIFF conformance images: every valid one must load, every broken one
// must fail with a DecodeError (never a crash or a hang).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "codec_fixtures.h"
#include "image/errors.h"
#include "image/png_source.h"
#include "image/tiff_source.h"
#include "test_images.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> filesIn(const std::string& folder, const std::string& extension) {
    std::vector<fs::path> files;
    const fs::path root = fs::path(PYRELUME_SHARED_TESTDATA) / folder;
    if (fs::is_directory(root)) {
        for (const auto& entry : fs::directory_iterator(root)) {
            if (entry.path().extension().string().starts_with(extension)) {
                files.push_back(entry.path());
            }
        }
    }
    return files;
}

TEST(PngSuite, ValidFilesLoadAndBrokenOnesThrow) {
    const std::vector<fs::path> files = filesIn("pngsuite", ".png");
    if (files.empty()) {
        GTEST_SKIP() << "no shared test data";
    }
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        // The suite marks its deliberately corrupt files with a leading 'x'.
        if (name.starts_with("x")) {
            EXPECT_THROW(decodePng(file.string()), DecodeError) << name;
            continue;
        }
        try {
            EXPECT_FALSE(decodePng(file.string()).empty()) << name;
        } catch (const std::exception& e) {
            ADD_FAILURE() << name << ": " << e.what();
        }
    }
}

// basi* files hold the same pixels as their basn* twins, Adam7-interlaced.
TEST(PngSuite, InterlacedFilesMatchTheirPlainTwins) {
    const std::vector<fs::path> files = filesIn("pngsuite", ".png");
    int pairs = 0;
    for (const fs::path& interlaced : files) {
        const std::string name = interlaced.filename().string();
        if (!name.starts_with("basi")) {
            continue;
        }
        const fs::path plain = interlaced.parent_path() / ("basn" + name.substr(4));
        for (const PngGrayGamma grayGamma : {PngGrayGamma::Apply, PngGrayGamma::Skip}) {
            EXPECT_TRUE(fixtures::sameImage(decodePng(interlaced.string(), grayGamma),
                                            decodePng(plain.string(), grayGamma)))
                << name;
        }
        ++pairs;
    }
    if (pairs == 0) {
        GTEST_SKIP() << "no shared test data";
    }
}

TEST(LibtiffImages, ValidFilesLoadAndMalformedOnesFailCleanly) {
    const std::vector<fs::path> files = filesIn("tiff", ".tif");
    if (files.empty()) {
        GTEST_SKIP() << "no shared test data";
    }
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        try {
            EXPECT_FALSE(decodeTiff(file.string()).empty()) << name;
        } catch (const DecodeError& e) {
            // Only the files whose directories are deliberately broken may fail.
            EXPECT_TRUE(name.starts_with("test_ifd_loop")) << name << ": " << e.what();
        }
    }
}

}  // namespace
}  // namespace pyrelume
