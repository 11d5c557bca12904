/*
 * Splits a picture's rows into contiguous bands and runs a callback on each, so that row loops can
 * share the work among threads.
 */
#include "sharpen/parallel_rows.h"

#include <algorithm>
#include <thread>

#include "image/every_core.h"

namespace pyrelume {

namespace {
constexpr int kMinimumBandRows = 16;
}

int defaultJobs() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void forEachRowBand(int height, int jobs, const std::function<void(int, int)>& work) {
    // Four jobs on 40 rows give 40 / 16 = 2 bands.
    const int bands = std::clamp(std::min(jobs, height / kMinimumBandRows), 1, std::max(1, jobs));
    if (bands == 1) {
        work(0, height);
        return;
    }
    runOnThreads(static_cast<std::size_t>(bands), [&](std::size_t i) {
        const auto band = static_cast<long long>(i);
        work(static_cast<int>(height * band / bands),
             static_cast<int>(height * (band + 1) / bands));
    });
}

}  // namespace pyrelume
