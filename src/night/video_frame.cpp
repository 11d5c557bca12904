/*
 * Gives a video one up-to-date stacked picture, reusing an earlier one where its record allows.
 * stackForNight first asks freshStackOf, which looks through the stacks in the video's result
 * folder and compares their recorded settings and file times; if none fits, it stacks the video,
 * writes the picture and removes the older ones. The settings text is both what is written to the
 * record and what is compared later, so changing its wording makes earlier stacks count as
 * outdated.
 */
#include "night/video_frame.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "colour/save_result.h"
#include "stack/stack.h"
#include "stack/stack_file.h"
#include "video/ser_reader.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// A night's stacks are TIFFs: read back at full depth as every frame is.
constexpr ImageFormat kStackFormat = ImageFormat::Tiff;

// What a night's stack records of the settings that made it: "--keep 25 --point-size 40".
std::string stackSettingsText(const StackSettings& settings) {
    std::ostringstream text;
    text << "--keep " << settings.keepPercent << " --point-size " << settings.pointSize;
    return text.str();
}

// Whether `name` is one stackedName gives `video`: "Stacked-<name>.tif", or with the stamp of
// its middle, "Stacked-20240805T094034Z-<name>.tif".
bool isStackNameOf(const std::string& name, const fs::path& video) {
    const std::string prefix = "Stacked-";
    const std::string tail =
        video.stem().string() + std::string(imageFormatEntry(kStackFormat).extensions.front());
    if (!name.starts_with(prefix) || !name.ends_with(tail)) {
        return false;
    }
    const std::size_t stamp = name.size() - prefix.size() - tail.size();
    constexpr std::size_t kStampLength = 17;  // "20240805T094034Z-"
    // Whatever lies between prefix and tail must be nothing or have the shape of a stamp, with 'T'
    // at offset 8 and "Z-" at offset 15. So "Stacked-a-sun.tif" is not taken for a stack of "sun":
    // the two characters "a-" are left over.
    return stamp == 0 || (stamp == kStampLength && name[prefix.size() + 8] == 'T' &&
                          name.compare(prefix.size() + kStampLength - 2, 2, "Z-") == 0);
}

std::vector<fs::path> stacksOf(const fs::path& video) {
    std::vector<fs::path> stacks;
    std::error_code error;
    for (fs::directory_iterator entry(resultFolder(video.string()), error), end;
         !error && entry != end; entry.increment(error)) {
        if (isStackNameOf(entry->path().filename().string(), video)) {
            stacks.push_back(entry->path());
        }
    }
    // Directory order is unspecified. Sorted names put later stamps after earlier ones, and
    // freshStackOf walks the list backwards to try those first.
    std::sort(stacks.begin(), stacks.end());
    return stacks;
}

// What a stack's record tells, when it tells all a night needs.
std::optional<VideoStack> recordedStack(const fs::path& picture, std::string& settings) {
    // A record that cannot be opened yields no lines, so both flags stay false and the stack is
    // not reused.
    std::ifstream record(stackRecordOf(picture));
    VideoStack stack{picture};
    bool frames = false;
    bool points = false;
    for (std::string line; std::getline(record, line);) {
        if (line.starts_with("frames: ")) {
            frames = std::sscanf(line.c_str(), "frames: %d of %d", &stack.framesUsed,
                                 &stack.frames) == 2;
        } else if (line.starts_with("points: ")) {
            points = std::sscanf(line.c_str(), "points: %d", &stack.points) == 1;
        } else if (line.starts_with("settings: ")) {
            // "settings: " is 10 characters long. Without such a line the caller's string stays as
            // it was passed, which is empty in freshStackOf and matches no settings text.
            settings = line.substr(10);
        }
    }
    return frames && points ? std::optional(stack) : std::nullopt;
}

}  // namespace

bool isVideoFile(const fs::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".ser";
}

std::optional<TimePoint> VideoFacts::middle() const {
    if (!first || !last) {
        return first;
    }
    // Time points cannot be added together, so half the span is added to the first.
    return *first + (*last - *first) / 2;
}

StepResult<VideoFacts> videoFacts(const fs::path& video) {
    try {
        const SerReader reader(video);
        VideoFacts facts;
        facts.width = reader.layout().width;
        facts.height = reader.layout().height;
        facts.frames = reader.frameCount();
        for (int i = 0; i < facts.frames; ++i) {
            if (const std::optional<VideoTime> time = reader.frameTime(i)) {
                // value_or lets the first time found stand as its own bound. Taking the minimum
                // and maximum means the frames' times need not be in order.
                facts.first = std::min(facts.first.value_or(*time), *time);
                facts.last = std::max(facts.last.value_or(*time), *time);
            }
        }
        if (!facts.first) {
            // With no frame times, both ends take the header's time, so middle() returns that time
            // too.
            facts.first = facts.last = reader.headerTime();
        }
        return facts;
    } catch (const std::exception& error) {
        return StepFailure{FailureKind::Unreadable, error.what()};
    }
}

std::string stackedText(const VideoStack& stack) {
    return std::string(stack.reused ? "its stack of " : "stacked ") +
           std::to_string(stack.framesUsed) + " of " + std::to_string(stack.frames) +
           " frames at " + std::to_string(stack.points) + " points" +
           (stack.reused ? " was up to date" : "");
}

std::optional<VideoStack> freshStackOf(const fs::path& video, const StackSettings& settings) {
    std::error_code error;
    const fs::file_time_type source = fs::last_write_time(video, error);
    const std::vector<fs::path> stacks = stacksOf(video);
    for (auto picture = stacks.rbegin(); !error && picture != stacks.rend(); ++picture) {
        std::string told;
        std::optional<VideoStack> stack = recordedStack(*picture, told);
        std::error_code missing;
        const fs::file_time_type made = fs::last_write_time(*picture, missing);
        // The stack must be strictly newer than the video: with equal times it cannot be told
        // which was written last, and the video is stacked again.
        if (stack && told == stackSettingsText(settings) && !missing && made > source) {
            stack->reused = true;
            return stack;
        }
    }
    return std::nullopt;
}

StepResult<VideoStack> stackForNight(const fs::path& video, const StackSettings& settings,
                                     int jobs) {
    if (std::optional<VideoStack> fresh = freshStackOf(video, settings)) {
        return *fresh;
    }
    try {
        const SerReader reader(video);
        // The lambdas hold the reader by reference, so it must outlive the stackVideo call.
        const VideoFrames frames{reader.frameCount(), [&](int i) { return reader.readFrame(i); },
                                 [&](int i) { return reader.frameTime(i); }};
        StackedVideo stacked = stackVideo(frames, settings, jobs);
        if (!stacked.middle) {
            stacked.middle = reader.headerTime();
        }
        const fs::path folder = resultFolder(video.string());
        fs::create_directories(folder);
        // The older stacks are listed before writing but removed only afterwards, so a failure
        // while stacking or writing does not cost the night its earlier stack. One of the same
        // name has been replaced by then and is spared below.
        const std::vector<fs::path> older = stacksOf(video);
        const fs::path picture = folder / stackedName(video, stacked.middle, kStackFormat);
        writeStacked(picture, stacked, reader.frameCount(), kStackFormat,
                     stackSettingsText(settings));
        for (const fs::path& stale : older) {
            if (stale != picture) {
                std::error_code ignored;
                // The record goes first: if the picture then stays behind, it has no record and
                // cannot pass for a fresh stack.
                fs::remove(stackRecordOf(stale), ignored);
                fs::remove(stale, ignored);
            }
        }
        return VideoStack{picture, stacked.framesUsed, reader.frameCount(),
                          static_cast<int>(stacked.points.size()), false};
    } catch (const std::exception& error) {
        return StepFailure{FailureKind::Unreadable, error.what()};
    }
}

}  // namespace pyrelume
