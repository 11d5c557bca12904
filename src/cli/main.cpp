#include <fstream>
#include <iostream>
#include <string>

#include "cli/session_runner.h"

namespace {

constexpr const char* kUsage =
    "usage: pyrelume-cli [--home DIR] script FILE|-\n"
    "  script FILE   runs a session script (FILE - reads standard input)\n"
    "  --home DIR    the folder of the settings file and the assets\n"
    "                (default: the folder of this executable)\n";

std::filesystem::path executableFolder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : exe.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path home = executableFolder();
    int arg = 1;
    if (arg + 1 < argc && std::string(argv[arg]) == "--home") {
        home = argv[arg + 1];
        arg += 2;
    }
    if (arg < argc && (std::string(argv[arg]) == "--help" || std::string(argv[arg]) == "-h")) {
        std::cout << kUsage;
        return 0;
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
