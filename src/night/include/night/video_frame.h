#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "pipeline/step_result.h"
#include "solar/capture_time.h"
#include "stack/stack_settings.h"

// A video among a night's frames: stacked first into one frame, the stack kept in processed/
// beside the video, then composed as a frame whose results are named after the video.

namespace pyrelume {

// Whether a night takes `file` as a video to stack rather than as a frame.
bool isVideoFile(const std::filesystem::path& file);

// What a video's header and timestamps tell, before it is stacked.
struct VideoFacts {
    int width = 0;
    int height = 0;
    int frames = 0;
    std::optional<TimePoint> first;  // its earliest and latest frame, else the header's time
    std::optional<TimePoint> last;

    // The moment its stack will tell, near enough to order a night by.
    std::optional<TimePoint> middle() const;
};
StepResult<VideoFacts> videoFacts(const std::filesystem::path& video);

// A video's stack as it is kept in processed/.
struct VideoStack {
    std::filesystem::path picture;
    int framesUsed = 0;
    int frames = 0;
    int points = 0;
    bool reused = false;  // it was there, made with the same settings and newer than the video
};

// "stacked 5 of 20 frames at 12 points", or "its stack of ... was up to date".
std::string stackedText(const VideoStack& stack);

// The stack in processed/ whose record tells `settings` and which is newer than the video.
std::optional<VideoStack> freshStackOf(const std::filesystem::path& video,
                                       const StackSettings& settings);

// The video's fresh stack, else the video stacked on `jobs` threads and its stack written (the
// older stacks of the video taken away once it is). Why it could not be, in a person's words.
StepResult<VideoStack> stackForNight(const std::filesystem::path& video,
                                     const StackSettings& settings, int jobs);

}  // namespace pyrelume
