/*
 * Checks the choices of a run before any frame is composed and turns them into the settings,
 * palette and watch the night runs with. prepareNight asks the checks one after the other and
 * returns the first refusal, so a later problem is told only once the earlier ones are gone. The
 * choices are changed on the way: the movie's alignment is chosen first, then the rest is settled,
 * and the checks that follow see the settled values. Only when nothing is refused are the settings
 * filled and the choices moved into the result.
 */
#include "night/night_preparation.h"

#include <cmath>

#include "annotate/annotation.h"
#include "colour/palette.h"
#include "night/frame_results.h"
#include "pipeline/capture_steps.h"
#include "pipeline/limb_steps.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// Every refusal made here is a BadSetting, whatever the reason.
StepFailure refused(std::string reason) {
    return StepFailure{FailureKind::BadSetting, std::move(reason)};
}

// Results of more bits than 8 go into a format that writes them, and a format that writes
// only those needs them.
std::optional<StepFailure> formatProblem(const RunChoices& choices) {
    // At depth 8 the samples are integer, so a run without a format gets the PNG item, the same
    // default as at depth 16.
    const SampleKind samples = samplesOfDepth(choices.depth);
    const int item = choices.format.value_or(defaultFullDepthItem(samples));
    const std::string& word = resultFormatWords().at(static_cast<std::size_t>(item));
    if (choices.depth > 8 && !fullDepthFormatOfItem(item, samples)) {
        return refused(std::to_string(choices.depth) + "-bit results are written as " +
                       namesOfFormatsWriting(samples) + ", not " + word);
    }
    // The opposite case: a word past the save-as ones names a format for full-depth results only,
    // which 8 bits would leave without a use. The advice offers 32 bits only when that format also
    // writes floats.
    if (choices.depth == 8 && !isSaveAsItem(item)) {
        const bool floats = fullDepthFormatOfItem(item, SampleKind::Float).has_value();
        return refused(word + " results are written at full depth: choose " +
                       (floats ? "16 or 32" : "16") + " bits a sample");
    }
    return std::nullopt;
}

std::optional<StepFailure> movieProblem(const RunChoices& choices) {
    const AnimationSettings& movie = choices.animation;
    // An empty movie path means no movie is asked, and nothing else about it is checked.
    if (movie.movie.empty()) {
        return std::nullopt;
    }
    if (choices.shard.count > 1) {
        return refused("a movie is made of all the frames of a night, not of a shard of them");
    }
    if (StepResult<Done> writable = checkMovie(movie); !writable) {
        return refused("the movie " + movie.movie.string() + ": " + writable.failure().reason);
    }
    return std::nullopt;
}

// On the disk when the first frame that tells what it shows of the limb shows the whole disk,
// else on the picture; the words that say so. A night none of whose frames tells is aligned on
// the disk, where each frame that cannot be placed says why.
std::string chooseAlignment(const std::vector<std::string>& files, RunChoices& choices) {
    // Only an alignment left at Auto is chosen here; otherwise the text is empty and the choices
    // stay untouched.
    AnimationSettings& movie = choices.animation;
    if (movie.movie.empty() || movie.align != AlignMethod::Auto) {
        return {};
    }
    // Holds when no frame tells, which includes an empty list: a watch that begins on an empty
    // folder is aligned on the disk.
    movie.align = AlignMethod::Disk;
    for (const std::string& file : files) {
        // Frames are read only until one tells. If the first cannot be read and the second shows
        // an arc, the movie is aligned on the picture, the text names the second, and the third is
        // never opened.
        const StepResult<LimbSight> sight = limbSightOfFrame(file, choices.frame.intake);
        if (!sight) {
            continue;
        }
        movie.align = *sight == LimbSight::WholeDisk ? AlignMethod::Disk : AlignMethod::Image;
        return std::string("the frames are aligned on the ") +
               (movie.align == AlignMethod::Disk ? "disk" : "picture") + ": " +
               fs::path(file).filename().string() + " shows " +
               (*sight == LimbSight::WholeDisk ? "the whole disk"
                : *sight == LimbSight::Arc     ? "an arc of the limb"
                                               : "no limb");
    }
    return "the frames are aligned on the disk: none tells what it shows of the limb";
}

// Why the choices of a watched night (or of a night that is not watched) cannot be run, before
// the watch begins.
std::optional<StepFailure> watchProblem(const std::vector<std::string>& files,
                                        const RunChoices& choices) {
    const WatchChoices& watch = choices.watch;
    // Without a watch, an end for one is refused rather than ignored; when both ends are given,
    // --until is the one named.
    if (!watch.watches()) {
        if (watch.until || watch.idle > 0) {
            return refused(std::string(watch.until ? "--until" : "--idle") +
                           " ends a --watch, and none is asked");
        }
        return std::nullopt;
    }
    if (!files.empty()) {
        return refused("--watch composes the frames of its folder: give no FILE");
    }
    if (choices.shard.count > 1) {
        return refused("--watch composes every new frame, not a shard of them");
    }
    std::error_code error;
    // With an error code a path that cannot be looked at counts as no folder instead of throwing.
    if (!fs::is_directory(watch.folder, error)) {
        return refused("--watch: " + watch.folder.string() + " is no folder");
    }
    // The check takes files, and the watch may have none yet, so it is asked about a path inside
    // the folder.
    if (const auto problem = resultFoldersProblem({(watch.folder / "frame").string()})) {
        return refused(*problem);
    }
    return std::nullopt;
}

NightWatch nightWatchOf(const WatchChoices& choices) {
    NightWatch watch;
    watch.folder = choices.folder;
    // The settle time is in seconds and rounded to whole milliseconds: 2.5 becomes 2500.
    watch.timing.settle =
        std::chrono::milliseconds(static_cast<long>(std::lround(choices.settle * 1000)));
    if (choices.until) {
        // The time of day becomes a fixed moment here, once: prepared at 23:10, an end at 04:30 is
        // that of the next day.
        watch.until = nextTimeOfDay(choices.until->hour, choices.until->minute,
                                    std::chrono::system_clock::now());
    }
    // Zero means no idle end. The number is in minutes and may have a fraction: 1.5 gives 90
    // seconds.
    if (choices.idle > 0) {
        watch.idle = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double, std::ratio<60>>(choices.idle));
    }
    return watch;
}

}  // namespace

// Takes the choices by value, so the alignment and the settled values reach the caller only
// through the night returned.
StepResult<PreparedNight> prepareNight(const std::vector<std::string>& files, RunChoices choices,
                                       const AssetPath& asset, const std::string& verb) {
    // Comes first because the watched folder is listed just below.
    if (const auto problem = watchProblem(files, choices)) {
        return *problem;
    }
    // Chosen ahead of settleChoices, so that with a movie it finds Disk or Image and not Auto. A
    // watch is judged by the frames already in its folder.
    std::string alignment =
        chooseAlignment(choices.watch.watches() ? framesIn(choices.watch.folder) : files, choices);
    settleChoices(choices);
    // Checked on the whole list, so that every shard refuses the same run.
    if (const auto clash = sameResultNames(files, verb)) {
        return refused(*clash);
    }
    if (const auto problem = resultFoldersProblem(files)) {
        return refused(*problem);
    }
    if (const auto problem = resultNamesProblem(files, choices.suffix)) {
        return refused("--suffix: " + *problem);
    }
    if (const auto problem = userTimeProblem(choices.frame.capture)) {
        return refused("--time: " + *problem);
    }
    if (const auto problem = formatProblem(choices)) {
        return *problem;
    }
    FrameSettings& frame = choices.frame;
    if (frame.limb.roundDisk && frame.limb.points) {
        return refused("a round disk is found by its limb itself, not through limb points");
    }
    if (const auto problem = movieProblem(choices)) {
        return *problem;
    }
    if (frame.output.annotate && !fs::exists(defaultFontFile())) {
        return refused("annotating needs the font " + defaultFontFile().string() +
                       " (Debian's fonts-dejavu-core)");
    }
    PreparedNight night;
    // The strip is read only when views are coloured; otherwise the palette stays empty. A strip
    // that cannot be read becomes a refusal here, not an exception for the caller.
    if (frame.colour.views != ColouredViews::None) {
        const std::string strip = paletteFileName(frame.colour.palette);
        try {
            night.palette = readPaletteStrip(asset(strip).string());
        } catch (const std::exception& error) {
            return refused("colouring needs the palette strip " + strip + ": " + error.what());
        }
    }
    NightSettings& settings = night.settings;
    settings.frame = frame;
    // Applied to the copy in the settings: the frame kept in night.choices does not get these
    // output formats.
    setResultFormat(settings.frame.output, choices.format, choices.depth);
    settings.suffix = choices.suffix;
    settings.jobs = choices.jobs;
    settings.skipExisting = choices.skipExisting;
    settings.animation = choices.animation;
    settings.stack = choices.stack;
    // Needs the palette already read and the choices not yet moved, so it stands between the two.
    settings.recordKey = nightRecordKey(choices, night.palette);
    night.choices = std::move(choices);
    night.alignment = std::move(alignment);
    // Asks night.choices, since choices was moved from above.
    if (night.choices.watch.watches()) {
        night.watch = nightWatchOf(night.choices.watch);
    }
    return night;
}

}  // namespace pyrelume
