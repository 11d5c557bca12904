// Writes the first corpus of every fuzz target, one folder a target, from our own fixture
// writers and encoders: small valid files of each layout the readers know, settings texts
// and session scripts; and dictionaries of the words scripts and settings files are made of.
// Usage: pyrelume-fuzz-seeds OUTPUT_FOLDER
#include <fitsio.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "codec_fixtures.h"
#include "fits_fixture.h"
#include "fixture_files.h"
#include "image/bmp_writer.h"
#include "image/jpeg_writer.h"
#include "image/png_writer.h"
#include "image/tiff_writer.h"
#include "jpeg_files.h"
#include "reader_fuzzing.h"
#include "ser_writer.h"
#include "session_fixtures.h"
#include "settings_input.h"
#include "shell/control_catalog.h"

namespace {

namespace fs = std::filesystem;
using namespace pyrelume;
using namespace pyrelume::fixtures;
using Bytes = std::vector<std::uint8_t>;

// Small sizes keep the seeds, and so the inputs the fuzzer derives from them, short.
constexpr int kWidth = 9;
// Nine pixels leave spare bits in packed rows: at 1 bit a row takes 2 bytes with 7 bits over, at 4
// bits 5 bytes with 4 over. smallPicture also counts on sizes this small to keep its values within
// a byte.
constexpr int kHeight = 7;

// Numbers the seeds of one target as they are added: seed-0, seed-1 and so on. Bytes, texts and
// files made by a writer share one count through next(). A second object for the same target would
// empty the folder and start at seed-0 again.
class SeedFolder {
public:
    SeedFolder(const fs::path& root, const std::string& target) : folder_(root / target) {
        // An empty start keeps seeds of an earlier run from staying behind when fewer are written
        // now. Whatever else lay in the folder goes too.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void add(const Bytes& bytes) { writeBytes(next(), bytes); }
    void add(const std::string& text) { add(Bytes(text.begin(), text.end())); }
    // For writers that want a file name.
    void addWrittenBy(const std::function<void(const fs::path&)>& write) { write(next()); }

private:
    fs::path next() { return folder_ / ("seed-" + std::to_string(count_++)); }

    fs::path folder_;
    int count_ = 0;
};

// Turns a writer that needs a file name into one that yields bytes, for files that get a leading
// byte or go to two targets. The file is read back before temp leaves scope.
Bytes writtenBy(const std::function<void(const fs::path&)>& write) {
    const TempFolder temp;
    const fs::path path = temp / "file";
    write(path);
    return readBytes(path);
}

// The first colour value rises to 8 * 28 + 6 * 3 = 242 at the last pixel, so it does not wrap.
// With translucent set, alpha falls by 30 a row, from 255 to 75 in the seventh; more than nine
// rows would wrap it.
Bitmap32 smallPicture(bool translucent) {
    Bitmap32 picture(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const auto v = static_cast<std::uint8_t>(x * 28 + y * 3);
            const auto alpha = static_cast<std::uint8_t>(translucent ? 255 - y * 30 : 255);
            picture.setPixel(x, y, color32(alpha, v, static_cast<std::uint8_t>(255 - v), 77));
        }
    }
    return picture;
}

// The samples are made at 16 bits whatever sourceBits says; that number only goes to the image.
// Their count comes from the image's own buffer, so that the copy fits it.
Image16 sixteenBitResult(int channels, int sourceBits) {
    Image16 image(kWidth, kHeight, channels);
    image.setSourceBits(sourceBits);
    const std::vector<std::uint16_t> samples = testSamples(image.samples().size(), 16, 5);
    std::copy(samples.begin(), samples.end(), image.samples().begin());
    return image;
}

std::vector<TiffFixture> tiffLayouts() {
    std::vector<TiffFixture> layouts;
    // Callers name only what sets a layout apart. Size and samples are filled in here, over
    // anything the caller gave, since the sample count and range follow from samplesPerPixel and
    // bits: three samples a pixel make 9 * 7 * 3 = 189.
    const auto add = [&](TiffFixture t) {
        t.width = kWidth;
        t.height = kHeight;
        t.samples = testSamples(std::size_t(kWidth) * kHeight * t.samplesPerPixel, t.bits, 7);
        layouts.push_back(t);
    };
    // This loop must stay first: writeAllSeeds takes the element at index 4, the 16-bit one, as
    // the batch reader's .tif seed.
    for (int bits : {1, 2, 4, 8, 16}) {
        add({.bits = bits});
    }
    add({.bits = 8, .photometric = PHOTOMETRIC_MINISWHITE});
    add({.bits = 16, .bigEndian = true});
    add({.bits = 8, .photometric = PHOTOMETRIC_RGB, .samplesPerPixel = 3});
    add({.bits = 16, .photometric = PHOTOMETRIC_RGB, .samplesPerPixel = 4});
    add({.bits = 16, .photometric = PHOTOMETRIC_RGB, .samplesPerPixel = 3, .separatePlanes = true});
    add({.bits = 8, .samplesPerPixel = 2});
    add({.bits = 16, .tiled = true});
    add({.bits = 8,
         .photometric = PHOTOMETRIC_RGB,
         .samplesPerPixel = 3,
         .separatePlanes = true,
         .tiled = true});
    // Deflated strips the program inflates itself: both byte orders, separate planes.
    add({.bits = 16,
         .bigEndian = true,
         .compression = COMPRESSION_ADOBE_DEFLATE,
         .predictor = true});
    add({.bits = 16,
         .photometric = PHOTOMETRIC_RGB,
         .samplesPerPixel = 3,
         .separatePlanes = true,
         .compression = COMPRESSION_ADOBE_DEFLATE,
         .predictor = true});
    // TIFF defines the predictor for LZW and Deflate, so PackBits goes without it. Both Deflate
    // codes are listed because files carry either one for the same kind of stream.
    for (std::uint16_t compression :
         {COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_DEFLATE, COMPRESSION_PACKBITS}) {
        add({.bits = 16, .compression = compression});
        add({.bits = 8,
             .photometric = PHOTOMETRIC_RGB,
             .samplesPerPixel = 3,
             .compression = compression,
             .predictor = compression != COMPRESSION_PACKBITS});
    }
    for (int bits : {4, 8}) {
        TiffFixture palette{.bits = bits, .photometric = PHOTOMETRIC_PALETTE};
        // TIFF stores a colour map as all reds, then greens, then blues, so the channel is the
        // outer loop. The cast wraps large values: at 4 bits the last entry is 15 * 4099 + 2 *
        // 9000 = 79485, stored as 13949.
        for (int channel = 0; channel < 3; ++channel) {
            for (int i = 0; i < (1 << bits); ++i) {
                palette.colormap.push_back(static_cast<std::uint16_t>(i * 4099 + channel * 9000));
            }
        }
        add(palette);
    }
    return layouts;
}

std::vector<PngFixture> pngLayouts() {
    std::vector<PngFixture> layouts;
    // Fills in size and samples as for TIFF, and for palette types appends three bytes for each
    // index the depth can hold: 48 at 4 bits, 768 at 8. Values past 255 wrap, so byte 7 is 7 * 37
    // = 259, kept as 3.
    const auto add = [&](PngFixture p) {
        p.width = kWidth;
        p.height = kHeight;
        p.samples =
            testSamples(std::size_t(kWidth) * kHeight * pngChannels(p.colorType), p.bitDepth, 11);
        if (p.colorType == PNG_COLOR_TYPE_PALETTE) {
            for (int i = 0; i < 3 * (1 << p.bitDepth); ++i) {
                p.palette.push_back(static_cast<std::uint8_t>(i * 37));
            }
        }
        layouts.push_back(p);
    };
    // PNG allows gray at every depth, palettes up to 8 bits, and RGB and alpha types only at 8 and
    // 16, so the three loops list different depths.
    for (int bits : {1, 2, 4, 8, 16}) {
        add({.colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = bits});
    }
    for (int bits : {1, 2, 4, 8}) {
        add({.colorType = PNG_COLOR_TYPE_PALETTE, .bitDepth = bits});
    }
    for (int type : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB_ALPHA}) {
        add({.colorType = type, .bitDepth = 8});
        add({.colorType = type, .bitDepth = 16, .interlaced = true, .gama = 45455});
    }
    // PNG stores gamma in units of 1/100000, so this file has gamma 1.0, where 45455 above is
    // about 1/2.2.
    add({.colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 16, .gama = 100000});
    add({.colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 8, .interlaced = true});
    // Rows the program unfilters itself: each filter alone, and IDAT chunks of a few bytes.
    for (int filter :
         {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH}) {
        add({.colorType = PNG_COLOR_TYPE_RGB_ALPHA, .bitDepth = 16, .filters = filter});
        add({.colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 8, .filters = filter, .idatBytes = 16});
    }
    PngFixture transparent{.colorType = PNG_COLOR_TYPE_PALETTE, .bitDepth = 4};
    // Three alpha values for sixteen palette entries: PNG allows a list shorter than the palette
    // and takes entries 3 to 15 as opaque.
    transparent.transparency = {0, 128, 255};
    add(transparent);
    return layouts;
}

// Header, table and pixel bytes are kept in step by hand. rows() gets the bytes of three pixels,
// rounded up: 1 at 1 bit, 2 at 4 bits, 6 at 16 bits, 9 at 24. Compression 3 is BMP's bit fields
// and goes with explicit masks. The height of -2 still means two rows, stored from the top down.
std::vector<BmpFixture> bmpLayouts() {
    const auto rows = [](int bytesPerRow) {
        std::vector<std::vector<std::uint8_t>> all;
        for (int y = 0; y < 2; ++y) {
            std::vector<std::uint8_t> row;
            for (int i = 0; i < bytesPerRow; ++i) {
                row.push_back(static_cast<std::uint8_t>(i * 41 + y * 7));
            }
            all.push_back(row);
        }
        return paddedRows(all);
    };
    // Colour entries take three bytes after the 12-byte header and four after the longer ones, so
    // the caller passes the size. The values wrap from i = 20 on, where 260 is kept as 4.
    const auto table = [](int entries, int entrySize) {
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < entries * entrySize; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(i * 13));
        }
        return bytes;
    };
    // Three pixels a row, two rows.
    return {
        {.bitCount = 1, .colourTable = table(2, 4), .pixels = rows(1)},
        {.bitCount = 4, .colourTable = table(16, 4), .pixels = rows(2)},
        {.bitCount = 8, .coloursUsed = 5, .colourTable = table(5, 4), .pixels = rows(3)},
        {.headerSize = 12, .bitCount = 8, .colourTable = table(256, 3), .pixels = rows(3)},
        {.headerSize = 12, .bitCount = 24, .pixels = rows(9)},
        {.bitCount = 16, .pixels = rows(6)},
        {.bitCount = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F}, .pixels = rows(6)},
        {.height = -2, .bitCount = 24, .pixels = rows(9)},
        {.bitCount = 32, .pixels = rows(12)},
        {.headerSize = 52,
         .bitCount = 32,
         .compression = 3,
         .masks = {0xFF0000, 0xFF00, 0xFF},
         .pixels = rows(12)},
        {.headerSize = 56,
         .bitCount = 32,
         .compression = 3,
         .masks = {0xFF000000, 0xFF0000, 0xFF00, 0xF},
         .pixels = rows(12)},
        {.headerSize = 124,
         .bitCount = 16,
         .compression = 3,
         .masks = {0x0F00, 0x00F0, 0x000F, 0xF000},
         .pixels = rows(6)},
    };
}

std::vector<FitsFixture> fitsLayouts() {
    std::vector<FitsFixture> layouts;
    const auto add = [&](FitsFixture f) {
        std::size_t count = 1;
        for (long axis : f.axes) {
            count *= static_cast<std::size_t>(axis);
        }
        for (std::size_t i = 0; i < count; ++i) {
            // The remainder stays within 0 to 199, which a byte image can hold. FITS marks
            // floating-point samples by a negative bitpix, and there 50.5 is taken off to bring in
            // fractions and negative values: i = 6 gives 222 % 200 = 22, or -28.5.
            f.values.push_back(static_cast<double>((i * 37) % 200) - (f.bitpix < 0 ? 50.5 : 0));
        }
        layouts.push_back(f);
    };
    for (int bitpix : {BYTE_IMG, SHORT_IMG, USHORT_IMG, LONG_IMG, FLOAT_IMG, DOUBLE_IMG}) {
        add({.bitpix = bitpix, .axes = {kWidth, kHeight}});
    }
    add({.bitpix = USHORT_IMG, .axes = {kWidth, kHeight, 3}});
    add({.bitpix = FLOAT_IMG, .axes = {kWidth, kHeight, 1}, .inExtension = true});
    return layouts;
}

// The texts differ in what a parser must cope with: CRLF line ends, keys in another case, quoted
// values, hexadecimal after 0x and $, a section given twice, a line without an equals sign and a
// section name cut off by the end of the text.
std::vector<std::string> settingsTexts() {
    return {
        "[Controls]\nCameraBit=12\nBG=5\nRadioGroup1=1\nRadioGroupPalettes=0\n"
        "RadioGroupSavings=1\nCheckBoxGaussian=1\nEditSuffix=-\nEditKmPix=\n"
        "[Settings]\nLastDir=/data/sun\n",
        "[controls]\r\ncamerabit = 0x10 \r\nBG=\"7\"\r\n\r\n[Settings]\r\nLastDir='/a b'\r\n",
        "; notes\n[Controls]\nRadioGroup1=$1F\n[Controls]\nRadioGroup1=-5\nbroken line\n[Other",
        "[Sharpen]\nCheckBoxSharpen=1\nEditSharpenLR=2:5\nEditSharpenUnsharp=1:0.5:0.1;3:0.2\n",
        "",
    };
}

std::vector<std::string> sessionScripts() {
    const std::string batch = fuzz::kSessionBatchFolder;
    // Images are picked by position, so these indices must agree with the order of kSessionImages
    // and with what writeSessionFixtures writes under each.
    const std::string sun16 = fuzz::kSessionImages[0], sun8 = fuzz::kSessionImages[1];
    const std::string png16 = fuzz::kSessionImages[2], prominence = fuzz::kSessionImages[3];
    const std::string fits = fuzz::kSessionImages[4];
    // The first script clicks at (14, 25), (30, 9) and (46, 25). As picture pixels, each is 16
    // from (30, 25), the centre of the sun of radius 17 in kScene, so the three lie on one circle
    // just inside its edge; moving that sun means moving them too. The script that sets BG to
    // -2147483648 does the opposite, with numbers at the ends of the 32-bit range and points far
    // outside the 64 x 48 picture.
    return {
        "set CameraBit 12\nset RadioGroup1 1\ndialog " + sun16 +
            "\nclick ButtonLoadImage\nprint PanelShowDynamic\nmouse ImageHigh left 14 25\n"
            "mouse ImageHigh left 30 9\nmouse ImageHigh left 46 25\nprint PanelCercle\nstate\n"
            "click ButtonCopyHighToLow\nanswer yes\nclick TColorization\ndump right out.png\n",
        "set CameraBit 8\ndialog " + sun8 + "\nclick ButtonLoadImage\ndialog " + prominence +
            "\nclick LoadProms\nclick PanelLR\nclick ButtonGammaplus\nclick ButtonStretch\n"
            "answer yes\nclick SColorization\nanswer no\nclick SNegClz\nclick CopyUndo\n"
            "set RadioGroupSavings 3\nclick ButtonJustSave\ncaption\n",
        "set CameraBit 16\nset CheckBoxGaussian 0\nset RadioGroup1 3\ndialog \"" + png16 +
            "\"\nclick ButtonLoadImage\nmouse ImageHigh left 1 1\nmouse ImageHigh left 60 2\n"
            "mouse ImageHigh left 30 45\nset EditXMove 3\nset EditYMove -2\nclick ButtonMove\n"
            "set EditKmPix 992\nmouse ImageLow left 30 20 shift\nset RadioGroupAddPlanet 1\n"
            "mouse ImageLow left 10 10 shift\nclick PanelFit\nclick PanelClearRightToBlack\n"
            "answer yes\nclick TNegClz\nset RadioGroupSavings 0\nclick ButtonJustSave\n",
        "dialog " + batch +
            "\nset RadioGroupPalettes 2\nclick PanelLoadDir\n"
            "print PanelCountColorize\ndialog cancel\nclick PanelOpenSave\ndialog .\n"
            "click PanelOpenSave\n",
        "set CameraBit 10\ndialog " + fits +
            "\nclick ButtonLoadImage\nclick PanelAutoLimb\nprint PanelCercle\nclick "
            "ButtonCopyHighToLow\n",
        "set CameraBit 12\nset CheckBoxSeamless 1\ndialog " + sun16 +
            "\nclick ButtonLoadImage\nclick PanelRoundDisk\nprint PanelLimbQuality\n"
            "click ButtonCopyHighToLow\nset EditXMove -7\nclick ButtonMove\n",
        "set CameraBit 12\nset BG -2147483648\ndialog " + sun16 +
            "\nclick ButtonLoadImage\nmouse ImageHigh left -2147483648 2147483647\n"
            "mouse ImageHigh left 0 0\nmouse ImageHigh left 2 0\nmouse ImageHigh left 0 3000000\n"
            "click ButtonCopyHighToLow\nset EditXMove 2147483647\nclick ButtonMove\n"
            "set EditKmPix 1\nmouse ImageLow left 2147483647 -5 shift\n",
        "set CheckBoxSharpen 1\nset EditSharpenLR 1.5:3\nset EditSharpenUnsharp 1:0.5:0.1;20:2\n"
        "dialog " +
            sun16 + "\nclick ButtonLoadImage\nprint EditSharpenLR\n",
        "set BG abc\nleave BG\nset EditSuffix x\ndialog " + sun16 +
            "\nclick ButtonLoadImage\nclick StartClick\nstate\ndialog \"\"\nclick ButtonLoadImage\n"
            "# comment\necho done\nprint ImageHigh\ndump viewer v.png\n",
    };
}

// A libFuzzer dictionary: words a mutation may insert whole.
void writeDictionary(const fs::path& path, const std::vector<std::string>& words) {
    // Each word is one quoted line without an entry name. Quotes and backslashes get a backslash
    // before them, and bytes outside printable ASCII become hex escapes, so a carriage return and
    // line feed are written as \x0D\x0A and do not break the line.
    std::ofstream out(path);
    for (const std::string& word : words) {
        out << '"';
        // Where char is signed, a byte such as 0xC3 would become a negative int and %02X would
        // give it eight digits; unsigned, it prints as C3.
        for (const unsigned char c : word) {
            if (c == '"' || c == '\\') {
                out << '\\' << c;
            } else if (c < 0x20 || c >= 0x7F) {
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
                out << escaped;
            } else {
                out << c;
            }
        }
        out << "\"\n";
    }
}

// The names scripts and settings files are made of, and numbers at the edges of what their
// parsers take.
constexpr const char* kScriptWords[] = {"set ",
                                        "leave ",
                                        "click ",
                                        "mouse ",
                                        "dialog ",
                                        "answer ",
                                        "print ",
                                        "caption",
                                        "state",
                                        "dump ",
                                        "echo ",
                                        "cancel",
                                        "yes",
                                        "no",
                                        "left",
                                        "right",
                                        "middle",
                                        " shift",
                                        "ImageHigh",
                                        "ImageLow",
                                        "viewer",
                                        "background",
                                        "planet",
                                        "HighLayerBitmap",
                                        "LowLayerBitmapBKPOrig",
                                        "\n",
                                        "\"\"",
                                        "2147483647",
                                        "-2147483648",
                                        "0x7FFFFFFF",
                                        "$80000000",
                                        "-1",
                                        "1000"};
constexpr const char* kSettingsWords[] = {"[Controls]", "[Settings]", "LastDir", "=",
                                          "[",          "]",          "\r\n",    "\"",
                                          "'",          "0x",         "$",       "-2147483648"};

// Appends the name of each main window control, so that a control added to the catalogue enters
// both dictionaries with no change here.
std::vector<std::string> withControlNames(std::vector<std::string> words) {
    for (const ControlDesign& control : mainWindowControls()) {
        words.push_back(control.name);
    }
    return words;
}

// writeAllSeeds derives the samples from these fields: a declaredDepth of 8 keeps them below 256,
// a greater one below 4096, and a colourId of 100 or more gives three planes, so the 5 x 3 layout
// has 45 samples a frame.
std::vector<fixtures::SerLayout> serLayouts() {
    return {{.width = 8, .height = 6, .declaredDepth = 12},
            {.width = 8,
             .height = 6,
             .declaredDepth = 12,
             .littleEndianFlag = 0,
             .bigEndianSamples = true},
            {.width = 8, .height = 6, .declaredDepth = 8},
            {.width = 8, .height = 6, .colourId = 8, .declaredDepth = 16},
            {.width = 5, .height = 3, .colourId = 101, .declaredDepth = 8}};
}

// Making the SeedFolders empties every target's folder and also creates root, which the two
// dictionaries at the end need. An exception on the way leaves the seeds written so far in place.
void writeAllSeeds(const fs::path& root) {
    SeedFolder tiff(root, "fuzz_tiff_source"), png(root, "fuzz_png_source");
    SeedFolder bmp(root, "fuzz_bmp_reader"), anyFile(root, "fuzz_image_file_reader");
    SeedFolder fits(root, "fuzz_fits_source"), settings(root, "fuzz_settings_file");
    SeedFolder session(root, "fuzz_session_script"), ser(root, "fuzz_ser_reader");

    // The batch reader's inputs: the extension's index, then the file.
    const auto addAs = [&](const char* extension, const Bytes& file) {
        // The fuzzer takes the first byte modulo the number of extensions, which leaves an index
        // below 4 unchanged: a .png seed is the byte 2, then the file. An extension outside the
        // list adds no seed.
        for (std::uint8_t i = 0; i < fuzz::kImageFileExtensions.size(); ++i) {
            if (std::string(fuzz::kImageFileExtensions[i]) == extension) {
                // The braces make a vector holding the one byte i; parentheses would make i zero
                // bytes.
                Bytes input{i};
                input.insert(input.end(), file.begin(), file.end());
                anyFile.add(input);
            }
        }
    };

    for (const TiffFixture& layout : tiffLayouts()) {
        tiff.addWrittenBy([&](const fs::path& path) { writeTiff(path, layout); });
    }
    addAs(".tif", writtenBy([&](const fs::path& path) { writeTiff(path, tiffLayouts()[4]); }));
    // The program's own results, read back as sources: deflated strips under the predictor.
    for (const Image16& result : {sixteenBitResult(1, 16), sixteenBitResult(3, 8)}) {
        tiff.add(encodeTiff16(result));
        png.add(encodePng16(result));
    }
    for (const PngFixture& layout : pngLayouts()) {
        const Bytes file = writtenBy([&](const fs::path& path) { writePng(path, layout); });
        png.add(file);
        addAs(".png", file);
    }
    for (const BmpFixture& layout : bmpLayouts()) {
        bmp.add(bmpBytes(layout));
    }
    for (bool translucent : {false, true}) {
        const Bitmap32 picture = smallPicture(translucent);
        bmp.add(encodeBmp(picture));
        png.add(encodePngByContent(picture));
        // RGBA is asked for even when every alpha is 255, so one file has an alpha channel that
        // hides nothing.
        png.add(encodePng(picture, PngChannels::Rgba));
        addAs(".bmp", encodeBmp(picture));
        addAs(".jpg", encodeJpeg(picture, 80));
    }
    const std::vector<std::uint8_t> gray(std::size_t(kWidth) * kHeight, 99);
    addAs(".jpg", plainJpeg(gray, kWidth, kHeight, JpegSamples::Gray));

    for (const FitsFixture& layout : fitsLayouts()) {
        fits.addWrittenBy([&](const fs::path& path) { writeFits(path, layout); });
    }
    // Built card by card to include scaling, where FITS takes BZERO + BSCALE * stored as the
    // value. Two bytes of 7 are stored 1799, which stands for 100 + 0.5 * 1799 = 999.5. The 2 x 2
    // picture needs 8 bytes, but FITS data fills blocks of 2880.
    fits.add(handMadeFits({{"SIMPLE", "T"},
                           {"BITPIX", "16"},
                           {"NAXIS", "2"},
                           {"NAXIS1", "2"},
                           {"NAXIS2", "2"},
                           {"BSCALE", "0.5"},
                           {"BZERO", "100"},
                           {"BLANK", "7"}},
                          Bytes(2880, 7)));

    // Videos of each kind of sample, with and without their trailer of times.
    for (const fixtures::SerLayout& layout : serLayouts()) {
        std::vector<std::vector<std::uint16_t>> frames;
        const int planes = layout.colourId >= 100 ? 3 : 1;
        for (int f = 0; f < 2; ++f) {
            std::vector<std::uint16_t> frame(std::size_t(layout.width) * layout.height * planes);
            for (std::size_t i = 0; i < frame.size(); ++i) {
                // The second frame adds 5 before the remainder, so the two differ. An 8 x 6 frame
                // reaches at most 47 * 37 + 5 = 1744, so only the 8-bit layouts wrap: i = 7 gives
                // 259 % 256 = 3.
                frame[i] = static_cast<std::uint16_t>((i * 37 + f * 5) %
                                                      (layout.declaredDepth > 8 ? 4096 : 256));
            }
            frames.push_back(frame);
        }
        // One time for each of the two frames. SER counts in steps of 100 ns, which puts them 0.1
        // s apart.
        const std::vector<std::int64_t> ticks = {638583000000000000LL, 638583000001000000LL};
        ser.addWrittenBy([&](const fs::path& path) { fixtures::writeSer(path, layout, frames); });
        ser.addWrittenBy(
            [&](const fs::path& path) { fixtures::writeSer(path, layout, frames, ticks); });
    }

    for (const std::string& text : settingsTexts()) {
        settings.add(fuzz::settingsInputBytes({"Controls", "CameraBit", "16", text}));
        settings.add(fuzz::settingsInputBytes({"Settings", "LastDir", "/home/sun", text}));
    }
    for (const std::string& script : sessionScripts()) {
        session.add(script);
    }
    std::vector<std::string> scriptWords(std::begin(kScriptWords), std::end(kScriptWords));
    scriptWords.push_back(fuzz::kSessionBatchFolder);
    // With the fixtures' names in the dictionary, a mutated script can still load files that
    // exist.
    scriptWords.insert(scriptWords.end(), fuzz::kSessionImages.begin(), fuzz::kSessionImages.end());
    writeDictionary(root / "fuzz_session_script.dict", withControlNames(scriptWords));
    // The inner braces pass a pair of iterators, not two words: a pointer into the array does not
    // convert to a string, so the vector takes its range constructor.
    writeDictionary(root / "fuzz_settings_file.dict",
                    withControlNames({std::begin(kSettingsWords), std::end(kSettingsWords)}));
}

}  // namespace

// Exits with 2 on a wrong number of arguments, before any folder is touched, and with 1 on an
// exception, the only way writeAllSeeds reports a failure.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: pyrelume-fuzz-seeds OUTPUT_FOLDER\n";
        return 2;
    }
    try {
        writeAllSeeds(argv[1]);
    } catch (const std::exception& error) {
        std::cerr << "pyrelume-fuzz-seeds: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
