/*
 * Runs the colorize-dir command: parses its arguments, fills untyped settings from the settings
 * file, reads the palette strip and hands the folder to colorizeFolder. Before that call the
 * folder is listed once, to refuse an empty job or two inputs with the same output name while
 * nothing has been written. Progress comes back through a BatchListener whose callbacks count and
 * print the files. The status is 0 when no file failed, 1 for a failure of the work, or whatever
 * parseArguments returned.
 */
#include "cli/colorize_dir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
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

// Two files of the run whose results would overwrite each other: foo.tif and foo.png both
// make foo-Clr.png.
std::optional<std::string> sameOutputs(const std::vector<std::string>& files) {
    // The pointers refer to the strings in files, which outlive the map. emplace leaves an
    // existing entry alone, so on a clash found still names the earlier file.
    std::map<std::string, const std::string*> byOutput;
    for (const std::string& file : files) {
        const auto [found, added] = byOutput.emplace(batchOutputName(file), &file);
        if (!added) {
            return *found->second + " and " + file + " would both write " + found->first +
                   "; rename one of them";
        }
    }
    return std::nullopt;
}

// Why nothing is coloured in a folder whose files are all results of earlier runs, or none.
std::string nothingToColour(const std::string& folder, const std::vector<std::string>& listed) {
    // Called once the filtered list is empty, so a single earlier result among the listed files
    // means that all of them are. With --include-outputs nothing is filtered, and an empty list
    // leads to the first message.
    const auto outputs = std::count_if(listed.begin(), listed.end(), isBatchOutput);
    if (outputs == 0) {
        return "no BMP, JPG, PNG or TIF file to colour in " + folder;
    }
    return "every picture in " + folder +
           " is the result of an earlier run (NAME-Clr.png): --include-outputs colours them too";
}

// A line for each file as it ends: "3/12 a.tif -> a-Clr.png", or its failure.
struct FileLines {
    // The callbacks made by listener() hold this object's address, so it must stay in place and
    // outlive them.
    std::ostream& out;
    std::ostream& err;
    int finished = 0;
    int total = 0;

    BatchListener listener() {
        return {.listed = [this](int files) { total = files; },
                .counted = {},
                .finished =
                    [this](const std::string& input, const std::optional<std::string>& failure) {
                        // The counter goes up before it is printed, so the first file to end is
                        // number 1, whatever its place in the listing.
                        const std::string counter =
                            std::to_string(++finished) + "/" + std::to_string(total) + " " + input;
                        if (failure) {
                            // std::endl flushes, so each line shows as its file ends even when the
                            // output is a pipe.
                            err << "pyrelume-cli colorize-dir: " << counter << ": " << *failure
                                << std::endl;
                        } else {
                            out << counter << " -> " << batchOutputName(input) << std::endl;
                        }
                    }};
    }
};

}  // namespace

int colorizeDirCommand(const std::vector<std::string>& arguments, const ProgramFolders& folders,
                       bool, std::ostream& out, std::ostream& err) {
    CLI::App app(
        "Colours every BMP, JPG, PNG and TIF of DIR through a palette strip into\n"
        "NAME-Clr.png files beside them, BMP first, then JPG, PNG and TIF, each kind in\n"
        "name order. A file that cannot be\n"
        "coloured is named and skipped.",
        "pyrelume-cli colorize-dir");
    std::string folder;
    BatchOptions options{.onFailure = BatchFailure::SkipsTheFile, .includeOutputs = false};
    RunChoices choices;
    app.add_option("DIR", folder, "the folder to colour")->required();
    app.add_flag("--include-outputs", options.includeOutputs,
                 "colour the NAME-Clr.png files of earlier runs too");
    addSettingOptions(app, choices, kColorizeDirCommand);
    // Runs at the end of a successful parse, when it is known which options were typed. A stored
    // value that is refused throws from here, inside the parse, and so ends as a usage error. The
    // predicate accepts every setting, leaving the choice to what this command declares.
    app.final_callback([&] {
        takeStoredSettings(app, SettingsFile(folders.settingsFile()), choices,
                           [](const Setting&) { return true; });
    });
    if (const auto status = parseArguments(app, arguments, out, err)) {
        return *status;
    }
    const auto start = std::chrono::steady_clock::now();
    const InterruptionGuard interruption(
        [&](int signal) { err << interruptedLine("colorize-dir", signal, "") << std::endl; });
    // Copied only now, because the number of jobs may have come from the command line or from the
    // settings file.
    options.workers = choices.jobs;
    const std::string paletteFile = paletteFileName(choices.frame.colour.palette);
    try {
        // Read before the folder is listed, so an unreadable palette ends the command before any
        // picture is touched.
        const std::vector<Color32> strip = readPaletteStrip(folders.asset(paletteFile).string());
        FileLines lines{out, err};
        const BatchListener listener = lines.listener();
        // The full list is kept beside the filtered one, since the message for an empty job
        // depends on what was filtered out.
        const std::vector<std::string> listed = listBatchFiles(folder);
        std::vector<std::string> files = listed;
        if (!options.includeOutputs) {
            std::erase_if(files, isBatchOutput);
        }
        if (files.empty()) {
            err << "pyrelume-cli colorize-dir: " << nothingToColour(folder, listed) << '\n';
            return 1;
        }
        if (const auto clash = sameOutputs(files)) {
            err << "pyrelume-cli colorize-dir: " << *clash << '\n';
            return 1;
        }
        // The call takes the folder, not the list checked above; options carries the same
        // includeOutputs that decided the filter.
        const BatchSummary summary = colorizeFolder(folder, strip, options, listener);
        // With 12 files listed and 2 failed this reads "10 of 12 files coloured, 2 failed".
        out << summary.listed - summary.failed << " of " << summary.listed << " files coloured, "
            << summary.failed << " failed, in " << seconds(std::chrono::steady_clock::now() - start)
            << '\n';
        return summary.failed > 0 ? 1 : 0;
    } catch (const std::exception& error) {
        err << "pyrelume-cli colorize-dir: " << error.what() << '\n';
        return 1;
    }
}

}  // namespace pyrelume
