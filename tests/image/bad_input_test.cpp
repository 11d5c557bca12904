// Files that are not what they claim must end in a clear error, quickly, without a crash
// and without allocating for the pixels a forged header claims.

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <functional>
#include <optional>
#include <random>

#include "codec_fixtures.h"
#include "fixture_files.h"
#include "image/errors.h"
#include "image/png_source.h"
#include "image/tiff_source.h"

namespace pyrelume {
namespace {

using Bytes = std::vector<std::uint8_t>;
using fixtures::TiffTag;

enum class Decoder { Tiff, Png };
enum class Failure { Decode, Size };

struct BadInputCase {
    const char* name;
    Decoder decoder;
    // No file at all when it gives nothing.
    std::function<std::optional<Bytes>(const fixtures::TempFolder&)> content;
    Failure failure;
    const char* reasonContains;
};

Bytes randomBytes(std::size_t count, Bytes prefix = {}) {
    std::mt19937 random(42);
    while (prefix.size() < count) {
        prefix.push_back(static_cast<std::uint8_t>(random()));
    }
    return prefix;
}

Bytes firstHalf(Bytes bytes) {
    bytes.resize(bytes.size() / 2);
    return bytes;
}

Bytes validTiff(const fixtures::TempFolder& folder) {
    fixtures::TiffFixture t;
    t.width = 64;
    t.height = 64;
    t.compression = COMPRESSION_LZW;
    t.samples = fixtures::testSamples(64 * 64, 16, 1);
    fixtures::writeTiff(folder / "valid.tif", t);
    return fixtures::readBytes(folder / "valid.tif");
}

Bytes validPng(const fixtures::TempFolder& folder) {
    fixtures::PngFixture p;
    p.width = 64;
    p.height = 64;
    p.samples = fixtures::testSamples(64 * 64, 16, 1);
    fixtures::writePng(folder / "valid.png", p);
    return fixtures::readBytes(folder / "valid.png");
}

// An uncompressed 8-bit gray TIFF of the given size whose single strip or tile holds
// only `present` of the bytes it claims.
Bytes grayTiff(std::uint32_t width, std::uint32_t height, std::size_t present,
               std::uint32_t tileSide = 0) {
    std::vector<TiffTag> tags = {
        {TIFFTAG_IMAGEWIDTH, TIFF_LONG, width},
        {TIFFTAG_IMAGELENGTH, TIFF_LONG, height},
        {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 8},
        {TIFFTAG_COMPRESSION, TIFF_SHORT, COMPRESSION_NONE},
        {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, PHOTOMETRIC_MINISBLACK},
    };
    const std::uint32_t claimed =
        tileSide != 0 ? tileSide * tileSide : static_cast<std::uint32_t>(width * height);
    std::uint16_t offsetTag = TIFFTAG_STRIPOFFSETS;
    if (tileSide != 0) {
        offsetTag = TIFFTAG_TILEOFFSETS;
        tags.insert(tags.end(), {{TIFFTAG_TILEWIDTH, TIFF_LONG, tileSide},
                                 {TIFFTAG_TILELENGTH, TIFF_LONG, tileSide},
                                 {TIFFTAG_TILEOFFSETS, TIFF_LONG, 0},
                                 {TIFFTAG_TILEBYTECOUNTS, TIFF_LONG, claimed}});
    } else {
        tags.insert(tags.end(), {{TIFFTAG_STRIPOFFSETS, TIFF_LONG, 0},
                                 {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, height},
                                 {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, claimed}});
    }
    return fixtures::handMadeTiff(tags, offsetTag, Bytes(present, 0x80));
}

const auto kNoFile = [](auto&) { return std::optional<Bytes>(); };

const BadInputCase kCases[] = {
    {"MissingTiff", Decoder::Tiff, kNoFile, Failure::Decode,
     "cannot open file: No such file or directory"},
    {"MissingPng", Decoder::Png, kNoFile, Failure::Decode,
     "cannot open file: No such file or directory"},
    {"EmptyTiff", Decoder::Tiff, [](auto&) { return Bytes{}; }, Failure::Decode, "empty"},
    {"EmptyPng", Decoder::Png, [](auto&) { return Bytes{}; }, Failure::Decode, "empty"},
    {"RandomBytesAsTiff", Decoder::Tiff, [](auto&) { return randomBytes(1000); }, Failure::Decode,
     "not a TIFF file"},
    {"RandomBytesAsPng", Decoder::Png, [](auto&) { return randomBytes(1000); }, Failure::Decode,
     "not a PNG file"},
    {"PngAsTiff", Decoder::Tiff, validPng, Failure::Decode, "not a TIFF file"},
    {"TiffAsPng", Decoder::Png, validTiff, Failure::Decode, "not a PNG file"},
    {"TiffSignatureOnly", Decoder::Tiff,
     [](auto&) {
         return Bytes{'M', 'M', 0, 42};
     },
     Failure::Decode, "not a readable TIFF file"},
    {"RandomBytesAfterTiffSignature", Decoder::Tiff,
     [](auto&) {
         return randomBytes(1000, {'I', 'I', 42, 0});
     },
     Failure::Decode, "TIFF"},
    {"RandomBytesAfterPngSignature", Decoder::Png,
     [](auto&) {
         return randomBytes(1000, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
     },
     Failure::Decode, "cannot decode PNG"},
    {"TruncatedTiff", Decoder::Tiff, [](auto& f) { return firstHalf(validTiff(f)); },
     Failure::Decode, "TIFF"},
    {"TruncatedPng", Decoder::Png, [](auto& f) { return firstHalf(validPng(f)); }, Failure::Decode,
     "truncated"},
    {"TiffStripCutShort", Decoder::Tiff, [](auto&) { return grayTiff(64, 64, 1000); },
     Failure::Decode, "cannot read image data"},
    {"TiffTileCutShort", Decoder::Tiff, [](auto&) { return grayTiff(64, 64, 100, 64); },
     Failure::Decode, "cannot read image data"},
    {"TiffWithGiantTile", Decoder::Tiff, [](auto&) { return grayTiff(16, 16, 100, 65536); },
     Failure::Decode, "tiles of 65536 x 65536"},
    {"TiffClaiming100000Squared", Decoder::Tiff,
     [](auto&) { return grayTiff(100000, 100000, 1000); }, Failure::Size, "100000 x 100000"},
    {"PngClaiming100000Squared", Decoder::Png,
     [](auto&) { return fixtures::handMadePng(100000, 100000, 8, 0, Bytes(1000, 0)); },
     Failure::Size, "100000 x 100000"},
    {"PngClaimingTwoBillionWide", Decoder::Png,
     [](auto&) { return fixtures::handMadePng(2000000000, 1, 8, 0, Bytes(1000, 0)); },
     Failure::Size, "2000000000 x 1"},
    {"PngWithTooFewRows", Decoder::Png,
     [](auto&) { return fixtures::handMadePng(16, 16, 8, 0, Bytes(17 * 8, 0)); }, Failure::Decode,
     "cannot decode PNG"},
};

const char* failureName(Failure failure) {
    return failure == Failure::Size ? "size" : "decode";
}

// Names the case in test reports instead of dumping its bytes.
void PrintTo(const BadInputCase& c, std::ostream* out) {
    *out << c.name;
}

class BadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, ThrowsAClearError) {
    const BadInputCase& c = GetParam();
    fixtures::TempFolder folder;
    const auto path = folder / "bad";
    if (const std::optional<Bytes> content = c.content(folder)) {
        fixtures::writeBytes(path, *content);
    }
    try {
        if (c.decoder == Decoder::Tiff) {
            decodeTiff(path.string());
        } else {
            decodePng(path.string());
        }
        FAIL() << "no error";
    } catch (const std::exception& e) {
        const bool decodeError = dynamic_cast<const DecodeError*>(&e) != nullptr;
        const bool sizeError = dynamic_cast<const ImageSizeError*>(&e) != nullptr;
        EXPECT_TRUE(c.failure == Failure::Decode ? decodeError : sizeError)
            << "expected a " << failureName(c.failure) << " error, got: " << e.what();
        EXPECT_NE(std::string(e.what()).find(c.reasonContains), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(AllCases, BadInput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pyrelume
