#include "pipeline/setting_declarations.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

#include "image/result_facts.h"
#include "pipeline/number_text.h"
#include "sharpen/sharpen_text.h"
#include "solar/capture_time.h"

namespace pyrelume {

// The codecs of the types only these settings have.

template <>
struct SettingCodec<LucyRichardson> {
    static std::vector<std::string> format(const Setting&, const LucyRichardson& value) {
        return {formatLucyRichardson(value)};
    }
    static std::string parse(const Setting&, std::string_view text, LucyRichardson& value) {
        try {
            value = parseLucyRichardson(text);
            return {};
        } catch (const SharpenValueError& error) {
            return error.what();
        }
    }
};

namespace {

namespace fs = std::filesystem;

// Masks add to those before; the settings file keeps them in one text, separated by ";".
struct UnsharpMasksCodec {
    static std::vector<std::string> format(const Setting&, const std::vector<UnsharpMask>& masks) {
        std::vector<std::string> texts;
        for (const UnsharpMask& mask : masks) {
            texts.push_back(formatUnsharpMask(mask));
        }
        return texts;
    }
    static std::string parse(const Setting&, std::string_view text,
                             std::vector<UnsharpMask>& masks) {
        try {
            for (const UnsharpMask& mask : parseUnsharpMasks(text)) {
                masks.push_back(mask);
            }
            return {};
        } catch (const SharpenValueError& error) {
            return error.what();
        }
    }
};

using LimbPoints = std::optional<std::array<Point, 3>>;

// "auto", or three points "X1,Y1,X2,Y2,X3,Y3".
struct LimbPointsCodec {
    static std::vector<std::string> format(const Setting&, const LimbPoints& points) {
        if (!points) {
            return {"auto"};
        }
        std::string text;
        for (const Point& point : *points) {
            text += (text.empty() ? "" : ",") + std::to_string(point.X) + "," +
                    std::to_string(point.Y);
        }
        return {text};
    }
    static std::string parse(const Setting&, std::string_view text, LimbPoints& points) {
        if (text == "auto") {
            points.reset();
            return {};
        }
        std::array<Point, 3> read;
        std::size_t pos = 0;
        for (int i = 0; i < 6; ++i) {
            const std::size_t comma = text.find(',', pos);
            const auto value = parseEditInteger(text.substr(pos, comma - pos));
            if (!value || (i < 5) == (comma == std::string_view::npos)) {
                return setting_text::quoted(text) +
                       " is neither auto nor six integers X1,Y1,X2,Y2,X3,Y3";
            }
            (i % 2 == 0 ? read[i / 2].X : read[i / 2].Y) = *value;
            pos = comma + 1;
        }
        points = read;
        return {};
    }
};

// A file's path; none while empty.
struct PathCodec {
    static std::vector<std::string> format(const Setting&, const fs::path& path) {
        return path.empty() ? std::vector<std::string>() : std::vector{path.string()};
    }
    static std::string parse(const Setting&, std::string_view text, fs::path& path) {
        path = fs::path(text);
        return {};
    }
};

// An item of the setting's words; none while unchosen.
struct ItemCodec {
    static std::vector<std::string> format(const Setting& setting, const std::optional<int>& item) {
        return item ? std::vector{setting.words.at(static_cast<std::size_t>(*item))}
                    : std::vector<std::string>();
    }
    static std::string parse(const Setting& setting, std::string_view text,
                             std::optional<int>& item) {
        const std::optional<int> index = setting_text::wordIndex(setting.words, text);
        if (!index) {
            return setting_text::notOneOf(setting, text);
        }
        item = *index;
        return {};
    }
};

// "K/N": the K-th of N slices.
struct ShardCodec {
    static std::vector<std::string> format(const Setting&, const Shard& shard) {
        return {std::to_string(shard.index) + "/" + std::to_string(shard.count)};
    }
    static std::string parse(const Setting&, std::string_view text, Shard& shard) {
        const std::size_t slash = text.find('/');
        const auto index = parseEditInteger(text.substr(0, slash));
        const auto count = slash == std::string_view::npos
                               ? std::nullopt
                               : parseEditInteger(text.substr(slash + 1));
        if (!index || !count || *count < 1 || *index < 1 || *index > *count) {
            return setting_text::quoted(text) + " is not K/N with 1 <= K <= N";
        }
        shard = {*index, *count};
        return {};
    }
};

std::string observationCheck(std::string_view text) {
    const std::string fault = observationTextFault(text);
    return fault.empty() ? fault : setting_text::quoted(text) + " " + fault;
}

std::string captureTimeCheck(std::string_view text) {
    return captureTimeFromUserText(text)
               ? std::string()
               : setting_text::quoted(text) + " is no date and time YYYY-MM-DDThh:mm[:ss][Z|+hh:mm]";
}

std::string fileNamePartCheck(std::string_view text) {
    return text.find('/') == std::string_view::npos
               ? std::string()
               : setting_text::quoted(text) + " holds a /: it is put into each result's file name";
}

constexpr const char* kRunning = "Running";
constexpr const char* kMovie = "Movie";
constexpr const char* kSharpening = "sharpening";
constexpr unsigned kBothCommands = kComposeCommand | kSharpenCommand;
constexpr unsigned kEveryCommand = kBothCommands | kColorizeDirCommand;

// Each setting's field in a run's choices.
#define FIELD(path) [](auto& run) -> auto& { return run.path; }

std::vector<Setting> buildSettings() {
    using K = SettingKind;
    return {
        bindSetting({.option = "--camera-bit",
                     .kind = K::Number,
                     .help = "camera dynamic",
                     .typeName = "8|10|12|14|16",
                     .numbers = {8, 10, 12, 14, 16},
                     .storedKey = "CameraBit",
                     .window = WindowStore::ByLoad,
                     .windowDefault = "14"},
                    FIELD(frame.intake.cameraDepth)),
        bindSetting({.option = "--bg",
                     .kind = K::Number,
                     .help = "background level subtracted from the prominences",
                     .typeName = "0..255",
                     .range = NumberRange{0, 255, true},
                     .storedKey = "BG",
                     .window = WindowStore::ByLoad,
                     .windowDefault = "5"},
                    FIELD(frame.intake.background)),
        bindSetting({.option = "--intensity",
                     .kind = K::Choice,
                     .help = "brightness of the prominences",
                     .words = {"standard", "bright", "extreme", "none"},
                     .storedKey = "RadioGroup1",
                     .window = WindowStore::ByLoad,
                     .windowDefault = "1"},
                    FIELD(frame.intake.intensity)),
        bindSetting({.option = "--colorize",
                     .kind = K::Choice,
                     .help = "colour the left (source) or right (target) image, both or none",
                     .words = colouredViewsWords(),
                     .nightRow = "Colouring",
                     .formerNightKey = "Colouring"},
                    FIELD(frame.colour.views)),
        bindSetting({.option = "--negative",
                     .kind = K::Flag,
                     .help = "colour through the palette read the other way round"},
                    FIELD(frame.colour.negative)),
        bindSetting({.option = "--palette",
                     .kind = K::Choice,
                     .help = "the palette strip to colour with (default: the one chosen in the "
                             "window last time)",
                     .words = {"Bright", "Dark", "InvBG", "User1", "User2", "User3"},
                     .commands = kComposeCommand | kColorizeDirCommand,
                     .storedKey = "RadioGroupPalettes",
                     .window = WindowStore::ByLoad,
                     .windowDefault = "0",
                     .nightRow = "Colouring",
                     .nightCaption = "palette"},
                    FIELD(frame.colour.palette)),
        bindSettingWith<ItemCodec>(
            {.option = "--format",
             .kind = K::Choice,
             .help = "the kind of result files; tif at --depth 16 only, fits at --depth 16 or 32",
             .words = resultFormatWords(),
             .storedKey = "RadioGroupSavings",
             .window = WindowStore::ByLoad,
             .windowDefault = "1",
             .nightRow = "Results"},
            FIELD(format)),
        bindSetting({.option = "--depth",
                     .kind = K::Number,
                     .help = "bits a sample of the composite and the colour results; 16 writes "
                             "them as PNG, TIFF or FITS (16-bit integers), 32 as FITS of 32-bit "
                             "floats from 0 (black) to 1 (full scale)",
                     .typeName = "8|16|32",
                     .numbers = {8, 16, 32},
                     .nightRow = "Results",
                     .itemCaptions = {"8 bits", "16 bits", "32-bit floats"}},
                    FIELD(depth)),
        bindSetting({.option = "--denoise",
                     .negation = "--no-denoise",
                     .kind = K::Flag,
                     .help = "3 x 3 Gaussian denoise of the prominences",
                     .storedKey = "CheckBoxGaussian",
                     .window = WindowStore::ByLoad,
                     .windowDefault = "1"},
                    FIELD(frame.intake.denoise)),
        bindSettingWith<LimbPointsCodec>(
            {.option = "--limb",
             .help = "find the limb (default) or fit it through three points",
             .typeName = "auto|X1,Y1,X2,Y2,X3,Y3"},
            FIELD(frame.limb.points)),
        bindSetting({.option = "--round-disk",
                     .kind = K::Flag,
                     .help = "stretch the frame along the limb's ellipse so an oval disk becomes "
                             "round, then compose"},
                    FIELD(frame.limb.roundDisk)),
        bindSetting({.option = "--blend",
                     .negation = "--no-blend",
                     .kind = K::Flag,
                     .help = "soften the seam around the inserted disk"},
                    FIELD(frame.composite.blend)),
        bindSetting({.option = "--composite",
                     .kind = K::Choice,
                     .help = "paste the disk (and blend its seam), or join it to the prominences "
                             "without a seam, from the source at full depth",
                     .words = {"paste", "seamless"},
                     .storedKey = "CheckBoxSeamless",
                     .window = WindowStore::WhenChanged,
                     .windowDefault = "0",
                     .nightRow = "Composite"},
                    FIELD(frame.composite.kind)),
        bindSetting({.option = "--feather",
                     .kind = K::Number,
                     .help = "how far beyond the limb the seamless composite reaches the "
                             "prominences' full gain, 0 to 500 pixels (default 12)",
                     .typeName = "PX",
                     .range = NumberRange{0, 500}},
                    FIELD(frame.composite.seamless.feather)),
        bindSetting({.option = "--limb-offset",
                     .kind = K::Number,
                     .help = "move the limb the seamless transition follows outward (> 0) or "
                             "inward, -200 to 200 pixels (default 0)",
                     .typeName = "PX",
                     .range = NumberRange{-200, 200}},
                    FIELD(frame.composite.seamless.limbOffset)),
        bindSetting({.option = "--suffix",
                     .help = "put before the source's name in the result names (\"-\" gives "
                             "BlendedVersion-<name>.jpg)",
                     .check = fileNamePartCheck},
                    FIELD(suffix)),
        bindSetting({.option = "--sharpen",
                     .negation = "--no-sharpen",
                     .kind = K::Flag,
                     .help = "sharpen as --lr and --unsharp say, or not at all, whatever the "
                             "window stored (default: as the window stored, when neither --lr "
                             "nor --unsharp is given)",
                     .storedTogether = kSharpening,
                     .storedKey = "CheckBoxSharpen",
                     .storedSection = "Sharpen",
                     .window = WindowStore::OnceChanged,
                     .windowDefault = "0",
                     .nightRow = "Sharpening",
                     .nightCaption = "Sharpen"},
                    FIELD(sharpen)),
        bindSetting({.option = "--lr",
                     .kind = K::Text,
                     .help = "sharpen each frame first: Richardson-Lucy deconvolution with a "
                             "Gaussian of SIGMA pixels (0 < SIGMA <= 20), ITERATIONS times "
                             "(1..500) or, given SIGMA alone, as many times as the frame's noise "
                             "allows (at most " +
                             std::to_string(kLargestAutomaticIterations) +
                             ", shown on the frame's line)",
                     .typeName = "SIGMA[:ITERATIONS]",
                     .commands = kBothCommands,
                     .storedTogether = kSharpening,
                     .storedKey = "EditSharpenLR",
                     .storedSection = "Sharpen",
                     .window = WindowStore::OnceChanged,
                     .windowDefault = "2:50",
                     .nightRow = "Sharpening",
                     .nightCaption = "R-L",
                     .placeholder = "sigma[:iterations], e.g. 2:50",
                     .formerNightKey = "LucyRichardson"},
                    FIELD(frame.intake.sharpening.lucyRichardson)),
        bindSettingWith<UnsharpMasksCodec>(
            {.option = "--unsharp",
             .kind = K::Text,
             .help = "sharpen each frame first with an unsharp mask (AMOUNT >= 0), weakened "
                     "where the picture is fainter than THRESHOLD (0..1 of full scale); may be "
                     "given again",
             .typeName = "SIGMA:AMOUNT[:THRESHOLD]",
             .repeatable = true,
             .commands = kBothCommands,
             .storedTogether = kSharpening,
             .storedKey = "EditSharpenUnsharp",
             .storedSection = "Sharpen",
             .window = WindowStore::OnceChanged,
             .nightRow = "Sharpening",
             .nightCaption = "USM",
             .placeholder = "none; e.g. 2:0.5",
             .formerNightKey = "UnsharpMasks"},
            FIELD(frame.intake.sharpening.unsharpMasks)),
        bindSetting({.option = "--deringing",
                     .negation = "--no-deringing",
                     .kind = K::Flag,
                     .help = "guard against rings beside a bright disk and handle clipped "
                             "samples apart (--no-deringing: plain Richardson-Lucy)",
                     .commands = kSharpenCommand},
                    FIELD(frame.intake.sharpening.guardBrightEdges)),
        bindSetting(
            {.option = "--north-up",
             .kind = K::Flag,
             .help = "turn each composite and colouring about its disk's centre so that solar "
                     "north is up, from the frame's capture time and --camera-angle; a frame that "
                     "tells no time is not composed. With camera angle 0 the camera's up is "
                     "celestial north and the picture is not mirrored (east to the left); solar "
                     "north then lies P degrees counter-clockwise from the top",
             .storedKey = "CheckBoxNorthUp",
             .window = WindowStore::OnceChanged,
             .windowDefault = "0",
             .nightRow = "Orientation",
             .nightCaption = "North up",
             .formerNightKey = "NorthUp"},
            FIELD(frame.orientation.northUp)),
        bindSetting({.option = "--camera-angle",
                     .kind = K::Number,
                     .help = "the angle from celestial north to the camera's up, towards east, "
                             "in degrees (default: the window's, else 0)",
                     .typeName = "DEG",
                     .range = NumberRange{-360, 360},
                     .storedKey = "EditCameraAngle",
                     .window = WindowStore::OnceChanged,
                     .windowDefault = "0",
                     .nightRow = "Orientation",
                     .nightCaption = "camera (deg)",
                     .formerNightKey = "CameraAngle"},
                    FIELD(frame.orientation.cameraAngle)),
        bindSetting({.option = "--flip",
                     .kind = K::Choice,
                     .help = "mirror each result left-right (h), top-bottom (v) or both before "
                             "turning it, for diagonals and mirrors",
                     .words = {"none", "h", "v", "hv"},
                     .storedKey = "EditFlip",
                     .window = WindowStore::OnceChanged,
                     .windowDefault = "none",
                     .nightRow = "Orientation",
                     .nightCaption = "flip"},
                    FIELD(frame.orientation.flip)),
        bindSetting({.option = "--time",
                     .help = "when the frames were taken, for those whose FITS header, name and "
                             "TIFF DateTime tell nothing: YYYY-MM-DDThh:mm[:ss], local unless it "
                             "ends in Z or an offset",
                     .typeName = "TIME",
                     .check = captureTimeCheck},
                    FIELD(frame.capture.userTime)),
        bindSetting({.option = "--utc-offset",
                     .kind = K::Number,
                     .help = "hours the capture computer's clock was ahead of UTC, for times "
                             "that name no zone (+2 for CEST, -5 for EST; default: the window's, "
                             "else 0)",
                     .typeName = "HOURS",
                     .range = NumberRange{-14, 14},
                     .storedKey = "EditUtcOffset",
                     .window = WindowStore::OnceChanged,
                     .windowDefault = "0"},
                    FIELD(frame.capture.utcOffsetHours)),
        bindSetting({.option = "--time-from-mtime",
                     .kind = K::Flag,
                     .help = "take a frame's modification time when nothing else tells when it "
                             "was taken (copying a file often renews it)"},
                    FIELD(frame.capture.fromFileModified)),
        bindSetting({.option = "--crop",
                     .kind = K::Number,
                     .help = "a square of 2 x RADII disk radii around the disk's centre, the sky "
                             "beyond the frame's edge filled with its level (1.05 to 10; "
                             "--north-up and --flip crop at 1.3 when it is left out)",
                     .typeName = "RADII",
                     .range = NumberRange{1.05, 10},
                     .nightRow = "Crop",
                     .placeholder = "disk radii, 1.3"},
                    FIELD(frame.orientation.cropRadii)),
        bindSetting({.option = "--size",
                     .kind = K::Number,
                     .help = "the crop's side in pixels after resampling, so every frame's disk "
                             "has the same radius, PX / (2 x RADII) (64 to 16384; default: the "
                             "crop at the frame's own scale)",
                     .typeName = "PX",
                     .range = NumberRange{64, 16384, true},
                     .nightRow = "Crop",
                     .nightCaption = "size",
                     .placeholder = "px, frame's own"},
                    FIELD(frame.orientation.size)),
        bindSetting({.option = "--annotate",
                     .kind = K::Flag,
                     .help = "draw the capture time (UTC), arrows to solar north and east and a "
                             "scale bar in km beside the disk of each composite and colouring, "
                             "never over the disk; a frame that tells no time is left as it is",
                     .storedKey = "CheckBoxAnnotate",
                     .window = WindowStore::OnceChanged,
                     .windowDefault = "0",
                     .nightRow = "Annotation",
                     .nightCaption = "Annotate time, north, scale"},
                    FIELD(frame.output.annotate)),
        bindSetting({.option = "--instrument",
                     .help = "the telescope and camera, told by results that tell their facts "
                             "(FITS INSTRUME)",
                     .typeName = "TEXT",
                     .check = observationCheck,
                     .storedKey = "Instrument",
                     .window = WindowStore::ByHand},
                    FIELD(frame.output.observation.instrument)),
        bindSetting({.option = "--observer",
                     .help = "who took the frames, told by results that tell their facts (FITS "
                             "OBSERVER)",
                     .typeName = "TEXT",
                     .check = observationCheck,
                     .storedKey = "Observer",
                     .window = WindowStore::ByHand},
                    FIELD(frame.output.observation.observer)),
        bindSetting({.option = "--site",
                     .help = "where the frames were taken, told by results that tell their facts "
                             "(FITS OBSERVAT)",
                     .typeName = "TEXT",
                     .check = observationCheck,
                     .storedKey = "Site",
                     .window = WindowStore::ByHand},
                    FIELD(frame.output.observation.site)),
        bindSetting({.option = "--jobs",
                     .kind = K::Number,
                     .help = "frames worked on at once (default: one per core)",
                     .typeName = "N",
                     .range = NumberRange{1, 1024, true},
                     .commands = kEveryCommand,
                     .group = kRunning},
                    FIELD(jobs)),
        bindSetting({.option = "--skip-existing",
                     .kind = K::Flag,
                     .help = "leave alone a frame whose results from a run with the same "
                             "settings all exist and are newer than it",
                     .commands = kBothCommands,
                     .group = kRunning,
                     .nightRow = "Run",
                     .nightCaption = "Skip frames whose results are up to date",
                     .formerNightKey = "SkipExisting"},
                    FIELD(skipExisting)),
        bindSettingWith<ShardCodec>({.option = "--shard",
                                     .help = "take only the K-th of N even slices of the files, "
                                             "so that N machines or jobs share a night",
                                     .typeName = "K/N",
                                     .group = kRunning},
                                    FIELD(shard)),
        bindSettingWith<PathCodec>(
            {.option = "--animate",
             .help = "make the frames, in the order they were taken (by name when one tells no "
                     "time), into a movie: .mp4 (H.264), .webm (VP9) or .gif (the palette strip's "
                     "colours); a table of each frame's time, disk, turn and shift goes beside it "
                     "as .csv. Full-disk frames are cropped alike (--crop 1.3, --size 1024 when "
                     "left out)",
             .typeName = "MOVIE",
             .group = kMovie,
             .nightRow = "Movie",
             .placeholder = "none; e.g. night.mp4, .webm, .gif",
             .formerNightKey = "Movie"},
            FIELD(animation.movie)),
        bindSetting({.option = "--fps",
                     .kind = K::Number,
                     .help = "the movie's frames a second (default 10)",
                     .typeName = "N",
                     .range = NumberRange{0.1, 120},
                     .group = kMovie,
                     .nightRow = "Movie",
                     .nightCaption = "fps"},
                    FIELD(animation.fps)),
        bindSetting({.option = "--quality",
                     .kind = K::Number,
                     .help = "the movie encoder's constant rate factor, lower keeps more and is "
                             "larger (H.264 1-51, default 22; VP9 1-63, default 32); a GIF loses "
                             "nothing and takes none",
                     .typeName = "CRF",
                     .range = NumberRange{0, 63, true},
                     .group = kMovie},
                    FIELD(animation.quality)),
        bindSetting({.option = "--bounce",
                     .kind = K::Flag,
                     .help = "play the movie forward then back",
                     .group = kMovie},
                    FIELD(animation.bounce)),
        bindSetting({.option = "--align",
                     .kind = K::Choice,
                     .help = "place the movie's frames on the fitted disk (full-disk frames), or "
                             "on the picture itself against the first frame, to a tenth of a "
                             "pixel (close-ups showing an arc of the limb, whose circle is then "
                             "fitted to the arc; a frame without a limb keeps its other results)",
                     .words = {"disk", "image"},
                     .group = kMovie},
                    FIELD(animation.align)),
    };
}

#undef FIELD

// The words of a line: a value runs on to the next word that names an option.
std::vector<std::pair<const Setting*, std::string>> optionsOfLine(std::string_view line,
                                                                  bool& known) {
    std::vector<std::pair<const Setting*, std::string>> given;
    known = true;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t end = std::min(line.find(' ', pos), line.size());
        const std::string_view word = line.substr(pos, end - pos);
        pos = end + 1;
        const auto named = std::ranges::find_if(runSettings(), [&](const Setting& setting) {
            return word == setting.option || (!setting.negation.empty() && word == setting.negation);
        });
        if (named != runSettings().end()) {
            const bool negated = word == named->negation;
            given.emplace_back(&*named, named->kind == SettingKind::Flag ? (negated ? "0" : "1")
                                                                         : std::string());
            continue;
        }
        if (given.empty() || given.back().first->kind == SettingKind::Flag) {
            known = false;
            return {};
        }
        std::string& value = given.back().second;
        value += (value.empty() ? "" : " ") + std::string(word);
    }
    return given;
}

// The settings an earlier Night window recorded: the main window's stored keys, then its own.
std::optional<RunChoices> choicesOfNightWindowLine(std::string_view line) {
    RunChoices choices;
    const Setting* current = nullptr;
    std::string value;
    bool stored = false;
    const auto takeCurrent = [&] {
        return current == nullptr ||
               takeStoredText(*current, choices, value == "\"\"" ? "" : value).empty();
    };
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t end = std::min(line.find(' ', pos), line.size());
        const std::string_view word = line.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t equals = word.find('=');
        const std::string_view key = word.substr(0, equals);
        const Setting* named = equals == std::string_view::npos ? nullptr : settingStoredAs(key);
        const bool nightKey = named == nullptr;
        if (nightKey && equals != std::string_view::npos) {
            for (const Setting& setting : runSettings()) {
                if (!setting.nightRow.empty() &&
                    (key == setting.formerNightKey ||
                     setting_text::wordIndex({setting.name()}, key))) {
                    named = &setting;
                }
            }
        }
        if (named == nullptr) {
            if (current == nullptr) {
                return std::nullopt;
            }
            value += " " + std::string(word);
            continue;
        }
        if (!takeCurrent()) {
            return std::nullopt;
        }
        current = named;
        stored = !nightKey;
        value = std::string(word.substr(equals + 1));
        // A list of the Night window kept a number by its item.
        if (!stored && named->kind == SettingKind::Number && !named->numbers.empty()) {
            if (const auto item = parseEditInteger(value);
                item && *item >= 0 && *item < std::ssize(named->numbers) &&
                std::ranges::find(named->numbers, *item) == named->numbers.end()) {
                value = std::to_string(named->numbers[static_cast<std::size_t>(*item)]);
            }
        }
    }
    if (!takeCurrent()) {
        return std::nullopt;
    }
    settleChoices(choices);
    return choices;
}

}  // namespace

namespace setting_text {

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string notOneOf(const Setting& setting, std::string_view text) {
    std::string words;
    for (const std::string& word : setting.words) {
        words += (words.empty() ? "" : ", ") + word;
    }
    return quoted(text) + " is not one of " + words;
}

std::optional<bool> flag(std::string_view text) {
    if (const auto index = wordIndex({"0", "false", "no", "off", "1", "true", "yes", "on"}, text)) {
        return *index >= 4;
    }
    return std::nullopt;
}

std::optional<int> wordIndex(const std::vector<std::string>& words, std::string_view text) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (std::ranges::equal(words[i], text, [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

std::string number(double value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::to_string(value);
}

std::optional<double> numberOf(const Setting& setting, std::string_view text, std::string& why) {
    const std::optional<NumberRange>& range = setting.range;
    const bool whole = !setting.numbers.empty() || (range && range->whole);
    // Read as the window reads an edit, so that a number means the same typed anywhere.
    const std::optional<double> number =
        whole ? [&]() -> std::optional<double> {
            const auto integer = parseEditInteger(text);
            return integer ? std::optional<double>(*integer) : std::nullopt;
        }()
              : parseEditNumber(text);
    std::string values;
    if (!setting.numbers.empty()) {
        for (const int allowed : setting.numbers) {
            values += (values.empty() ? "one of " : ", ") + std::to_string(allowed);
        }
        if (number && std::ranges::find(setting.numbers, static_cast<int>(*number)) !=
                          setting.numbers.end()) {
            return number;
        }
    } else if (range) {
        values = std::string(whole ? "a whole number" : "a number") + " from " +
                 setting_text::number(range->lowest) + " to " +
                 setting_text::number(range->highest);
        // NaN passes every comparison's negation: only a number inside is taken.
        if (number && *number >= range->lowest && *number <= range->highest) {
            return number;
        }
    } else if (number) {
        return number;
    }
    why = quoted(text) + " is not " + (values.empty() ? "a number" : values);
    return std::nullopt;
}

}  // namespace setting_text

std::span<const Setting> runSettings() {
    static const std::vector<Setting> table = buildSettings();
    return table;
}

const Setting& settingOf(std::string_view option) {
    for (const Setting& setting : runSettings()) {
        if (setting.option == option) {
            return setting;
        }
    }
    throw std::out_of_range("no setting " + std::string(option));
}

const Setting* settingStoredAs(std::string_view storedKey) {
    for (const Setting& setting : runSettings()) {
        if (!setting.storedKey.empty() && setting.storedKey == storedKey) {
            return &setting;
        }
    }
    return nullptr;
}

std::string takeStoredText(const Setting& setting, RunChoices& choices, std::string_view text) {
    std::string typed(text);
    if (setting.kind == SettingKind::Flag) {
        const auto number = parseEditInteger(text);
        typed = number ? (*number != 0 ? "1" : "0") : typed;
    } else if (setting.kind == SettingKind::Choice) {
        const auto item = parseEditInteger(text);
        if (item && *item >= 0 && *item < std::ssize(setting.words) &&
            !setting_text::wordIndex(setting.words, text)) {
            typed = setting.words[static_cast<std::size_t>(*item)];
        }
    }
    return setting.take(choices, typed);
}

std::string storedTextOf(const Setting& setting, const RunChoices& choices) {
    const std::vector<std::string> values = setting.values(choices);
    if (setting.kind == SettingKind::Choice && !values.empty()) {
        return std::to_string(*setting_text::wordIndex(setting.words, values.front()));
    }
    std::string text;
    for (const std::string& value : values) {
        text += (text.empty() ? "" : ";") + value;
    }
    return text;
}

std::optional<StoredRefusal> takeWindowsStoredSettings(
    const StoredLookup& stored, RunChoices& choices,
    const std::function<bool(const Setting&)>& wanted) {
    const auto storedText = [&stored](const Setting& setting) {
        return stored(setting.storedSection, setting.storedKey);
    };
    for (const Setting& setting : runSettings()) {
        if (!setting.storedByWindow() || !wanted(setting)) {
            continue;
        }
        std::optional<std::string> text = storedText(setting);
        // Settings stored together are one choice: once the file holds any of them, the
        // others are what the window shows of them, stored or not.
        if (!text && !setting.storedTogether.empty() &&
            std::ranges::any_of(runSettings(), [&](const Setting& other) {
                return other.storedTogether == setting.storedTogether && storedText(other);
            })) {
            text = setting.windowDefault;
        }
        if (!text) {
            continue;
        }
        if (std::string why = takeStoredText(setting, choices, *text); !why.empty()) {
            return StoredRefusal{setting.option, setting.storedKey, *text, std::move(why)};
        }
    }
    return std::nullopt;
}

std::string storedRefusalText(const StoredRefusal& refusal, const fs::path& file) {
    return file.string() + " stores " + refusal.key + "=" + refusal.text + ", which " +
           refusal.option + " refuses: " + refusal.why;
}

std::string recordText(const RunChoices& choices) {
    std::string line;
    for (const Setting& setting : runSettings()) {
        if (!setting.recorded() || !(setting.commands & kComposeCommand)) {
            continue;
        }
        for (const std::string& value : setting.values(choices)) {
            if (setting.kind != SettingKind::Flag) {
                // An empty text tells nothing: left out, as an unset value is.
                line += value.empty() ? "" : " " + setting.option + " " + value;
            } else if (value == "1" || !setting.negation.empty()) {
                line += " " + (value == "1" ? setting.option : setting.negation);
            }
        }
    }
    return line.empty() ? line : line.substr(1);
}

std::optional<RunChoices> choicesOfRecord(std::string_view text) {
    constexpr std::string_view kNightWindow = "night window";
    if (text.starts_with(kNightWindow)) {
        return choicesOfNightWindowLine(text.substr(std::min(text.size(), kNightWindow.size() + 1)));
    }
    bool known = false;
    const auto given = optionsOfLine(text, known);
    if (!known) {
        return std::nullopt;
    }
    RunChoices choices;
    for (const auto& [setting, value] : given) {
        if (!setting->take(choices, value == "\"\"" ? "" : value).empty()) {
            return std::nullopt;
        }
    }
    settleChoices(choices);
    return choices;
}

}  // namespace pyrelume
