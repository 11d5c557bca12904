#include "cli/colorize_dir.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include "colour/batch.h"
#include "colour/palette.h"
#include "shell/control_catalog.h"
#include "shell/settings_file.h"
#include "shell/solar_image_processor_form.h"

namespace pyrelume {
namespace {

bool sameWord(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The palette item a name stands for, or -1.
int paletteItem(const std::string& name) {
    const std::vector<std::string>& items = findControlDesign("RadioGroupPalettes")->items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (sameWord(items[i], name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

int colorizeDirCommand(const std::vector<std::string>& arguments, const ProgramFolders& folders,
                       bool terminal, std::ostream& out, std::ostream& err) {
    std::string folder;
    std::string paletteName;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--palette" && i + 1 < arguments.size()) {
            paletteName = arguments[++i];
        } else if (folder.empty() && !arguments[i].starts_with("--")) {
            folder = arguments[i];
        } else {
            err << "usage: pyrelume-cli colorize-dir DIR [--palette NAME]\n";
            return 2;
        }
    }
    if (folder.empty()) {
        err << "usage: pyrelume-cli colorize-dir DIR [--palette NAME]\n";
        return 2;
    }
    const int item =
        paletteName.empty()
            ? SettingsFile(folders.settingsFile()).readInteger("Controls", "RadioGroupPalettes", 0)
            : paletteItem(paletteName);
    const std::string paletteFile = paletteFileName(item);
    if (paletteFile.empty()) {
        err << "pyrelume-cli: no palette named \"" << paletteName
            << "\" (Bright, Dark, InvBG, User1, User2 or User3)\n";
        return 2;
    }
    try {
        const std::vector<Color32> palette = readPaletteStrip(folders.asset(paletteFile).string());
        const std::vector<std::string> files = listBatchFiles(folder);
        if (files.empty()) {
            err << "No valid grayscale images found in the selected directory.\n";
            return 1;
        }
        const int total = static_cast<int>(files.size());
        colorizeFiles(files, palette, [&](int count) {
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
