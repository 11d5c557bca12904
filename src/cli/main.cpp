/*
 * Picks a command by its first word and runs it with the words after it. main parses the options
 * that come before the command, looks the word up in kCommands and calls that row's function with
 * the program folders, whether standard output is a terminal, and the two streams. The function's
 * return value becomes the exit status; a missing or unknown command ends with 2.
 */
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "cli/colorize_dir.h"
#include "cli/command_line.h"
#include "cli/compose.h"
#include "cli/controls_command.h"
#include "cli/session_runner.h"
#include "cli/sharpen_command.h"
#include "cli/stack_command.h"
#include "image/picture_memory.h"

namespace pyrelume {
namespace {

using CommandFunction = int (*)(const std::vector<std::string>& arguments,
                                const ProgramFolders& folders, bool terminal, std::ostream& out,
                                std::ostream& err);

// One row of the command table. The first three fields are text for the help footer, and name is
// also what main compares with the word typed.
struct Command {
    const char* name;
    const char* arguments;
    const char* summary;
    CommandFunction run;
};

// Returns 2 when the script cannot be opened, otherwise what SessionRunner::run returns. The
// terminal flag is unnamed because script output is the same either way.
int scriptCommand(const std::vector<std::string>& arguments, const ProgramFolders& folders, bool,
                  std::ostream& out, std::ostream& err) {
    CLI::App app("Runs a session script: every line an event a person could cause.",
                 "pyrelume-cli script");
    std::string scriptPath;
    app.add_option("FILE", scriptPath, "the script; - reads standard input")->required();
    if (const auto status = parseArguments(app, arguments, out, err)) {
        return *status;
    }
    SessionRunner runner(folders, out, err);
    if (scriptPath == "-") {
        return runner.run(std::cin);
    }
    // Opening a folder for reading can succeed on Linux and only the reads fail, which would pass
    // for an empty script that ran well. Hence the separate folder check; its error code is
    // ignored because a path that cannot be examined is judged by the stream alone.
    std::error_code ignored;
    std::ifstream script(scriptPath);
    if (!script || std::filesystem::is_directory(scriptPath, ignored)) {
        err << "pyrelume-cli script: cannot read " << scriptPath
            << (std::filesystem::is_directory(scriptPath, ignored) ? ": it is a folder" : "")
            << '\n';
        return 2;
    }
    return runner.run(script);
}

// Every command of pyrelume-cli: a new command is one more row here, with a function of the
// same shape that declares its own options (see command_line.h).
constexpr Command kCommands[] = {
    {"script", "FILE|-", "runs a session script (- reads standard input)", scriptCommand},
    {"compose", "FILE... [options]",
     "loads, fits the limb, inserts the disk, colours and saves each FILE", composeCommand},
    {"colorize-dir", "DIR [options]",
     "colours every image of DIR into NAME-Clr.png files beside them", colorizeDirCommand},
    {"sharpen", "FILE... [options]",
     "deconvolves and sharpens each FILE into processed/Sharpened-<name>.tif", sharpenCommand},
    {"stack", "VIDEO... [options]", "stacks each SER VIDEO into one sharp frame in processed/",
     stackCommand},
    {"controls", "", "lists every control a script can name, with what it accepts",
     controlsCommand},
};

std::string commandList() {
    std::string list = "Commands (pyrelume-cli COMMAND --help tells more):\n";
    for (const Command& command : kCommands) {
        std::string usage = std::string(command.name) + " " + command.arguments;
        // Pads the usage to 32 columns so the summaries line up, and keeps at least one space
        // after a longer one: "sharpen FILE... [options]" has 25 characters and gets 7 spaces,
        // while one of 40 would get 1.
        usage.resize(std::max<std::size_t>(usage.size() + 1, 32), ' ');
        list += "  " + usage + command.summary + "\n";
    }
    return list;
}

}  // namespace
}  // namespace pyrelume

int main(int argc, char** argv) {
    using namespace pyrelume;
    reuseFreedPictureMemory();
    CLI::App app("The solar image processor without a window.", "pyrelume-cli");
    std::filesystem::path home;
    app.add_option("--home", home,
                   "the folder of the settings file, palette strips and planet pictures "
                   "(default: the folder of this executable; installed, the settings in "
                   "$XDG_CONFIG_HOME/pyrelume and the user's own strips in "
                   "$XDG_DATA_HOME/pyrelume)");
    app.set_version_flag("--version", "pyrelume-cli " PYRELUME_VERSION);
    app.footer(commandList());
    // The first word that is not one of the options above is the command; the rest is its own.
    app.prefix_command();
    // argv[0] is left out. A status means parsing has already settled how the run ends, so no
    // command is looked for.
    if (const auto status = parseArguments(app, std::vector<std::string>(argv + 1, argv + argc),
                                           std::cout, std::cerr)) {
        return *status;
    }
    // Holds everything from the command word on, options included: "--home D stack a.ser --output
    // E" leaves stack, a.ser, --output and E. So --home has to stand before the command, or the
    // command's own parser gets it.
    const std::vector<std::string> words = app.remaining();
    if (words.empty()) {
        std::cerr << usageErrorLine(app, "no command given") << '\n';
        return 2;
    }
    for (const Command& command : kCommands) {
        if (words.front() == command.name) {
            // Worked out only once a command matched, so a mistyped one is refused without looking
            // for the folders.
            const ProgramFolders folders =
                home.empty() ? programFoldersOfThisProcess() : ProgramFolders(home);
            return command.run({words.begin() + 1, words.end()}, folders,
                               isatty(STDOUT_FILENO) != 0, std::cout, std::cerr);
        }
    }
    // An option the parser does not know also ends up as the first remaining word, so the leading
    // dash decides which message fits.
    const std::string why = words.front().starts_with("-") ? "unknown option " + words.front()
                                                           : "unknown command " + words.front();
    std::cerr << usageErrorLine(app, why) << '\n';
    return 2;
}
