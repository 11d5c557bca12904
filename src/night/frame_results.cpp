/*
 * Composes a frame in a scratch folder, moves the results into the result folder, and leaves a
 * hidden record there by which a later run can tell whether they still hold. nightRecordKey builds
 * the key, composeOneFrame hands it to publish, which writes it as the record's first line, and
 * hasFreshResults compares that line with the key of a new run. The checks of names and folders
 * need only the input paths, so they can run before any frame is composed.
 */
#include "night/frame_results.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string_view>

#include "colour/save_result.h"
#include "disk/auto_limb.h"
#include "image/atomic_file.h"
#include "image/errors.h"
#include "night/scratch_folder.h"
#include "pipeline/frame.h"
#include "pipeline/setting_declarations.h"
#include "sharpen/parallel_rows.h"
#include "sharpen/sharpen_text.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// Where a frame's results note the settings that made them, beside the results.
fs::path recordOf(const std::string& file) {
    return resultFolder(file) / ("." + fs::path(file).filename().string() + ".results");
}

// "a", "a and b", "a, b and c".
std::string inWords(const std::vector<std::string>& items) {
    std::string words;
    for (std::size_t i = 0; i < items.size(); ++i) {
        words += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return words;
}

// Directory iteration has no set order; sorting gives the outcome and the record the same order on
// each run.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Marks the line of a record that tells where the results put the frame.
const std::string kPlacementMark = "frame: ";

// What a record key adds to the settings' own text, at its end.
const std::string kEightBitMark = " 8-bit results as ";
const std::string kPaletteMark = " palette ";

struct RecordKey {
    std::string settings;
    std::string extras;
};

// Peels the extras off the end, last one first. In "S 8-bit results as tif palette
// 0123456789abcdef" exactly 16 characters follow the palette mark, so end moves back to it; one
// word stands between the 8-bit mark and that point, so end moves back again. Settings become "S"
// and the rest is extras. A key with neither mark is all settings.
RecordKey splitRecordKey(const std::string& key) {
    std::size_t end = key.size();
    const std::size_t palette = key.rfind(kPaletteMark);
    if (palette != std::string::npos && palette + kPaletteMark.size() + 16 == key.size()) {
        end = palette;
    }
    const std::size_t eightBit = key.rfind(kEightBitMark, end);
    // A space before end means the mark belongs to the settings' own text. When no space follows,
    // find gives npos, which passes.
    if (eightBit != std::string::npos && key.find(' ', eightBit + kEightBitMark.size()) >= end) {
        end = eightBit;
    }
    return {key.substr(0, end), key.substr(end)};
}

std::string noSpaceOnTheDeviceOf(const fs::path& folder) {
    return "no space left on the device holding " + folder.filename().string() + "/";
}

// Runs one move of a result (or of its folder, when `name` is empty) towards the result
// folder. A full device is said in a person's words, naming the result and the folder whose
// device is full; any other failure keeps its own text.
template <typename Move>
void placing(const fs::path& folder, const std::string& name, Move&& move) {
    try {
        move();
        return;
    } catch (const WriteError& error) {
        if (error.fault() != WriteFault::NoSpace) {
            throw;
        }
    } catch (const fs::filesystem_error& error) {
        if (writeFaultOf(error.code()) != WriteFault::NoSpace) {
            throw;
        }
    }
    // Reached only for a full device: success has returned, and other errors were rethrown or not
    // caught at all.
    throw WriteError("cannot write " + folder.filename().string() + "/" + name + ": " +
                         noSpaceOnTheDeviceOf(folder),
                     WriteFault::NoSpace);
}

// Copies the staged results beside their final places first and renames them only when every
// copy is complete, so a full disk leaves none of them behind.
void publish(const fs::path& staged, const std::vector<std::string>& names, const std::string& file,
             const std::string& recordKey, const FramePlacement& placement) {
    const fs::path folder = resultFolder(file);
    placing(folder, "", [&] { fs::create_directories(folder); });
    // This folder lies inside the result folder, so the renames below stay on one file system; the
    // staged files may be on another, which is why they are copied. The optional lets it be built
    // inside placing and outlive that call.
    std::optional<ScratchFolder> landing;
    placing(folder, "", [&] { landing.emplace(folder, ".compose-"); });
    for (const std::string& name : names) {
        placing(folder, name,
                [&] { copyFile((staged / name).string(), (landing->path() / name).string()); });
    }
    // Should a rename fail half-way, the results are a mix of two runs: no record may vouch
    // for them until the new one is complete.
    fs::remove(recordOf(file));
    for (const std::string& name : names) {
        placing(folder, name, [&] { fs::rename(landing->path() / name, folder / name); });
    }
    // hasFreshResults and recordedResults read this layout back: settings on the first line, then
    // one result name a line, and the placement behind its mark. It is written last, after every
    // rename has succeeded.
    std::string record = "settings: " + recordKey + "\n";
    for (const std::string& name : names) {
        record += name + "\n";
    }
    record += kPlacementMark + placementText(placement) + "\n";
    placing(folder, recordOf(file).filename().string(), [&] {
        writeFileAtomically(recordOf(file).string(),
                            {reinterpret_cast<const std::uint8_t*>(record.data()), record.size()});
    });
}

// How a frame's own limb fit compares with its sequence's: said when it is not there or lies
// more than a pixel off.
std::string ownLimbText(const std::optional<double>& off) {
    if (!off) {
        return "; the frame alone shows no arc to fit";
    }
    if (*off <= 1) {
        return "";
    }
    char text[96];
    std::snprintf(text, sizeof text, "; its own fit lies %.1f px off the sequence's limb", *off);
    return text;
}

}  // namespace

// A failed step returns early with its reason, and standard exceptions end in the handlers below,
// so callers look at outcome.failure for both. Later pieces of the disk text open with "; " to
// join what stands before them.
FrameOutcome composeOneFrame(const std::string& file, const FrameSettings& settings,
                             const std::vector<Color32>& palette, const std::string& recordKey,
                             const PublicationGate& gate, const std::string& picture) {
    FrameOutcome outcome;
    try {
        const ScratchFolder scratch(fs::temp_directory_path(), "pyrelume-compose-");
        const fs::path staged = scratch.path() / "results";
        fs::create_directory(staged);
        StepResult<ComposedFrame> composed = composeFrame(picture.empty() ? file : picture,
                                                          settings, palette, staged, defaultJobs());
        if (!composed) {
            // The results are made in the scratch folder before they go beside the frame.
            outcome.failure = composed.failure().kind == FailureKind::NoSpace
                                  ? "cannot write the results: no space left on the device "
                                    "holding the temporary folder " +
                                        scratch.path().parent_path().string()
                                  : composed.failure().reason;
            return outcome;
        }
        if (const std::optional<FittedLimb>& limb = composed->limb) {
            const bool sequence = settings.limb.sequence.has_value();
            outcome.disk = composed->sight != LimbSight::Arc ? ""
                           : sequence                        ? "close-up, the sequence's limb: "
                                                             : "close-up, arc of the limb: ";
            outcome.disk += diskPanelCaption(limb->circle);
            if (const std::optional<AutoLimbFit>& fit = limb->automatic) {
                outcome.disk += "; limb " + limbQualityText(*fit);
                outcome.warning = limbQualityWarning(*fit);
            }
            if (sequence) {
                outcome.disk += ownLimbText(composed->ownLimbOff);
            }
        } else {
            outcome.disk = "close-up: no limb in this frame, no composite";
        }
        if (!composed->chosenIterations.empty()) {
            outcome.disk += "; " + describeChosenIterations(composed->chosenIterations);
        }
        const CaptureTimeSettings& asked = settings.capture;
        if (composed->moment) {
            outcome.disk += "; " + momentText(*composed->moment);
        } else if (asked.userTime || asked.fromFileModified || settings.output.annotate) {
            // Without a capture time, the reason is told only if a time was asked for or the
            // annotation needs one.
            outcome.disk += "; " + composed->noMoment;
        }
        if (composed->keptFrameScale) {
            outcome.disk +=
                "; turned at the frame's own scale: --crop and --size are for full "
                "disks";
        }
        if (!composed->annotationLeftOut.empty()) {
            outcome.disk += "; no room to annotate " + inWords(composed->annotationLeftOut);
        }
        outcome.results = namesIn(staged);
        outcome.placement = placementOf(*composed);
        // The work refers to locals of this call, so the gate must run it before returning, and
        // must let its exceptions through for a failed publish to be noticed here.
        gate([&] { publish(staged, outcome.results, file, recordKey, outcome.placement); });
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler has to come first.
        outcome.failure = "Out of memory";
    } catch (const std::exception& error) {
        outcome.failure = error.what();
    }
    // Publishing can fail after the names were listed; clearing them keeps a failed outcome from
    // naming results.
    if (outcome.failure) {
        outcome.results.clear();
    }
    return outcome;
}

// splitRecordKey depends on the order built here: settings, 8-bit format, palette hash. Without
// coloured views the palette stays out, so a changed strip does not make such results stale.
std::string nightRecordKey(const RunChoices& settled, const std::vector<Color32>& palette) {
    const FrameSettings& frame = settled.frame;
    // Results of a format only full-depth results were once written in, from before the 8-bit
    // ones came in it too, are not those the run would write.
    std::string key = recordText(settled);
    if (frame.output.eightBitAs) {
        key += kEightBitMark + std::string(imageFormatEntry(*frame.output.eightBitAs).name);
    }
    if (frame.colour.views == ColouredViews::None) {
        return key;
    }
    // Each step folds in a whole colour, and the order of the colours counts. Another scheme would
    // no longer match the hashes in existing records, making their coloured results stale.
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const Color32 colour : palette) {
        hash = (hash ^ static_cast<std::uint64_t>(colour)) * 1099511628211ull;
    }
    char text[32];
    // The padding keeps the hash at the 16 digits splitRecordKey looks for: 0x2a is written as
    // 000000000000002a.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return key + kPaletteMark + text;
}

// Extras must agree to the letter, while settings may be worded differently: the recorded text is
// read into choices, written out again by recordText and then compared. Text that choicesOfRecord
// cannot read counts as different.
bool sameRecordedSettings(const std::string& recorded, const std::string& recordKey) {
    if (recorded == recordKey) {
        return true;
    }
    const RecordKey ours = splitRecordKey(recordKey);
    const RecordKey theirs = splitRecordKey(recorded);
    if (ours.extras != theirs.extras) {
        return false;
    }
    const std::optional<RunChoices> told = choicesOfRecord(theirs.settings);
    return told && recordText(*told) == ours.settings;
}

bool hasFreshResults(const std::string& file, const std::string& recordKey) {
    std::ifstream record(recordOf(file));
    std::string line;
    const std::string mark = "settings: ";
    if (!std::getline(record, line) || !line.starts_with(mark) ||
        !sameRecordedSettings(line.substr(mark.size()), recordKey)) {
        return false;
    }
    // One error code serves the whole check, and the loop stops once it is set, so an unreadable
    // frame time or a listed result that is gone gives false. So does a record that lists no
    // results.
    std::error_code error;
    const fs::file_time_type source = fs::last_write_time(file, error);
    bool any = false;
    while (!error && std::getline(record, line)) {
        if (line.starts_with(kPlacementMark)) {
            continue;
        }
        const fs::file_time_type result = fs::last_write_time(resultFolder(file) / line, error);
        any = true;
        // Equal times count as stale, since they cannot tell which file was written first.
        if (!error && result <= source) {
            return false;
        }
    }
    return any && !error;
}

// Keys each file by its canonical folder and stem: /n/sun.tif and /n/sun.png both become /n/sun,
// so the second emplace adds nothing and finds the first file, which the text then names. The
// pointers last as long as files is unchanged.
std::optional<std::string> sameResultNames(const std::vector<std::string>& files,
                                           const std::string& verb) {
    std::map<fs::path, const std::string*> byResultStem;
    for (const std::string& file : files) {
        std::error_code ignored;
        const fs::path folder = fs::weakly_canonical(fs::absolute(file).parent_path(), ignored);
        const auto [found, added] = byResultStem.emplace(folder / fs::path(file).stem(), &file);
        if (!added) {
            return *found->second + " and " + file + " would write results of the same names; " +
                   verb + " them in separate runs";
        }
    }
    return std::nullopt;
}

std::optional<std::string> resultFoldersProblem(const std::vector<std::string>& files) {
    std::set<fs::path> asked;
    for (const std::string& file : files) {
        const fs::path folder = resultFolder(file);
        // Frames that share a result folder need only one probe.
        if (!asked.insert(folder).second) {
            continue;
        }
        std::error_code error;
        const bool exists = fs::exists(folder, error);
        if (exists && !fs::is_directory(folder, error)) {
            return "cannot write results into " + folder.string() +
                   ": a file of that name is there";
        }
        // A file made and taken away again where the results, or their folder, will go: what
        // the write itself will meet, read-only mounts and folders of other users included.
        const fs::path where = exists ? folder : folder.parent_path();
        std::string probe = (where / ".pyrelume-probe-XXXXXX").string();
        const int descriptor = ::mkstemp(probe.data());
        if (descriptor < 0) {
            // Saved at once, because building the message may change errno.
            const int error = errno;
            return "cannot write results into " + folder.string() + ": " +
                   (writeFaultOf(error) == WriteFault::NoSpace ? noSpaceOnTheDeviceOf(folder)
                                                               : std::string(std::strerror(error)));
        }
        ::close(descriptor);
        ::unlink(probe.c_str());
    }
    return std::nullopt;
}

// For sun.tif with the suffix "-" the longest name is 17 + 1 + 3 + 5 = 26 bytes, and its temporary
// form adds 24, making 50. Where the folder takes 255, the results' own names may therefore reach
// 231.
std::optional<std::string> resultNamesProblem(const std::vector<std::string>& files,
                                              const std::string& suffix) {
    // The longest result's name, and the hidden temporary it is first written under.
    constexpr std::size_t kLongestBase = std::string_view("SNegativeColoring").size();
    constexpr std::size_t kLongestExtension = std::string_view(".fits").size();
    constexpr std::size_t kTemporaryDress = std::string_view("..4194304-4294967295.tmp").size();
    for (const std::string& file : files) {
        const fs::path source(file);
        const std::size_t longest =
            kLongestBase + suffix.size() + source.stem().string().size() + kLongestExtension;
        const fs::path folder = source.has_parent_path() ? source.parent_path() : ".";
        const long allowed = ::pathconf(folder.c_str(), _PC_NAME_MAX);
        // pathconf gives -1 for an error and also for no fixed limit; 255 is used in both cases.
        const std::size_t most = allowed > 0 ? static_cast<std::size_t>(allowed) : 255;
        if (longest + kTemporaryDress > most) {
            return "the results of " + file + " would have names of up to " +
                   std::to_string(longest) + " characters, more than the " +
                   std::to_string(most - kTemporaryDress) +
                   " their folder takes while they are written; a shorter suffix makes them fit";
        }
    }
    return std::nullopt;
}

// Reads past the settings line and checks no file, so whether the results are fresh is a separate
// question for hasFreshResults. A record with nothing after its first line gives an empty list,
// not nullopt.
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
