#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/color32.h"
#include "night/frame_results.h"
#include "night/scene_limb.h"
#include "pipeline/animation.h"
#include "pipeline/frame_settings.h"
#include "stack/stack_settings.h"

// A whole night's frames composed on worker threads, each frame's results appearing together,
// and when asked made into a movie as they end: what `compose` runs and the window's night too.

namespace pyrelume {

struct NightSettings {
    FrameSettings frame;
    std::string suffix = "-";  // put before each frame's name in its results' names
    int jobs = 1;              // frames composed at once
    bool skipExisting = false;
    AnimationSettings animation;  // no movie when it names none
    StackSettings stack;          // how the night's videos are stacked before they are composed
    // What a frame's record must say for its results to be taken as they are (skipExisting).
    std::string recordKey;

    bool animates() const { return !animation.movie.empty(); }
};

// The settings of one frame of the night: the suffix takes the frame's name.
FrameSettings frameSettingsFor(const NightSettings& settings, const std::string& file);

// A frame's results as its job ended (composed, or left as they were), or why it has none.
struct EndedFrame {
    std::optional<FrameRecord> results;
    std::string failure;
};

// What a night tells as it goes. Called from the worker threads, one call at a time.
class NightProgress {
public:
    virtual ~NightProgress() = default;
    virtual void frameComposed(const std::string& file, const FrameOutcome& outcome) = 0;
    virtual void frameSkipped(const std::string& file) = 0;
    // A video is being stacked, before it is composed.
    virtual void videoStacking(const std::string& /*file*/) {}
    virtual void leftOutOfMovie(const std::string& file, const std::string& reason) = 0;
    // The limb a sequence of close-ups shares, found before its first frame is composed.
    virtual void sequenceLimbFound(const SceneLimbs& /*scene*/) {}
    // Puts a composed frame's results in place (see PublicationGate).
    virtual void publishing(const std::function<void()>& publish) { publish(); }
    // After frameComposed or frameSkipped, what the frame's job ended with.
    virtual void frameEnded(const std::string&, const EndedFrame&) {}
};

// What became of a frame handed to a movie: shown, named in its table with why it is not, or
// not taken because the movie itself broke (its failure is the movie's, not the frame's).
enum class MovieStep { Shown, LeftOut, Broken };

// Shows a frame's result in `movie`, or names the frame in the movie's table with why it is
// not shown; `leftOut` hears of a result the movie could not take.
MovieStep showInMovie(NightMovie& movie, const std::string& file, const EndedFrame& frame,
                      const std::function<void(const std::string& reason)>& leftOut);

// The frames in the order a movie shows them: by capture time, else by name (see captureOrder).
// A video's time is the middle of its frames' times.
struct NightOrder {
    std::vector<std::string> files;
    FrameOrder order;
};
NightOrder inNightOrder(const std::vector<std::string>& files, const CaptureTimeSettings& capture);

// The capture time a movie orders a frame or a video by.
std::optional<TimePoint> nightMoment(const std::string& file, const CaptureTimeSettings& capture);

// "2 frames tell the same capture time, shown in the order of their names: a.tif b.tif".
std::string sameTimeText(const std::vector<std::string>& tied);

// Composes `files` (in that order when a movie is made of them) and makes the movie. A video
// among them is stacked first (see stackForNight), its stack composed as the video's frame.
// Close-ups of a movie aligned on the pictures share one limb (see sceneLimbsOf). Frames not yet
// begun when `stop` is set are left alone; the movie is then not made. The movie's summary, or why
// it could not be made; nothing without a movie or when stopped.
std::optional<StepResult<MovieSummary>> runNight(const std::vector<std::string>& files,
                                                 const NightSettings& settings,
                                                 const std::vector<Color32>& palette,
                                                 NightProgress& progress,
                                                 const std::atomic<bool>& stop);

}  // namespace pyrelume
