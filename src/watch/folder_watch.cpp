/*
 * Watches a folder and reports, one event at a time, which files have been completely written and
 * whether the folder vanished or came back. Candidates are found by periodic scans and, where
 * inotify works, by notifications; both update the same table of sizes, times and flags.
 * gatherFinished moves ripe candidates from that table into the news queue, which next hands out.
 * Everything after construction happens inside next, so nothing is noticed unless it is called.
 */
#include "watch/folder_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <thread>

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// Creation and modification show a file in progress, closing or moving in shows it complete, and
// the rest show files or the folder itself leaving. IN_ONLYDIR makes the watch fail on anything
// but a folder.
constexpr std::uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY | IN_CREATE |
                                        IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF |
                                        IN_ONLYDIR;

struct FileState {
    std::uintmax_t size;
    fs::file_time_type modified;
};

// Nothing for a file that has vanished or is no regular file; callers treat that as an ordinary
// case, since files may go at any moment.
std::optional<FileState> stateOf(const fs::path& file) {
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (error || !fs::is_regular_file(status)) {
        return std::nullopt;
    }
    const std::uintmax_t size = fs::file_size(file, error);
    const fs::file_time_type modified = fs::last_write_time(file, error);
    if (error) {
        return std::nullopt;
    }
    return FileState{size, modified};
}

bool hidden(const std::string& name) {
    return name.empty() || name.front() == '.';
}

}  // namespace

// The watch is set before the first scan, so a file arriving between the two is caught by at least
// one of them. If inotify is switched off or fails, the descriptor is negative and the scans alone
// do the work.
FolderWatch::FolderWatch(fs::path folder, FileSelection select, WatchTiming timing)
    : folder_(std::move(folder)), select_(std::move(select)), timing_(timing) {
    if (timing_.notifications) {
        inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
    addWatch();
    scan(true);
}

FolderWatch::~FolderWatch() {
    if (inotify_ >= 0) {
        ::close(inotify_);
    }
}

// Does nothing while a watch stands, so each scan can call it to retry one that failed or was
// removed.
void FolderWatch::addWatch() {
    if (inotify_ >= 0 && watched_ < 0) {
        watched_ = inotify_add_watch(inotify_, folder_.c_str(), kFolderEvents);
    }
}

void FolderWatch::removeWatch() {
    if (watched_ >= 0) {
        inotify_rm_watch(inotify_, watched_);
        watched_ = -1;
    }
}

void FolderWatch::loseFolder() {
    removeWatch();
    // Told only on the change from present to gone, not at each later scan. The names already
    // given are kept, so those files are not reported again when the folder returns.
    if (present_) {
        present_ = false;
        candidates_.clear();
        news_.push_back({WatchNews::FolderGone, {}});
    }
}

FolderWatch::Clock::duration FolderWatch::scanInterval() const {
    // A quarter of the settling time within limits: 1 s gives 250 ms, 20 ms gives 10 ms, 10 s
    // gives 500 ms.
    return std::clamp<Clock::duration>(timing_.settle / 4, std::chrono::milliseconds(10),
                                       std::chrono::milliseconds(500));
}

// Finds or starts the entry for a name; null if it is hidden, already given, not selected or no
// readable regular file. A name once given is therefore not taken up again, even when rewritten.
FolderWatch::Candidate* FolderWatch::candidate(const std::string& name) {
    if (hidden(name) || given_.contains(name) || !select_(folder_ / name)) {
        return nullptr;
    }
    const auto [found, added] = candidates_.try_emplace(name);
    if (added) {
        const std::optional<FileState> state = stateOf(folder_ / name);
        if (!state) {
            // The entry was added before the file was looked at, so it is taken out again rather
            // than left without a state.
            candidates_.erase(found);
            return nullptr;
        }
        found->second.size = state->size;
        found->second.modified = state->modified;
        found->second.since = Clock::now();
    }
    return &found->second;
}

void FolderWatch::scan(bool first) {
    const Clock::time_point now = Clock::now();
    // Set before the early return, so a missing folder is looked for at the same pace.
    nextScan_ = now + scanInterval();
    std::error_code error;
    if (!fs::is_directory(folder_, error)) {
        loseFolder();
        return;
    }
    if (!present_) {
        present_ = true;
        news_.push_back({WatchNews::FolderBack, {}});
    }
    addWatch();
    std::set<std::string> seen;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Must be asked before candidate, which adds the name.
        const bool known = candidates_.contains(name);
        Candidate* file = candidate(name);
        if (!file) {
            continue;
        }
        seen.insert(name);
        const std::optional<FileState> state = stateOf(folder_ / name);
        if (!state) {
            continue;
        }
        if (!known && first) {
            // A file there before the watch has been unchanged since its time was set.
            const auto age = fs::file_time_type::clock::now() - state->modified;
            // With 2 s to settle, a file last changed 10 s ago counts as quiet at once, while one
            // changed 1 s ago waits the full 2 s from now.
            if (age > std::chrono::duration_cast<fs::file_time_type::duration>(timing_.settle)) {
                file->since = now - timing_.settle;
            }
        } else if (state->size != file->size || state->modified != file->modified) {
            *file = {state->size, state->modified, now, file->written, false, false};
        }
    }
    // A listing that broke off has not seen every file, so absence from it proves nothing and no
    // candidate is dropped.
    if (!error) {
        std::erase_if(candidates_, [&](const auto& entry) { return !seen.contains(entry.first); });
    }
}

void FolderWatch::notice(const std::string& name, std::uint32_t mask) {
    if (mask & (IN_DELETE | IN_MOVED_FROM)) {
        candidates_.erase(name);
        return;
    }
    Candidate* file = candidate(name);
    if (!file) {
        return;
    }
    // Closing or moving in marks the file complete without waiting; any other event reaching here
    // means writing, and then only a later close will do, however quiet the file gets.
    if (mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
        if (const std::optional<FileState> state = stateOf(folder_ / name)) {
            file->size = state->size;
            file->modified = state->modified;
        }
        file->closed = true;
    } else {
        file->written = true;
        file->closed = false;
    }
    file->since = Clock::now();
}

void FolderWatch::readNotifications() {
    // Room for at least 64 events with the longest names, aligned for the cast below.
    alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        // The descriptor does not block, so reading goes on until the queue is empty.
        const ssize_t length = ::read(inotify_, buffer, sizeof buffer);
        if (length <= 0) {
            return;
        }
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events vary in length, as the padded name follows the fixed part.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // The kernel dropped events, so the folder is scanned to find what they would have
            // told.
            if (event->mask & IN_Q_OVERFLOW) {
                news_.push_back({WatchNews::ReadAgain, {}});
                scan(false);
            } else if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                // A folder made again under its name is watched anew.
                loseFolder();
                // Makes next look for the folder at once instead of at the next regular scan.
                nextScan_ = Clock::now();
            } else if (event->len > 0 && event->wd == watched_) {
                notice(event->name, event->mask);
            }
        }
    }
}

void FolderWatch::gatherFinished() {
    const Clock::time_point now = Clock::now();
    for (auto it = candidates_.begin(); it != candidates_.end();) {
        Candidate& file = it->second;
        const bool quiet = now - file.since >= timing_.settle;
        const fs::path path = folder_ / it->first;
        // A closed file goes on directly. One seen being written must wait for its close; one
        // known only from scans must stay unchanged for the settling time.
        if (!file.closed && (file.written || !quiet)) {
            ++it;
            continue;
        }
        // Looked at once more, so that a write since the last look is not missed.
        const std::optional<FileState> state = stateOf(path);
        if (!state) {
            it = candidates_.erase(it);
            continue;
        }
        if (!file.closed && (state->size != file.size || state->modified != file.modified)) {
            file = {state->size, state->modified, now, false, false, false};
            ++it;
            continue;
        }
        const std::optional<HoldsAll> holdsAll = select_(path);
        if (holdsAll && *holdsAll && !(*holdsAll)(path)) {
            // Told once for each state of the file. It stays a candidate and is checked again on
            // later passes, so it can still finish.
            if (quiet && !file.told) {
                file.told = true;
                news_.push_back({WatchNews::Disagrees, path});
            }
            ++it;
            continue;
        }
        news_.push_back({WatchNews::Finished, path});
        // Before the erase, which destroys the name.
        given_.insert(it->first);
        it = candidates_.erase(it);
    }
}

std::optional<WatchEvent> FolderWatch::next(Clock::time_point until,
                                            const std::atomic<bool>& stop) {
    for (;;) {
        if (Clock::now() >= nextScan_) {
            scan(false);
        }
        gatherFinished();
        // News goes out before stop and the deadline are looked at, so events already queued are
        // still delivered, one a call.
        if (!news_.empty()) {
            WatchEvent event = std::move(news_.front());
            news_.pop_front();
            return event;
        }
        const Clock::time_point now = Clock::now();
        if (stop || now >= until) {
            return std::nullopt;
        }
        // No wait exceeds the scan interval, so stop is noticed within about that time. Rounding
        // up keeps a remainder of 0.4 ms from becoming a timeout of 0 and a busy loop.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
            std::min({nextScan_, until, now + scanInterval()}) - now);
        const int timeout = static_cast<int>(std::max<std::int64_t>(wait.count(), 0));
        if (watched_ >= 0) {
            pollfd notifications{inotify_, POLLIN, 0};
            if (::poll(&notifications, 1, timeout) > 0) {
                readNotifications();
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(timeout));
        }
    }
}

}  // namespace pyrelume
