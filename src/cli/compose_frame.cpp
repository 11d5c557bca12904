/*
 * Composes one frame in a scratch folder, then moves the finished files into its result folder and
 * writes a record of the settings line and the file names. hasFreshResults reads that record back
 * to tell whether the frame can be skipped, so publish and it must agree on the record's layout.
 * Standard exceptions on the way become the outcome's failure text, so one bad frame does not stop
 * its caller.
 */
#include "cli/compose_frame.h"

#include <algorithm>
#include <fstream>

#include "cli/scratch_folder.h"
#include "colour/save_result.h"
#include "disk/auto_limb.h"
#include "image/atomic_file.h"
#include "pipeline/frame.h"
#include "sharpen/parallel_rows.h"
#include "sharpen/sharpen_text.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// Where a frame's results note the settings that made them, beside the results.
fs::path recordOf(const std::string& file) {
    // "night/m1.tif" gets ".m1.tif.results"; keeping the extension gives m1.tif and m1.png records
    // of their own.
    return resultFolder(file) / ("." + fs::path(file).filename().string() + ".results");
}

// A directory is listed in no particular order; sorting makes the report and the record the same
// from run to run.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Copies the staged results beside their final places first and renames them only when every
// copy is complete, so a full disk leaves none of them behind.
void publish(const fs::path& staged, const std::vector<std::string>& names, const std::string& file,
             const std::string& settingsLine) {
    const fs::path folder = resultFolder(file);
    fs::create_directories(folder);
    // Landing lies inside the result folder so that the renames stay on one file system. The
    // staged files may be on another, where a rename would fail, hence the copy first.
    const ScratchFolder landing(folder, ".compose-");
    for (const std::string& name : names) {
        fs::copy_file(staged / name, landing.path() / name);
    }
    // Should a rename fail half-way, the results are a mix of two runs: no record may vouch
    // for them until the new one is complete.
    fs::remove(recordOf(file));
    for (const std::string& name : names) {
        fs::rename(landing.path() / name, folder / name);
    }
    // With "--lr 2" the record starts "settings: --lr 2", then has one name a line.
    // hasFreshResults compares that first line whole, prefix included.
    std::string record = "settings: " + settingsLine + "\n";
    for (const std::string& name : names) {
        record += name + "\n";
    }
    writeFileAtomically(recordOf(file).string(),
                        {reinterpret_cast<const std::uint8_t*>(record.data()), record.size()});
}

}  // namespace

FrameOutcome composeOneFrame(const std::string& file, const ComposeSettings& settings,
                             const std::vector<Color32>& palette, const std::string& settingsLine) {
    FrameOutcome outcome;
    try {
        const ScratchFolder scratch(fs::temp_directory_path(), "pyrelume-compose-");
        // Every entry of this folder is taken for a result, so nothing else may be put in it.
        const fs::path staged = scratch.path() / "results";
        fs::create_directory(staged);
        StepResult<ComposedFrame> composed =
            composeFrame(file, frameSettingsFor(settings, file), palette, staged, defaultJobs());
        if (!composed) {
            outcome.failure = composed.failure().reason;
            return outcome;
        }
        outcome.disk = diskPanelCaption(composed->limb.circle);
        if (const std::optional<AutoLimbFit>& fit = composed->limb.automatic) {
            outcome.disk += "; limb " + limbQualityText(*fit);
            outcome.warning = limbQualityWarning(*fit);
        }
        if (!composed->chosenIterations.empty()) {
            outcome.disk += "; " + describeChosenIterations(composed->chosenIterations);
        }
        const CaptureTimeSettings& asked = settings.frame.capture;
        if (composed->moment) {
            outcome.disk += "; " + momentText(*composed->moment);
        } else if (asked.userTime || asked.fromFileModified) {
            outcome.disk += "; " + composed->noMoment;
        }
        outcome.results = namesIn(staged);
        // std::bad_alloc is itself a std::exception, so its handler has to come first.
        publish(staged, outcome.results, file, settingsLine);
    } catch (const std::bad_alloc&) {
        outcome.failure = "Out of memory";
    } catch (const std::exception& error) {
        outcome.failure = error.what();
    }
    // publish can throw after the names were filled in; a failed frame must not list them.
    if (outcome.failure) {
        outcome.results.clear();
    }
    return outcome;
}

bool hasFreshResults(const std::string& file, const std::string& settingsLine) {
    std::ifstream record(recordOf(file));
    std::string line;
    // Without a record the read fails, and the frame counts as not fresh.
    if (!std::getline(record, line) || line != "settings: " + settingsLine) {
        return false;
    }
    std::error_code error;
    const fs::file_time_type source = fs::last_write_time(file, error);
    bool any = false;
    while (!error && std::getline(record, line)) {
        const fs::file_time_type result = fs::last_write_time(resultFolder(file) / line, error);
        any = true;
        // Equal times count as stale: a result stamped 10:00:00 for a frame stamped 10:00:00 is
        // made again.
        if (!error && result <= source) {
            return false;
        }
    }
    // A missing result sets the error and ends the loop; a record without names leaves `any`
    // false. Both mean composing again.
    return any && !error;
}

}  // namespace pyrelume
