#include "image/image_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace pyrelume {

std::string extensionOf(std::string_view path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t separator = path.find_last_of('/');
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator)) {
        return {};
    }
    return std::string(path.substr(dot));
}

namespace {

std::string lowerExtensionOf(std::string_view path) {
    std::string extension = extensionOf(path);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace

ImageFormat imageFormatOf(std::string_view path, std::initializer_list<std::string_view> endings) {
    const std::string extension = lowerExtensionOf(path);
    return std::find(endings.begin(), endings.end(), extension) != endings.end()
               ? imageFormatOf(path)
               : ImageFormat::Unknown;
}

ImageFormat imageFormatOf(std::string_view path) {
    const std::string extension = lowerExtensionOf(path);
    static constexpr std::array<std::pair<std::string_view, ImageFormat>, 8> kExtensions = {{
        {".tif", ImageFormat::Tiff},
        {".tiff", ImageFormat::Tiff},
        {".png", ImageFormat::Png},
        {".fit", ImageFormat::Fits},
        {".fits", ImageFormat::Fits},
        {".jpg", ImageFormat::Jpeg},
        {".jpeg", ImageFormat::Jpeg},
        {".bmp", ImageFormat::Bmp},
    }};
    for (const auto& [ending, format] : kExtensions) {
        if (extension == ending) {
            return format;
        }
    }
    return ImageFormat::Unknown;
}

}  // namespace pyrelume
