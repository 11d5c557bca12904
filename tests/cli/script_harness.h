#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "cli/session_runner.h"

namespace pyrelume {

struct ScriptRun {
    int status;
    std::string out;
    std::string err;
};

inline ScriptRun runScript(const std::filesystem::path& home, const std::string& script) {
    std::ostringstream out, err;
    std::istringstream in(script);
    SessionRunner runner(home, out, err);
    const int status = runner.run(in);
    return {status, out.str(), err.str()};
}

// Reads an 8-bit RGBA PNG back into pixels, each as the Color32 of its four bytes.
inline Bitmap32 readRgbaPng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << path;
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr));
    Bitmap32 bitmap(static_cast<int>(image.width), static_cast<int>(image.height));
    for (std::size_t i = 0; i < bitmap.pixelCount(); ++i) {
        const png_byte* p = &bytes[4 * i];
        bitmap.pixels()[i] = color32(p[3], p[0], p[1], p[2]);
    }
    return bitmap;
}

}  // namespace pyrelume
