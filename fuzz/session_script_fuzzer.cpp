#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

#include "cli/script_line.h"
#include "cli/session_runner.h"
#include "scratch_folder.h"
#include "session_fixtures.h"

namespace {

namespace fs = std::filesystem;

// home: the palette strips, the planet pictures and the settings file; work: the pictures a
// script may load and everything it may write.
struct SessionFolders {
    fs::path fixtures;
    fs::path home;
    fs::path work;
};

const SessionFolders& sessionFolders() {
    static const SessionFolders folders = [] {
        const fs::path root = pyrelume::fuzz::scratchFolder();
        SessionFolders made{root / "fixtures", root / "home", root / "work"};
        for (const fs::path& folder : {made.fixtures, made.home, made.work}) {
            fs::create_directories(folder);
        }
        pyrelume::fuzz::writeSessionFixtures(made.fixtures);
        for (const fs::directory_entry& entry : fs::directory_iterator(PYRELUME_BIN_DIR)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".bmp" || extension == ".PNG")) {
                fs::copy_file(entry.path(), made.home / entry.path().filename());
            }
        }
        return made;
    }();
    return folders;
}

// Every run starts from the same files, whatever the runs before it wrote.
void resetFolders(const SessionFolders& folders) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folders.work)) {
        fs::remove_all(entry.path());
    }
    fs::copy(folders.fixtures, folders.work, fs::copy_options::recursive);
    fs::remove(folders.home / "pyrelume.ini");
}

// A script may name any path, but the fuzzer must neither read devices, which could block
// it, nor write outside its own folder. Paths become absolute, since libFuzzer itself needs
// the process's current folder, and one outside the work folder is replaced by a name inside.
std::string confinedPath(const fs::path& work, const std::string& path) {
    if (path.empty()) {
        return path;  // the dialog's empty answer
    }
    // The system ends a name at its first NUL; the check below would read on.
    if (path.find('\0') == std::string::npos) {
        std::error_code error;
        const fs::path resolved = fs::weakly_canonical(work / path, error);
        if (!error &&
            std::mismatch(work.begin(), work.end(), resolved.begin(), resolved.end()).first ==
                work.end()) {
            return resolved.string();
        }
    }
    return (work / "outside").string();
}

std::string confineLine(const fs::path& work, const std::string& line) {
    const auto words = pyrelume::splitScriptLine(line);
    if (!words || words->empty()) {
        return line;
    }
    const std::string& command = (*words)[0].text;
    std::size_t pathWord = 0;
    if (command == "dialog" && words->size() == 2 &&
        ((*words)[1].quoted || (*words)[1].text != "cancel")) {
        pathWord = 1;
    } else if (command == "dump" && words->size() == 3) {
        pathWord = 2;
    } else {
        return line;
    }
    std::string confined;
    for (std::size_t i = 0; i < words->size(); ++i) {
        const std::string& text = (*words)[i].text;
        confined += (i == 0 ? "" : " ") +
                    pyrelume::quoteForPrint(i == pathWord ? confinedPath(work, text) : text);
    }
    return confined;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const SessionFolders& folders = sessionFolders();
    resetFolders(folders);

    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    std::string script;
    for (std::string line; std::getline(lines, line);) {
        script += confineLine(folders.work, line) + "\n";
    }
    std::istringstream in(script);
    std::ostringstream out, err;
    pyrelume::SessionRunner(folders.home, out, err).run(in);
    return 0;
}
