#include "sharpen/parallel_rows.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace pyrelume {

namespace {
constexpr int kMinimumBandRows = 16;
}

int defaultJobs() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void forEachRowBand(int height, int jobs, const std::function<void(int, int)>& work) {
    const int bands = std::clamp(std::min(jobs, height / kMinimumBandRows), 1, std::max(1, jobs));
    if (bands == 1) {
        work(0, height);
        return;
    }
    std::vector<std::exception_ptr> failures(bands);
    auto runBand = [&](int band) {
        try {
            work(static_cast<int>(static_cast<long long>(height) * band / bands),
                 static_cast<int>(static_cast<long long>(height) * (band + 1) / bands));
        } catch (...) {
            failures[band] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (int band = 1; band < bands; ++band) {
            helpers.emplace_back(runBand, band);
        }
        runBand(0);
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

}  // namespace pyrelume
