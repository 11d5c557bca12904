// Writes the palette strips and planet pictures the program reads from its own folder.
// The build runs it with that folder as its only argument.

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "image/atomic_file.h"
#include "image/png_writer.h"
#include "palette_strips.h"
#include "planets.h"

namespace {

constexpr int kStripWidth = 16;
// Full-disk images run at about 300 to 1500 km a pixel, where even Jupiter is under 500
// pixels wide: the overlay mostly shrinks the pictures, which keeps them sharp.
constexpr int kPlanetWidth = 400;

}  // namespace

int main(int argc, char** argv) {
    using namespace pyrelume;
    if (argc != 2) {
        std::cerr << "usage: make-assets <output folder>\n";
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        for (const assets::PaletteStrip& strip : assets::paletteStrips()) {
            writeFileAtomically((folder / strip.fileName).string(),
                                assets::encodeStripBmp(strip, kStripWidth));
        }
        writeFileAtomically((folder / "Earth.PNG").string(),
                            encodePng(assets::renderEarth(kPlanetWidth), PngChannels::Rgba));
        writeFileAtomically((folder / "Jupiter.PNG").string(),
                            encodePng(assets::renderJupiter(kPlanetWidth), PngChannels::Rgba));
    } catch (const std::exception& error) {
        std::cerr << "make-assets: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
