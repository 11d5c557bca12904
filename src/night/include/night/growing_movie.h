#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "image/color32.h"
#include "night/night_run.h"
#include "pipeline/animation.h"

namespace pyrelume {

// The movie of a night whose frames keep coming, in any order: made again of every frame ended
// so far, in the order they were taken, and moved into place whole, so that the file on disk
// plays at every moment with all the frames of its making, its table beside it.
class GrowingMovie {
public:
    GrowingMovie(AnimationSettings settings, std::vector<Color32> palette);

    // A frame whose job ended, taken at `moment` (nothing when it tells no time). A frame ended
    // again replaces what it ended with before. Safe from any thread.
    void add(const std::string& file, std::optional<TimePoint> moment, EndedFrame frame);

    // Makes the movie again of every frame so far; `leftOut` hears once of each frame whose
    // result the movie cannot take, and `pictures` gets the results it shows, in its order. One
    // making at a time.
    StepResult<MovieSummary> remake(
        const std::function<void(const std::string& file, const std::string& reason)>& leftOut,
        std::vector<std::filesystem::path>& pictures);

private:
    struct Frame {
        std::optional<TimePoint> moment;
        EndedFrame ended;
    };

    AnimationSettings settings_;
    std::vector<Color32> palette_;
    std::mutex mutex_;
    std::map<std::string, Frame> frames_;
    std::set<std::string> told_;  // of those left out
};

}  // namespace pyrelume
