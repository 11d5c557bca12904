/*
 * Stacks SER videos one at a time, each into a single picture written with its settings.
 * stackCommand parses the options into a StackRequest, and runStack opens each video, passes its
 * frames to stackVideo as callbacks, names the result after the middle time and writes it. A
 * failure is caught per video, so the rest still run and the exit status becomes 1. Progress is
 * shown only on a terminal, on a line that is erased before anything else is printed.
 */
#include "cli/stack_command.h"

#include "cli/command_line.h"
#include "cli/interruption.h"
#include "colour/save_result.h"
#include "stack/stack.h"
#include "stack/stack_file.h"
#include "video/ser_reader.h"

namespace pyrelume {

namespace {

// The formats a stack may be written as: those written at full depth.
std::vector<ImageFormat> stackFormats() {
    std::vector<ImageFormat> formats;
    for (const ImageFormatEntry& entry : imageFormats()) {
        if (entry.writeFullDepth) {
            formats.push_back(entry.format);
        }
    }
    return formats;
}

// Names the pass number the progress callback receives; any number other than 1 to 3 reads as the
// final stacking.
const char* passName(int pass) {
    switch (pass) {
        case 1:
            return "ranking and aligning";
        case 2:
            return "averaging the reference";
        case 3:
            return "measuring the points";
        default:
            return "stacking";
    }
}

}  // namespace

// The videos are independent of each other: the reader, the frames and the stack live only for one
// turn of the loop.
int runStack(const StackRequest& request, bool terminal, std::ostream& out, std::ostream& err) {
    int failed = 0;
    const int total = static_cast<int>(request.videos.size());
    for (int index = 0; index < total; ++index) {
        const std::string& video = request.videos[index];
        const std::string counter =
            "[" + std::to_string(index + 1) + "/" + std::to_string(total) + "] ";
        // Progress is written without a newline, so this must run before a message on either
        // stream. The flush matters for err, whose text could otherwise show up before the erasing
        // does.
        const auto clearLine = [&] {
            if (terminal) {
                out << "\r\033[K" << std::flush;
            }
        };
        try {
            // Opened inside the try, so a video that cannot be read costs only its own turn.
            const SerReader reader(video);
            // Quirks are notices: the video is still stacked, and they do not count as failures.
            for (const SerQuirk quirk : reader.quirks()) {
                clearLine();
                err << "pyrelume-cli stack: " << counter << video << ": " << describeQuirk(quirk)
                    << '\n';
            }
            // The callbacks refer to reader, so frames must not be used after it is gone; both end
            // with this block.
            const VideoFrames frames{reader.frameCount(),
                                     [&](int i) { return reader.readFrame(i); },
                                     [&](int i) { return reader.frameTime(i); }};
            // When output goes to a file or pipe nothing is printed here, which leaves just the
            // line per finished video and the total.
            const StackProgress progress = [&](int pass, int done, int of) {
                if (terminal) {
                    out << "\r\033[K" << counter << video << ": " << passName(pass) << " " << done
                        << "/" << of << std::flush;
                }
            };
            StackedVideo stacked = stackVideo(frames, request.settings, request.jobs, progress);
            // Falls back to the time in the video's header when the frames gave none. It has to
            // happen before the name is built and the stack written, as both use it, and it may
            // still be empty afterwards.
            if (!stacked.middle) {
                stacked.middle = reader.headerTime();
            }
            // A folder given with --output takes the stacks of all videos; otherwise each goes to
            // the result folder of its own video.
            const std::filesystem::path folder = request.folder.value_or(resultFolder(video));
            std::filesystem::create_directories(folder);
            const std::filesystem::path target =
                folder / stackedName(video, stacked.middle, request.format);
            writeStacked(target, stacked, reader.frameCount(), request.format,
                         request.settingsLine);
            clearLine();
            // Ends with a newline on a terminal too, so finished videos stay listed while the
            // progress of the next one appears below.
            out << counter << target.string() << ": " << stacked.framesUsed << " of "
                << reader.frameCount() << " frames, " << stacked.points.size() << " points, "
                << stacked.shiftsFailed << " of " << stacked.shiftsMeasured << " shifts failed"
                << (stacked.middle ? ", middle " + isoTimeText(*stacked.middle) + " UTC" : "")
                << '\n';
        } catch (const std::exception& error) {
            ++failed;
            clearLine();
            err << "pyrelume-cli stack: " << counter << video << ": " << error.what() << '\n';
        }
    }
    // The failed videos are the only ones subtracted: 3 videos with 1 failed give "2 of 3 videos
    // stacked" and status 1.
    out << total - failed << " of " << total << " videos stacked\n";
    return failed == 0 ? 0 : 1;
}

int stackCommand(const std::vector<std::string>& arguments, const ProgramFolders&, bool terminal,
                 std::ostream& out, std::ostream& err) {
    CLI::App app(
        "Stacks each VIDEO (.ser) into one sharp frame: the frames are ranked and aligned as a\n"
        "whole, alignment points are placed on the picture's structure, and each point stacks\n"
        "its own sharpest frames, aligned to a part of a pixel. The stack is written at 16 bits\n"
        "to processed/Stacked-<time>-<name>.tif beside the video (<time> the middle of the\n"
        "frames used, UTC), with a record of what went into it beside it.",
        "pyrelume-cli stack");
    StackRequest request;
    RunChoices choices;
    std::optional<int> format;
    std::string folder;
    app.add_option("VIDEO", request.videos, "the videos to stack")->required();
    addSettingOptions(app, choices, kStackCommand);
    // As --format is stored as an index, the names must be in the same order as this list. Its
    // first entry is the default, named as such in the help.
    const std::vector<ImageFormat> formats = stackFormats();
    std::vector<std::string> formatNames;
    for (const ImageFormat kind : formats) {
        formatNames.emplace_back(imageFormatEntry(kind).name);
    }
    addWordOption(app, "--format", format, formatNames,
                  "the kind of file written (default " + formatNames.front() + ")");
    app.add_option("--output", folder,
                   "the folder the stacks are written to (default: processed/ beside each video)");
    if (const auto status = parseArguments(app, arguments, out, err)) {
        return *status;
    }
    // An empty text means --output was not given; the request's folder then stays unset and
    // runStack chooses one for each video.
    if (!folder.empty()) {
        request.folder = folder;
    }
    request.settings = choices.stack;
    request.jobs = choices.jobs;
    // Without --format index 0 is used, the format the help text calls the default.
    request.format = formats.at(static_cast<std::size_t>(format.value_or(0)));
    // Read from the app after parsing, so that the record beside the stack can note the options of
    // this run.
    request.settingsLine = settingsLine(app);
    // Has to stand before runStack so that the threads started there inherit the blocked signals.
    // It lives until runStack has returned, so a signal during the run prints the line and ends
    // the process.
    const InterruptionGuard interruption(
        [&](int signal) { err << interruptedLine("stack", signal, "") << std::endl; });
    return runStack(request, terminal, out, err);
}

}  // namespace pyrelume
