/*
 * Runs the watch of a folder from its opening lines to its exit status. WatchReport passes each
 * frame's events to compose's Report, whose total grows as files are taken, and remembers the
 * latest making of the movie for the end. A signal only asks the watch to stop; the thread that
 * took it then waits until the closing lines are written before the process ends.
 */
#include "cli/compose_watch.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <ostream>
#include <thread>

#include "cli/compose_report.h"
#include "cli/interruption.h"
#include "pipeline/setting_declarations.h"

namespace pyrelume {
namespace {

// Compose's report of each frame, and the watch's lines beside it.
class WatchReport : public WatchProgress {
public:
    // The total starts at 0 because the number of files is not known ahead.
    WatchReport(const PreparedNight& night, std::ostream& out, std::ostream& err)
        : night_(night), report_(0, out, err), out_(out), err_(err) {}

    void frameComposed(const std::string& file, const FrameOutcome& outcome) override {
        report_.frameComposed(file, outcome);
    }
    void frameSkipped(const std::string& file) override { report_.frameSkipped(file); }
    void leftOutOfMovie(const std::string& file, const std::string& reason) override {
        report_.leftOutOfMovie(file, reason);
    }
    void publishing(const std::function<void()>& publish) override { report_.publishing(publish); }
    void fileTaken(const std::string&) override {
        // The total grows when the file is taken, ahead of its own line; otherwise the first frame
        // would read "[1/0]".
        report_.addToTotal(1);
        ++taken_;
    }
    void frameEnded(const std::string&, const EndedFrame&) override { ++ended_; }

    void watchLine(const std::string& line) override {
        // This mutex is apart from the one inside Report. It guards last_, lastFailure_ and the
        // lines written here.
        const std::lock_guard lock(mutex_);
        out_ << "watch: " << line << std::endl;
    }

    void movieMade(const StepResult<MovieSummary>& made,
                   const std::vector<std::filesystem::path>&) override {
        const std::lock_guard lock(mutex_);
        last_ = made;
        const std::string movie = night_.settings.animation.movie.string();
        if (!made) {
            // Said again only when it changes: a full disk fails every making alike.
            if (made.failure().reason != lastFailure_) {
                lastFailure_ = made.failure().reason;
                err_ << "pyrelume-cli compose: " << movie << ": " << lastFailure_ << std::endl;
            }
            return;
        }
        // Forgotten after a success, so the same failure is told again if it comes back.
        lastFailure_.clear();
        out_ << "movie " << movie << ": " << made->frames << " frames so far" << std::endl;
    }

    // The closing lines; the exit status.
    int finish(const std::string& why, std::chrono::steady_clock::duration elapsed) {
        out_ << "the watch of " << night_.watch->folder.string() << " ended: " << why << '\n';
        // With 12 taken and 10 ended, 2 were not begun. They leave the total before the report
        // closes, or it would count them as composed.
        if (const int notBegun = taken_ - ended_; notBegun > 0) {
            out_ << notBegun << " files taken were not begun: the next watch composes them\n";
            report_.addToTotal(-notBegun);
        }
        const int status = report_.finish(elapsed);
        if (!night_.settings.animates()) {
            return status;
        }
        const std::lock_guard lock(mutex_);
        if (!last_) {
            return status;  // no frame was ever shown
        }
        // The worse status wins: frames all good (0) with a failed movie (1) give 1.
        return std::max(status, report_.movie(night_.settings.animation.movie,
                                              night_.settings.animation, *last_));
    }

private:
    // Held by reference, so the prepared night must outlive the report.
    const PreparedNight& night_;
    Report report_;
    std::ostream& out_;
    std::ostream& err_;
    std::mutex mutex_;
    std::optional<StepResult<MovieSummary>> last_;
    std::atomic<int> taken_{0};
    std::atomic<int> ended_{0};
    std::string lastFailure_;
};

std::string endedBecause(WatchEnd end, const WatchChoices& choices, int signal) {
    switch (end) {
        case WatchEnd::Stopped:
            return signal ? strsignal(signal) : "stopped";
        case WatchEnd::Until: {
            // A setting writes its value from a whole RunChoices, so the watch's choices are put
            // into one; the time then reads as the option writes it.
            RunChoices told;
            told.watch = choices;
            return "the time " + settingOf("--until").values(told).at(0) + " came";
        }
        case WatchEnd::Idle:
            return setting_text::number(choices.idle) + " minutes without a new file";
    }
    return {};
}

}  // namespace

int composeWatch(const PreparedNight& prepared, std::ostream& out, std::ostream& err) {
    // A steady clock, so setting the system time during a long watch does not distort the elapsed
    // time.
    const auto start = std::chrono::steady_clock::now();
    const WatchChoices& choices = prepared.choices.watch;
    out << "settings: " << recordText(prepared.choices) << '\n';
    if (!prepared.alignment.empty()) {
        out << "movie: " << prepared.alignment << '\n';
    }
    out << "watching " << choices.folder.string() << ": a file is taken once its writer closes it, "
        << "or after " << setting_text::number(choices.settle)
        << " s without a change; Ctrl+C ends the watch" << std::endl;

    WatchReport report(prepared, out, err);
    // These are declared before the guard because its callback refers to them; locals go in
    // reverse order, so the guard goes first.
    std::atomic<bool> stop{false};
    std::atomic<int> signalled{0};
    std::mutex mutex;
    std::condition_variable closed;
    bool done = false;
    // The signal ends the watch as --until does; the process then ends as the signal would.
    const InterruptionGuard interruption([&](int signal) {
        // Stored before `stop`, so whoever sees the stop can already read which signal caused it.
        signalled = signal;
        stop = true;
        std::unique_lock lock(mutex);
        // The predicate also covers a signal that comes after `done` was set: the wait then
        // returns at once.
        closed.wait(lock, [&] { return done; });
    });
    const WatchEnd end =
        watchNight(*prepared.watch, prepared.settings, prepared.palette, report, stop);
    const int status = report.finish(endedBecause(end, choices, signalled),
                                     std::chrono::steady_clock::now() - start);
    // Flushed before `done` is set, since from then on the guard may end the process at any
    // moment.
    out << std::flush;
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    closed.notify_all();
    if (signalled) {
        // Returning would give the shell an ordinary exit status instead of an end by the signal.
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(1));  // until the guard ends the process
        }
    }
    return status;
}

}  // namespace pyrelume
