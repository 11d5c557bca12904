#include "night/frame_results.h"

#include <algorithm>
#include <fstream>

#include "colour/save_result.h"
#include "disk/auto_limb.h"
#include "image/atomic_file.h"
#include "night/scratch_folder.h"
#include "pipeline/frame.h"
#include "sharpen/parallel_rows.h"
#include "sharpen/sharpen_text.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// Where a frame's results note the settings that made them, beside the results.
fs::path recordOf(const std::string& file) {
    return resultFolder(file) / ("." + fs::path(file).filename().string() + ".results");
}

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
// Marks the line of a record that tells where the results put the frame.
const std::string kPlacementMark = "frame: ";

void publish(const fs::path& staged, const std::vector<std::string>& names, const std::string& file,
             const std::string& settingsLine, const FramePlacement& placement) {
    const fs::path folder = resultFolder(file);
    fs::create_directories(folder);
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
    std::string record = "settings: " + settingsLine + "\n";
    for (const std::string& name : names) {
        record += name + "\n";
    }
    record += kPlacementMark + placementText(placement) + "\n";
    writeFileAtomically(recordOf(file).string(),
                        {reinterpret_cast<const std::uint8_t*>(record.data()), record.size()});
}

}  // namespace

FrameOutcome composeOneFrame(const std::string& file, const FrameSettings& settings,
                             const std::vector<Color32>& palette, const std::string& settingsLine) {
    FrameOutcome outcome;
    try {
        const ScratchFolder scratch(fs::temp_directory_path(), "pyrelume-compose-");
        const fs::path staged = scratch.path() / "results";
        fs::create_directory(staged);
        StepResult<ComposedFrame> composed =
            composeFrame(file, settings, palette, staged, defaultJobs());
        if (!composed) {
            outcome.failure = composed.failure().reason;
            return outcome;
        }
        if (const std::optional<FittedLimb>& limb = composed->limb) {
            outcome.disk = diskPanelCaption(limb->circle);
            if (const std::optional<AutoLimbFit>& fit = limb->automatic) {
                outcome.disk += "; limb " + limbQualityText(*fit);
                outcome.warning = limbQualityWarning(*fit);
            }
        } else {
            outcome.disk = "close-up: no limb found, no composite";
        }
        if (!composed->chosenIterations.empty()) {
            outcome.disk += "; " + describeChosenIterations(composed->chosenIterations);
        }
        const CaptureTimeSettings& asked = settings.capture;
        if (composed->moment) {
            outcome.disk += "; " + momentText(*composed->moment);
        } else if (asked.userTime || asked.fromFileModified || settings.output.annotate) {
            outcome.disk += "; " + composed->noMoment;
        }
        outcome.results = namesIn(staged);
        outcome.placement = placementOf(*composed);
        publish(staged, outcome.results, file, settingsLine, outcome.placement);
    } catch (const std::bad_alloc&) {
        outcome.failure = "Out of memory";
    } catch (const std::exception& error) {
        outcome.failure = error.what();
    }
    if (outcome.failure) {
        outcome.results.clear();
    }
    return outcome;
}

bool hasFreshResults(const std::string& file, const std::string& settingsLine) {
    std::ifstream record(recordOf(file));
    std::string line;
    if (!std::getline(record, line) || line != "settings: " + settingsLine) {
        return false;
    }
    std::error_code error;
    const fs::file_time_type source = fs::last_write_time(file, error);
    bool any = false;
    while (!error && std::getline(record, line)) {
        if (line.starts_with(kPlacementMark)) {
            continue;
        }
        const fs::file_time_type result = fs::last_write_time(resultFolder(file) / line, error);
        any = true;
        if (!error && result <= source) {
            return false;
        }
    }
    return any && !error;
}

std::optional<FrameRecord> recordedResults(const std::string& file) {
    std::ifstream record(recordOf(file));
    std::string line;
    if (!std::getline(record, line)) {
        return std::nullopt;
    }
    FrameRecord recorded;
    while (std::getline(record, line)) {
        if (line.starts_with(kPlacementMark)) {
            recorded.placement = placementFromText(line.substr(kPlacementMark.size()));
        } else {
            recorded.results.push_back(line);
        }
    }
    return recorded;
}

}  // namespace pyrelume
