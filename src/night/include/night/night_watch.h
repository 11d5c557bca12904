#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "image/color32.h"
#include "night/night_run.h"
#include "watch/folder_watch.h"

// A night composed as it is captured: the frames of a folder, those there and each new one
// once its writer is done with it, with the movie made again after each.

namespace pyrelume {

struct NightWatch {
    std::filesystem::path folder;
    WatchTiming timing;
    std::optional<std::chrono::system_clock::time_point> until;
    std::optional<std::chrono::steady_clock::duration> idle;  // without a new file
};

// How a watched night ended.
enum class WatchEnd { Stopped, Until, Idle };

// What a watched night tells as it goes, beside what a night tells. Called from the watch's
// threads, one call at a time.
class WatchProgress : public NightProgress {
public:
    // A file complete and taken, to be composed next.
    virtual void fileTaken(const std::string&) {}
    // What the watch says of the folder, or of a file it takes and does not compose.
    virtual void watchLine(const std::string& line) = 0;
    // The movie made again with every frame so far, and the results it shows in its order; or
    // why it could not be.
    virtual void movieMade(const StepResult<MovieSummary>& made,
                           const std::vector<std::filesystem::path>& pictures) = 0;
};

// The frames in `folder` the load takes and the videos a night stacks, in name order.
std::vector<std::string> framesIn(const std::filesystem::path& folder);

// The next moment after `now` when the local clock shows hour:minute.
std::chrono::system_clock::time_point nextTimeOfDay(int hour, int minute,
                                                    std::chrono::system_clock::time_point now);

// Whether the watch takes `file`, and how it knows the file is complete: frames the load takes,
// and SER videos once they hold the frames their header counts.
std::optional<HoldsAll> watchedFile(const std::filesystem::path& file);

// Composes the frames of `watch.folder` with `settings` (those whose results are up to date are
// left as they are, and shown in the movie), then each new one, until `stop` is set, the time
// `until` or `idle` without a new file. A frame that fails, a file that vanishes, the folder
// gone and made again are each told and the watch goes on. With a movie, it is made again, on
// a thread of its own, after the frames that ended while it was last made; it is complete, with
// every frame ended, when the watch returns.
WatchEnd watchNight(const NightWatch& watch, const NightSettings& settings,
                    const std::vector<Color32>& palette, WatchProgress& progress,
                    const std::atomic<bool>& stop);

}  // namespace pyrelume
