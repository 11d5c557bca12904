/*
 * Sharpens a list of frames one after another and writes each result with a hidden record of the
 * settings that made it. sharpenCommand turns the options into a SharpenRequest and refuses bad
 * combinations before a file is touched; runSharpen then does the work and counts failures. The
 * record serves later runs: with skipExisting, isFresh compares it with the present settings to
 * decide whether a frame can be left alone. Usage errors return 2, failed files 1.
 */
#include "cli/sharpen_command.h"

#include <fstream>

#include "cli/command_line.h"
#include "cli/interruption.h"
#include "colour/save_result.h"
#include "image/atomic_file.h"
#include "image/source16.h"
#include "night/frame_results.h"
#include "pipeline/intake_steps.h"
#include "sharpen/parallel_rows.h"
#include "sharpen/sharpen_text.h"

namespace pyrelume {

namespace {

// The formats a sharpened frame may be written as: those written at full depth that picture
// editors open, where a sharpened frame goes on to be worked on.
std::vector<ImageFormat> sharpenedFormats() {
    std::vector<ImageFormat> formats;
    for (const ImageFormatEntry& entry : imageFormats()) {
        if (entry.writeFullDepth && entry.format != ImageFormat::Fits) {
            formats.push_back(entry.format);
        }
    }
    return formats;
}

// Where a sharpened frame's record notes the settings that made it, beside it.
std::filesystem::path recordOf(const std::filesystem::path& result) {
    return result.parent_path() / ("." + result.filename().string() + ".settings");
}

// Holds when the record's first line matches the settings text exactly and the result is newer
// than the source. A missing record or result means the frame is done again, and so does an equal
// time, which cannot show which of the two came first.
bool isFresh(const std::string& file, const std::filesystem::path& result,
             const std::string& settingsLine) {
    std::ifstream record(recordOf(result));
    std::string line;
    std::error_code error;
    const auto source = std::filesystem::last_write_time(file, error);
    const auto written = std::filesystem::last_write_time(result, error);
    return std::getline(record, line) && line == "settings: " + settingsLine && !error &&
           written > source;
}

}  // namespace

// stem() drops only the last extension: sun.1.fits becomes Sharpened-sun.1 with the first
// extension listed for the format. Sources that differ only in their extension therefore share one
// result, which sharpenCommand checks for beforehand.
std::filesystem::path sharpenedPath(const std::filesystem::path& source, ImageFormat format) {
    const std::string name = "Sharpened-" + source.stem().string() +
                             std::string(imageFormatEntry(format).extensions.front());
    return resultFolder(source.string()) / name;
}

int runSharpen(const SharpenRequest& request, bool terminal, std::ostream& out, std::ostream& err) {
    int failed = 0;
    const int total = static_cast<int>(request.files.size());
    for (int index = 0; index < total; ++index) {
        const std::string& file = request.files[index];
        const std::string counter =
            "[" + std::to_string(index + 1) + "/" + std::to_string(total) + "] ";
        const std::filesystem::path target = sharpenedPath(file, request.format);
        if (request.skipExisting && isFresh(file, target, request.settingsLine)) {
            // On a terminal each message starts by erasing the line and ends without a newline, so
            // the next one overwrites it; elsewhere each gets a line of its own.
            out << (terminal ? "\r\033[K" : "") << counter << file
                << ": skipped, its result is up to date" << (terminal ? "" : "\n") << std::flush;
            continue;
        }
        // Clears the progress line first, and flushes that, so that the error does not land behind
        // leftover progress text.
        const auto fail = [&](const std::string& reason) {
            ++failed;
            if (terminal) {
                out << "\r\033[K" << std::flush;
            }
            err << "pyrelume-cli sharpen: " << counter << file << ": " << reason << '\n';
        };
        if (const std::optional<StepFailure> refusal = jpegFrameRefusal(file)) {
            fail(refusal->reason);
            continue;
        }
        try {
            // Decoding and sharpening come before anything on disk changes, so a frame that fails
            // here keeps its earlier result and record.
            const SharpenedImage sharpened =
                sharpenImage(decodeSource16(file), request.settings, request.jobs);
            std::filesystem::create_directories(target.parent_path());
            // The old record must not vouch for a result being replaced.
            std::filesystem::remove(recordOf(target));
            imageFormatEntry(request.format).writeFullDepth(target, sharpened.image, {});
            // Written last, and in the very form isFresh compares. A run stopped between the
            // picture and the record leaves a result without a record, which the next run makes
            // again.
            const std::string record = "settings: " + request.settingsLine + "\n";
            writeFileAtomically(
                recordOf(target).string(),
                {reinterpret_cast<const std::uint8_t*>(record.data()), record.size()});
            std::string line =
                std::to_string(index + 1) + "/" + std::to_string(total) + " " + target.string();
            if (!sharpened.chosenIterations.empty()) {
                line += " (" + describeChosenIterations(sharpened.chosenIterations) + ")";
            }
            out << (terminal ? "\r\033[K" : "") << line << (terminal ? "" : "\n") << std::flush;
        } catch (const std::exception& error) {
            fail(error.what());
        }
    }
    // Ends the last progress line, which had no newline of its own.
    if (terminal) {
        out << '\n';
    }
    // Skipped files count as sharpened: of 5 files with 2 skipped and 1 failed, this says 4 of 5.
    out << total - failed << " of " << total << " files sharpened\n";
    return failed == 0 ? 0 : 1;
}

int sharpenCommand(const std::vector<std::string>& arguments, const ProgramFolders&, bool terminal,
                   std::ostream& out, std::ostream& err) {
    CLI::App app(
        "Sharpens each FILE (.tif, .png, .fit, .fits) in floating point and writes it, at its\n"
        "own bit depth, to processed/Sharpened-<name>.tif (or .png) beside it. The\n"
        "deconvolution runs first, then each unsharp mask in turn.",
        "pyrelume-cli sharpen");
    SharpenRequest request;
    RunChoices choices;
    std::optional<int> format;
    app.add_option("FILE", request.files, "the frames to sharpen")->required();
    addSettingOptions(app, choices, kSharpenCommand);
    // The names offered are built in the order of this list, because --format is stored as an
    // index into it. The first entry is the default, so the list must not be empty.
    const std::vector<ImageFormat> formats = sharpenedFormats();
    std::vector<std::string> formatNames;
    for (const ImageFormat kind : formats) {
        formatNames.emplace_back(imageFormatEntry(kind).name);
    }
    addWordOption(app, "--format", format, formatNames,
                  "the kind of file written (default " + formatNames.front() + ")");
    if (const auto status = parseArguments(app, arguments, out, err)) {
        return *status;
    }
    // Both checks look at the whole list of files before the first one is sharpened, so a refused
    // run leaves no partial set of results.
    if (const auto clash = sameResultNames(request.files, "sharpen")) {
        err << usageErrorLine(app, *clash) << '\n';
        return 2;
    }
    if (const auto problem = resultFoldersProblem(request.files)) {
        err << usageErrorLine(app, *problem) << '\n';
        return 2;
    }
    request.settings = choices.frame.intake.sharpening;
    // Without a deconvolution or an unsharp mask the result would be a mere copy, so this counts
    // as a usage error.
    if (!request.settings.active()) {
        err << usageErrorLine(app, "nothing to do: give --lr, --unsharp or both") << '\n';
        return 2;
    }
    request.jobs = choices.jobs;
    request.skipExisting = choices.skipExisting;
    request.format = formats.at(static_cast<std::size_t>(format.value_or(0)));
    // Taken from the parsed app, so it has to follow parseArguments. The same text goes into the
    // records and is compared with them.
    request.settingsLine = settingsLine(app);
    // Made before runSharpen starts its threads, which then inherit the blocked signals, and
    // destroyed after it returns.
    const InterruptionGuard interruption(
        [&](int signal) { err << interruptedLine("sharpen", signal, "") << std::endl; });
    return runSharpen(request, terminal, out, err);
}

}  // namespace pyrelume
