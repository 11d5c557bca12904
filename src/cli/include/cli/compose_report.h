#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <set>
#include <string>

#include "night/night_run.h"

namespace pyrelume {

// "12.3 s".
std::string seconds(std::chrono::steady_clock::duration elapsed);

// Reports each frame as it finishes, in whatever order the jobs end, and keeps the counts.
class Report : public NightProgress {
public:
    Report(int total, std::ostream& out, std::ostream& err) : total_(total), out_(out), err_(err) {}

    void frameComposed(const std::string& file, const FrameOutcome& outcome) override;
    void frameSkipped(const std::string& file) override;
    void leftOutOfMovie(const std::string& file, const std::string& reason) override;
    void sequenceLimbFound(const SceneLimbs& scene) override;
    void publishing(const std::function<void()>& publish) override;

    // More files to compose, for a run whose files keep coming; fewer for files it took and
    // never began.
    void addToTotal(int files);

    // The movie's line; the exit status of the movie's part of the run.
    int movie(const std::filesystem::path& movie, const AnimationSettings& settings,
              const StepResult<MovieSummary>& made);

    // The line of a run cut short by a signal: what is done stays done. It waits for a frame
    // whose results are being put in place, and lets no other begin, so that the count is what
    // the disk holds.
    void interrupted(int signal);

    // The closing lines; the exit status.
    int finish(std::chrono::steady_clock::duration elapsed);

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

}  // namespace pyrelume
