#include "night/night_run.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "colour/save_result.h"
#include "night/video_frame.h"
#include "pipeline/capture_steps.h"
#include "sharpen/parallel_rows.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// Each frame's results as its job ends, waited for in the night's order by the movie.
class EndedFrames {
public:
    explicit EndedFrames(std::size_t count) : frames_(count), ended_(count, false) {}

    void end(std::size_t i, EndedFrame frame) {
        const std::lock_guard lock(mutex_);
        frames_[i] = std::move(frame);
        ended_[i] = true;
        changed_.notify_all();
    }

    // Nothing when the frame was never begun because the night stopped.
    std::optional<EndedFrame> take(std::size_t i, const std::atomic<bool>& stop) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ended_[i] || stop; });
        return ended_[i] ? std::optional(std::move(frames_[i])) : std::nullopt;
    }

    void wakeAll() { changed_.notify_all(); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<EndedFrame> frames_;
    std::vector<bool> ended_;
};

// Streams each frame's result into the movie as soon as it and those before it have ended, so
// the movie is ready soon after the last frame; a frame that failed or cannot be placed is named
// and left out.
std::optional<StepResult<MovieSummary>> makeMovie(const std::vector<std::string>& files,
                                                  const NightSettings& settings,
                                                  const std::vector<Color32>& palette,
                                                  EndedFrames& ended, NightProgress& progress,
                                                  const std::atomic<bool>& stop) {
    NightMovie movie(settings.animation, palette);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        const std::optional<EndedFrame> frame = ended.take(i, stop);
        if (!frame) {
            return std::nullopt;
        }
        if (showInMovie(movie, file, *frame, [&](const std::string& reason) {
                progress.leftOutOfMovie(file, reason);
            }) == MovieStep::Broken) {
            break;  // said once, as the movie's failure
        }
    }
    return movie.finish();
}

// Composes a frame, or stacks a video and composes its stack: the line of a video tells what
// went into its stack.
FrameOutcome composeInput(const std::string& file, const FrameSettings& frameSettings,
                          const NightSettings& settings, const std::vector<Color32>& palette,
                          NightProgress& progress) {
    const PublicationGate gate = [&](const std::function<void()>& publish) {
        progress.publishing(publish);
    };
    if (!isVideoFile(file)) {
        return composeOneFrame(file, frameSettings, palette, settings.recordKey, gate);
    }
    progress.videoStacking(file);
    // The night's jobs each take a video: the stacking shares the cores among them.
    const StepResult<VideoStack> stack = stackForNight(
        file, settings.stack, std::max(1, defaultJobs() / std::max(1, settings.jobs)));
    if (!stack) {
        FrameOutcome failed;
        failed.failure = stack.failure().reason;
        return failed;
    }
    FrameOutcome outcome = composeOneFrame(file, frameSettings, palette, settings.recordKey, gate,
                                           stack->picture.string());
    if (!outcome.failure) {
        outcome.disk = stackedText(*stack) + (outcome.disk.empty() ? "" : "; " + outcome.disk);
    }
    return outcome;
}

// Whether a frame's results, and a video's stack, are those the night would make.
bool upToDate(const std::string& file, const NightSettings& settings) {
    return hasFreshResults(file, settings.recordKey) &&
           (!isVideoFile(file) || freshStackOf(file, settings.stack));
}

}  // namespace

std::optional<TimePoint> nightMoment(const std::string& file, const CaptureTimeSettings& capture) {
    if (isVideoFile(file) && !capture.userTime) {
        const StepResult<VideoFacts> facts = videoFacts(file);
        return facts ? facts->middle() : std::nullopt;
    }
    const StepResult<FrameMoment> moment = frameMoment(file, capture);
    return moment ? std::optional(moment->utc.time) : std::nullopt;
}

MovieStep showInMovie(NightMovie& movie, const std::string& file, const EndedFrame& frame,
                      const std::function<void(const std::string& reason)>& leftOut) {
    const std::optional<FrameRecord>& results = frame.results;
    const std::optional<std::string> shown =
        results ? movieResultOf(results->results) : std::nullopt;
    if (!shown) {
        movie.leaveOut(file, results ? "it has no result to show" : frame.failure);
        return MovieStep::LeftOut;
    }
    const StepResult<Done> added =
        movie.add(file, resultFolder(file) / *shown, results->placement.value_or(FramePlacement{}));
    if (movie.broken()) {
        return MovieStep::Broken;
    }
    if (!added) {
        leftOut(added.failure().reason);
        return MovieStep::LeftOut;
    }
    return MovieStep::Shown;
}

FrameSettings frameSettingsFor(const NightSettings& settings, const std::string& file) {
    FrameSettings frame = settings.frame;
    frame.output.suffix = settings.suffix + fs::path(file).stem().string();
    return frame;
}

NightOrder inNightOrder(const std::vector<std::string>& files, const CaptureTimeSettings& capture) {
    std::vector<std::optional<TimePoint>> moments;
    for (const std::string& file : files) {
        moments.push_back(nightMoment(file, capture));
    }
    NightOrder night{{}, orderOfMoments(files, moments)};
    for (const std::size_t i : night.order.indices) {
        night.files.push_back(files[i]);
    }
    return night;
}

std::string sameTimeText(const std::vector<std::string>& tied) {
    std::string text = std::to_string(tied.size()) +
                       " frames tell the same capture time, shown in the order of their names:";
    for (const std::string& file : tied) {
        text += " " + file;
    }
    return text;
}

std::optional<StepResult<MovieSummary>> runNight(const std::vector<std::string>& files,
                                                 const NightSettings& settings,
                                                 const std::vector<Color32>& palette,
                                                 NightProgress& progress,
                                                 const std::atomic<bool>& stop) {
    const std::size_t total = files.size();
    // Frames placed on the pictures are close-ups of one scene: unless the person gave the limb
    // or asked the disk made round, they take the limb the scene agrees on.
    const LimbSettings& limb = settings.frame.limb;
    SceneLimbs scene;
    if (settings.animates() && settings.animation.align == AlignMethod::Image && !limb.points &&
        !limb.roundDisk) {
        scene = sceneLimbsOf(files, settings.frame.intake, settings.jobs, stop);
        progress.sequenceLimbFound(scene);
    }
    EndedFrames ended(total);
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        for (std::size_t i = next++; i < total && !stop; i = next++) {
            const std::string& file = files[i];
            EndedFrame frame;
            if (settings.skipExisting && upToDate(file, settings)) {
                progress.frameSkipped(file);
                frame.results = recordedResults(file);
            } else {
                FrameSettings frameSettings = frameSettingsFor(settings, file);
                if (!scene.limbs.empty()) {
                    frameSettings.limb.sequence = scene.limbs[i];
                }
                const FrameOutcome outcome =
                    composeInput(file, frameSettings, settings, palette, progress);
                progress.frameComposed(file, outcome);
                if (outcome.failure) {
                    frame.failure = *outcome.failure;
                } else {
                    frame.results = FrameRecord{outcome.results, outcome.placement};
                }
            }
            progress.frameEnded(file, frame);
            ended.end(i, std::move(frame));
        }
        ended.wakeAll();
    };
    // With a movie, this thread encodes while every job composes.
    const int jobs = static_cast<int>(std::min<std::size_t>(settings.jobs, total));
    std::vector<std::thread> threads;
    for (int t = settings.animates() ? 0 : 1; t < jobs; ++t) {
        threads.emplace_back(worker);
    }
    std::optional<StepResult<MovieSummary>> movie;
    if (settings.animates()) {
        movie = makeMovie(files, settings, palette, ended, progress, stop);
    } else {
        worker();
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return movie;
}

}  // namespace pyrelume
