/*
 * Declares a run's command-line options as one table of Setting entries, each bound to the field
 * it fills. Codecs turn a field into texts and back; their parse returns an empty string on
 * success and a message on failure. bindSetting is handed no codec and goes by the field's type,
 * while bindSettingWith names one, for types as general as a path or an optional int.
 * buildSettings joins the groups in order, runSettings builds the table at its first call and
 * keeps it, and settingOf and settingStoredAs search it.
 */
#include "pipeline/setting_declarations.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "image/result_facts.h"
#include "pipeline/number_text.h"
#include "sharpen/sharpen_text.h"
#include "solar/capture_time.h"

namespace pyrelume {

// The codecs of the types only these settings have.

template <>
struct SettingCodec<LucyRichardson> {
    // The specialisation has to stand before the tables that bind a LucyRichardson field, and
    // outside the unnamed namespace, where the general template cannot be specialised. The result
    // is a vector because other codecs here return no text for an unset field, or several for a
    // repeated one.
    static std::vector<std::string> format(const Setting&, const LucyRichardson& value) {
        return {formatLucyRichardson(value)};
    }
    static std::string parse(const Setting&, std::string_view text, LucyRichardson& value) {
        try {
            // The assignment comes after parseLucyRichardson has returned, so a text it refuses
            // leaves the former value in place.
            value = parseLucyRichardson(text);
            return {};
        } catch (const SharpenValueError& error) {
            // Only a SharpenValueError becomes a message for the user; an exception of another
            // kind, such as one for lack of memory, passes through to the caller.
            return error.what();
        }
    }
};

// A curve as typed, or "@FILE" for the curve a file holds, which is kept as its text, so that a
// record tells the curve itself.
template <>
struct SettingCodec<ToneCurve> {
    // The curve does not remember that it came from a file, so "@FILE" is never written back: a
    // curve file that is changed or deleted later cannot alter what was recorded.
    static std::vector<std::string> format(const Setting&, const ToneCurve& curve) {
        return {formatToneCurve(curve)};
    }
    static std::string parse(const Setting&, std::string_view text, ToneCurve& curve) {
        try {
            // The first character alone decides. "@night.txt" opens night.txt, with the mark cut
            // off by substr(1), and a text that starts with @ is never tried as typed points. The
            // name is copied into a std::string because a string_view need not end in a null
            // character.
            curve = text.starts_with('@') ? readToneCurveFile(std::string(text.substr(1)))
                                          : parseToneCurve(text);
            return {};
        } catch (const ToneCurveError& error) {
            // A ToneCurveError is answered alike from either source, and as it is thrown before
            // the assignment, the curve set earlier stays.
            return error.what();
        }
    }
};

namespace {

namespace fs = std::filesystem;

// Masks add to those before; the settings file keeps them in one text, separated by ";".
struct UnsharpMasksCodec {
    // Gives one text for each mask, in the order the masks were added, and an empty vector when
    // there are none.
    static std::vector<std::string> format(const Setting&, const std::vector<UnsharpMask>& masks) {
        std::vector<std::string> texts;
        for (const UnsharpMask& mask : masks) {
            texts.push_back(formatUnsharpMask(mask));
        }
        return texts;
    }
    // Adds to the list and never clears it, which is what lets --unsharp be given again: "2:0.5"
    // and then "4:0.2" leave two masks. A caller that wants to replace the masks has to hand in an
    // empty vector.
    static std::string parse(const Setting&, std::string_view text,
                             std::vector<UnsharpMask>& masks) {
        try {
            // One text may hold several masks. They are all parsed before the first is added, so a
            // fault in the last one leaves the list as it was rather than half extended.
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
    // Writes the six numbers in the order in which parse reads them, X before Y and point after
    // point, so that either form comes back unchanged.
    static std::vector<std::string> format(const Setting&, const LimbPoints& points) {
        if (!points) {
            return {"auto"};
        }
        std::string text;
        for (const Point& point : *points) {
            // The text is empty only before the first point, so commas stand between numbers and
            // none leads: the points (1,2), (3,4) and (5,6) give "1,2,3,4,5,6".
            text +=
                (text.empty() ? "" : ",") + std::to_string(point.X) + "," + std::to_string(point.Y);
        }
        return {text};
    }
    static std::string parse(const Setting&, std::string_view text, LimbPoints& points) {
        if (text == "auto") {
            // Having no points is what "auto" means in the field, so this also undoes three points
            // set before it.
            points.reset();
            return {};
        }
        // Numbers are collected apart from the field, so that a fault in the fifth one does not
        // leave the setting with some new coordinates and some old.
        std::array<Point, 3> read;
        std::size_t pos = 0;
        // The loop counts numbers, not points: i / 2 picks the point and i % 2 the coordinate, so
        // i = 3 fills read[1].Y and i = 4 fills read[2].X.
        for (int i = 0; i < 6; ++i) {
            const std::size_t comma = text.find(',', pos);
            // When no comma follows, comma is npos and comma - pos a huge count, which substr cuts
            // down to the rest of the text. The last number needs no case of its own for that
            // reason.
            const auto value = parseEditInteger(text.substr(pos, comma - pos));
            // The comparison is true when the comma is wrong for this place: the first five
            // numbers need one after them and the sixth must have none. "1,2,3" fails at i = 2,
            // where a comma is missing, and seven numbers fail at i = 5, where one is too many.
            if (!value || (i < 5) == (comma == std::string_view::npos)) {
                return setting_text::quoted(text) +
                       " is neither auto nor six integers X1,Y1,X2,Y2,X3,Y3";
            }
            (i % 2 == 0 ? read[i / 2].X : read[i / 2].Y) = *value;
            // In the first five rounds the comma lies within the text, so pos is at most
            // text.size(), which substr still accepts; a text ending in a comma then yields an
            // empty number. After the sixth, npos + 1 wraps to 0, but the loop is over.
            pos = comma + 1;
        }
        points = read;
        return {};
    }
};

// A file's path; none while empty.
struct PathCodec {
    // An unset path gives no text at all instead of one empty text, so that "not given" can be
    // told from a value.
    static std::vector<std::string> format(const Setting&, const fs::path& path) {
        return path.empty() ? std::vector<std::string>() : std::vector{path.string()};
    }
    // Takes whatever it is given and does not look at the disk: whether the folder of --watch
    // exists, or the movie of --animate can be written, does not show here. An empty text makes
    // the path empty, which format treats as unset.
    static std::string parse(const Setting&, std::string_view text, fs::path& path) {
        path = fs::path(text);
        return {};
    }
};

// An item of the setting's words; none while unchosen.
struct ItemCodec {
    // Unlike the other codecs here this one needs the Setting, because the field holds just a
    // position in its words. A position outside the list makes at() throw std::out_of_range
    // instead of reading past the end.
    static std::vector<std::string> format(const Setting& setting, const std::optional<int>& item) {
        return item ? std::vector{setting.words.at(static_cast<std::size_t>(*item))}
                    : std::vector<std::string>();
    }
    static std::string parse(const Setting& setting, std::string_view text,
                             std::optional<int>& item) {
        // The field keeps the position and not the word, so the order of a setting's words is part
        // of its meaning: moving a word changes what an item already set stands for.
        const std::optional<int> index = setting_text::wordIndex(setting.words, text);
        if (!index) {
            return setting_text::notOneOf(setting, text);
        }
        // Reached for a known word only; an unknown one returns above and leaves the earlier
        // choice standing.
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
        // Without a slash, substr(0, npos) is the whole text, so "3" does give an index here and
        // is refused below for want of a count.
        const auto index = parseEditInteger(text.substr(0, slash));
        // The test for npos has to come first: slash + 1 would wrap to 0, and "3" would be read a
        // second time as its own count and pass as 3/3.
        const auto count = slash == std::string_view::npos
                               ? std::nullopt
                               : parseEditInteger(text.substr(slash + 1));
        // Both optionals are tested before they are read, so the order of the conditions matters.
        // With eight slices "1/8" and "8/8" pass, while "0/8" and "9/8" are refused.
        if (!index || !count || *count < 1 || *index < 1 || *index > *count) {
            return setting_text::quoted(text) + " is not K/N with 1 <= K <= N";
        }
        // K is kept as typed, counted from 1 and not from 0, and format writes it back without a
        // shift.
        shard = {*index, *count};
        return {};
    }
};

// "hh:mm" on the 24-hour clock.
struct ClockTimeCodec {
    static std::vector<std::string> format(const Setting&, const std::optional<ClockTime>& time) {
        // An unset time gives no text, so that it is not mistaken for midnight, which is a real
        // value, "00:00".
        if (!time) {
            return {};
        }
        // A time that parse let through needs five characters and the closing null, which fit;
        // snprintf would cut anything longer instead of writing past the array.
        char text[8];
        // Both parts are padded to two digits, so a time typed as "9:05" comes back as "09:05".
        // The minutes need the padding, since parse refuses a single digit there.
        std::snprintf(text, sizeof text, "%02d:%02d", time->hour, time->minute);
        return {text};
    }
    static std::string parse(const Setting&, std::string_view text,
                             std::optional<ClockTime>& time) {
        const std::size_t colon = text.find(':');
        // The hour's length is not checked, so a single digit will do before the colon. Without a
        // colon the whole text is read as the hour, and the missing minute refuses it.
        const auto hour = parseEditInteger(text.substr(0, colon));
        // Exactly two characters must follow the colon. "9:05" has its colon at 1, and 1 + 3 is
        // its length of 4; "21:5" has its colon at 2, and 5 is not 4, so it is refused rather than
        // taken for 21:05 or 21:50.
        const auto minute = colon == std::string_view::npos || colon + 3 != text.size()
                                ? std::nullopt
                                : parseEditInteger(text.substr(colon + 1));
        // The optionals are tested before they are read. Hours end at 23, so "24:00" is refused
        // and midnight is written with hour 0.
        if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59) {
            return setting_text::quoted(text) + " is no time of day hh:mm";
        }
        time = ClockTime{*hour, *minute};
        return {};
    }
};

// Works as the .check of --instrument, --observer and --site, and answers as the codecs do, with
// an empty string for a text that may stand.
std::string observationCheck(std::string_view text) {
    // The fault is a phrase without a subject, so the quoted text is put before it to make a
    // sentence.
    const std::string fault = observationTextFault(text);
    return fault.empty() ? fault : setting_text::quoted(text) + " " + fault;
}

// The time is worked out only to see whether that succeeds and is then dropped: a check can accept
// or refuse a text but not change it.
std::string captureTimeCheck(std::string_view text) {
    return captureTimeFromUserText(text)
               ? std::string()
               : setting_text::quoted(text) +
                     " is no date and time YYYY-MM-DDThh:mm[:ss][Z|+hh:mm]";
}

// A slash in the suffix would turn the start of a result's name into a folder, so one anywhere in
// the text is enough to refuse it. An empty suffix passes.
std::string fileNamePartCheck(std::string_view text) {
    return text.find('/') == std::string_view::npos
               ? std::string()
               : setting_text::quoted(text) + " holds a /: it is put into each result's file name";
}

// Group names are constants so that the settings of one group cannot drift apart through a
// misspelling; the entries of runningSettings carry this one.
constexpr const char* kRunning = "Running";
constexpr const char* kMovie = "Movie";
// Given as storedTogether by --sharpen, --lr and --unsharp, which ties the three into one stored
// choice. A setting added to that choice has to carry the same constant.
constexpr const char* kSharpening = "sharpening";
// Commands are bits joined with |, so one number tells which of them take a setting. An entry that
// leaves .commands out gets the default that Setting declares.
constexpr unsigned kBothCommands = kComposeCommand | kSharpenCommand;
// Used by --jobs, which makes sense wherever many files are worked through; most settings belong
// to fewer commands.
constexpr unsigned kEveryCommand = kBothCommands | kColorizeDirCommand | kStackCommand;

// Each setting's field in a run's choices.
#define FIELD(path)          \
    [](auto& run) -> auto& { \
        return run.path;     \
    }

// How a frame is loaded: its camera, and the prominences' level.
std::vector<Setting> loadSettings() {
    using K = SettingKind;
    // FIELD turns a member path into a generic lambda. Its auto& parameter takes a constant run as
    // well as a changeable one and returns a reference of the same kind, so one accessor serves
    // both for reading the field and for writing it. The defaults are texts even for numbers and
    // flags, such as "14" bits or "1" for the denoise flag.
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
        bindSetting({.option = "--denoise",
                     .negation = "--no-denoise",
                     .kind = K::Flag,
                     .help = "3 x 3 Gaussian denoise of the prominences",
                     .storedKey = "CheckBoxGaussian",
                     .window = WindowStore::ByLoad,
                     .windowDefault = "1"},
                    FIELD(frame.intake.denoise)),
    };
}

// Sharpening before the split, kept by the window as one choice.
std::vector<Setting> sharpeningSettings() {
    using K = SettingKind;
    // The three entries share storedTogether and the section "Sharpen". --sharpen fills a switch
    // on the run itself, whereas --lr and --unsharp fill the frame's sharpening, so turning
    // sharpening off need not erase its values. The help of --lr takes its upper count from
    // kLargestAutomaticIterations, so text and limit cannot disagree. --unsharp is marked
    // repeatable and relies on UnsharpMasksCodec adding to the list.
    return {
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
        bindSetting(
            {.option = "--lr",
             .kind = K::Text,
             .help =
                 "sharpen each frame first: Richardson-Lucy deconvolution with a Gaussian of SIGMA "
                 "pixels (0 < SIGMA <= 20), ITERATIONS times (1..500) or, given SIGMA alone, "
                 "the count (0 to " +
                 std::to_string(kLargestAutomaticIterations) +
                 ") expected to bring the picture closest to the sharp scene, judged from the "
                 "frame's detail and noise, shown on the frame's line",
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
    };
}

// How the deconvolution treats a bright disk's edge.
std::vector<Setting> deringingSettings() {
    using K = SettingKind;
    // The flag has no storedKey, so settingStoredAs cannot find it and no window default is
    // declared. It stands apart from sharpeningSettings because it is not part of the choice that
    // is stored together there.
    return {
        bindSetting({.option = "--deringing",
                     .negation = "--no-deringing",
                     .kind = K::Flag,
                     .help = "guard against rings beside a bright disk and handle clipped "
                             "samples apart (--no-deringing: plain Richardson-Lucy)",
                     .commands = kBothCommands,
                     .nightRow = "Sharpening",
                     .nightCaption = "guard rings"},
                    FIELD(frame.intake.sharpening.guardBrightEdges)),
    };
}

// How the limb is found and the disk joins the prominences.
std::vector<Setting> limbAndCompositeSettings() {
    using K = SettingKind;
    // Only --composite is tied to a stored key here. Its two words stand for a check box, with "0"
    // as the default, so a third word would no longer fit that box. --feather and --limb-offset
    // fill the seamless composite's own fields whichever kind is chosen, since an entry sees its
    // own text and not the other settings.
    return {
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
    };
}

// The composite's finish at full depth.
std::vector<Setting> finishSettings() {
    using K = SettingKind;
    // Builds the entry of a tone curve. The disk and the prominences need the same one but for
    // option, wording, key and caption, so a change made here reaches both and their help cannot
    // diverge.
    const auto curve = [](const char* option, const char* side, const char* key,
                          const char* caption) {
        // Returns a plain Setting, still without a field; bindSetting adds that below. The help
        // starts as a std::string because two character pointers cannot be added. There is no
        // windowDefault, unlike for the contrast, and the placeholder tells the user that an empty
        // box means none.
        return Setting{
            .option = option,
            .help = std::string("shape the tones of ") + side +
                    " at full depth, before the seamless composite joins it: points IN,OUT "
                    "(fractions of full scale, IN rising) of a smooth curve that rises where "
                    "they do, \"straight:\" before them for straight segments, gamma:G, or "
                    "@FILE for a curve file the window saved (default: the window's, else none)",
            .typeName = "CURVE",
            .storedKey = key,
            .window = WindowStore::OnceChanged,
            .nightRow = "Finish",
            .nightCaption = caption,
            .placeholder = "none; e.g. 0,0 0.3,0.4 1,1"};
    };
    // The same device for local contrast, where a number within a range takes the place of a
    // curve.
    const auto contrast = [](const char* option, const char* side, const char* key,
                             const char* caption) {
        // The range starts at 0 and not at 1 because 0 is the default and means no change. The
        // help gives 1 the same meaning, so the contrast begins to rise above 1.
        return Setting{.option = option,
                       .kind = K::Number,
                       .help = std::string("raise the local contrast of ") + side +
                               " (adaptive histogram equalisation clipped at CLIP times the mean, "
                               "1 to 20; 0 or 1: none), without a bright or dark ring at the limb "
                               "(default: the window's, else 0)",
                       .typeName = "CLIP",
                       .range = NumberRange{0, 20},
                       .storedKey = key,
                       .window = WindowStore::OnceChanged,
                       .windowDefault = "0",
                       .nightRow = "Finish",
                       .nightCaption = caption};
    };
    // These entries use one window rule, OnceChanged. The two curves are bound to ToneCurve fields
    // and so go through the codec at the top, "@FILE" included, while the contrasts are plain
    // numbers.
    return {
        bindSetting({.option = "--flat-disk",
                     .negation = "--no-flat-disk",
                     .kind = K::Flag,
                     .help = "divide out the disk's limb darkening and uneven illumination, so "
                             "that it is as bright from centre to limb (composes seamlessly; "
                             "default: as the window stored, else off)",
                     .storedKey = "CheckBoxFlatDisk",
                     .window = WindowStore::OnceChanged,
                     .windowDefault = "0",
                     .nightRow = "Finish",
                     .nightCaption = "Flat disk"},
                    FIELD(frame.finish.flatDisk)),
        bindSetting(contrast("--disk-contrast", "the disk", "EditDiskContrast", "disk contrast"),
                    FIELD(frame.finish.diskContrast)),
        bindSetting(contrast("--prominence-contrast", "the prominences", "EditProminenceContrast",
                             "prominence contrast"),
                    FIELD(frame.finish.prominenceContrast)),
        bindSetting(curve("--disk-curve", "the disk", "EditDiskCurve", "disk curve"),
                    FIELD(frame.finish.diskCurve)),
        bindSetting(curve("--prominence-curve", "the prominences", "EditProminenceCurve",
                          "prominence curve"),
                    FIELD(frame.finish.prominenceCurve)),
    };
}

// Colouring.
std::vector<Setting> colourSettings() {
    using K = SettingKind;
    // The words of --colorize come from colouredViewsWords() and are not listed again here, so
    // that the option follows that list when it changes. --palette spells out its six strips
    // itself and is also taken by the command that colours a folder, hence its own .commands.
    return {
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
    };
}

// When a frame was taken.
std::vector<Setting> timeSettings() {
    using K = SettingKind;
    // --time is kept as text and only checked here, so a zone written in it is still there when it
    // is used. --utc-offset matters for times that name no zone: 14:00 with an offset of 2 is
    // 12:00 UTC. Neither --time nor --time-from-mtime has a storedKey, since they describe one set
    // of files, while the clock's offset tends to last.
    return {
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
    };
}

// How the results are turned.
std::vector<Setting> orientationSettings() {
    using K = SettingKind;
    // Each of these is tied to a stored key with the rule OnceChanged. The default of --flip is
    // the word "none", whereas the other choices that have a default here give a number, so the
    // two forms must not be mixed up when an entry is copied. The camera angle may run a full turn
    // either way, so -90 and 270 are both accepted for the same direction.
    return {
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
    };
}

// How the results are cropped about the disk.
std::vector<Setting> cropSettings() {
    using K = SettingKind;
    // Both values are bound under frame.orientation, beside the turn and the flip. Together they
    // fix the scale: with --crop 1.3 the side is 2.6 disk radii, so --size 1024 gives a disk
    // radius of 1024 / 2.6, about 394 pixels. The crop's lower limit of 1.05 keeps a little sky
    // around the disk.
    return {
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
    };
}

// The results' format and names.
std::vector<Setting> resultSettings() {
    using K = SettingKind;
    // --format goes through ItemCodec, so the run holds a position in resultFormatWords(), or
    // nothing while no format is chosen. The captions of --depth stand in the order of its
    // numbers, 8, 16 and 32, and have to be changed with them. That tif and fits ask for certain
    // depths is a rule across two settings, which no entry can check, as each sees just its own
    // text.
    return {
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
        bindSetting({.option = "--suffix",
                     .help = "put before the source's name in the result names (\"-\" gives "
                             "BlendedVersion-<name>.jpg)",
                     .check = fileNamePartCheck},
                    FIELD(suffix)),
    };
}

// What the results tell beside the picture.
std::vector<Setting> factSettings() {
    using K = SettingKind;
    // --annotate changes the picture and is a window setting like those above. The three texts
    // beneath it share observationCheck and are the only entries with the rule ByHand; their keys
    // are plain words, not names of window controls.
    return {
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
    };
}

// How a run goes, which changes no frame's results.
std::vector<Setting> runningSettings() {
    using K = SettingKind;
    // None of these has a storedKey, so a run does not take them over from the window's store. The
    // lower limit of --settle is above 0, so some wait is always asked for, while 0 is allowed for
    // --idle because it means never. Its upper limit of 1440 minutes is one day.
    return {
        bindSetting({.option = "--jobs",
                     .kind = K::Number,
                     .help = "frames worked on at once (default: one per core)",
                     .typeName = "N",
                     .range = NumberRange{1, 1024, true},
                     .commands = kEveryCommand,
                     .group = kRunning,
                     .nightRow = "Run",
                     .nightCaption = "frames at once"},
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
            {.option = "--watch",
             .help = "compose the frames in DIR, then each new one once its writer is done with "
                     "it, until Ctrl+C, --until or --idle: those whose results are up to date are "
                     "left as they are, and a movie is made again after each frame",
             .typeName = "DIR",
             .group = kRunning},
            FIELD(watch.folder)),
        bindSetting({.option = "--settle",
                     .kind = K::Number,
                     .help = "seconds a new file's size must stay the same before --watch takes "
                             "it, where nothing tells that its writer closed it (a network "
                             "folder, default 2.5)",
                     .typeName = "SECONDS",
                     .range = NumberRange{0.01, 3600},
                     .group = kRunning},
                    FIELD(watch.settle)),
        bindSettingWith<ClockTimeCodec>({.option = "--until",
                                         .help = "end --watch at this time of the local clock",
                                         .typeName = "hh:mm",
                                         .group = kRunning},
                                        FIELD(watch.until)),
        bindSetting({.option = "--idle",
                     .kind = K::Number,
                     .help = "end --watch after this many minutes without a new file (0, the "
                             "default: never)",
                     .typeName = "MINUTES",
                     .range = NumberRange{0, 1440},
                     .group = kRunning},
                    FIELD(watch.idle)),
    };
}

// The movie of a night's results.
std::vector<Setting> movieSettings() {
    using K = SettingKind;
    // The range of --quality cannot depend on the movie's type, because an entry is checked
    // without the others. It therefore reaches up to 63 for VP9, although H.264 ends at 51. --fps
    // takes fractions, down to 0.1, which is one picture in ten seconds.
    return {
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
        bindSetting(
            {.option = "--align",
             .kind = K::Choice,
             .help = "place the movie's frames on the fitted disk (full-disk frames), or on the "
                     "picture itself against the first frame, to a tenth of a pixel "
                     "(close-ups, with or without an arc of the limb), or as the first "
                     "frame asks (auto, the default: on the disk when it shows the whole "
                     "disk); the run's first lines say which",
             .words = {"disk", "image", "auto"},
             .group = kMovie,
             .nightRow = "Movie",
             .nightCaption = "align on"},
            FIELD(animation.align)),
    };
}

// How a video is stacked into one frame.
std::vector<Setting> stackSettings() {
    using K = SettingKind;
    // Both commands that can stack a video take these, so a change to .commands has to be made in
    // the two entries alike. The limits of --point-size are named constants from elsewhere, which
    // ties the option to them instead of repeating the numbers.
    return {
        bindSetting({.option = "--keep",
                     .kind = K::Number,
                     .help = "the share of a video's frames each alignment point stacks: its "
                             "sharpest there",
                     .typeName = "PERCENT",
                     .range = NumberRange{1, 100},
                     .commands = kStackCommand | kComposeCommand},
                    FIELD(stack.keepPercent)),
        bindSetting({.option = "--point-size",
                     .kind = K::Number,
                     .help = "the side of an alignment point's patch, pixels: smaller follows "
                             "the air's warp closer, larger aligns surer on faint detail",
                     .typeName = "PIXELS",
                     .range = NumberRange{kSmallestPointSize, kLargestPointSize, true},
                     .commands = kStackCommand | kComposeCommand},
                    FIELD(stack.pointSize)),
    };
}

// Puts the groups into one list; their order here becomes the order of the whole table, and with
// it the order in which the searches below meet the entries.
std::vector<Setting> buildSettings() {
    std::vector<Setting> table;
    // The braces make a list of function pointers, which works only while each function has the
    // same signature, with no parameters and a vector of settings returned. A new group has to be
    // named here, or its options will not exist.
    for (const auto& group :
         {loadSettings, sharpeningSettings, deringingSettings, limbAndCompositeSettings,
          finishSettings, colourSettings, timeSettings, orientationSettings, cropSettings,
          resultSettings, factSettings, runningSettings, movieSettings, stackSettings}) {
        // group() returns a temporary vector that lives until the inner loop ends, and nobody else
        // holds it, so its entries can be moved out instead of copied with their texts and word
        // lists.
        for (Setting& setting : group()) {
            table.push_back(std::move(setting));
        }
    }
    return table;
}

#undef FIELD

}  // namespace

// The table is constant and lives until the program ends, so callers may keep the span, or a
// pointer or reference to an entry, without owning anything.
std::span<const Setting> runSettings() {
    // Built at the first call and not at program start, so it does not depend on the order in
    // which other files' globals are set up. The language lets just one thread build it while
    // others wait, and a build that throws is tried again at the next call.
    static const std::vector<Setting> table = buildSettings();
    return table;
}

// Looks an entry up by its full option, dashes included, as in "--lr". Meant for names the program
// itself knows, since a miss throws; a name from outside needs another way to be tested.
const Setting& settingOf(std::string_view option) {
    for (const Setting& setting : runSettings()) {
        // The negation is not compared, so "--sharpen" is found and "--no-sharpen" is not. Should
        // two entries share an option, the earlier one in the table would win.
        if (setting.option == option) {
            return setting;
        }
    }
    // The name goes into the message, so that a misspelled option can be recognised from the
    // exception alone.
    throw std::out_of_range("no setting " + std::string(option));
}

// The counterpart for keys read from a store, where an unknown one is ordinary: it returns a null
// pointer instead of throwing, and the caller has to test for that. The entry belongs to the table
// and must not be deleted.
const Setting* settingStoredAs(std::string_view storedKey) {
    for (const Setting& setting : runSettings()) {
        // Many settings have no storedKey, and without the first test an empty key would match one
        // of them. The section is not compared, so a key must be unique across sections, and
        // formerNightKey is not searched either.
        if (!setting.storedKey.empty() && setting.storedKey == storedKey) {
            return &setting;
        }
    }
    return nullptr;
}

}  // namespace pyrelume
