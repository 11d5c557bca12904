#include "image/leftovers.h"

#include <mutex>
#include <set>

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

struct Noted {
    std::mutex mutex;
    std::set<fs::path> paths;
};

Noted& noted() {
    static Noted leftovers;
    return leftovers;
}

}  // namespace

std::optional<fs::path> makeNoted(const std::function<std::optional<fs::path>()>& make) {
    const std::lock_guard lock(noted().mutex);
    std::optional<fs::path> made = make();
    if (made) {
        noted().paths.insert(*made);
    }
    return made;
}

void forgetNoted(const fs::path& path) {
    const std::lock_guard lock(noted().mutex);
    noted().paths.erase(path);
}

void removeLeftovers() {
    noted().mutex.lock();  // never released: the process ends
    for (const fs::path& path : noted().paths) {
        // The workers still run: moved aside first, a folder takes no new file by its old
        // name, and a file made while it was being emptied is caught by the next round.
        fs::path aside = path;
        aside += ".removing";
        std::error_code error;
        fs::rename(path, aside, error);
        const fs::path& doomed = error ? path : aside;
        for (int round = 0; round < 10 && fs::exists(fs::symlink_status(doomed, error)); ++round) {
            fs::remove_all(doomed, error);
        }
    }
    noted().paths.clear();
}

}  // namespace pyrelume
