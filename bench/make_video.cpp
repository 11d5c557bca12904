// Writes a SER video of a synthetic Sun through moving air (tests/support/seeing_video.h), 12-bit,
// for the stacker's benchmarks:
//   make-video OUTPUT.ser FRAMES [SIDE] [closeup]
// Frames beyond the first 16 repeat them in turn, so that a video of a thousand large frames is
// written in the time of sixteen; the stacker's speed does not depend on the frames differing.

#include <filesystem>
#include <iostream>
#include <string>

#include "seeing_video.h"
#include "ser_writer.h"
#include "video/ser_reader.h"

int main(int argc, char** argv) {
    using namespace pyrelume;
    if (argc < 3) {
        std::cerr << "usage: make-video OUTPUT.ser FRAMES [SIDE] [closeup]\n";
        return 2;
    }
    const std::filesystem::path output = argv[1];
    const int frames = std::stoi(argv[2]);
    const int side = argc > 3 ? std::stoi(argv[3]) : 2048;
    const bool closeUp = argc > 4 && std::string(argv[4]) == "closeup";
    constexpr int kDistinct = 16;
    const std::filesystem::path distinct = output.string() + ".distinct.ser";
    fixtures::writeSeeingVideo(
        distinct, {.size = side, .frames = std::min(frames, kDistinct), .fullDisk = !closeUp});
    {
        const SerReader source(distinct);
        fixtures::SerWriter writer(output, {.width = side, .height = side, .declaredDepth = 12});
        for (int i = 0; i < frames; ++i) {
            writer.append(source.readRawFrame(i % source.frameCount()));
        }
        writer.finish();
    }
    std::filesystem::remove(distinct);
    return 0;
}
