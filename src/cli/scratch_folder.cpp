#include "cli/scratch_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

struct Registry {
    std::mutex mutex;
    std::set<fs::path> folders;
};

Registry& registry() {
    static Registry folders;
    return folders;
}

}  // namespace

ScratchFolder::ScratchFolder(const fs::path& parent, const std::string& prefix) {
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    // Made under the lock, so that an interruption finds every folder that exists.
    const std::lock_guard lock(registry().mutex);
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("Cannot make a folder in " + parent.string() + ": " +
                                 std::strerror(errno));
    }
    path_ = pattern;
    registry().folders.insert(path_);
}

ScratchFolder::~ScratchFolder() {
    const std::lock_guard lock(registry().mutex);
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    registry().folders.erase(path_);
}

void removeEveryScratchFolder() {
    registry().mutex.lock();  // never released: the process ends
    for (const fs::path& folder : registry().folders) {
        // The workers still run: moved aside first, the folder takes no new file by its old
        // name, and a file made while it was being emptied is caught by the next round.
        fs::path aside = folder;
        aside += ".removing";
        std::error_code error;
        fs::rename(folder, aside, error);
        const fs::path& doomed = error ? folder : aside;
        for (int round = 0; round < 10 && fs::exists(doomed, error); ++round) {
            fs::remove_all(doomed, error);
        }
    }
    registry().folders.clear();
}

}  // namespace pyrelume
