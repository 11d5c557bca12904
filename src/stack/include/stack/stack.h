#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/image16.h"
#include "stack/stack_settings.h"

// Lucky imaging: one sharp picture from a video of short exposures through moving air. The
// frames are ranked, shifted as a whole onto the best one, and then, at alignment points placed
// on the picture's structure, each point keeps its own best frames, measures their local shift
// to a part of a pixel, and adds them warped into place; the points' patches overlap and are
// blended with tent weights, so no seam shows.

namespace pyrelume {

using StackTime = std::chrono::sys_time<std::chrono::milliseconds>;

// The frames of one video, read one at a time when asked (from several threads at once).
struct VideoFrames {
    int count = 0;
    std::function<Image16(int index)> read;
    std::function<std::optional<StackTime>(int index)> time = {};
};

enum class StackFault {
    TooSmall,       // frames smaller than 64 x 64 pixels, or than two points
    NoFrames,       // the video holds no frame
    UnevenFrames,   // frames of different sizes or channels within one video
    NoUsableFrame,  // not one frame could be aligned
};

class StackError : public std::runtime_error {
public:
    StackError(StackFault fault, const std::string& text)
        : std::runtime_error(text), fault_(fault) {}
    StackFault fault() const { return fault_; }

private:
    StackFault fault_;
};

struct AlignmentPoint {
    int x = 0;  // the patch's centre in the result
    int y = 0;
};

struct StackedVideo {
    Image16 image;          // at 16 bits, the best frame's place and channels
    int bestFrame = 0;      // index of the frame the result is placed on
    int framesUsed = 0;     // frames that went into at least one point or the background
    int framesAligned = 0;  // frames whose whole-frame shift could be trusted
    std::vector<AlignmentPoint> points;
    long shiftsMeasured = 0;  // a point's shift in a frame, measured
    long shiftsFailed = 0;    // of which found no clear match, and left that frame out there
    std::optional<StackTime> middle;  // the middle of the used frames' times, when they have times
};

// Reported between frames: what is done, of how much, in the current pass: 1 ranks and aligns
// every frame as a whole, 2 averages the reference, 3 measures the points' shifts in every frame,
// 4 stacks.
using StackProgress = std::function<void(int pass, int done, int total)>;

// Works on `jobs` frames at once. Throws StackError; a frame whose reading throws is left out.
StackedVideo stackVideo(const VideoFrames& video, const StackSettings& settings, int jobs = 1,
                        const StackProgress& progress = {});

}  // namespace pyrelume
