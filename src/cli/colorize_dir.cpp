#include "cli/colorize_dir.h"

#include <optional>
#include <ostream>

#include "cli/command_line.h"
#include "colour/batch.h"
#include "colour/palette.h"
#include "shell/control_catalog.h"
#include "shell/settings_file.h"
#include "shell/solar_image_processor_form.h"

namespace pyrelume {
namespace {

const std::vector<std::string>& paletteWords() {
    return findControlDesign("RadioGroupPalettes")->items;
}

}  // namespace

int colorizeDirCommand(const std::vector<std::string>& arguments,
                       const std::filesystem::path& homeDir, bool terminal, std::ostream& out,
                       std::ostream& err) {
    CLI::App app(
        "Colours every BMP, JPG, PNG and TIF of DIR through a palette strip into\n"
        "NAME-Clr.png files beside them.",
        "pyrelume-cli colorize-dir");
    std::string folder;
    std::optional<int> palette;
    app.add_option("DIR", folder, "the folder to colour")->required();
    const std::vector<StoredFallback> fallbacks = {
        {addWordOption(app, "--palette", palette, paletteWords(),
                       "the palette strip (default: the one chosen in the window last time)"),
         "RadioGroupPalettes", paletteWords()}};
    app.final_callback([&] {
        applyStoredFallbacks(fallbacks,
                             SettingsFile(homeDir / SolarImageProcessorForm::kSettingsFileName));
    });
    if (const auto status = parseArguments(app, arguments, out, err)) {
        return *status;
    }
    const std::string paletteFile = paletteFileName(palette.value_or(0));
    try {
        const std::vector<Color32> strip = readPaletteStrip((homeDir / paletteFile).string());
        const std::vector<std::string> files = listBatchFiles(folder);
        if (files.empty()) {
            err << "No valid grayscale images found in the selected directory.\n";
            return 1;
        }
        const int total = static_cast<int>(files.size());
        colorizeFiles(files, strip, [&](int count) {
            const std::string line = std::to_string(count) + "/" + std::to_string(total) + " " +
                                     files[static_cast<std::size_t>(count - 1)];
            if (terminal) {
                out << "\r\033[K" << line << std::flush;
            } else {
                out << line << '\n';
            }
        });
        if (terminal) {
            out << '\n';
        }
        out << "Batch colorization completed successfully.\n";
        return 0;
    } catch (const std::exception& error) {
        if (terminal) {
            out << '\n';
        }
        err << "pyrelume-cli: " << error.what() << '\n';
        return 1;
    }
}

}  // namespace pyrelume
