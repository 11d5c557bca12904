#include "cli/compose.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>

#include "cli/command_line.h"
#include "cli/compose_options.h"
#include "cli/interruption.h"
#include "colour/save_result.h"
#include "night/frame_results.h"
#include "night/night_preparation.h"
#include "night/night_run.h"
#include "pipeline/setting_declarations.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

std::string seconds(std::chrono::steady_clock::duration elapsed) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(elapsed).count());
    return text;
}

// Reports each frame as it finishes, in whatever order the jobs end, and keeps the counts.
class Report : public NightProgress {
public:
    Report(int total, std::ostream& out, std::ostream& err) : total_(total), out_(out), err_(err) {}

    void frameComposed(const std::string& file, const FrameOutcome& outcome) override {
        const std::lock_guard lock(mutex_);
        const std::string counter =
            "[" + std::to_string(++done_) + "/" + std::to_string(total_) + "] " + file + ": ";
        if (outcome.failure) {
            ++failed_;
            err_ << "pyrelume-cli compose: " << counter << *outcome.failure << std::endl;
            return;
        }
        if (!outcome.warning.empty()) {
            err_ << "warning: " << file << ": " << outcome.warning << std::endl;
        }
        std::string results;
        for (const std::string& name : outcome.results) {
            results += (results.empty() ? "" : " ") + name;
        }
        folders_.insert(resultFolder(file).string());
        out_ << counter << results << " (" << outcome.disk << ")" << std::endl;
    }

    void frameSkipped(const std::string& file) override {
        const std::lock_guard lock(mutex_);
        ++skipped_;
        out_ << "[" << ++done_ << "/" << total_ << "] " << file
             << ": skipped, its results are up to date" << std::endl;
    }

    void leftOutOfMovie(const std::string& file, const std::string& reason) override {
        const std::lock_guard lock(mutex_);
        err_ << "pyrelume-cli compose: " << file << ": left out of the movie: " << reason
             << std::endl;
    }

    void sequenceLimbFound(const SceneLimbs& scene) override {
        const std::lock_guard lock(mutex_);
        out_ << "limb: " << sceneLimbText(scene) << std::endl;
    }

    // The movie's line; the exit status of the movie's part of the run.
    int movie(const std::filesystem::path& movie, const AnimationSettings& settings,
              const StepResult<MovieSummary>& made) {
        if (!made) {
            err_ << "pyrelume-cli compose: " << movie.string() << ": " << made.failure().reason
                 << std::endl;
            return 1;
        }
        out_ << "movie " << movie.string() << ": " << made->frames << " frames at " << settings.fps
             << " fps" << (settings.bounce ? ", forward and back" : "") << ", " << made->leftOut
             << " left out, " << made->width << " x " << made->height << " pixels; table "
             << made->table.string() << std::endl;
        return made->leftOut == 0 ? 0 : 1;
    }

    void publishing(const std::function<void()>& publish) override {
        const std::lock_guard lock(publication_);
        publish();
        ++published_;
    }

    // The line of a run cut short by a signal: what is done stays done. It waits for a frame
    // whose results are being put in place, and lets no other begin, so that the count is what
    // the disk holds.
    void interrupted(int signal) {
        publication_.lock();  // never released: the process ends
        const std::lock_guard lock(mutex_);
        err_ << interruptedLine("compose", signal,
                                " after " + std::to_string(published_) + " of " +
                                    std::to_string(total_) + " files composed")
             << std::endl;
    }

    // The closing lines; the exit status.
    int finish(std::chrono::steady_clock::duration elapsed) {
        out_ << total_ - failed_ - skipped_ << " of " << total_ << " files composed, " << failed_
             << " failed, " << skipped_ << " skipped, in " << seconds(elapsed) << '\n';
        for (const std::string& folder : folders_) {
            out_ << "results in " << folder << '\n';
        }
        out_ << std::flush;
        return failed_ == 0 ? 0 : 1;
    }

private:
    std::mutex mutex_;
    std::mutex publication_;
    int published_ = 0;
    int total_;
    int done_ = 0;
    int failed_ = 0;
    int skipped_ = 0;
    std::set<std::string> folders_;
    std::ostream& out_;
    std::ostream& err_;
};

// The frames in the order the movie shows them, said on the run's lines: by capture time (and
// which frames tell the same one), else by name.
std::vector<std::string> inMovieOrder(const std::vector<std::string>& files,
                                      const NightSettings& night, std::ostream& out) {
    const NightOrder order = inNightOrder(files, night.frame.capture);
    if (!order.order.timeOrdered) {
        out << "movie: " << order.order.withoutTime << " of " << files.size()
            << " frames tell no capture time: the frames in the order of their names\n";
        return order.files;
    }
    out << "movie: the frames in the order they were taken\n";
    for (const std::vector<std::string>& tied : order.order.sameTime) {
        out << "movie: " << sameTimeText(tied) << '\n';
    }
    return order.files;
}

}  // namespace

int composeCommand(const std::vector<std::string>& arguments, const ProgramFolders& folders, bool,
                   std::ostream& out, std::ostream& err) {
    CLI::App app("", "pyrelume-cli compose");
    ComposeRequest request;
    std::optional<PreparedNight> prepared;
    declareComposeOptions(app, request);
    app.final_callback([&] {
        takeComposeStoredSettings(app, SettingsFile(folders.settingsFile()), request.choices);
        StepResult<PreparedNight> night = prepareNight(
            request.files, request.choices,
            [&folders](const std::string& name) { return folders.asset(name); }, "compose");
        if (!night) {
            throw CLI::ValidationError(night.failure().reason);
        }
        prepared = std::move(*night);
    });
    if (const auto status = parseArguments(app, arguments, out, err)) {
        return *status;
    }
    const auto start = std::chrono::steady_clock::now();
    const RunChoices& choices = prepared->choices;
    const NightSettings& night = prepared->settings;
    std::vector<std::string> files = choices.shard.of(request.files);
    out << "settings: " << recordText(choices) << '\n';
    if (!prepared->alignment.empty()) {
        out << "movie: " << prepared->alignment << '\n';
    }
    if (night.animates()) {
        files = inMovieOrder(files, night, out);
    }
    if (choices.shard.count > 1) {
        out << "shard " << choices.shard.index << "/" << choices.shard.count << ": " << files.size()
            << " of " << request.files.size() << " files\n";
    }
    out << std::flush;

    Report report(static_cast<int>(files.size()), out, err);
    const InterruptionGuard interruption([&](int signal) { report.interrupted(signal); });
    const std::atomic<bool> never{false};
    const std::optional<StepResult<MovieSummary>> movie =
        runNight(files, night, prepared->palette, report, never);
    const int status = report.finish(std::chrono::steady_clock::now() - start);
    const int movieStatus =
        movie ? report.movie(night.animation.movie, night.animation, *movie) : 0;
    return std::max(status, movieStatus);
}

}  // namespace pyrelume
