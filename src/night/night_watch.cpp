/*
 * Follows a folder and composes its frames in batches until it is stopped, a set time comes or no
 * new file arrives for a while. watchNight gathers the files FolderWatch reports as finished and
 * gives each batch to runNight, whose progress goes through Relay. Relay passes each ended frame
 * to the growing movie and then wakes MovieMaker, which makes the movie again on its own thread.
 * The moments of the files are written between batches and only read while a batch runs, so they
 * need no lock.
 */
#include "night/night_watch.h"

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include "night/growing_movie.h"
#include "night/video_frame.h"
#include "pipeline/capture_steps.h"
#include "pipeline/intake_steps.h"
#include "watch/ser_size.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Makes the movie again on a thread of its own whenever frames ended since it was last made,
// so that composing never waits for the encoder.
class MovieMaker {
public:
    MovieMaker(GrowingMovie& movie, WatchProgress& progress)
        : movie_(movie), progress_(progress), thread_([this] { run(); }) {}

    // A frame still due is put into one last movie before the join returns, so destroying the
    // maker may take as long as an encoding.
    ~MovieMaker() {
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_one();
        thread_.join();
    }

    void frameEnded() {
        {
            const std::lock_guard lock(mutex_);
            // A flag and not a count: three frames that end during one remake lead to a single
            // further one, which shows them all.
            due_ = true;
        }
        changed_.notify_one();
    }

private:
    void run() {
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return due_ || ending_; });
                // Tests due_ and not ending_, so that when both are set the movie is made once
                // more before the thread ends.
                if (!due_) {
                    return;
                }
                // Cleared before the remake begins: a frame that ends while it runs sets it again
                // and is not missed.
                due_ = false;
            }
            std::vector<fs::path> pictures;
            // Runs without the lock, so frameEnded on the composing threads never waits here for
            // the encoder.
            const StepResult<MovieSummary> made = movie_.remake(
                [this](const std::string& file, const std::string& why) {
                    progress_.leftOutOfMovie(file, why);
                },
                pictures);
            progress_.movieMade(made, pictures);
        }
    }

    GrowingMovie& movie_;
    WatchProgress& progress_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool due_ = false;
    bool ending_ = false;
    // Declared last, so that the mutex, the condition and the flags exist before the thread starts
    // to use them.
    std::thread thread_;
};

// The night's progress, which also hands each ended frame to the movie.
class Relay : public NightProgress {
public:
    // movie and maker are either both given or both null; frameEnded tests only the first.
    Relay(WatchProgress& progress, GrowingMovie* movie, MovieMaker* maker)
        : progress_(progress), movie_(movie), maker_(maker) {}

    void frameComposed(const std::string& file, const FrameOutcome& outcome) override {
        progress_.frameComposed(file, outcome);
    }
    void frameSkipped(const std::string& file) override { progress_.frameSkipped(file); }
    void leftOutOfMovie(const std::string& file, const std::string& reason) override {
        progress_.leftOutOfMovie(file, reason);
    }
    void publishing(const std::function<void()>& publish) override {
        progress_.publishing(publish);
    }
    void frameEnded(const std::string& file, const EndedFrame& frame) override {
        progress_.frameEnded(file, frame);
        if (movie_) {
            // The frame is added before the maker is woken, so the remake that follows finds it.
            // at() throws for a file without a moment, which is why watchNight enters one for each
            // file before its batch runs.
            movie_->add(file, moments.at(file), frame);
            maker_->frameEnded();
        }
    }

    // Read as each file is taken: a file may be gone by the time the movie is made.
    std::map<std::string, std::optional<TimePoint>> moments;

private:
    WatchProgress& progress_;
    GrowingMovie* movie_;
    MovieMaker* maker_;
};

std::string watchNewsLine(const WatchEvent& event, const fs::path& folder) {
    switch (event.news) {
        case WatchNews::FolderGone:
            return "the folder " + folder.string() + " is gone: waiting for it to come back";
        case WatchNews::FolderBack:
            return "the folder " + folder.string() + " is back";
        case WatchNews::ReadAgain:
            return "more files came at once than the kernel's notifications hold: the folder "
                   "was read again";
        case WatchNews::Disagrees:
            return event.file.string() +
                   ": its size does not agree with the frames its header counts; waiting for "
                   "the rest";
        // Not news to tell: watchNight handles a finished file itself and never asks for its line.
        case WatchNews::Finished:
            break;
    }
    return {};
}

}  // namespace

std::vector<std::string> framesIn(const fs::path& folder) {
    std::vector<std::string> files;
    std::error_code error;
    // Looks at the folder itself, not at those inside it. A folder that cannot be opened gives an
    // empty list. An error on a single file only skips that file, since a successful increment
    // clears it.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) &&
            (isLoadableFrame(it->path().string()) || isVideoFile(it->path()))) {
            files.push_back(it->path().string());
        }
    }
    // A directory is walked in no set order, so the names are sorted.
    std::sort(files.begin(), files.end());
    return files;
}

std::chrono::system_clock::time_point nextTimeOfDay(int hour, int minute,
                                                    std::chrono::system_clock::time_point now) {
    const std::time_t from = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&from, &local);
    // At 23:10, asked for 04:30, day 0 gives this morning's 04:30, already past, and day 1 gives
    // tomorrow's. mktime carries a day past the end of the month into the next one.
    for (int days = 0;; ++days) {
        std::tm day = local;
        day.tm_mday += days;
        day.tm_hour = hour;
        day.tm_min = minute;
        day.tm_sec = 0;
        // Lets mktime find out whether summer time holds on that day, which may differ from today.
        day.tm_isdst = -1;
        const std::time_t at = std::mktime(&day);
        // Strictly later: asked for 21:30 at 21:30 exactly, the answer is tomorrow.
        if (at > from) {
            return std::chrono::system_clock::from_time_t(at);
        }
    }
}

std::optional<HoldsAll> watchedFile(const fs::path& file) {
    // An empty HoldsAll still means the file is taken, only with no count to check; nothing at all
    // means the watch leaves the file alone.
    if (isLoadableFrame(file.string())) {
        // A frame's reader tells a truncated one; nothing in a frame counts what follows.
        return HoldsAll{};
    }
    if (isVideoFile(file)) {
        return HoldsAll{serHoldsItsFrames};
    }
    return std::nullopt;
}

WatchEnd watchNight(const NightWatch& watch, const NightSettings& settings,
                    const std::vector<Color32>& palette, WatchProgress& progress,
                    const std::atomic<bool>& stop) {
    NightSettings batchSettings = settings;
    batchSettings.animation.movie.clear();  // the growing movie's, made of every batch
    // Set whatever the settings say. A frame whose results are up to date is skipped but still
    // ends through Relay, and so still reaches the movie.
    batchSettings.skipExisting = true;
    std::optional<GrowingMovie> movie;
    // Declared after the movie and so destroyed before it: the maker's last remake, on return,
    // still has a movie to work on.
    std::optional<MovieMaker> maker;
    if (settings.animates()) {
        movie.emplace(settings.animation, palette);
        maker.emplace(*movie, progress);
    }
    Relay relay(progress, movie ? &*movie : nullptr, maker ? &*maker : nullptr);
    FolderWatch folder(watch.folder, watchedFile, watch.timing);
    // Every file taken since the watch began, so that a result name clashing with an earlier batch
    // is found too.
    std::vector<std::string> taken;
    Clock::time_point lastFile = Clock::now();
    for (;;) {
        Clock::time_point deadline = Clock::time_point::max();
        if (watch.until) {
            // Worked out anew on each pass, so a change of the system clock shifts the deadline
            // with it.
            deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          *watch.until - std::chrono::system_clock::now());
        }
        if (watch.idle) {
            // The earlier end counts: with the last file at 22:00, 20 minutes of idle and an end
            // at 22:10, the wait ends at 22:10.
            deadline = std::min(deadline, lastFile + *watch.idle);
        }
        // What is ready now comes as one batch, composed on every job.
        std::vector<std::string> batch;
        // The first call may wait until the deadline; the later ones have a deadline of now and
        // only collect what is already there.
        for (std::optional<WatchEvent> event = folder.next(deadline, stop); event;
             event = folder.next(Clock::now(), stop)) {
            if (event->news != WatchNews::Finished) {
                progress.watchLine(watchNewsLine(*event, watch.folder));
                continue;
            }
            const std::string file = event->file.string();
            std::vector<std::string> withIt = taken;
            withIt.push_back(file);
            std::optional<std::string> refusal;
            if (const auto clash = sameResultNames(withIt, "compose")) {
                refusal = *clash;
            } else if (const auto problem = resultNamesProblem({file}, settings.suffix)) {
                refusal = *problem;
            }
            // A refused file is told and dropped. It does not enter taken, so it cannot clash with
            // a later one, and it does not put off the idle end.
            if (refusal) {
                progress.watchLine(*refusal);
                continue;
            }
            relay.moments[file] = nightMoment(file, settings.frame.capture);
            taken.push_back(file);
            batch.push_back(file);
            progress.fileTaken(file);
        }
        if (!batch.empty()) {
            // Set before composing, so the time a batch takes counts as idle time.
            lastFile = Clock::now();
            runNight(batch, batchSettings, palette, relay, stop);
            continue;
        }
        // Reached only when a pass took no file. A stop goes before a deadline that has passed as
        // well.
        if (stop) {
            return WatchEnd::Stopped;
        }
        if (Clock::now() >= deadline) {
            // When both ends have passed, Idle is the one told.
            return watch.idle && Clock::now() >= lastFile + *watch.idle ? WatchEnd::Idle
                                                                        : WatchEnd::Until;
        }
    }
}

}  // namespace pyrelume
