#include "sharpen/noise_level.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace pyrelume {
namespace {

constexpr std::array<float, 5> kFourthDifference = {1, -4, 6, -4, 1};
// The fourth difference applied in both directions multiplies the standard deviation of
// white noise by the sum of the squares of its taps, 1 + 16 + 36 + 16 + 1.
constexpr float kNoiseGain = 70;
// The median of the size of a normal variable, in standard deviations.
constexpr float kMedianOfSize = 0.6744898f;
// The median is as good from a million samples as from all of a large frame.
constexpr std::size_t kEnoughSamples = std::size_t{1} << 20;

float fourthDifferenceAt(const Plane& plane, int x, int y) {
    float sum = 0;
    for (int j = 0; j < 5; ++j) {
        const float* row = plane.row(y + j - 2) + x - 2;
        float across = 0;
        for (int i = 0; i < 5; ++i) {
            across += kFourthDifference[i] * row[i];
        }
        sum += kFourthDifference[j] * across;
    }
    return sum;
}

}  // namespace

float estimateNoise(const Plane& observed, const Plane* dataWeights) {
    if (observed.width < 5 || observed.height < 5) {
        return 0;
    }
    const std::size_t inner = static_cast<std::size_t>(observed.width - 4) * (observed.height - 4);
    const int rowStep = static_cast<int>(std::max<std::size_t>(1, inner / kEnoughSamples));
    std::vector<float> sizes;
    for (int y = 2; y < observed.height - 2; y += rowStep) {
        for (int x = 2; x < observed.width - 2; ++x) {
            if (dataWeights == nullptr || dataWeights->at(x, y) > 0) {
                sizes.push_back(std::abs(fourthDifferenceAt(observed, x, y)));
            }
        }
    }
    if (sizes.empty()) {
        return 0;
    }
    const auto middle = sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2);
    std::nth_element(sizes.begin(), middle, sizes.end());
    return *middle / (kMedianOfSize * kNoiseGain);
}

}  // namespace pyrelume
