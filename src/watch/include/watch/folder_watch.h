#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

// A folder a capture program writes into, watched for the files it finishes: each given out once,
// and only once its writer is done with it.

namespace pyrelume {

// Whether a file holds everything its writer meant it to (a video all the frames its header
// counts); asked once the file looks finished.
using HoldsAll = std::function<bool(const std::filesystem::path&)>;
// The files a watch takes, by name: the test of one's content, or nothing for a file left alone.
using FileSelection = std::function<std::optional<HoldsAll>(const std::filesystem::path&)>;

struct WatchTiming {
    // How long a file must keep its size and time to count as finished when nothing tells that
    // its writer closed it: a file there before the watch, or one in a network folder, whose
    // writes the kernel does not see.
    std::chrono::milliseconds settle{2500};
    // Whether the kernel's notifications (inotify) tell when a writer closes a file; without
    // them every file waits for the settle.
    bool notifications = true;
};

enum class WatchNews {
    Finished,   // `file` is complete and never given out before
    Disagrees,  // `file` stopped changing but does not hold all it says: it is still waited for
    FolderGone,
    FolderBack,
    ReadAgain,  // more news came at once than the kernel keeps: the folder was read again
};

struct WatchEvent {
    WatchNews news;
    std::filesystem::path file;  // for Finished and Disagrees
};

class FolderWatch {
public:
    // Takes the selected files already in `folder` (those unchanged for the settle at once),
    // then each new one. Hidden files (a name beginning with a dot) are left alone: capture
    // programs write under such names and rename into place.
    FolderWatch(std::filesystem::path folder, FileSelection select, WatchTiming timing);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // The next news, waiting for it; nothing once `until` has passed or `stop` is set first.
    std::optional<WatchEvent> next(std::chrono::steady_clock::time_point until,
                                   const std::atomic<bool>& stop);

private:
    using Clock = std::chrono::steady_clock;
    struct Candidate {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        Clock::time_point since;  // when it was last seen to change
        bool written = false;     // the notifications saw it written: it waits for its close
        bool closed = false;
        bool told = false;  // that it disagrees
    };

    void addWatch();
    void removeWatch();
    void loseFolder();
    void scan(bool first);
    void readNotifications();
    void notice(const std::string& name, std::uint32_t mask);
    // Moves the candidates found complete into the news, in name order.
    void gatherFinished();
    Candidate* candidate(const std::string& name);
    Clock::duration scanInterval() const;

    std::filesystem::path folder_;
    FileSelection select_;
    WatchTiming timing_;
    int inotify_ = -1;
    int watched_ = -1;
    bool present_ = true;
    Clock::time_point nextScan_;
    std::map<std::string, Candidate> candidates_;
    std::set<std::string> given_;
    std::deque<WatchEvent> news_;
};

}  // namespace pyrelume
