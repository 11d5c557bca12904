#include "cli/compose_options.h"

#include <algorithm>
#include <thread>

#include "annotate/annotation.h"
#include "cli/command_line.h"
#include "colour/palette.h"
#include "night/night_options.h"
#include "sharpen/sharpen_text.h"
#include "shell/edit_text.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;
namespace decl = settings;

std::optional<std::array<Point, 3>> limbPointsOf(const std::string& text) {
    std::array<Point, 3> points;
    std::size_t pos = 0;
    for (int i = 0; i < 6; ++i) {
        const std::size_t comma = text.find(',', pos);
        const auto value = parseEditInteger(text.substr(pos, comma - pos));
        if (!value || (i < 5) == (comma == std::string::npos)) {
            return std::nullopt;
        }
        (i % 2 == 0 ? points[i / 2].X : points[i / 2].Y) = *value;
        pos = comma + 1;
    }
    return points;
}

const CLI::Validator kLimbPoints(
    [](const std::string& text) -> std::string {
        return text == "auto" || limbPointsOf(text)
                   ? std::string()
                   : "\"" + text + "\" is neither auto nor six integers X1,Y1,X2,Y2,X3,Y3";
    },
    "");

template <typename Parse>
CLI::Validator sharpenText(Parse parse) {
    return CLI::Validator(
        [parse](const std::string& text) -> std::string {
            try {
                parse(text);
                return {};
            } catch (const SharpenValueError& error) {
                return error.what();
            }
        },
        "");
}

// Words an observation tells.
const CLI::Validator kObservationText(
    [](const std::string& text) -> std::string {
        const std::string fault = observationTextFault(text);
        return fault.empty() ? fault : "\"" + text + "\" " + fault;
    },
    "");

// A time as --time takes it.
CLI::Validator captureTimeText() {
    return CLI::Validator(
        [](const std::string& text) -> std::string {
            return captureTimeFromUserText(text)
                       ? std::string()
                       : "\"" + text + "\" is no date and time YYYY-MM-DDThh:mm[:ss][Z|+hh:mm]";
        },
        "");
}

void declareMovieOptions(CLI::App& app, AnimationSettings& movie) {
    app.add_option(decl::kAnimate.option, movie.movie, decl::kAnimate.help)
        ->type_name(decl::kAnimate.typeName)
        ->group(kMovieGroup);
    addNumberOption(app, decl::kFps, movie.fps)->group(kMovieGroup);
    addNumberOption(app, decl::kQuality, movie.quality)->group(kMovieGroup);
    app.add_flag(decl::kBounce.option, movie.bounce, decl::kBounce.help)->group(kMovieGroup);
    addWordOption(app, decl::kAlign.option, decl::kAlign.words, decl::kAlign.help,
                  [&](int item) { movie.align = static_cast<AlignMethod>(item); })
        ->default_str(decl::kAlign.defaultValue)
        ->group(kMovieGroup);
}

// A movie needs all the frames of one run, each the same size and placed alike.
void completeMovieSettings(CLI::App& app, ComposeSettings& settings) {
    const AnimationSettings& movie = settings.animation;
    if (movie.movie.empty()) {
        return;
    }
    if (settings.shard.count > 1) {
        throw CLI::ValidationError("--animate makes one movie of all the frames: no --shard");
    }
    if (StepResult<Done> writable = checkMovie(movie); !writable) {
        throw CLI::ValidationError("--animate " + movie.movie.string() + ": " +
                                   writable.failure().reason);
    }
    if (fitFramesToMovie(settings.frame, movie)) {
        // Typed as it were, so that the settings line, and the records, tell it.
        app.get_option(decl::kSize.option)->add_result(std::to_string(kMovieFrameSize));
    }
}

}  // namespace

CLI::Option* addLucyRichardsonOption(CLI::App& app, std::optional<std::string>& text) {
    const SettingDeclaration& lr = decl::kLucyRichardson;
    return app.add_option(lr.option, text, lr.help)
        ->check(sharpenText(parseLucyRichardson))
        ->type_name(lr.typeName);
}

CLI::Option* addUnsharpMaskOption(CLI::App& app, std::vector<std::string>& texts) {
    const SettingDeclaration& unsharp = decl::kUnsharpMasks;
    return app.add_option(unsharp.option, texts, unsharp.help)
        ->check(sharpenText(parseUnsharpMask))
        ->type_name(unsharp.typeName)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

std::vector<StoredFallback> declareComposeOptions(CLI::App& app, ComposeSettings& settings) {
    app.description(
        "Loads each FILE (.tif, .png, .fit, .fits) as the window does, fits the limb, inserts\n"
        "the disk, colours and saves, writing the results into the folder \"processed\" beside\n"
        "it. Options left out take the values the window last stored.");
    app.add_option("FILE", settings.files, "the frames to compose")->required();
    FrameSettings& frame = settings.frame;
    std::vector<StoredFallback> fallbacks;
    // Left out and not stored, an option shows its default in the help and the settings line,
    // as that is what the run then uses.
    const auto stored = [&](CLI::Option* option, const SettingDeclaration& setting) {
        option->default_str(setting.defaultValue);
        fallbacks.push_back({option, setting.storedKey, setting.words});
    };
    // These tell nothing on the settings line while neither typed nor stored, as before the
    // window stored them, so that a run's line and records stay as they were.
    const auto storedWithoutDefault = [&](CLI::Option* option, const SettingDeclaration& setting) {
        fallbacks.push_back({option, setting.storedKey, setting.words});
    };
    const auto words = [&](const SettingDeclaration& setting,
                           const std::function<void(int)>& chosen) {
        return addWordOption(app, setting.option, setting.words, setting.help, chosen);
    };
    stored(addNumberOption(app, decl::kCameraDepth, frame.intake.cameraDepth), decl::kCameraDepth);
    stored(addNumberOption(app, decl::kBackground, frame.intake.background), decl::kBackground);
    stored(words(decl::kIntensity,
                 [&](int item) { frame.intake.intensity = static_cast<Intensity>(item); }),
           decl::kIntensity);
    stored(app.add_flag_function(
               "--denoise,!--no-denoise", [&](std::int64_t n) { frame.intake.denoise = n > 0; },
               decl::kDenoise.help),
           decl::kDenoise);
    app.add_option_function<std::string>(
           "--limb", [&](const std::string& text) { frame.limb.points = limbPointsOf(text); },
           "find the limb (default) or fit it through three points")
        ->check(kLimbPoints)
        ->default_str("auto")
        ->type_name("auto|X1,Y1,X2,Y2,X3,Y3");
    app.add_flag_function(
           "--blend,!--no-blend", [&](std::int64_t n) { frame.composite.blend = n > 0; },
           decl::kBlend.help)
        ->default_str(decl::kBlend.defaultValue);
    stored(words(decl::kComposite,
                 [&](int item) { frame.composite.kind = static_cast<CompositeKind>(item); }),
           decl::kComposite);
    addNumberOption(app, decl::kFeather, frame.composite.seamless.feather);
    addNumberOption(app, decl::kLimbOffset, frame.composite.seamless.limbOffset);
    app.add_option(decl::kCaptureTime.option, frame.capture.userTime, decl::kCaptureTime.help)
        ->check(captureTimeText())
        ->type_name(decl::kCaptureTime.typeName);
    storedWithoutDefault(addNumberOption(app, decl::kUtcOffset, frame.capture.utcOffsetHours),
                         decl::kUtcOffset);
    app.add_flag(decl::kTimeFromModified.option, frame.capture.fromFileModified,
                 decl::kTimeFromModified.help);
    OrientationSettings& orientation = frame.orientation;
    app.add_flag(decl::kNorthUp.option, orientation.northUp, decl::kNorthUp.help);
    storedWithoutDefault(addNumberOption(app, decl::kCameraAngle, orientation.cameraAngle),
                         decl::kCameraAngle);
    words(decl::kFlip, [&](int item) { orientation.flip = static_cast<Flip>(item); });
    addNumberOption(app, decl::kCrop, orientation.cropRadii);
    addNumberOption(app, decl::kSize, orientation.size);
    app.add_flag(decl::kAnnotate.option, frame.output.annotate, decl::kAnnotate.help);
    Observation& observation = frame.output.observation;
    for (const auto& [setting, words] : {std::pair{&decl::kInstrument, &observation.instrument},
                                         {&decl::kObserver, &observation.observer},
                                         {&decl::kSite, &observation.site}}) {
        fallbacks.push_back({app.add_option(setting->option, *words, setting->help)
                                 ->check(kObservationText)
                                 ->type_name(setting->typeName),
                             setting->storedKey,
                             {}});
    }
    app.add_flag("--round-disk", frame.limb.roundDisk,
                 "stretch the frame along the limb's ellipse so an oval disk becomes round, "
                 "then compose");
    addWordOption(app, "--colorize", colouredViewsWords(),
                  "colour the left (source) or right (target) image, both or none",
                  [&](int item) { frame.colour.views = static_cast<ColouredViews>(item); })
        ->default_str(colouredViewsWords()[0]);
    app.add_flag("--negative", frame.colour.negative,
                 "colour through the palette read the other way round");
    stored(words(decl::kPalette,
                 [&](int item) { frame.colour.palette = static_cast<PaletteStrip>(item); }),
           decl::kPalette);
    stored(addWordOption(app, decl::kSaveAs.option, settings.format, resultFormatWords(),
                         decl::kSaveAs.help),
           decl::kSaveAs);
    app.add_option("--depth", settings.depth,
                   "bits a sample of the composite and the colour results; 16 writes them as PNG, "
                   "TIFF or FITS (16-bit integers), 32 as FITS of 32-bit floats from 0 (black) "
                   "to 1 (full scale)")
        ->transform(oneOfNumbers({8, 16, 32}))
        ->capture_default_str()
        ->type_name("8|16|32");
    app.add_option("--suffix", settings.suffix,
                   "put before the source's name in the result names "
                   "(\"-\" gives BlendedVersion-<name>.jpg)")
        ->check(fileNamePart())
        ->capture_default_str();
    settings.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    app.add_option("--jobs", settings.jobs, "files composed at once (default: one per core)")
        ->transform(numberInRange(1, 1024))
        ->type_name("N")
        ->group(kRunningGroup);
    app.add_flag("--skip-existing", settings.skipExisting,
                 "leave alone a frame whose results from a run with the same settings all exist "
                 "and are newer than it")
        ->group(kRunningGroup);
    addShardOption(app, settings.shard);
    declareMovieOptions(app, settings.animation);
    CLI::Option* lucyRichardson = addLucyRichardsonOption(app, settings.lucyRichardson);
    CLI::Option* unsharpMasks = addUnsharpMaskOption(app, settings.unsharpMasks);
    app.add_flag(decl::kSharpen.option, settings.noSharpen, decl::kSharpen.help)
        ->excludes(lucyRichardson)
        ->excludes(unsharpMasks);
    return fallbacks;
}

void completeComposeSettings(CLI::App& app, ComposeSettings& settings) {
    const bool typedFormat = app.get_option(decl::kSaveAs.option)->count() > 0;
    const SampleKind samples = samplesOfDepth(settings.depth);
    const int item = settings.format.value_or(defaultFullDepthItem(samples));
    if (settings.depth > 8 && !fullDepthFormatOfItem(item, samples)) {
        if (typedFormat) {
            throw CLI::ValidationError("--depth " + std::to_string(settings.depth) + " writes " +
                                       namesOfFormatsWriting(samples) + " files, not " +
                                       resultFormatWords().at(static_cast<std::size_t>(item)));
        }
        settings.format = defaultFullDepthItem(samples);
    }
    if (settings.depth == 8 && settings.format && !isSaveAsItem(*settings.format)) {
        const bool floats = fullDepthFormatOfItem(item, SampleKind::Float).has_value();
        throw CLI::ValidationError(
            "--format " + resultFormatWords().at(static_cast<std::size_t>(item)) +
            " writes full-depth results: add --depth " + (floats ? "16 or 32" : "16"));
    }
    FrameSettings& frame = settings.frame;
    if (frame.limb.roundDisk && frame.limb.points) {
        throw CLI::ValidationError("--round-disk finds the limb itself and takes no limb points");
    }
    setResultFormat(frame.output, settings.format, settings.depth);
    completeMovieSettings(app, settings);
    if (frame.output.annotate && !fs::exists(defaultFontFile())) {
        throw CLI::ValidationError("--annotate needs the font " + defaultFontFile().string() +
                                   " (Debian's fonts-dejavu-core)");
    }
    frame.intake.sharpening = {};
    if (settings.lucyRichardson) {
        frame.intake.sharpening.lucyRichardson = parseLucyRichardson(*settings.lucyRichardson);
    }
    for (const std::string& mask : settings.unsharpMasks) {
        frame.intake.sharpening.unsharpMasks.push_back(parseUnsharpMask(mask));
    }
}

void applyStoredSharpening(CLI::App& app, const SettingsFile& stored) {
    CLI::Option& lucyRichardson = *app.get_option(decl::kLucyRichardson.option);
    CLI::Option& unsharpMasks = *app.get_option(decl::kUnsharpMasks.option);
    if (lucyRichardson.count() > 0 || unsharpMasks.count() > 0 ||
        app.get_option(decl::kSharpen.option)->count() > 0) {
        return;
    }
    const auto read = [&](const SettingDeclaration& setting) {
        return stored.readString(setting.storedSection, setting.storedKey, setting.windowDefault);
    };
    if (!stored.readBool(decl::kSharpen.storedSection, decl::kSharpen.storedKey, false)) {
        return;
    }
    if (const std::string text = read(decl::kLucyRichardson); !text.empty()) {
        takeStoredValue(lucyRichardson, {text}, stored, decl::kLucyRichardson.storedKey, text);
    }
    // The window keeps its masks in one text; the option takes them one by one.
    const std::string masksText = read(decl::kUnsharpMasks);
    std::vector<std::string> masks;
    try {
        for (const UnsharpMask& mask : parseUnsharpMasks(masksText)) {
            masks.push_back(formatUnsharpMask(mask));
        }
    } catch (const SharpenValueError& error) {
        throwStoredValueRefused(unsharpMasks, stored, decl::kUnsharpMasks.storedKey, masksText,
                                error.what());
    }
    if (!masks.empty()) {
        takeStoredValue(unsharpMasks, masks, stored, decl::kUnsharpMasks.storedKey, masksText);
    }
}

std::vector<Color32> readComposePalette(const ComposeSettings& settings,
                                        const ProgramFolders& folders) {
    if (settings.frame.colour.views == ColouredViews::None) {
        return {};
    }
    const PaletteStrip strip = settings.frame.colour.palette;
    try {
        return readPaletteStrip(folders.asset(paletteFileName(strip)).string());
    } catch (const std::exception& error) {
        throw CLI::ValidationError("--colorize needs the palette " +
                                   decl::kPalette.words.at(static_cast<std::size_t>(strip)) + ": " +
                                   error.what());
    }
}

}  // namespace pyrelume
