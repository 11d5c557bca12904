#include "image/image_file_reader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "image/bmp_reader.h"
#include "image/errors.h"
#include "image/jpeg_source.h"
#include "image/png_source.h"
#include "image/tiff_source.h"

namespace pyrelume {

Bitmap32 readImageFile(const std::string& path) {
    const std::string extension = std::filesystem::path(path).extension().string();
    std::string lower = extension;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == ".bmp") {
        return decodeBmp(path);
    }
    if (lower == ".jpg") {
        return decodeJpeg(path);
    }
    if (lower == ".png") {
        return decodePng(path, PngGrayGamma::Apply, PngAlpha::Keep);
    }
    if (lower == ".tif") {
        return decodeTiff(path);
    }
    throw DecodeError("unsupported file type \"" + extension + "\"");
}

}  // namespace pyrelume
