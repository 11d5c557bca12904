// Writes a synthetic 16-bit full-disk frame, for benchmarks, memory
// measurements and trying the program without a telescope.

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "fixture_files.h"
#include "synthetic_sun.h"

namespace {

// Turns the command line into a scene, renders it as 16-bit samples and writes them as PNG or
// TIFF, chosen by the ending of the output name. The arguments are checked before the rendering
// starts, so a refused command leaves with status 2 and writes no picture.
int usage() {
    std::cerr
        << "usage: make-sun [--lzw|--deflate] OUT.tif|OUT.png WIDTH HEIGHT [BLUR [AXIS_RATIO]]\n"
           "  --lzw       compress a TIFF with LZW\n"
           "  --deflate   compress a TIFF with deflate and the horizontal predictor\n"
           "  BLUR        sigma of the seeing, pixels (0: none)\n"
           "  AXIS_RATIO  how oval the disk is, long / short axis (1: round)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Index of the output name; an option in front moves it, and all later arguments, by one.
    int first = 1;
    auto compression = pyrelume::fixtures::TiffCompression::None;
    if (argc > 1 && std::string_view(argv[1]) == "--lzw") {
        compression = pyrelume::fixtures::TiffCompression::Lzw;
        ++first;
    } else if (argc > 1 && std::string_view(argv[1]) == "--deflate") {
        compression = pyrelume::fixtures::TiffCompression::Deflate;
        ++first;
    }
    // Three arguments are required and two optional. With --lzw a.tif 800 600, argc is 5 and first
    // is 2, which leaves 3.
    if (argc - first < 3 || argc - first > 5) {
        return usage();
    }
    const std::string out = argv[first];
    pyrelume::fixtures::SunScene scene;
    // atoi gives 0 for text that is no number, so the check below refuses that too.
    scene.width = std::atoi(argv[first + 1]);
    scene.height = std::atoi(argv[first + 2]);
    if (scene.width <= 0 || scene.height <= 0) {
        std::cerr << "make-sun: width and height must be positive\n";
        return 2;
    }
    if (out.ends_with(".png") && compression != pyrelume::fixtures::TiffCompression::None) {
        std::cerr << "make-sun: --lzw and --deflate are for TIFF files\n";
        return 2;
    }
    scene.centreX = scene.width * 0.5;
    scene.centreY = scene.height * 0.5;
    // The shorter side sets the radius, so the disk fits either way round: 2000 x 1000 gives 420.
    scene.radius = std::min(scene.width, scene.height) * 0.42;
    scene.seeingSigma = argc - first > 3 ? std::atof(argv[first + 3]) : 0.0;
    const double axisRatio = argc - first > 4 ? std::atof(argv[first + 4]) : 1.0;
    // Written as negated ranges so that a NaN, which fails every comparison, is refused as well.
    if (!(scene.seeingSigma >= 0 && scene.seeingSigma <= 50) ||
        !(axisRatio >= 1 && axisRatio <= 2)) {
        std::cerr << "make-sun: BLUR must lie within 0..50 and AXIS_RATIO within 1..2\n";
        return 2;
    }
    // Converts long / short into the part by which the short axis falls behind: 1 gives 0, 1.25
    // gives 0.2 and 2 gives 0.5.
    scene.flattening = 1 - 1 / axisRatio;
    const auto samples = pyrelume::fixtures::syntheticSun(scene);
    if (out.ends_with(".png")) {
        pyrelume::fixtures::writeGrayPng(out, scene.width, scene.height, 16, samples);
    } else {
        pyrelume::fixtures::writeGrayTiff(out, scene.width, scene.height, 16, samples, compression);
    }
    return 0;
}
