#include "image/fits_source.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "fits_library.h"
#include "image/errors.h"
#include "image/result_facts.h"
#include "source_file.h"

namespace pyrelume {
namespace {

// cfitsio keeps the details of each failure on a message stack of its own; the status text
// says enough, and clearing the stack keeps it from growing with every bad file.
[[noreturn]] void fail(const std::string& what, int status) {
    char text[FLEN_STATUS] = {};
    fitsLibrary().getErrorStatus(status, text);
    fitsLibrary().clearErrorMessages();
    throw DecodeError(what + " (" + text + ")");
}

struct FitsCloser {
    void operator()(fitsfile* fits) const {
        int status = 0;
        fitsLibrary().closeFile(fits, &status);
    }
};
using FitsHandle = std::unique_ptr<fitsfile, FitsCloser>;

// A FITS file open in cfitsio, from the disk or from a copy in memory. cfitsio keeps the
// addresses of the copy's pointer and size while the file is open, so they live on the heap
// and outlive the handle (members end in reverse order).
struct OpenFits {
    struct Copy {
        std::unique_ptr<char[]> bytes;
        void* address = nullptr;
        std::size_t size = 0;
    };
    std::unique_ptr<Copy> copy = nullptr;
    FitsHandle handle = nullptr;
};

// Every FITS file begins with the card "SIMPLE  =".
void checkSignature(const std::string& path) {
    std::uint8_t head[9] = {};
    openSourceFile(path, head, "not a FITS file");
    if (std::memcmp(head, "SIMPLE  =", sizeof head) != 0) {
        throw DecodeError("not a FITS file");
    }
}

// The disk-file variant takes the name literally: no cfitsio filename syntax, no
// decompression of whole files into memory.
FitsHandle openFits(const std::string& path) {
    fitsfile* raw = nullptr;
    int status = 0;
    fitsLibrary().openDiskFile(&raw, path.c_str(), READONLY, &status);
    FitsHandle fits(raw);
    if (status != 0) {
        fail("not a readable FITS file", status);
    }
    return fits;
}

// Files with extensions often keep only keywords in the primary HDU (NAXIS 0); the picture
// is then the first image extension. Returns the number of its HDU.
int moveToImage(fitsfile* fits) {
    for (int hdu = 1;; ++hdu) {
        int status = 0, type = 0, naxis = 0;
        if (fitsLibrary().moveToHdu(fits, hdu, &type, &status) != 0) {
            if (status == END_OF_FILE) {
                fitsLibrary().clearErrorMessages();
                throw DecodeError("the FITS file holds no image");
            }
            fail("cannot read FITS header " + std::to_string(hdu), status);
        }
        if (type != IMAGE_HDU) {
            continue;
        }
        if (fitsLibrary().getImageDimensions(fits, &naxis, &status) != 0) {
            fail("cannot read FITS header " + std::to_string(hdu), status);
        }
        if (naxis > 0) {
            return hdu;
        }
    }
}

struct Layout {
    int width = 0;
    int height = 0;
    int planes = 1;
    bool ours = false;  // written by this program
    bool bottomUp = false;
};

std::optional<std::string> keyText(fitsfile* fits, const char* name) {
    char value[FLEN_VALUE] = {};
    int status = 0;
    if (fitsLibrary().readKeyString(fits, name, value, nullptr, &status) != 0) {
        fitsLibrary().clearErrorMessages();  // a missing key is no failure
        return std::nullopt;
    }
    return value;
}

std::string axesText(const std::vector<LONGLONG>& axes) {
    std::string text;
    for (LONGLONG axis : axes) {
        text += (text.empty() ? "" : " x ") + std::to_string(axis);
    }
    return text;
}

Layout readLayout(fitsfile* fits) {
    int status = 0, naxis = 0;
    fitsLibrary().getImageDimensions(fits, &naxis, &status);
    std::vector<LONGLONG> axes(static_cast<std::size_t>(std::max(naxis, 0)));
    if (fitsLibrary().getImageSize(fits, naxis, axes.data(), &status) != 0) {
        fail("cannot read the FITS image size", status);
    }
    // cfitsio would inflate whole tiles whose size a forged header chooses.
    if (fitsLibrary().isCompressedImage(fits, &status) != 0) {
        throw DecodeError("tile-compressed FITS images are not supported");
    }
    // Axes of length 1 after the second add nothing: a 2-D picture saved as a cube of one
    // plane is still gray.
    while (axes.size() > 2 && axes.back() == 1) {
        axes.pop_back();
    }
    if (axes.size() < 2 || axes.size() > 3 || (axes.size() == 3 && axes[2] != 3)) {
        throw DecodeError("unsupported FITS layout " + axesText(axes) +
                          ": a picture is a 2-D gray image or a cube of 3 planes (red, green, "
                          "blue)");
    }
    checkImageSize(axes[0], axes[1]);
    const bool ours = keyText(fits, kCreatorKey) == kWrittenBy;
    return {static_cast<int>(axes[0]), static_cast<int>(axes[1]),
            static_cast<int>(axes.size() == 3 ? 3 : 1), ours,
            ours && keyText(fits, kRowOrderKey) == kBottomUp};
}

[[noreturn]] void throwTruncated(std::uint64_t size, std::uint64_t pixelsEnd) {
    throw DecodeError("the FITS image data is truncated: the file has " + std::to_string(size) +
                      " of " + std::to_string(pixelsEnd) + " bytes");
}

// Where the last pixel of the data unit ends in the file, and where its padding ends.
struct DataEnds {
    std::uint64_t pixels = 0;
    std::uint64_t padded = 0;
};

// cfitsio reads whole 2880-byte records, so it needs the data unit up to its padded end; but
// many writers leave out the padding after the last pixel. Returns the ends when the file
// lacks that padding and nothing else, and refuses a file that lacks pixels. Checking before the
// bitmap is allocated keeps a forged header from costing a gigabyte for pixels the file does not
// hold.
std::optional<DataEnds> missingPadding(fitsfile* fits, const Layout& layout,
                                       const std::string& path) {
    LONGLONG headerStart = 0, dataStart = 0, dataEnd = 0;
    int status = 0, bitpix = 0;
    if (fitsLibrary().getHduAddress(fits, &headerStart, &dataStart, &dataEnd, &status) != 0) {
        fail("cannot read the FITS header", status);
    }
    if (fitsLibrary().getImageType(fits, &bitpix, &status) != 0) {
        fail("cannot read the FITS data type", status);
    }
    // The layout is within the size limit: no product here overflows.
    const std::uint64_t pixelsEnd = static_cast<std::uint64_t>(dataStart) +
                                    static_cast<std::uint64_t>(layout.width) *
                                        static_cast<std::uint64_t>(layout.height) *
                                        static_cast<std::uint64_t>(layout.planes) *
                                        static_cast<std::uint64_t>(std::abs(bitpix) / 8);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size >= static_cast<std::uintmax_t>(dataEnd)) {
        return std::nullopt;
    }
    if (size < pixelsEnd) {
        throwTruncated(size, pixelsEnd);
    }
    return DataEnds{pixelsEnd, static_cast<std::uint64_t>(dataEnd)};
}

// The file read into memory up to `paddedEnd`, the missing padding zeros as FITS pads data,
// and opened there at the same HDU. It costs no more memory than the file holds. A file cut
// short since it was measured is refused as truncated, never read with zeros for pixels.
OpenFits openPadded(const std::string& path, std::uint64_t pixelsEnd, std::uint64_t paddedEnd,
                    int hdu) {
    auto copy = std::make_unique<OpenFits::Copy>();
    copy->size = static_cast<std::size_t>(paddedEnd);
    copy->bytes.reset(new char[copy->size]());
    copy->address = copy->bytes.get();
    const std::size_t headerBlock = std::min<std::size_t>(2880, copy->size);
    const FileHandle file = openSourceFile(
        path, {reinterpret_cast<std::uint8_t*>(copy->bytes.get()), headerBlock}, "not a FITS file");
    const std::size_t got = headerBlock + std::fread(copy->bytes.get() + headerBlock, 1,
                                                     copy->size - headerBlock, file.get());
    if (std::ferror(file.get())) {
        throw DecodeError("cannot read file: " + std::string(std::strerror(errno)));
    }
    if (got < pixelsEnd) {
        throwTruncated(got, pixelsEnd);
    }
    fitsfile* raw = nullptr;
    int status = 0, type = 0;
    fitsLibrary().openMemoryFile(&raw, "padded copy", READONLY, &copy->address, &copy->size, 0,
                                 nullptr, &status);
    OpenFits padded{std::move(copy), FitsHandle(raw)};
    if (status != 0 || fitsLibrary().moveToHdu(raw, hdu, &type, &status) != 0) {
        fail("not a readable FITS file", status);
    }
    return padded;
}

// Reads the image row by row as physical values (cfitsio applies BSCALE and BZERO), plane
// after plane, and hands each row to `use(plane, y, row)`. Undefined pixels read as NaN:
// those equal to BLANK in integer data, and NaN and infinities in float data. FITS fixes no
// orientation; capture programs write the top row first, so the file's first row becomes row 0,
// except in the program's own files, whose first row is the picture's bottom.
template <typename UseRow>
void forEachRow(fitsfile* fits, const Layout& layout, UseRow&& use) {
    std::vector<double> row(static_cast<std::size_t>(layout.width));
    double undefined = std::numeric_limits<double>::quiet_NaN();
    LONGLONG first = 1;
    for (int plane = 0; plane < layout.planes; ++plane) {
        for (int y = 0; y < layout.height; ++y, first += layout.width) {
            int status = 0, anyUndefined = 0;  // cfitsio writes it, asked or not
            if (fitsLibrary().readImage(fits, TDOUBLE, first, layout.width, &undefined, row.data(),
                                        &anyUndefined, &status) != 0) {
                fail("cannot read image data of row " + std::to_string(y), status);
            }
            use(plane, layout.bottomUp ? layout.height - 1 - y : y, std::span<const double>(row));
        }
    }
}

// How a physical value becomes a channel value of 0..fullScale: 255 for the 8-bit views,
// 65535 for work at full depth.
struct SampleMapping {
    int bits = 0;  // 8 or 16 for integer data taken as is, 0 to scale from low to high
    double low = 0;
    double high = 0;
    bool unitRange = false;  // float samples of 0 to 1, rounded to the nearest level

    std::uint32_t operator()(double value, std::uint32_t fullScale) const {
        if (std::isnan(value)) {
            return 0;
        }
        if (unitRange) {
            return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * fullScale));
        }
        if (bits == 8) {
            return static_cast<std::uint32_t>(std::clamp(value, 0.0, 255.0)) * (fullScale / 255);
        }
        if (bits == 16) {
            return static_cast<std::uint32_t>(std::clamp(value, 0.0, 65535.0)) * fullScale / 65535;
        }
        // Truncated like the 16-bit rule, so only the maximum reaches full scale. A flat
        // image divides 0 by 0 and gives 0.
        const double t = (value - low) / (high - low);
        if (!(t > 0)) {
            return 0;
        }
        return t >= 1 ? fullScale : static_cast<std::uint32_t>(t * fullScale);
    }
};

// Integer data of 8 or 16 bits keeps its values, as a TIFF sample of that size would;
// signed data without an offset then shows its negative values as black. Everything else
// (floats, 32- and 64-bit integers, scaled data) has no fixed range and is stretched from
// the minimum to the maximum of its defined pixels, over all planes at once so colours keep their
// balance; only the program's own float results say their range, 0 to 1.
SampleMapping sampleMapping(fitsfile* fits, const Layout& layout) {
    int status = 0, type = 0;
    if (fitsLibrary().getImageEquivalentType(fits, &type, &status) != 0) {
        fail("cannot read the FITS data type", status);
    }
    if (type == BYTE_IMG || type == SBYTE_IMG) {
        return {8};
    }
    if (type == SHORT_IMG || type == USHORT_IMG) {
        return {16};
    }
    if (layout.ours && type == FLOAT_IMG) {  // the program's own float results
        return {.unitRange = true};
    }
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    forEachRow(fits, layout, [&](int, int, std::span<const double> row) {
        for (double value : row) {
            if (!std::isnan(value)) {
                low = std::min(low, value);
                high = std::max(high, value);
            }
        }
    });
    return {0, low, high};  // when every pixel is undefined, none is ever scaled
}

// Opens the file at its first image and hands its layout and mapping to `decode`, with a
// function that calls use(plane, y, x, value) for every pixel mapped to 0..fullScale.
template <typename Decode>
auto withFitsImage(const std::string& path, std::uint32_t fullScale, Decode&& decode) {
    checkSignature(path);
    OpenFits file{nullptr, openFits(path)};
    const int hdu = moveToImage(file.handle.get());
    const Layout layout = readLayout(file.handle.get());
    if (const std::optional<DataEnds> ends = missingPadding(file.handle.get(), layout, path)) {
        file = openPadded(path, ends->pixels, ends->padded, hdu);
    }
    fitsfile* fits = file.handle.get();
    const SampleMapping mapping = sampleMapping(fits, layout);
    const auto forEachPixel = [&](auto&& use) {
        forEachRow(fits, layout, [&](int plane, int y, std::span<const double> row) {
            for (std::size_t x = 0; x < row.size(); ++x) {
                use(plane, y, x, mapping(row[x], fullScale));
            }
        });
    };
    return decode(layout, mapping, forEachPixel);
}

}  // namespace

Bitmap32 decodeFits(const std::string& path) {
    return withFitsImage(
        path, 255, [](const Layout& layout, const SampleMapping&, auto&& forEachPixel) {
            if (layout.planes == 1) {
                // Gray is kept one byte a pixel; every pixel is visited.
                Bitmap32 image = Bitmap32::gray(layout.width, layout.height, alphaOf(kOpaqueBlack));
                if (!image.empty()) {
                    std::uint8_t* row = nullptr;  // taken once a row: a write access has a cost
                    forEachPixel([&](int, int y, std::size_t x, std::uint32_t value) {
                        row = x == 0 ? image.grayRow(y) : row;
                        row[x] = static_cast<std::uint8_t>(value);
                    });
                }
                return image;
            }
            Bitmap32 image(layout.width, layout.height, kOpaqueBlack);
            if (!image.empty()) {
                Color32* row = nullptr;
                forEachPixel([&](int plane, int y, std::size_t x, std::uint32_t value) {
                    // The planes of a cube set one channel each.
                    row = x == 0 ? image.row(y) : row;
                    row[x] |= value * (0x010000u >> (8 * plane));
                });
            }
            return image;
        });
}

Image16 decodeFits16(const std::string& path) {
    return withFitsImage(
        path, 65535, [](const Layout& layout, const SampleMapping& mapping, auto&& forEachPixel) {
            Image16 image(layout.width, layout.height, layout.planes);
            image.setSourceBits(mapping.bits == 8 ? 8 : 16);
            if (!image.empty()) {
                forEachPixel([&](int plane, int y, std::size_t x, std::uint32_t value) {
                    image.row(y)[x * static_cast<std::size_t>(layout.planes) + plane] =
                        static_cast<std::uint16_t>(value);
                });
            }
            return image;
        });
}

std::map<std::string, std::string> readFitsKeywords(const std::string& path,
                                                    std::initializer_list<const char*> names) {
    checkSignature(path);
    const FitsHandle handle = openFits(path);
    fitsfile* fits = handle.get();
    moveToImage(fits);
    std::map<std::string, std::string> values;
    for (const char* name : names) {
        if (std::optional<std::string> value = keyText(fits, name)) {
            values[name] = *value;
        }
    }
    return values;
}

}  // namespace pyrelume
