/*
 * Turns the outcomes of frames composed in parallel into numbered lines, counts and an exit
 * status. One mutex guards the counts and the lines of the frames, the other the moment a frame's
 * results are put in place, so frames can be reported while another is publishing. The movie and
 * closing lines take no lock and belong after the jobs have ended.
 */
#include "cli/compose_report.h"

#include <cstdio>
#include <ostream>

#include "cli/interruption.h"
#include "colour/save_result.h"

namespace pyrelume {

std::string seconds(std::chrono::steady_clock::duration elapsed) {
    char text[32];
    // 12.34 seconds give "12.3 s".
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(elapsed).count());
    return text;
}

void Report::frameComposed(const std::string& file, const FrameOutcome& outcome) {
    const std::lock_guard lock(mutex_);
    // The number is taken under the lock, so lines count 1, 2, 3 in the order frames end, not the
    // order they were given. Failed and skipped frames use up a number too.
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
    // A set, so a hundred frames sharing one result folder give a single closing line.
    folders_.insert(resultFolder(file).string());
    out_ << counter << results << " (" << outcome.disk << ")" << std::endl;
}

void Report::frameSkipped(const std::string& file) {
    const std::lock_guard lock(mutex_);
    ++skipped_;
    out_ << "[" << ++done_ << "/" << total_ << "] " << file
         << ": skipped, its results are up to date" << std::endl;
}

void Report::leftOutOfMovie(const std::string& file, const std::string& reason) {
    const std::lock_guard lock(mutex_);
    err_ << "pyrelume-cli compose: " << file << ": left out of the movie: " << reason << std::endl;
}

void Report::sequenceLimbFound(const SceneLimbs& scene) {
    const std::lock_guard lock(mutex_);
    out_ << "limb: " << sceneLimbText(scene) << std::endl;
}

int Report::movie(const std::filesystem::path& movie, const AnimationSettings& settings,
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
    // A movie that was made but lacks a frame still gives status 1.
    return made->leftOut == 0 ? 0 : 1;
}

void Report::publishing(const std::function<void()>& publish) {
    const std::lock_guard lock(publication_);
    publish();
    // Reached only when publish did not throw, so a frame whose results failed to land is not
    // counted.
    ++published_;
}

void Report::interrupted(int signal) {
    publication_.lock();  // never released: the process ends
    // Taken after publication_: waiting for a publishing frame must not hold up the lines of the
    // others.
    const std::lock_guard lock(mutex_);
    err_ << interruptedLine("compose", signal,
                            " after " + std::to_string(published_) + " of " +
                                std::to_string(total_) + " files composed")
         << std::endl;
}

int Report::finish(std::chrono::steady_clock::duration elapsed) {
    // Of 10 files with 1 failed and 2 skipped, 7 are composed. Files never begun must have been
    // taken off the total before this.
    out_ << total_ - failed_ - skipped_ << " of " << total_ << " files composed, " << failed_
         << " failed, " << skipped_ << " skipped, in " << seconds(elapsed) << '\n';
    for (const std::string& folder : folders_) {
        out_ << "results in " << folder << '\n';
    }
    out_ << std::flush;
    return failed_ == 0 ? 0 : 1;
}

void Report::addToTotal(int files) {
    const std::lock_guard lock(mutex_);
    total_ += files;
}

}  // namespace pyrelume
