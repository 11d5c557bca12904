#include "night/night_preparation.h"

#include "annotate/annotation.h"
#include "colour/palette.h"
#include "night/frame_results.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

StepFailure refused(std::string reason) {
    return StepFailure{FailureKind::BadSetting, std::move(reason)};
}

// Results of more bits than 8 go into a format that writes them, and a format that writes
// only those needs them.
std::optional<StepFailure> formatProblem(const RunChoices& choices) {
    const SampleKind samples = samplesOfDepth(choices.depth);
    const int item = choices.format.value_or(defaultFullDepthItem(samples));
    const std::string& word = resultFormatWords().at(static_cast<std::size_t>(item));
    if (choices.depth > 8 && !fullDepthFormatOfItem(item, samples)) {
        return refused(std::to_string(choices.depth) + "-bit results are written as " +
                       namesOfFormatsWriting(samples) + ", not " + word);
    }
    if (choices.depth == 8 && !isSaveAsItem(item)) {
        const bool floats = fullDepthFormatOfItem(item, SampleKind::Float).has_value();
        return refused(word + " results are written at full depth: choose " +
                       (floats ? "16 or 32" : "16") + " bits a sample");
    }
    return std::nullopt;
}

std::optional<StepFailure> movieProblem(const RunChoices& choices) {
    const AnimationSettings& movie = choices.animation;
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

}  // namespace

StepResult<PreparedNight> prepareNight(const std::vector<std::string>& files, RunChoices choices,
                                       const AssetPath& asset, const std::string& verb) {
    settleChoices(choices);
    // Checked on the whole list, so that every shard refuses the same run.
    if (const auto clash = sameResultNames(files, verb)) {
        return refused(*clash);
    }
    if (const auto problem = resultFoldersProblem(files)) {
        return refused(*problem);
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
    setResultFormat(settings.frame.output, choices.format, choices.depth);
    settings.suffix = choices.suffix;
    settings.jobs = choices.jobs;
    settings.skipExisting = choices.skipExisting;
    settings.animation = choices.animation;
    settings.recordKey = nightRecordKey(choices, night.palette);
    night.choices = std::move(choices);
    return night;
}

}  // namespace pyrelume
