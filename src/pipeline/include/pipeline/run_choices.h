#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "image/image_format.h"
#include "pipeline/animation.h"
#include "pipeline/frame_settings.h"
#include "sharpen/parallel_rows.h"
#include "stack/stack_settings.h"

// What a person chooses for a run of frames, whichever front end they choose it in, and the
// rules that join the choices, so that `compose` and the window's night make the same results
// from the same choices.

namespace pyrelume {

// The K-th of N fixed slices of a list of files (counted from 1).
struct Shard {
    int index = 1;
    int count = 1;

    // The files of this slice: contiguous, in list order, the slices as even as can be.
    std::vector<std::string> of(const std::vector<std::string>& files) const;
    bool operator==(const Shard&) const = default;
};

// A time on the local clock: the next time it shows.
struct ClockTime {
    int hour = 0;
    int minute = 0;
    bool operator==(const ClockTime&) const = default;
};

// A folder watched for the frames of a night as they are captured, and when the watch ends.
struct WatchChoices {
    std::filesystem::path folder;  // none: the run composes the files it is given
    // Seconds a file must keep its size before it is taken, when nothing tells that its writer
    // closed it.
    double settle = 2.5;
    std::optional<ClockTime> until;
    double idle = 0;  // minutes without a new file; 0: no end but a signal or `until`

    bool watches() const { return !folder.empty(); }
};

// Every setting of a run, as the declarations (pipeline/setting_declarations.h) bind them: each
// front end fills it from its options, its form or the stored settings, and the night's
// preparation settles it into the settings of the run.
struct RunChoices {
    FrameSettings frame;
    // Whether the sharpening of frame.intake applies: a front end keeps the values it would
    // sharpen with while a person has sharpening off.
    bool sharpen = true;
    std::optional<int> format;  // item of resultFormatWords(); nothing: the default save-as format
    int depth = 8;              // bits a sample of the composite and colour results
    std::string suffix = "-";   // put before each frame's name in its results' names
    AnimationSettings animation;
    int jobs = defaultJobs();  // frames worked on at once
    bool skipExisting = false;
    Shard shard;
    WatchChoices watch;
    StackSettings stack;  // how a video becomes one frame
};

// The formats of the results: the save-as words, then the formats only full-depth results are
// written as (TIFF, FITS).
const std::vector<std::string>& resultFormatWords();
inline constexpr int kPngFormatItem = static_cast<int>(SaveFormat::Png);
bool isSaveAsItem(int item);
// The samples of full-depth results of `depth` bits: 32 are floats.
SampleKind samplesOfDepth(int depth);
// The format of full-depth results of such samples the item names; nothing for one that writes
// none (jpg, jpg+png and bmp; every one but fits for floats).
std::optional<ImageFormat> fullDepthFormatOfItem(int item, SampleKind samples);
// What full-depth results are written as when no format is chosen: PNG, or the first format of
// floats.
int defaultFullDepthItem(SampleKind samples);
// The names of the formats that write such samples: "png, tif or fits".
std::string namesOfFormatsWriting(SampleKind samples);
// Sets where the results go in which format: `item` of resultFormatWords (nothing: the default
// save-as format) at `depth` bits a sample. A format of full-depth results only is no save-as
// format: the 8-bit results are then written in it too, with 8-bit samples.
void setResultFormat(OutputSettings& output, std::optional<int> item, int depth);

// The words of the views a night colours, in the order of ColouredViews.
const std::vector<std::string>& colouredViewsWords();

// Full-disk frames of a movie must all be one size: cropped about their disk at the size asked,
// else at this one.
inline constexpr int kMovieFrameSize = 1024;

// What the choices come to once their rules are applied, none of which can fail: sharpening
// that is off sharpens with nothing, and the full-disk frames of a movie placed on their disk
// are all of one size. The night's preparation settles them before its
// checks, and a record read back is settled alike.
void settleChoices(RunChoices& choices);

}  // namespace pyrelume
