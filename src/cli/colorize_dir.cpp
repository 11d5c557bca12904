#include "cli/colorize_dir.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <ostream>

#include "cli/command_line.h"
#include "cli/interruption.h"
#include "colour/batch.h"
#include "colour/palette.h"
#include "pipeline/setting_declarations.h"
#include "shell/settings_file.h"

namespace pyrelume {
namespace {

std::string seconds(std::chrono::steady_clock::duration elapsed) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(elapsed).count());
    return text;
}

}  // namespace

int colorizeDirCommand(const std::vector<std::string>& arguments, const ProgramFolders& folders,
                       bool, std::ostream& out, std::ostream& err) {
    CLI::App app(
        "Colours every BMP, JPG, PNG and TIF of DIR through a palette strip into\n"
        "NAME-Clr.png files beside them, in name order. A file that cannot be\n"
        "coloured is named and skipped.",
        "pyrelume-cli colorize-dir");
    std::string folder;
    std::optional<int> palette;
    BatchOptions options{.onFailure = BatchFailure::SkipsTheFile, .includeOutputs = false};
    app.add_option("DIR", folder, "the folder to colour")->required();
    const std::vector<StoredFallback> fallbacks = {
        {addWordOption(app, settings::kPalette.option, palette, settings::kPalette.words,
                       "the palette strip (default: the one chosen in the window last time)"),
         settings::kPalette.storedKey, settings::kPalette.words}};
    app.add_flag("--include-outputs", options.includeOutputs,
                 "colour the NAME-Clr.png files of earlier runs too");
    app.add_option("--jobs", options.workers, "files coloured at once (default: one per core)")
        ->transform(numberInRange(1, 1024))
        ->type_name("N");
    app.final_callback(
        [&] { applyStoredFallbacks(fallbacks, SettingsFile(folders.settingsFile())); });
    if (const auto status = parseArguments(app, arguments, out, err)) {
        return *status;
    }
    const auto start = std::chrono::steady_clock::now();
    const InterruptionGuard interruption(
        [&](int signal) { err << interruptedLine("colorize-dir", signal, "") << std::endl; });
    const std::string paletteFile = paletteFileName(static_cast<PaletteStrip>(palette.value_or(0)));
    try {
        const std::vector<Color32> strip = readPaletteStrip(folders.asset(paletteFile).string());
        int finished = 0;
        int total = 0;
        const BatchListener listener{
            .listed = [&](int files) { total = files; },
            .counted = {},
            .finished =
                [&](const std::string& input, const std::optional<std::string>& failure) {
                    const std::string counter =
                        std::to_string(++finished) + "/" + std::to_string(total) + " " + input;
                    if (failure) {
                        err << "pyrelume-cli colorize-dir: " << counter << ": " << *failure
                            << std::endl;
                    } else {
                        out << counter << " -> " << batchOutputName(input) << std::endl;
                    }
                }};
        const BatchSummary summary = colorizeFolder(folder, strip, options, listener);
        if (summary.listed == 0) {
            err << "pyrelume-cli colorize-dir: no BMP, JPG, PNG or TIF file to colour in " << folder
                << '\n';
            return 1;
        }
        out << summary.listed - summary.failed << " of " << summary.listed << " files coloured, "
            << summary.failed << " failed, in " << seconds(std::chrono::steady_clock::now() - start)
            << '\n';
        if (summary.failed > 0) {
            return 1;
        }
        out << "Batch colorization completed successfully.\n";
        return 0;
    } catch (const std::exception& error) {
        err << "pyrelume-cli colorize-dir: " << error.what() << '\n';
        return 1;
    }
}

}  // namespace pyrelume
