#include "cli/compose_options.h"

#include <thread>

#include "cli/command_line.h"
#include "cli/sharpen_command.h"
#include "colour/palette.h"
#include "sharpen/sharpen_text.h"
#include "shell/control_catalog.h"
#include "shell/edit_text.h"
#include "shell/solar_image_processor_form.h"

namespace pyrelume {
namespace {

const std::vector<std::string> kIntensityWords = {"standard", "bright", "extreme", "none"};
const std::vector<std::string> kPaletteWords = {"Bright", "Dark",  "InvBG",
                                                "User1",  "User2", "User3"};
const std::vector<std::string> kFormatWords = {"jpg+png", "jpg", "png", "bmp", "tif"};
// The window's "Save as ..." items, which is all the settings file can hold.
const std::vector<std::string> kStoredFormatWords(kFormatWords.begin(), kFormatWords.end() - 1);
constexpr int kPngFormatItem = 2;
const std::vector<std::string> kCompositeWords = {"paste", "seamless"};
// In the order of Colorize.
const std::vector<std::string> kColorizeWords = {"none", "source", "target", "both"};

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

}  // namespace

std::vector<StoredFallback> declareComposeOptions(CLI::App& app, ComposeSettings& settings) {
    app.description(
        "Loads each FILE (.tif, .png, .fit, .fits) as the window does, fits the limb, inserts\n"
        "the disk, colours and saves, writing the results into the folder \"processed\" beside\n"
        "it. Options left out take the values the window last stored.");
    app.add_option("FILE", settings.files, "the frames to compose")->required();
    std::vector<StoredFallback> fallbacks;
    // Left out and not stored, an option shows the window's design value in the help and the
    // settings line, as that is what the run then uses.
    const auto stored = [&](CLI::Option* option, std::string key,
                            std::vector<std::string> words = {}) {
        const ControlDesign& design = *findControlDesign(key);
        switch (design.kind) {
            case ControlKind::Edit:
                option->default_str(design.caption);
                break;
            case ControlKind::RadioGroup:
                option->default_str(words.at(static_cast<std::size_t>(design.itemIndex)));
                break;
            default:
                option->default_str(design.checked ? "true" : "false");
        }
        fallbacks.push_back({option, std::move(key), std::move(words)});
    };
    stored(app.add_option("--camera-bit", settings.cameraBit, "camera dynamic")
               ->transform(oneOfNumbers({8, 10, 12, 14, 16}))
               ->type_name("8|10|12|14|16"),
           "CameraBit");
    stored(app.add_option("--bg", settings.background,
                          "background level subtracted from the prominences")
               ->transform(numberInRange(0, 255))
               ->type_name("0..255"),
           "BG");
    stored(addWordOption(app, "--intensity", settings.intensity, kIntensityWords,
                         "brightness of the prominences"),
           "RadioGroup1", kIntensityWords);
    stored(app.add_flag_function(
               "--denoise,!--no-denoise", [&](std::int64_t n) { settings.denoise = n > 0; },
               "3 x 3 Gaussian denoise of the prominences"),
           "CheckBoxGaussian");
    app.add_option_function<std::string>(
           "--limb", [&](const std::string& text) { settings.limbPoints = limbPointsOf(text); },
           "find the limb (default) or fit it through three points")
        ->check(kLimbPoints)
        ->default_str("auto")
        ->type_name("auto|X1,Y1,X2,Y2,X3,Y3");
    app.add_flag_function(
           "--blend,!--no-blend", [&](std::int64_t n) { settings.blend = n > 0; },
           "soften the seam around the inserted disk (default: blend)")
        ->default_str("true");
    addWordOption(app, "--composite", kCompositeWords,
                  "paste the disk (and blend its seam), or join it to the prominences without a "
                  "seam, from the source at full depth",
                  [&](int item) { settings.seamless = item == 1; })
        ->default_str(kCompositeWords[0]);
    app.add_option("--feather", settings.seamlessOptions.feather,
                   "how far beyond the limb the seamless composite reaches the prominences' full "
                   "gain, pixels (default 12)")
        ->check(CLI::NonNegativeNumber)
        ->type_name("PX");
    app.add_option("--limb-offset", settings.seamlessOptions.limbOffset,
                   "move the limb the seamless transition follows outward (> 0) or inward, pixels "
                   "(default 0)")
        ->check(CLI::Range(-1000.0, 1000.0))
        ->type_name("PX");
    app.add_flag("--round-disk", settings.roundDisk,
                 "stretch the frame along the limb's ellipse so an oval disk becomes round, "
                 "then compose");
    addWordOption(app, "--colorize", kColorizeWords,
                  "colour the left (source) or right (target) image, both or none",
                  [&](int item) { settings.colorize = static_cast<Colorize>(item); })
        ->default_str(kColorizeWords[0]);
    app.add_flag("--negative", settings.negative,
                 "colour through the palette read the other way round");
    stored(addWordOption(app, "--palette", settings.palette, kPaletteWords,
                         "the palette strip to colour with"),
           "RadioGroupPalettes", kPaletteWords);
    stored(addWordOption(app, "--format", settings.format, kFormatWords,
                         "the kind of result files; tif at --depth 16 only"),
           "RadioGroupSavings", kStoredFormatWords);
    app.add_option("--depth", settings.depth,
                   "bits a sample of the composite and the colour results; 16 writes them as PNG "
                   "or TIFF")
        ->transform(oneOfNumbers({8, 16}))
        ->capture_default_str()
        ->type_name("8|16");
    app.add_option("--suffix", settings.suffix,
                   "put before the source's name in the result names "
                   "(\"-\" gives BlendedVersion-<name>.jpg)")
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
    CLI::Option* lucyRichardson =
        app.add_option("--lr", settings.lucyRichardson,
                       "sharpen each frame first: Richardson-Lucy deconvolution with a Gaussian "
                       "of SIGMA pixels (0 < SIGMA <= 20, ITERATIONS 1..500, default " +
                           std::to_string(kDefaultLucyRichardsonIterations) + ")")
            ->check(lucyRichardsonText())
            ->type_name("SIGMA[:ITERATIONS]");
    CLI::Option* unsharpMasks =
        app.add_option("--unsharp", settings.unsharpMasks,
                       "sharpen each frame first with an unsharp mask, weakened where the "
                       "picture is fainter than THRESHOLD (0..1); may be given again")
            ->check(unsharpMaskText())
            ->type_name("SIGMA:AMOUNT[:THRESHOLD]")
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_flag("--no-sharpen", settings.noSharpen, "do not sharpen, whatever the window stored")
        ->excludes(lucyRichardson)
        ->excludes(unsharpMasks);
    return fallbacks;
}

void checkComposeCombination(const CLI::App& app, ComposeSettings& settings) {
    const bool typedFormat = app.get_option("--format")->count() > 0;
    const bool deepFormat = settings.format == kPngFormatItem || settings.format == kTiffFormatItem;
    if (settings.depth == 16 && !deepFormat) {
        if (typedFormat) {
            throw CLI::ValidationError("--depth 16 writes PNG or TIFF files, not " +
                                       kFormatWords[static_cast<std::size_t>(*settings.format)]);
        }
        settings.format = kPngFormatItem;
    }
    if (settings.depth == 8 && settings.format == kTiffFormatItem) {
        throw CLI::ValidationError("--format tif writes 16-bit results: add --depth 16");
    }
    if (settings.roundDisk && settings.limbPoints) {
        throw CLI::ValidationError("--round-disk finds the limb itself and takes no limb points");
    }
}

void applyStoredSharpening(CLI::App& app, const SettingsFile& stored) {
    CLI::Option& lucyRichardson = *app.get_option("--lr");
    CLI::Option& unsharpMasks = *app.get_option("--unsharp");
    if (lucyRichardson.count() > 0 || unsharpMasks.count() > 0 ||
        app.get_option("--no-sharpen")->count() > 0) {
        return;
    }
    Controls window;
    SolarImageProcessorForm::readSharpenSettings(stored, window);
    if (!window.checked("CheckBoxSharpen")) {
        return;
    }
    if (const std::string text = window.text("EditSharpenLR"); !text.empty()) {
        takeStoredValue(lucyRichardson, {text}, stored, "EditSharpenLR", text);
    }
    // The window keeps its masks in one text; the option takes them one by one.
    const std::string masksText = window.text("EditSharpenUnsharp");
    std::vector<std::string> masks;
    try {
        for (const UnsharpMask& mask : parseUnsharpMasks(masksText)) {
            masks.push_back(formatUnsharpMask(mask));
        }
    } catch (const SharpenValueError& error) {
        throwStoredValueRefused(unsharpMasks, stored, "EditSharpenUnsharp", masksText,
                                error.what());
    }
    if (!masks.empty()) {
        takeStoredValue(unsharpMasks, masks, stored, "EditSharpenUnsharp", masksText);
    }
}

void checkPaletteReadable(const ComposeSettings& settings, const ProgramFolders& folders) {
    if (settings.colorize == Colorize::None) {
        return;
    }
    const int item = settings.palette.value_or(findControlDesign("RadioGroupPalettes")->itemIndex);
    try {
        readPaletteStrip(folders.asset(paletteFileName(item)).string());
    } catch (const std::exception& error) {
        throw CLI::ValidationError("--colorize needs the palette " + kPaletteWords.at(item) + ": " +
                                   error.what());
    }
}

std::optional<ImageFormat> fullDepthFormat(const ComposeSettings& settings) {
    if (settings.depth != 16) {
        return std::nullopt;
    }
    return settings.format == kTiffFormatItem ? ImageFormat::Tiff : ImageFormat::Png;
}

void applyComposeSettings(const ComposeSettings& settings, Controls& controls) {
    const auto text = [&](const char* name, const std::optional<int>& value) {
        if (value) {
            controls.setText(name, std::to_string(*value));
        }
    };
    const auto item = [&](const char* name, const std::optional<int>& value) {
        if (value) {
            controls.setItemIndex(name, *value);
        }
    };
    const auto tick = [&](const char* name, const std::optional<bool>& value) {
        if (value) {
            controls.setChecked(name, *value);
        }
    };
    text("CameraBit", settings.cameraBit);
    text("BG", settings.background);
    item("RadioGroup1", settings.intensity);
    tick("CheckBoxGaussian", settings.denoise);
    tick("CheckBoxBlendH2L", settings.blend);
    item("RadioGroupPalettes", settings.palette);
    // TIFF is no item of the window's; its 8-bit results keep the stored item.
    if (settings.format != kTiffFormatItem) {
        item("RadioGroupSavings", settings.format);
    }
    // The window's stored choice does not apply: the paste is compose's default.
    controls.setChecked("CheckBoxSeamless", settings.seamless);
    if (settings.lucyRichardson || !settings.unsharpMasks.empty()) {
        std::string masks;
        for (const std::string& mask : settings.unsharpMasks) {
            masks += (masks.empty() ? "" : ";") + mask;
        }
        controls.setChecked("CheckBoxSharpen", true);
        controls.setText("EditSharpenLR", settings.lucyRichardson.value_or(""));
        controls.setText("EditSharpenUnsharp", masks);
    } else if (settings.noSharpen) {
        controls.setChecked("CheckBoxSharpen", false);
    }
}

std::vector<std::string> colouringButtons(const ComposeSettings& settings) {
    std::vector<std::string> buttons;
    if (settings.colorize == Colorize::Source || settings.colorize == Colorize::Both) {
        buttons.push_back(settings.negative ? "SNegClz" : "SColorization");
    }
    if (settings.colorize == Colorize::Target || settings.colorize == Colorize::Both) {
        buttons.push_back(settings.negative ? "TNegClz" : "TColorization");
    }
    return buttons;
}

}  // namespace pyrelume
