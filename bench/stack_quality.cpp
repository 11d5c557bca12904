// The stacker against the truth of synthetic videos through moving air
// (tests/support/seeing_video.h), beside what a whole-frame stacker and the best single frames
// make of them: the RMS error over the disk (or the close-up) after the best sub-pixel shift
// and a fitted gain and offset, and the stack's error as a part of each.
//   stack-quality [FRAMES] [SIDE]   (default 120 frames of 256 x 256)

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>

#include "seeing_video.h"
#include "stack/stack.h"
#include "video/ser_reader.h"

int main(int argc, char** argv) {
    using namespace pyrelume;
    const int frames = argc > 1 ? std::stoi(argv[1]) : 120;
    const int side = argc > 2 ? std::stoi(argv[2]) : 256;
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "stack-quality.ser";
    for (const bool fullDisk : {true, false}) {
        for (const unsigned seed : {11u, 12u, 13u}) {
            const fixtures::SeeingVideo truth = fixtures::writeSeeingVideo(
                path, {.size = side, .frames = frames, .seed = seed, .fullDisk = fullDisk});
            const SerReader reader(path);
            const auto start = std::chrono::steady_clock::now();
            const StackedVideo stacked =
                stackVideo({reader.frameCount(), [&](int i) { return reader.readFrame(i); },
                            [&](int i) { return reader.frameTime(i); }},
                           {}, 2);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double error = fixtures::errorAgainstTruth(stacked.image, truth);
            const fixtures::BaselineErrors baseline = fixtures::baselineErrors(path, truth);
            std::cout << (fullDisk ? "full disk" : "close-up ") << " seed " << seed << ": stack "
                      << error << " = " << error / baseline.wholeFrame << " x whole frames ("
                      << baseline.wholeFrame << ", best " << baseline.wholeFramePercent
                      << " %) = " << error / baseline.bestFrame << " x best frame ("
                      << baseline.bestFrame << "); " << stacked.points.size() << " points, "
                      << stacked.shiftsFailed << " of " << stacked.shiftsMeasured
                      << " shifts failed, " << seconds << " s\n";
        }
    }
    std::filesystem::remove(path);
    return 0;
}
