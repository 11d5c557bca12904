#include <unistd.h>

#include <fstream>
#include <iostream>
#include <string>

#include "cli/colorize_dir.h"
#include "cli/compose.h"
#include "cli/session_runner.h"
#include "shell/program_folders.h"

namespace {

constexpr const char* kUsage =
    "usage: pyrelume-cli [--home DIR] COMMAND ...\n"
    "  script FILE|-                      runs a session script (- reads standard input)\n"
    "  colorize-dir DIR [--palette NAME]  colours every BMP, JPG, PNG and TIF of DIR into\n"
    "                                     NAME-Clr.png files beside them\n"
    "  compose FILE... [options]          loads, fits the limb, inserts the disk, colours and\n"
    "                                     saves each FILE (compose --help for the options)\n"
    "  --home DIR    the folder of the settings file, palette strips and planet pictures\n"
    "                (default: the folder of this executable; installed, the settings in\n"
    "                $XDG_CONFIG_HOME/pyrelume, the user's strips in $XDG_DATA_HOME/pyrelume)\n";

}  // namespace

int main(int argc, char** argv) {
    pyrelume::ProgramFolders home = pyrelume::programFoldersOfThisProcess();
    int arg = 1;
    if (arg + 1 < argc && std::string(argv[arg]) == "--home") {
        home = std::filesystem::path(argv[arg + 1]);
        arg += 2;
    }
    if (arg < argc && (std::string(argv[arg]) == "--help" || std::string(argv[arg]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (arg < argc && std::string(argv[arg]) == "compose") {
        return pyrelume::composeCommand({argv + arg + 1, argv + argc}, home,
                                        isatty(STDOUT_FILENO) != 0, std::cout, std::cerr);
    }
    if (arg < argc && std::string(argv[arg]) == "colorize-dir") {
        return pyrelume::colorizeDirCommand({argv + arg + 1, argv + argc}, home,
                                            isatty(STDOUT_FILENO) != 0, std::cout, std::cerr);
    }
    if (arg + 2 != argc || std::string(argv[arg]) != "script") {
        std::cerr << kUsage;
        return 2;
    }
    const std::string scriptPath = argv[arg + 1];
    pyrelume::SessionRunner runner(home, std::cout, std::cerr);
    if (scriptPath == "-") {
        return runner.run(std::cin);
    }
    std::ifstream script(scriptPath);
    if (!script) {
        std::cerr << "pyrelume-cli: cannot read " << scriptPath << '\n';
        return 2;
    }
    return runner.run(script);
}
