/*
 * Cleans up temporaries in two ways: files that ended processes left beside a target are found by
 * name, and paths this process makes are kept in a shared set. makeNoted adds to the set,
 * forgetNoted takes out, and removeLeftovers deletes what is still there. One mutex guards the
 * set, and removeLeftovers keeps it locked, so later calls of the other two block.
 */
#include "image/leftovers.h"

#include <signal.h>

#include <cerrno>
#include <charconv>
#include <mutex>
#include <set>
#include <string_view>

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

// The process that wrote `name` as a temporary of `target`'s, if it is one.
std::optional<int> writerOf(std::string_view name, std::string_view target) {
    const std::string_view suffix = ".tmp";
    // The length check comes first: it keeps the indexing in range and the subtraction below from
    // wrapping. For target "a.png", ".a.png.812-3.tmp" yields 812.
    if (name.size() < 2 + target.size() + suffix.size() || name[0] != '.' ||
        name.substr(1, target.size()) != target || name[1 + target.size()] != '.' ||
        !name.ends_with(suffix)) {
        return std::nullopt;
    }
    const std::string_view numbers =
        name.substr(2 + target.size(), name.size() - 2 - target.size() - suffix.size());
    int pid = 0;
    const auto [dash, error] =
        std::from_chars(numbers.data(), numbers.data() + numbers.size(), pid);
    // from_chars accepts a minus sign, and kill takes zero or negative numbers as process groups,
    // so only positive ones pass.
    if (error != std::errc() || pid <= 0 || dash == numbers.data() + numbers.size() ||
        *dash != '-') {
        return std::nullopt;
    }
    const std::string_view counter(dash + 1, numbers.data() + numbers.size() - dash - 1);
    const bool digits =
        !counter.empty() && counter.find_first_not_of("0123456789") == std::string_view::npos;
    return digits ? std::optional(pid) : std::nullopt;
}

}  // namespace

// Signal 0 only probes; a process that exists but may not be signalled gives EPERM and counts as
// running.
bool processHasEnded(int pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

void removeTemporariesOfEndedRuns(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string name = target.filename().string();
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::optional<int> writer = writerOf(entry->path().filename().string(), name);
        // Kept apart from `error`, so that a failure on one entry does not end the loop.
        std::error_code ignored;
        if (writer && processHasEnded(*writer) && entry->is_regular_file(ignored)) {
            fs::remove(entry->path(), ignored);
        }
    }
}

// `make` runs under the lock, so removeLeftovers cannot miss a path made but not yet noted; it
// must not call makeNoted or forgetNoted itself, as the mutex is not recursive.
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
        // symlink_status does not follow links, so a dangling link still counts as present.
        for (int round = 0; round < 10 && fs::exists(fs::symlink_status(doomed, error)); ++round) {
            fs::remove_all(doomed, error);
        }
    }
    noted().paths.clear();
}

}  // namespace pyrelume
