// Writes a synthetic 16-bit full-disk frame, for benchmarks, memory
// measurements and trying the program without a telescope.

#include <cstdlib>
#include <iostream>
#include <string>

#include "fixture_files.h"
#include "synthetic_sun.h"

int main(int argc, char** argv) {
    if (argc < 4 || argc > 6) {
        std::cerr << "usage: make-sun OUT.tif|OUT.png WIDTH HEIGHT [BLUR [AXIS_RATIO]]\n"
                     "  BLUR        sigma of the seeing, pixels (0: none)\n"
                     "  AXIS_RATIO  how oval the disk is, major / minor axis (1: round)\n";
        return 2;
    }
    const std::string out = argv[1];
    pyrelume::fixtures::SunScene scene;
    scene.width = std::atoi(argv[2]);
    scene.height = std::atoi(argv[3]);
    if (scene.width <= 0 || scene.height <= 0) {
        std::cerr << "make-sun: width and height must be positive\n";
        return 2;
    }
    scene.centreX = scene.width * 0.5;
    scene.centreY = scene.height * 0.5;
    scene.radius = std::min(scene.width, scene.height) * 0.42;
    scene.blur = argc > 4 ? std::atof(argv[4]) : 0.0;
    scene.axisRatio = argc > 5 ? std::atof(argv[5]) : 1.0;
    if (!(scene.blur >= 0 && scene.blur <= 50) || !(scene.axisRatio >= 1 && scene.axisRatio <= 2)) {
        std::cerr << "make-sun: BLUR must lie within 0..50 and AXIS_RATIO within 1..2\n";
        return 2;
    }
    const auto samples = pyrelume::fixtures::syntheticSun(scene);
    if (out.ends_with(".png")) {
        pyrelume::fixtures::writeGrayPng(out, scene.width, scene.height, 16, samples);
    } else {
        pyrelume::fixtures::writeGrayTiff(out, scene.width, scene.height, 16, samples);
    }
    return 0;
}
