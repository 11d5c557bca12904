/*
 * Tells an image format from a file name's extension and holds the table that ties each format to
 * its endings, decoders and writers. Lookups by name lower the extension's case first and give
 * Unknown when nothing matches. The format found leads through imageFormatEntry to its row, where
 * a null function marks an operation the table does not offer.
 */
#include "image/image_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "image/fits_source.h"
#include "image/png_source.h"
#include "image/tiff_source.h"
#include "image/writer16.h"

namespace pyrelume {

std::string extensionOf(std::string_view path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t separator = path.find_last_of('/');
    // A dot before the last slash belongs to a folder: "a.b/c" gives an empty string, while
    // "a.b/c.tar.gz" gives ".gz".
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator)) {
        return {};
    }
    return std::string(path.substr(dot));
}

namespace {

Bitmap32 readPngFrame(const std::string& path) {
    return decodePng(path);
}

// Unknown last: the entry of a name no format claims, which reads and writes nothing.
constexpr std::array<ImageFormatEntry, 6> kFormats = {{
    {ImageFormat::Tiff, "tif", {".tif", ".tiff"}, decodeTiff, decodeTiff16, writeTiff16, nullptr},
    {ImageFormat::Png, "png", {".png", ""}, readPngFrame, decodePng16, writePng16, nullptr},
    {ImageFormat::Fits,
     "fits",
     {".fits", ".fit"},
     decodeFits,
     decodeFits16,
     writeFits16,
     writeFitsFloat},
    {ImageFormat::Jpeg, "jpg", {".jpg", ".jpeg"}, nullptr, nullptr, nullptr, nullptr},
    {ImageFormat::Bmp, "bmp", {".bmp", ""}, nullptr, nullptr, nullptr, nullptr},
    {ImageFormat::Unknown, "", {"", ""}, nullptr, nullptr, nullptr, nullptr},
}};

std::string lowerExtensionOf(std::string_view path) {
    std::string extension = extensionOf(path);
    // tolower takes only unsigned char values and EOF, so a negative char must not reach it.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace

ImageFormat imageFormatOf(std::string_view path, std::initializer_list<std::string_view> endings) {
    const std::string extension = lowerExtensionOf(path);
    // The endings must be given in lower case with their dot, since only the extension is lowered.
    return std::find(endings.begin(), endings.end(), extension) != endings.end()
               ? imageFormatOf(path)
               : ImageFormat::Unknown;
}

std::span<const ImageFormatEntry> imageFormats() {
    // Leaves out the last row, so Unknown must stay there.
    return std::span(kFormats).first(kFormats.size() - 1);
}

const ImageFormatEntry& imageFormatEntry(ImageFormat format) {
    // The search result is dereferenced directly, so every format asked for needs a row in
    // kFormats.
    return *std::find_if(kFormats.begin(), kFormats.end(), [format](const ImageFormatEntry& entry) {
        return entry.format == format;
    });
}

ImageFormat imageFormatOf(std::string_view path) {
    const std::string extension = lowerExtensionOf(path);
    for (const ImageFormatEntry& entry : imageFormats()) {
        if (!extension.empty() && std::find(entry.extensions.begin(), entry.extensions.end(),
                                            extension) != entry.extensions.end()) {
            return entry.format;
        }
    }
    return ImageFormat::Unknown;
}

}  // namespace pyrelume
