#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/color32.h"
#include "pipeline/animation.h"
#include "pipeline/frame_settings.h"
#include "pipeline/run_choices.h"

namespace pyrelume {

struct FrameOutcome {
    std::optional<std::string> failure;  // why the frame failed: nothing of it was written
    std::string disk;                    // the disk figures, when the limb was fitted
    std::string warning;                 // why the limb fit deserves a look, when it does
    std::vector<std::string> results;    // the names of its result files, in name order
    FramePlacement placement;            // where its results put it
};

// Runs the work that puts a frame's results in place: a caller that must know what is on the
// disk when a signal ends the run holds it back meanwhile, and counts what it ran.
using PublicationGate = std::function<void(const std::function<void()>& publish)>;

// Composes one frame through the pipeline's steps (load, fit the limb, insert the disk,
// colour), as the window does with the same settings; the results are gathered aside and moved
// into the result folder together, through `gate`, once every step succeeded, with a note of
// the settings that made them. The first failing step's reason is the failure. The picture
// composed is `picture` when it is given (a video's stack), the results still the file's.
FrameOutcome composeOneFrame(const std::string& file, const FrameSettings& settings,
                             const std::vector<Color32>& palette, const std::string& recordKey,
                             const PublicationGate& gate, const std::string& picture = {});

// What a record of a frame's results must say: the record of the run's settled choices, and
// the palette strip's colours when the run colours, so that a strip drawn anew makes results
// that are no longer fresh.
std::string nightRecordKey(const RunChoices& settled, const std::vector<Color32>& palette);

// Whether a record's settings line stands for the same results as `recordKey`: the same text,
// or a line of an earlier compose or Night window that tells the same choices.
bool sameRecordedSettings(const std::string& recorded, const std::string& recordKey);

// True when a run with the same settings left all of the frame's results, each newer than the
// frame.
bool hasFreshResults(const std::string& file, const std::string& recordKey);

// What the record of a frame's results says: their names, and where they put the frame
// (nothing of a record from before records told it).
struct FrameRecord {
    std::vector<std::string> results;
    std::optional<FramePlacement> placement;
};
std::optional<FrameRecord> recordedResults(const std::string& file);

// Why the results of some of `files` could not be written (their folder is read-only, or in
// the way as a file), before any frame's work is spent on them; nothing when all can be.
std::optional<std::string> resultFoldersProblem(const std::vector<std::string>& files);

// Why the results of some of `files`, named with `suffix` and the frame's name, could not be
// written: a name longer than their folder's file system takes. Nothing when all fit.
std::optional<std::string> resultNamesProblem(const std::vector<std::string>& files,
                                              const std::string& suffix);

// Two inputs of one run that would write results of the same names: the same folder and the
// same name but for the extension (sun.tif, sun.png), or one file given twice. The text names
// both and tells to `verb` them in separate runs.
std::optional<std::string> sameResultNames(const std::vector<std::string>& files,
                                           const std::string& verb);

}  // namespace pyrelume
