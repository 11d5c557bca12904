// Files that are not what they claim must end in a clear error, quickly, without a crash
// and without allocating for the pixels a forged header claims.

#include <fitsio.h>
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <functional>
#include <optional>
#include <random>

#include "bmp_fixture.h"
#include "codec_fixtures.h"
#include "fits_fixture.h"
#include "fixture_files.h"
#include "image/bmp_reader.h"
#include "image/errors.h"
#include "image/fits_source.h"
#include "image/jpeg_source.h"
#include "image/jpeg_writer.h"
#include "image/png_source.h"
#include "image/tiff_source.h"
#include "special_files.h"
#include "test_images.h"

namespace pyrelume {
namespace {

using Bytes = std::vector<std::uint8_t>;
using fixtures::TiffTag;

// Names the reader that a case calls. It is chosen by hand and not by the file's signature, so
// that a reader can be given another format's bytes.
enum class Decoder { Tiff, Png, Bmp, Jpeg, Fits };
// The type of exception a case must end in: Decode stands for DecodeError and Size for
// ImageSizeError, which is expected when the claimed dimensions are too large.
enum class Failure { Decode, Size };

// One bad file and the error that it must cause. The content is a function, run inside the test
// with that test's own folder, so that a helper can let a real encoder write a file there and then
// damage its bytes.
struct BadInputCase {
    const char* name;
    Decoder decoder;
    // No file at all when it gives nothing.
    std::function<std::optional<Bytes>(const fixtures::TempFolder&)> content;
    Failure failure;
    // Searched for anywhere in the message, so a case can pin the part that matters and leave the
    // wording round it free.
    const char* reasonContains;
};

// The seed is fixed, so each run sees the same bytes. The count is the total length with the
// prefix: 1000 bytes after a prefix of 4 means 996 random ones. A prefix that already has the full
// count comes back unchanged.
Bytes randomBytes(std::size_t count, Bytes prefix = {}) {
    std::mt19937 random(42);
    while (prefix.size() < count) {
        prefix.push_back(static_cast<std::uint8_t>(random()));
    }
    return prefix;
}

// The count must not exceed the size, since resize would then pad the file with zeros instead of
// cutting it.
Bytes firstBytes(Bytes bytes, std::size_t count) {
    bytes.resize(count);
    return bytes;
}

// An odd size is rounded down.
Bytes firstHalf(const Bytes& bytes) {
    return firstBytes(bytes, bytes.size() / 2);
}

// Encodes a small LZW image into the folder and returns its bytes. The file stays there under its
// own name, apart from the path "bad" that the test writes to.
Bytes validTiff(const fixtures::TempFolder& folder) {
    fixtures::TiffFixture t;
    t.width = 64;
    t.height = 64;
    t.compression = COMPRESSION_LZW;
    t.samples = fixtures::testSamples(64 * 64, 16, 1);
    fixtures::writeTiff(folder / "valid.tif", t);
    return fixtures::readBytes(folder / "valid.tif");
}

// The PNG counterpart of validTiff. It also serves as foreign input for the other readers and as
// the good file that is read through a link in the last test.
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
    // The entries are listed in ascending order of their tags, as TIFF requires of a directory.
    // The strip and tile entries added further down have higher tags than these and keep that
    // order.
    std::vector<TiffTag> tags = {
        {TIFFTAG_IMAGEWIDTH, TIFF_LONG, width},
        {TIFFTAG_IMAGELENGTH, TIFF_LONG, height},
        {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 8},
        {TIFFTAG_COMPRESSION, TIFF_SHORT, COMPRESSION_NONE},
        {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, PHOTOMETRIC_MINISBLACK},
    };
    // The product is kept to 32 bits, the width of the tag. A tile side of 64 claims 4096 bytes,
    // while a side of 65536 wraps to 0 and 100000 x 100000 wraps to 1410065408. Those last two
    // cases expect an error that names the dimensions, not the byte count.
    const std::uint32_t claimed =
        tileSide != 0 ? tileSide * tileSide : static_cast<std::uint32_t>(width * height);
    // Tells handMadeTiff which entry is the offset of the data. That entry is listed with the
    // value 0 in both layouts.
    std::uint16_t offsetTag = TIFFTAG_STRIPOFFSETS;
    if (tileSide != 0) {
        offsetTag = TIFFTAG_TILEOFFSETS;
        tags.insert(tags.end(), {{TIFFTAG_TILEWIDTH, TIFF_LONG, tileSide},
                                 {TIFFTAG_TILELENGTH, TIFF_LONG, tileSide},
                                 {TIFFTAG_TILEOFFSETS, TIFF_LONG, 0},
                                 {TIFFTAG_TILEBYTECOUNTS, TIFF_LONG, claimed}});
    } else {
        // With as many rows per strip as the image has, the whole image is one strip.
        tags.insert(tags.end(), {{TIFFTAG_STRIPOFFSETS, TIFF_LONG, 0},
                                 {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, height},
                                 {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, claimed}});
    }
    // The data may be far shorter than claimed: the case of 64 x 64 pixels claims 4096 bytes and
    // brings 1000.
    return fixtures::handMadeTiff(tags, offsetTag, Bytes(present, 0x80));
}

// A square gray TIFF of one tile whose pixels carry 16 samples of 16 bits, 32 bytes a
// pixel, of which the file holds only a few.
Bytes wideSampleTiff(std::uint32_t side, std::uint32_t tileSide) {
    // The byte count tag agrees with the 64 bytes present, so the trouble lies in the size of a
    // decoded tile: 16384 x 16384 x 32 is 8589934592 bytes, and 4096 x 4096 x 32 is 536870912. In
    // the second case the image itself is just 16 x 16, which shows that a small image does not
    // excuse a huge tile.
    return fixtures::handMadeTiff({{TIFFTAG_IMAGEWIDTH, TIFF_LONG, side},
                                   {TIFFTAG_IMAGELENGTH, TIFF_LONG, side},
                                   {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 16},
                                   {TIFFTAG_COMPRESSION, TIFF_SHORT, COMPRESSION_NONE},
                                   {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, PHOTOMETRIC_MINISBLACK},
                                   {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 16},
                                   {TIFFTAG_TILEWIDTH, TIFF_LONG, tileSide},
                                   {TIFFTAG_TILELENGTH, TIFF_LONG, tileSide},
                                   {TIFFTAG_TILEOFFSETS, TIFF_LONG, 0},
                                   {TIFFTAG_TILEBYTECOUNTS, TIFF_LONG, 64}},
                                  TIFFTAG_TILEOFFSETS, Bytes(64, 0));
}

// Rows of 16 pixels of 8-bit gray, a ramp.
Bytes grayRows(int rows) {
    Bytes bytes(16 * static_cast<std::size_t>(rows));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The cast keeps the low byte, so the ramp wraps: index 36 gives 252 and index 37 gives 3.
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    return bytes;
}

// A 16 x 3 deflated TIFF whose strip holds `rows` rows, `damage` applied to its stream.
Bytes deflatedTiff(
    int rows, const std::function<void(Bytes&)>& damage = [](Bytes&) {}) {
    // The damage comes after deflating, so it hits the zlib stream itself: a header of 2 bytes,
    // then the deflate blocks, then a checksum of 4 bytes. Changing s[2] therefore spoils the
    // first block's type, and changing the last byte spoils the checksum. With 2 rows the stream
    // is sound but ends one row short of the 3 that the header claims.
    Bytes strip = fixtures::zlibDeflated(grayRows(rows));
    damage(strip);
    return fixtures::deflatedStripTiff(16, 3, strip);
}

// A 16 x 3 deflated TIFF whose strip claims more bytes than the file has after it.
Bytes deflatedTiffStripBeyondTheEnd() {
    // Two rows of 16 bytes deflate to far fewer than the 1000 bytes the strip claims, so the strip
    // runs past the end of the file.
    return fixtures::handMadeTiff({{TIFFTAG_IMAGEWIDTH, TIFF_LONG, 16},
                                   {TIFFTAG_IMAGELENGTH, TIFF_LONG, 3},
                                   {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 8},
                                   {TIFFTAG_COMPRESSION, TIFF_SHORT, COMPRESSION_ADOBE_DEFLATE},
                                   {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, PHOTOMETRIC_MINISBLACK},
                                   {TIFFTAG_STRIPOFFSETS, TIFF_LONG, 0},
                                   {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, 3},
                                   {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, 1000}},
                                  TIFFTAG_STRIPOFFSETS, fixtures::zlibDeflated(grayRows(2)));
}

// A 16 x 3 gray PNG of unfiltered rows, `damage` applied to the raw rows before they are
// deflated and then to the whole file. The IDAT chunk's CRC is the last 4 bytes before IEND.
Bytes damagedPng(const std::function<void(Bytes&)>& damageRows,
                 const std::function<void(Bytes&)>& damageFile) {
    // Each row is a filter byte of 0 followed by 16 samples, 17 bytes in all. Byte 17 is thus the
    // filter of the second row, and setting it to 5 goes beyond PNG's filter types, 0 to 4.
    Bytes rows;
    for (int y = 0; y < 3; ++y) {
        rows.push_back(0);
        const Bytes samples = grayRows(1);
        rows.insert(rows.end(), samples.begin(), samples.end());
    }
    // Damage done here is deflated and covered by the checksums like good data, so the reader
    // meets it when it unfilters the rows. Damage to the finished file is not covered, and so it
    // can break a CRC or cut a chunk.
    damageRows(rows);
    Bytes png = fixtures::handMadePng(16, 3, 8, 0, rows);
    damageFile(png);
    return png;
}

// The closing chunk has no data: 4 bytes of length, 4 of type and 4 of CRC.
constexpr std::size_t kIendBytes = 12;

// A 24-bit 4 x 4 BMP with one field changed.
Bytes bmp(const std::function<void(fixtures::BmpFixture&)>& change) {
    fixtures::BmpFixture b;
    b.width = 4;
    b.height = 4;
    // Four rows of 4 pixels at 3 bytes each. A row of 12 bytes is already a multiple of 4, so it
    // needs no padding.
    b.pixels.assign(4 * 12, 0x80);
    // The change runs last and can override any field, but the 48 pixel bytes stay as they are
    // unless it replaces them too. A header can thus claim a size that its data does not have.
    change(b);
    return fixtures::bmpBytes(b);
}

// Encoded by the program's own writer, so cutting it or changing its header is the one thing wrong
// with the result.
Bytes validJpeg() {
    return encodeJpeg(fixtures::randomImage(64, 64, 3));
}

// A valid JPEG whose frame header claims another size.
Bytes jpegClaiming(std::uint16_t width, std::uint16_t height) {
    Bytes jpeg = validJpeg();
    // The search starts after the two bytes of the start marker. The bound keeps i + 8, the last
    // byte written below, inside the file. A file without this marker would be returned unchanged,
    // claiming its true size.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {  // SOF0: length, precision, height, width
            // Both sizes are stored with the high byte first: 60000 is 0xEA60 and is written as
            // 0xEA, 0x60.
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    }
    return jpeg;
}

// With the default axes the header fills one block of 2880 bytes and the pixels take 64 * 64 * 2 =
// 8192, so the reader needs 11072 bytes. The truncation cases cut against that figure: keeping
// 2880 + 1000 leaves 3880, and dropping the last pixel byte leaves 11071.
Bytes validFits(const fixtures::TempFolder& folder, std::vector<long> axes = {64, 64}) {
    fixtures::FitsFixture fits;
    fits.axes = std::move(axes);
    fixtures::writeFits(folder / "valid.fits", fits);
    return fixtures::readBytes(folder / "valid.fits");
}

// The sizes are text, so that a case can put a value such as -5 into the header as it stands. The
// data is 1000 zero bytes whatever size is claimed.
Bytes fitsClaiming(const std::string& width, const std::string& height) {
    return fixtures::handMadeFits(
        {{"SIMPLE", "T"}, {"BITPIX", "16"}, {"NAXIS", "2"}, {"NAXIS1", width}, {"NAXIS2", height}},
        Bytes(1000, 0));
}

// Gives an empty optional, which makes the test write nothing, so the reader meets a path that
// does not exist.
const auto kNoFile = [](auto&) { return std::optional<Bytes>(); };

// The first field becomes part of the test's name, so it must be unique and made of letters and
// digits. A case that expects Failure::Size claims dimensions that must be refused for themselves,
// however little data follows. BmpOfMostNegativeHeight expects 2147483648 in the message: the
// magnitude of INT32_MIN does not fit in 32 signed bits, so it has to be worked out in a wider
// type.
const BadInputCase kCases[] = {
    {"MissingTiff", Decoder::Tiff, kNoFile, Failure::Decode, "No such file or directory"},
    {"MissingPng", Decoder::Png, kNoFile, Failure::Decode, "No such file or directory"},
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
         // The big-endian signature alone, without the offset of the first directory that should
         // follow it.
         return Bytes{'M', 'M', 0, 42};
     },
     Failure::Decode, "not a readable TIFF file"},
    {"RandomBytesAfterTiffSignature", Decoder::Tiff,
     [](auto&) {
         // The little-endian signature. The random bytes after it are taken for the directory's
         // offset and entries, so the expected text is kept loose.
         return randomBytes(1000, {'I', 'I', 42, 0});
     },
     Failure::Decode, "TIFF"},
    {"RandomBytesAfterPngSignature", Decoder::Png,
     [](auto&) {
         // The full signature of 8 bytes gets the file past the first check, so the failure has to
         // come from decoding the chunks.
         return randomBytes(1000, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
     },
     Failure::Decode, "cannot decode PNG"},
    {"TruncatedTiff", Decoder::Tiff, [](auto& f) { return firstHalf(validTiff(f)); },
     Failure::Decode, "TIFF"},
    {"TruncatedPng", Decoder::Png, [](auto& f) { return firstHalf(validPng(f)); }, Failure::Decode,
     "truncated"},
    // Refused before the image is allocated: the file cannot hold what the strip claims.
    {"TiffStripCutShort", Decoder::Tiff, [](auto&) { return grayTiff(64, 64, 1000); },
     Failure::Decode, "the file holds too little data for the image it claims: "},
    {"TiffTileCutShort", Decoder::Tiff, [](auto&) { return grayTiff(64, 64, 100, 64); },
     Failure::Decode, "the file holds too little data for the image it claims: "},
    // A deflated strip libdeflate cannot inflate exactly is libtiff's to read and to explain.
    {"DeflatedTiffStripShortOfItsRows", Decoder::Tiff, [](auto&) { return deflatedTiff(2); },
     Failure::Decode, "cannot read image data of row 2 (ZIPDecode"},
    {"DeflatedTiffStripOfABadBlockType", Decoder::Tiff,
     [](auto&) { return deflatedTiff(3, [](Bytes& s) { s[2] = 0xFF; }); }, Failure::Decode,
     "cannot read image data of row 0 (ZIPDecode"},
    {"DeflatedTiffStripOfABadChecksum", Decoder::Tiff,
     [](auto&) { return deflatedTiff(3, [](Bytes& s) { s.back() ^= 1; }); }, Failure::Decode,
     "cannot read image data of row"},
    {"DeflatedTiffStripBeyondTheEnd", Decoder::Tiff,
     [](auto&) { return deflatedTiffStripBeyondTheEnd(); }, Failure::Decode,
     "cannot read image data of row"},
    {"TiffWithGiantTile", Decoder::Tiff, [](auto&) { return grayTiff(16, 16, 100, 65536); },
     Failure::Decode, "tiles of 65536 x 65536"},
    // Under the fuzz target's memory limit: an 8 GiB tile buffer was allocated before reading.
    {"TiffImageSizedTileOfWideSamples", Decoder::Tiff,
     [](auto&) { return wideSampleTiff(16384, 16384); }, Failure::Decode,
     "tiles of 16384 x 16384 pixels, 8589934592 bytes each"},
    {"SmallTiffInATileOfWideSamples", Decoder::Tiff, [](auto&) { return wideSampleTiff(16, 4096); },
     Failure::Decode, "tiles of 4096 x 4096 pixels, 536870912 bytes each"},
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
    {"PngIdatOfABadCrc", Decoder::Png,
     [](auto&) {
         // The byte just before the closing chunk is the last one of the IDAT chunk's CRC.
         // Flipping one bit leaves the pixel data itself intact.
         return damagedPng([](Bytes&) {},
                           [](Bytes& png) { png[png.size() - kIendBytes - 1] ^= 1; });
     },
     Failure::Decode, "CRC error"},
    {"PngRowOfAnUnknownFilter", Decoder::Png,
     [](auto&) { return damagedPng([](Bytes& rows) { rows[17] = 5; }, [](Bytes&) {}); },
     Failure::Decode, "bad adaptive filter value"},
    {"PngCutInItsIdat", Decoder::Png,
     [](auto&) {
         // Removes the closing chunk and 8 bytes more: the CRC of the IDAT chunk and the last 4
         // bytes of its data.
         return damagedPng([](Bytes&) {},
                           [](Bytes& png) { png.resize(png.size() - kIendBytes - 8); });
     },
     Failure::Decode, "truncated"},

    {"MissingBmp", Decoder::Bmp, kNoFile, Failure::Decode, "No such file or directory"},
    {"EmptyBmp", Decoder::Bmp, [](auto&) { return Bytes{}; }, Failure::Decode, "empty"},
    {"RandomBytesAsBmp", Decoder::Bmp, [](auto&) { return randomBytes(1000); }, Failure::Decode,
     "not a BMP file"},
    {"PngAsBmp", Decoder::Bmp, validPng, Failure::Decode, "not a BMP file"},
    {"BmpSignatureOnly", Decoder::Bmp,
     [](auto&) {
         // Enough to be taken for a BMP, so the error must be about the header and not about the
         // signature.
         return Bytes{'B', 'M'};
     },
     Failure::Decode, "BMP header is truncated"},
    {"BmpHeaderCutShort", Decoder::Bmp, [](auto&) { return firstBytes(bmp([](auto&) {}), 30); },
     Failure::Decode, "BMP header is truncated"},
    {"BmpHeaderOf64Bytes", Decoder::Bmp,
     [](auto&) { return bmp([](auto& b) { b.headerSize = 64; }); }, Failure::Decode,
     "unsupported BMP header size 64"},
    {"BmpOf7Bits", Decoder::Bmp, [](auto&) { return bmp([](auto& b) { b.bitCount = 7; }); },
     Failure::Decode, "unsupported BMP bit count 7"},
    {"BmpOf0Bits", Decoder::Bmp, [](auto&) { return bmp([](auto& b) { b.bitCount = 0; }); },
     Failure::Decode, "unsupported BMP bit count 0"},
    {"Os2BmpOf32Bits", Decoder::Bmp,
     [](auto&) {
         // Both fields are needed: it is the old header of 12 bytes that rules out 32 bits here.
         // The case with the gapped mask also has 32 bits, and it gets as far as the check of its
         // masks.
         return bmp([](auto& b) {
             b.headerSize = 12;
             b.bitCount = 32;
         });
     },
     Failure::Decode, "unsupported BMP bit count 32"},
    {"Rle8Bmp", Decoder::Bmp,
     [](auto&) {
         // Compression 1 is run-length coding for 8 bits per pixel. The pixel bytes are not really
         // coded, so the refusal has to come from the header field.
         return bmp([](auto& b) {
             b.bitCount = 8;
             b.compression = 1;
         });
     },
     Failure::Decode, "compressed BMP files are not supported"},
    {"Rle4Bmp", Decoder::Bmp,
     [](auto&) {
         // Compression 2 is the run-length coding that goes with 4 bits per pixel.
         return bmp([](auto& b) {
             b.bitCount = 4;
             b.compression = 2;
         });
     },
     Failure::Decode, "compressed BMP files are not supported"},
    {"BmpOfUnknownCompression", Decoder::Bmp,
     [](auto&) { return bmp([](auto& b) { b.compression = 99; }); }, Failure::Decode,
     "unsupported BMP compression 99"},
    {"BitFieldsOf24Bits", Decoder::Bmp,
     [](auto&) {
         // Compression 3 means that the channels are given as bit masks. The masks themselves are
         // well formed, so the 24 bits left from the fixture are what must be refused.
         return bmp([](auto& b) {
             b.compression = 3;
             b.masks = {0xFF, 0xFF00, 0xFF0000};
         });
     },
     Failure::Decode, "bit fields need 16 or 32 bits per pixel"},
    {"BitFieldsWithGappedMask", Decoder::Bmp,
     [](auto&) {
         // 0xF0F0 has two runs of ones with a gap between them, while the other two masks are each
         // a single run.
         return bmp([](auto& b) {
             b.bitCount = 32;
             b.compression = 3;
             b.masks = {0xF0F0, 0xF00, 0xF};
         });
     },
     Failure::Decode, "contiguous"},
    {"BmpOfZeroWidth", Decoder::Bmp, [](auto&) { return bmp([](auto& b) { b.width = 0; }); },
     Failure::Decode, "0 x 4 hold no pixels"},
    {"BmpOfZeroHeight", Decoder::Bmp, [](auto&) { return bmp([](auto& b) { b.height = 0; }); },
     Failure::Decode, "4 x 0 hold no pixels"},
    {"BmpOfNegativeWidth", Decoder::Bmp, [](auto&) { return bmp([](auto& b) { b.width = -4; }); },
     Failure::Decode, "-4 x 4 hold no pixels"},
    {"BmpClaiming100000Squared", Decoder::Bmp,
     [](auto&) {
         // Just the header changes. The file still holds 48 bytes of pixels, and the error must
         // name the claimed size.
         return bmp([](auto& b) {
             b.width = 100000;
             b.height = 100000;
         });
     },
     Failure::Size, "100000 x 100000"},
    {"BmpOfMostNegativeHeight", Decoder::Bmp,
     [](auto&) { return bmp([](auto& b) { b.height = INT32_MIN; }); }, Failure::Size,
     "4 x 2147483648"},
    {"BmpPixelsCutShort", Decoder::Bmp, [](auto&) { return firstBytes(bmp([](auto&) {}), 100); },
     Failure::Decode, "BMP pixel data is truncated"},
    {"BmpPixelsBeyondTheEnd", Decoder::Bmp,
     [](auto&) {
         // The pixels are said to start at byte 1000, and none are written, so the offset points
         // past the end of the file.
         return bmp([](auto& b) {
             b.pixelOffset = 1000;
             b.pixels.clear();
         });
     },
     Failure::Decode, "BMP pixel data is truncated"},
    {"BmpPixelsInsideTheHeader", Decoder::Bmp,
     [](auto&) { return bmp([](auto& b) { b.pixelOffset = 20; }); }, Failure::Decode,
     "BMP pixel data offset 20 lies inside the header"},
    {"BmpColourTableCutShort", Decoder::Bmp,
     [](auto&) {
         // A table of 256 colours at 4 bytes each takes 1024 bytes. After a file header of 14
         // bytes and an info header of 40, the cut at 154 leaves 100 of them.
         return firstBytes(bmp([](auto& b) {
                               b.bitCount = 8;
                               b.colourTable.assign(1024, 0);
                           }),
                           154);
     },
     Failure::Decode, "BMP colour table is truncated"},

    {"MissingJpeg", Decoder::Jpeg, kNoFile, Failure::Decode, "No such file or directory"},
    {"EmptyJpeg", Decoder::Jpeg, [](auto&) { return Bytes{}; }, Failure::Decode, "empty"},
    {"RandomBytesAsJpeg", Decoder::Jpeg, [](auto&) { return randomBytes(1000); }, Failure::Decode,
     "not a JPEG file"},
    {"BmpAsJpeg", Decoder::Jpeg, [](auto&) { return bmp([](auto&) {}); }, Failure::Decode,
     "not a JPEG file"},
    {"RandomBytesAfterJpegSignature", Decoder::Jpeg,
     [](auto&) {
         // The start marker gets the file past the signature check, and the 998 random bytes after
         // it must fail in the decoder.
         return randomBytes(1000, {0xFF, 0xD8});
     },
     Failure::Decode, "cannot decode JPEG"},
    {"TruncatedJpeg", Decoder::Jpeg, [](auto&) { return firstHalf(validJpeg()); }, Failure::Decode,
     "cannot decode JPEG: Premature end of JPEG file"},
    {"JpegClaiming60000Squared", Decoder::Jpeg, [](auto&) { return jpegClaiming(60000, 60000); },
     Failure::Size, "60000 x 60000"},
    {"JpegOfZeroWidth", Decoder::Jpeg, [](auto&) { return jpegClaiming(0, 64); }, Failure::Decode,
     "cannot decode JPEG"},

    {"MissingFits", Decoder::Fits, kNoFile, Failure::Decode, "No such file or directory"},
    {"EmptyFits", Decoder::Fits, [](auto&) { return Bytes{}; }, Failure::Decode, "empty"},
    {"RandomBytesAsFits", Decoder::Fits, [](auto&) { return randomBytes(1000); }, Failure::Decode,
     "not a FITS file"},
    {"PngAsFits", Decoder::Fits, validPng, Failure::Decode, "not a FITS file"},
    {"RandomBytesAfterFitsSignature", Decoder::Fits,
     [](auto&) {
         // The opening of a valid first card. The 6000 bytes are more than two blocks of 2880, so
         // the header fails for what it holds and not for being short.
         return randomBytes(6000, {'S', 'I', 'M', 'P', 'L', 'E', ' ', ' ', '='});
     },
     Failure::Decode, "not a readable FITS file"},
    {"FitsHeaderCutShort", Decoder::Fits, [](auto& f) { return firstBytes(validFits(f), 1000); },
     Failure::Decode, "not a readable FITS file"},
    {"FitsDataCutShort", Decoder::Fits,
     [](auto& f) { return firstBytes(validFits(f), 2880 + 1000); }, Failure::Decode,
     "FITS image data is truncated: the file has 3880 of 11072 bytes"},
    {"FitsDataCutAtABlock", Decoder::Fits,
     [](auto& f) { return firstBytes(validFits(f), 2 * 2880); }, Failure::Decode,
     "FITS image data is truncated"},
    {"FitsWithoutItsLastPixelByte", Decoder::Fits,
     [](auto& f) { return firstBytes(validFits(f), 2880 + 64 * 64 * 2 - 1); }, Failure::Decode,
     "FITS image data is truncated: the file has 11071 of 11072 bytes"},
    {"FitsClaiming16384SquaredOverTinyData", Decoder::Fits,
     [](auto&) { return fitsClaiming("16384", "16384"); }, Failure::Decode,
     "FITS image data is truncated"},
    {"FitsClaiming100000Squared", Decoder::Fits,
     [](auto&) { return fitsClaiming("100000", "100000"); }, Failure::Size, "100000 x 100000"},
    {"FitsOfNegativeWidth", Decoder::Fits, [](auto&) { return fitsClaiming("-5", "4"); },
     Failure::Decode, "not a readable FITS file"},
    {"FitsOfOneAxis", Decoder::Fits, [](auto& f) { return validFits(f, {64}); }, Failure::Decode,
     "unsupported FITS layout 64:"},
    {"FitsCubeOfFivePlanes", Decoder::Fits,
     [](auto& f) {
         return validFits(f, {4, 4, 5});
     },
     Failure::Decode, "unsupported FITS layout 4 x 4 x 5:"},
    {"FitsOfFourAxes", Decoder::Fits,
     [](auto& f) {
         return validFits(f, {4, 4, 3, 2});
     },
     Failure::Decode, "unsupported FITS layout 4 x 4 x 3 x 2:"},
    {"FitsWithoutImage", Decoder::Fits,
     [](auto&) {
         // A valid header with no axes and no data after it: the file is readable, but there is
         // nothing in it to show.
         return fixtures::handMadeFits({{"SIMPLE", "T"}, {"BITPIX", "8"}, {"NAXIS", "0"}});
     },
     Failure::Decode, "the FITS file holds no image"},
    {"TileCompressedFits", Decoder::Fits,
     [](auto& f) {
         // Written under a name of its own and read back as bytes. The test then stores those
         // bytes as "bad", like any other content.
         fixtures::FitsFixture packed;
         packed.tileCompressed = true;
         fixtures::writeFits(f / "packed.fits", packed);
         return fixtures::readBytes(f / "packed.fits");
     },
     Failure::Decode, "tile-compressed FITS images are not supported"},
};

const char* failureName(Failure failure) {
    return failure == Failure::Size ? "size" : "decode";
}

// Names the case in test reports instead of dumping its bytes.
void PrintTo(const BadInputCase& c, std::ostream* out) {
    *out << c.name;
}

// Calls the reader and drops the picture, since what matters is the exception, which passes
// through to the caller. A new Decoder value needs a branch here: without one the call would
// return quietly and its cases would fail with "no error".
void decodeWith(Decoder decoder, const std::filesystem::path& path) {
    switch (decoder) {
        case Decoder::Tiff:
            decodeTiff(path.string());
            break;
        case Decoder::Png:
            decodePng(path.string());
            break;
        case Decoder::Bmp:
            decodeBmp(path.string());
            break;
        case Decoder::Jpeg:
            decodeJpeg(path.string());
            break;
        case Decoder::Fits:
            decodeFits(path.string());
            break;
    }
}

// The cases run under the suite name AllCases/BadInput, which leaves the name BadInput free for
// the plain test at the end.
class BadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, ThrowsAClearError) {
    const BadInputCase& c = GetParam();
    fixtures::TempFolder folder;
    // The name has no extension, so it gives the reader no hint of a format.
    const auto path = folder / "bad";
    // The content is made before the file is written, because some helpers first leave files of
    // their own in the same folder.
    if (const std::optional<Bytes> content = c.content(folder)) {
        fixtures::writeBytes(path, *content);
    }
    try {
        decodeWith(c.decoder, path);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        // The handler catches every standard exception and tells the types apart here. An
        // unexpected one, such as a failed allocation, is then reported with its message instead
        // of just ending the test.
        const bool decodeError = dynamic_cast<const DecodeError*>(&e) != nullptr;
        const bool sizeError = dynamic_cast<const ImageSizeError*>(&e) != nullptr;
        // The kind of error and its text are checked separately, so one failing run shows both.
        EXPECT_TRUE(c.failure == Failure::Decode ? decodeError : sizeError)
            << "expected a " << failureName(c.failure) << " error, got: " << e.what();
        EXPECT_NE(std::string(e.what()).find(c.reasonContains), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(AllCases, BadInput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A FIFO or a device read as a picture could keep the reader waiting for ever, or never end:
// each is named for what it is before it is opened, a folder too. A link to a file is read.
TEST(BadInput, WhatIsNoFileIsNamedAndNeverRead) {
    // Each reader is tried with each kind of special file, as each has its own entry point and
    // must refuse before it opens the path.
    for (const Decoder decoder :
         {Decoder::Tiff, Decoder::Png, Decoder::Bmp, Decoder::Jpeg, Decoder::Fits}) {
        for (const fixtures::SpecialFile kind : fixtures::kSpecialFiles) {
            SCOPED_TRACE(fixtures::specialFileWords(kind));
            fixtures::TempFolder folder;
            const auto path = folder / "frame";
            // Declared after the folder, so it is destroyed first, while the folder it was made in
            // still exists.
            const fixtures::SpecialFileAt special(kind, path);
            try {
                // A reader that opened a FIFO here would wait for a writer, so a fault may show as
                // a test that hangs and not as a failed check.
                decodeWith(decoder, path);
                ADD_FAILURE() << "no error";
            } catch (const DecodeError& e) {
                // The whole message is compared here, not just a part of it as in the cases above.
                EXPECT_EQ(e.what(), fixtures::notAFileMessage(kind, path));
            }
        }
    }
    fixtures::TempFolder folder;
    fixtures::writeBytes(folder / "frame.png", validPng(folder));
    // The check for the kind of file has to look at what the link leads to. If it judged the link
    // itself, this good picture would be refused.
    std::filesystem::create_symlink(folder / "frame.png", folder / "link.png");
    EXPECT_EQ(decodePng((folder / "link.png").string()),
              decodePng((folder / "frame.png").string()));
}

}  // namespace
}  // namespace pyrelume
