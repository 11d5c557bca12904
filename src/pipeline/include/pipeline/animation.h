#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/bitmap32.h"
#include "image/color32.h"
#include "pipeline/capture_steps.h"
#include "pipeline/frame.h"
#include "pipeline/step_result.h"

// A night's frames made into one movie: in the order they were taken, each placed where the
// first one lies, with a table of what was done to each.

namespace pyrelume {

// How the frames are brought onto one another.
enum class AlignMethod {
    Disk,   // on the fitted disk: full-disk frames, centred and cropped alike
    Image,  // on the picture itself against the first frame: close-ups of an arc of the limb
    // As the frames ask: on the disk when the first frame shows the whole disk, else on the
    // picture. The night's preparation chooses before any frame is composed.
    Auto,
};

struct AnimationSettings {
    std::filesystem::path movie;  // .mp4, .webm or .gif
    double fps = 10;
    int quality = 0;  // the encoder's CRF; 0: the format's own default
    bool bounce = false;
    AlignMethod align = AlignMethod::Auto;
};

// Why no movie can be written as asked (an unknown extension, an encoder missing, a folder that
// cannot be written, a folder or a file of someone else's where its table goes), before any
// frame is composed: FailureKind::Unwritable.
StepResult<Done> checkMovie(const AnimationSettings& settings);

// Where the table of the movie's frames goes: beside the movie, its whole name and ".csv"
// ("night.mp4.csv"), so that the movies of one night in two formats keep a table each.
std::filesystem::path alignmentTableOf(const std::filesystem::path& movie);

// The order in which a night's frames are shown: by capture time when every frame tells one
// (ties by name), else by name. `timeOrdered` says which; `sameTime` holds the files of each
// time told by more than one frame, whose order the names alone decide.
struct FrameOrder {
    std::vector<std::size_t> indices;
    bool timeOrdered = false;
    int withoutTime = 0;
    std::vector<std::vector<std::string>> sameTime;
};
FrameOrder captureOrder(const std::vector<std::string>& files, const CaptureTimeSettings& capture);
// The same order, of frames whose capture times were read before (nothing for one that tells
// none).
FrameOrder orderOfMoments(const std::vector<std::string>& files,
                          const std::vector<std::optional<TimePoint>>& moments);

// What a frame's own composition did to place it, as the table and the frame's record keep it.
struct FramePlacement {
    std::string captureTime;        // ISO 8601 UTC, "" when the frame tells none
    std::optional<CircleFit> disk;  // fitted in the frame
    std::optional<double> p;        // the Sun's axis, degrees
    double rotation = 0;            // how far the frame was turned clockwise, degrees
    double shiftX = 0;              // how far the disk's centre was moved, frame pixels
    double shiftY = 0;
    std::optional<double> limbRms;  // of the fit, pixels
};

FramePlacement placementOf(const ComposedFrame& composed);
// One line of text, and back: what a frame's record keeps for a later run. Nothing from a text
// that is not one.
std::string placementText(const FramePlacement& placement);
std::optional<FramePlacement> placementFromText(const std::string& text);

// Of a frame's result files, the one its movie frame shows: the target's colouring, else the
// composite, else the source's colouring, else the source view; a PNG before a JPEG of the same
// picture. Nothing when there is none of them.
std::optional<std::string> movieResultOf(const std::vector<std::string>& names);

// Counts of a finished movie.
struct MovieSummary {
    int frames = 0;   // shown, each once
    int leftOut = 0;  // named in the table and not shown
    std::filesystem::path table;
    // The movie's frames: for frames placed on the pictures, the part of the first that every
    // frame shown covers (a shift uncovers the rest), else the first frame's size.
    int width = 0;
    int height = 0;
};

// The frames streamed into the movie one by one in their order; only the movie's own frame is
// held, whatever their number. Frames placed on the pictures are measured as they come and
// encoded when the movie is finished, cut to the part of the first frame that all of them cover.
// The movie appears under its name when finished, complete, and the table beside it.
class NightMovie {
public:
    NightMovie(const AnimationSettings& settings, const std::vector<Color32>& palette);
    ~NightMovie();
    NightMovie(const NightMovie&) = delete;
    NightMovie& operator=(const NightMovie&) = delete;

    // Adds the frame `file` whose result `picture` shows it, placed as `placement` says. A
    // picture that cannot be read, is not the size of the first, or cannot be aligned is left
    // out with the reason.
    StepResult<Done> add(const std::string& file, const std::filesystem::path& picture,
                         const FramePlacement& placement);
    // A frame whose composition failed: named in the table, not shown.
    void leaveOut(const std::string& file, const std::string& reason);
    // Whether the movie itself failed (the encoder, a full disk): no frame can be added, and
    // finish() gives that failure.
    bool broken() const;
    StepResult<MovieSummary> finish();

private:
    struct Encoding;
    std::unique_ptr<Encoding> encoding_;
};

}  // namespace pyrelume
