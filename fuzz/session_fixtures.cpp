/*
 * Draws one small synthetic sun in 16-bit samples and writes it in the forms the session scripts
 * load. The 8-bit files take the upper byte of each sample, and the batch folder's BMP, JPEG and
 * PNG come from a gray picture of those same bytes. The prominence image is this sun too.
 */
#include "session_fixtures.h"

#include <cstdint>
#include <vector>

#include "fits_fixture.h"
#include "fixture_files.h"
#include "image/bmp_writer.h"
#include "image/jpeg_writer.h"
#include "image/png_writer.h"
#include "synthetic_sun.h"

namespace pyrelume::fuzz {
namespace {

// Small enough that every command of a script runs in a blink.
constexpr fixtures::SunScene kScene{
    .width = 64, .height = 48, .centreX = 30, .centreY = 25, .radius = 17, .seed = 3};

std::vector<std::uint16_t> toEightBits(std::vector<std::uint16_t> samples) {
    for (std::uint16_t& sample : samples) {
        // Keeps the upper byte, so 65535 becomes 255 and 255 becomes 0.
        sample = static_cast<std::uint16_t>(sample >> 8);
    }
    return samples;
}

// Expects samples already brought down to 0 to 255, as the cast drops higher bits, and no more of
// them than the scene has pixels.
Bitmap32 grayBitmap(const std::vector<std::uint16_t>& samples8) {
    Bitmap32 bitmap(kScene.width, kScene.height);
    for (std::size_t i = 0; i < samples8.size(); ++i) {
        const auto v = static_cast<std::uint8_t>(samples8[i]);
        bitmap.pixels()[i] = color32(255, v, v, v);
    }
    return bitmap;
}

}  // namespace

void writeSessionFixtures(const std::filesystem::path& folder) {
    const std::vector<std::uint16_t> sun16 = fixtures::syntheticSun(kScene);
    const std::vector<std::uint16_t> sun8 = toEightBits(sun16);
    const int w = kScene.width, h = kScene.height;
    fixtures::writeGrayTiff(folder / kSessionImages[0], w, h, 16, sun16);
    fixtures::writeGrayTiff(folder / kSessionImages[1], w, h, 8, sun8);
    fixtures::writeGrayPng(folder / kSessionImages[2], w, h, 16, sun16, 45455);
    fixtures::writeGrayPng(folder / kSessionImages[3], w, h, 8, sun8);
    fixtures::writeFits(
        folder / kSessionImages[4],
        {.axes = {w, h}, .values = std::vector<double>(sun16.begin(), sun16.end())});

    const std::filesystem::path batch = folder / kSessionBatchFolder;
    // The writers below need this folder; one left from before is no error.
    std::filesystem::create_directories(batch);
    const Bitmap32 picture = grayBitmap(sun8);
    fixtures::writeBytes(batch / "a.bmp", encodeBmp(picture));
    fixtures::writeBytes(batch / "b.jpg", encodeJpeg(picture));
    fixtures::writeBytes(batch / "c.png", encodePngByContent(picture));
    fixtures::writeGrayTiff(batch / "d.tif", w, h, 8, sun8);
}

}  // namespace pyrelume::fuzz
