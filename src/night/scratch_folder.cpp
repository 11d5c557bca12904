/*
 * Makes a uniquely named folder that carries its process id, and removes it with its content on
 * destruction. The id lets a later construction with the same parent and prefix recognise the
 * folders of ended processes and clear them before making its own.
 */
#include "night/scratch_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "image/errors.h"
#include "image/leftovers.h"

namespace pyrelume {
namespace fs = std::filesystem;

namespace {

// The process that made a folder named prefix + pid + "-" + six characters, if the name is one.
std::optional<pid_t> makerOf(const std::string& name, const std::string& prefix) {
    if (name.rfind(prefix, 0) != 0) {
        return std::nullopt;
    }
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(first, last, pid);
    // The dash and six characters leave 7 after the digits: with prefix "run-", "run-4321-aB3xYz"
    // gives 4321, while "run-4321-aB3" leaves 4 and is refused. The test for end == last must come
    // before *end is read.
    if (error != std::errc() || pid <= 0 || end == last || *end != '-' || last - end != 7) {
        return std::nullopt;
    }
    return pid;
}

}  // namespace

void removeFoldersOfEndedRuns(const fs::path& parent, const std::string& prefix) {
    std::error_code error;
    for (fs::directory_iterator entry(parent, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::optional<pid_t> maker = makerOf(entry->path().filename().string(), prefix);
        std::error_code ignored;
        if (maker && processHasEnded(*maker) && entry->is_directory(ignored)) {
            fs::remove_all(entry->path(), ignored);
        }
    }
}

ScratchFolder::ScratchFolder(const fs::path& parent, const std::string& prefix) {
    // A run ended by SIGKILL or a power cut could not take its folders away: the next one does.
    removeFoldersOfEndedRuns(parent, prefix);
    std::string pattern = (parent / (prefix + std::to_string(getpid()) + "-XXXXXX")).string();
    int error = 0;
    const std::optional<fs::path> made = makeNoted([&]() -> std::optional<fs::path> {
        // mkdtemp replaces the X's in place, so on success pattern holds the real name.
        const bool madeIt = mkdtemp(pattern.data()) != nullptr;
        // errno is copied at once, before another call can overwrite it.
        error = errno;
        return madeIt ? std::optional<fs::path>(pattern) : std::nullopt;
    });
    if (!made) {
        throw WriteError("Cannot make a folder in " + parent.string() + ": " + std::strerror(error),
                         writeFaultOf(error));
    }
    path_ = *made;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    fs::remove_all(path_, ignored);
    forgetNoted(path_);
}

}  // namespace pyrelume
