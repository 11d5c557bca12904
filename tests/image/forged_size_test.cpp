// A tiny file whose header claims a huge image must be refused before the pixels are
// allocated: each case decodes in a child process whose peak memory is measured.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "codec_fixtures.h"
#include "fixture_files.h"
#include "image/errors.h"
#include "image/png_source.h"
#include "image/tiff_source.h"

namespace pyrelume {
namespace {

using Bytes = std::vector<std::uint8_t>;
using fixtures::TiffTag;

// The strip size 512000000 in kCases is this side squared times 2 bytes, so it must be changed
// along with it.
constexpr std::uint32_t kSide = 16000;  // 16-bit gray: 512 MB of samples, 1 GiB as a Bitmap32

// A 16-bit gray TIFF of kSide x kSide in one strip that claims `claimedBytes` of data compressed
// with `compression`, of which the file holds 64.
Bytes forgedTiff(std::uint16_t compression, std::uint32_t claimedBytes) {
    // Tags stand in ascending order, as a TIFF directory requires. Samples per pixel is left out
    // and defaults to 1.
    return fixtures::handMadeTiff({{TIFFTAG_IMAGEWIDTH, TIFF_LONG, kSide},
                                   {TIFFTAG_IMAGELENGTH, TIFF_LONG, kSide},
                                   {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 16},
                                   {TIFFTAG_COMPRESSION, TIFF_SHORT, compression},
                                   {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, PHOTOMETRIC_MINISBLACK},
                                   {TIFFTAG_STRIPOFFSETS, TIFF_LONG, 0},
                                   {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, kSide},
                                   {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, claimedBytes}},
                                  TIFFTAG_STRIPOFFSETS, Bytes(64, 0));
}

struct ForgedCase {
    const char* name;
    // Called inside the test, so the bytes are built when the case runs.
    std::function<Bytes()> content;
    std::function<void(const std::string& path)> decode;
};

void PrintTo(const ForgedCase& c, std::ostream* out) {
    *out << c.name;
}

// The four wrappers drop the picture: only whether and how the decoder throws counts.
const auto kTiff8 = [](const std::string& path) { decodeTiff(path); };
const auto kTiff16 = [](const std::string& path) { decodeTiff16(path); };
const auto kPng8 = [](const std::string& path) { decodePng(path); };
const auto kPng16 = [](const std::string& path) { decodePng16(path); };

const Bytes kBigPng = fixtures::handMadePng(kSide, kSide, 16, 0, Bytes(1000, 0));

// The uncompressed cases lie in two ways: a strip size that fits the picture but not the file, and
// one that fits the file but not the picture. The compressed ones need a bound on expansion:
// PackBits makes at most 128 bytes out of 2, so 64 bytes give 4096 at best, far from 512000000.
const ForgedCase kCases[] = {
    {"UncompressedStripsClaimingTheImage", [] { return forgedTiff(COMPRESSION_NONE, 512000000); },
     kTiff8},
    {"UncompressedStripsClaimingTheImageAtFullDepth",
     [] { return forgedTiff(COMPRESSION_NONE, 512000000); }, kTiff16},
    {"UncompressedStripsTellingTheTruth", [] { return forgedTiff(COMPRESSION_NONE, 64); }, kTiff8},
    {"DeflatedStrip", [] { return forgedTiff(COMPRESSION_ADOBE_DEFLATE, 64); }, kTiff16},
    {"LzwStrip", [] { return forgedTiff(COMPRESSION_LZW, 64); }, kTiff8},
    {"PackBitsStrip", [] { return forgedTiff(COMPRESSION_PACKBITS, 64); }, kTiff16},
    {"Png", [] { return kBigPng; }, kPng8},
    {"PngAtFullDepth", [] { return kBigPng; }, kPng16},
};

class ForgedSize : public ::testing::TestWithParam<ForgedCase> {};

TEST_P(ForgedSize, IsRefusedWithoutAllocatingThePixels) {
    const ForgedCase& c = GetParam();
    fixtures::TempFolder folder;
    const std::string path = (folder / "forged").string();
    const Bytes content = c.content();
    ASSERT_LT(content.size(), 2000u);
    fixtures::writeBytes(path, content);

    // Peak memory never falls during a process's life, so each case needs a process of its own to
    // be measured apart from the others.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child reports through its exit code, as a failed expectation there would not reach
        // the parent's results.
        int status = 3;  // decoded: the file was taken
        try {
            c.decode(path);
        } catch (const DecodeError& error) {
            status = std::string(error.what()).find("too little data") != std::string::npos ? 0 : 2;
        } catch (...) {
            // A failed allocation ends up here as well, unless the decoder turns it into a
            // DecodeError.
            status = 4;
        }
        // Leaves at once, without running destructors or exit handlers, so the child neither tears
        // down the parent's folder nor carries on with the test run.
        _exit(status);
    }
    int status = 0;
    rusage usage{};
    // Gives the usage of this child alone, not a maximum over all children so far.
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    // False when a signal ended the child, in which case there is no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: another error, 3: no error, 4: not a DecodeError";
    // The limit of 100 MB leaves room for the test program but not for the 512 MB of samples.
    EXPECT_LT(usage.ru_maxrss, 100 * 1024) << "peak kilobytes";
}

INSTANTIATE_TEST_SUITE_P(TinyFiles, ForgedSize, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pyrelume
