#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "image/color32.h"
#include "night/night_run.h"
#include "night/night_watch.h"
#include "pipeline/run_choices.h"
#include "pipeline/step_result.h"

// One preparation of a night for every front end: the checks of what a person chose, made
// before any frame's work, with the same words wherever they chose it.

namespace pyrelume {

struct PreparedNight {
    RunChoices choices;  // settled: what the record of each frame tells
    NightSettings settings;
    std::vector<Color32> palette;  // the strip's entries when the night colours
    // How the movie's frames were chosen to be aligned, when the night chose it: "the frames
    // are aligned on the picture: the first frame shows an arc of the limb".
    std::string alignment;
    std::optional<NightWatch> watch;  // when the night's frames are those of a watched folder
};

// Where the program's assets are, by file name.
using AssetPath = std::function<std::filesystem::path(const std::string& name)>;

// Chooses how a movie's frames are aligned when it is left to the night (from the first frame
// that tells what it shows of the limb), settles the choices and checks them against `files`: two
// frames whose results would have the same names (told as `verb` them in separate runs), result
// folders that cannot be written, result names too long for their folder, a capture time beyond the
// Sun's ephemeris, a format that cannot hold the results' depth, limb points with a round disk, a
// movie that cannot be made (or of a shard of the night), the annotation's font and the palette
// strip. A watched night is given no files: its folder's frames choose the movie's alignment,
// and the folder must be there with a result folder that can be written. The first that fails is
// the failure (FailureKind::BadSetting), its reason in a person's words.
StepResult<PreparedNight> prepareNight(const std::vector<std::string>& files, RunChoices choices,
                                       const AssetPath& asset, const std::string& verb);

}  // namespace pyrelume
