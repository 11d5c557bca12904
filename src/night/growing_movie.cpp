/*
 * Gathers ended frames by file name under a lock, and on request builds a whole new movie from a
 * copy of them.
 */
#include "night/growing_movie.h"

#include "colour/save_result.h"

namespace pyrelume {

GrowingMovie::GrowingMovie(AnimationSettings settings, std::vector<Color32> palette)
    : settings_(std::move(settings)), palette_(std::move(palette)) {}

void GrowingMovie::add(const std::string& file, std::optional<TimePoint> moment, EndedFrame frame) {
    const std::lock_guard lock(mutex_);
    frames_[file] = {moment, std::move(frame)};
}

StepResult<MovieSummary> GrowingMovie::remake(
    const std::function<void(const std::string& file, const std::string& reason)>& leftOut,
    std::vector<std::filesystem::path>& pictures) {
    pictures.clear();
    std::vector<std::string> files;
    std::vector<std::optional<TimePoint>> moments;
    std::vector<EndedFrame> ended;
    {
        // Copying under the lock and composing after it lets add go on while the movie is made.
        const std::lock_guard lock(mutex_);
        for (const auto& [file, frame] : frames_) {
            files.push_back(file);
            moments.push_back(frame.moment);
            ended.push_back(frame.ended);
        }
    }
    NightMovie movie(settings_, palette_);
    for (const std::size_t i : orderOfMoments(files, moments).indices) {
        const std::string& file = files[i];
        const MovieStep step = showInMovie(movie, file, ended[i], [&](const std::string& reason) {
            // told_ lasts across remakes and is touched outside the lock, so two remakes must not
            // overlap.
            if (told_.insert(file).second) {
                leftOut(file, reason);
            }
        });
        // A broken movie takes no more frames, but finish is still called, as its result is what
        // the caller gets.
        if (step == MovieStep::Broken) {
            break;
        }
        if (step == MovieStep::Shown) {
            pictures.push_back(resultFolder(file) / *movieResultOf(ended[i].results->results));
        }
    }
    return movie.finish();
}

}  // namespace pyrelume
