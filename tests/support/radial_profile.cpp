/*
 * Averages a picture over rings around a centre and measures the resulting profile. radialProfile
 * sorts pixels into one bin per whole distance from the limb, negative inside it, and
 * RadialProfile's methods read those bins through at.
 */
#include "radial_profile.h"

#include <algorithm>
#include <cmath>

namespace pyrelume::fixtures {

// Needs lo <= hi, both within the profile, as at does not check. Distances that no pixel has count
// as 0 and lower the mean.
double RadialProfile::mean(int lo, int hi) const {
    double sum = 0;
    for (int d = lo; d <= hi; ++d) {
        sum += at(d);
    }
    return sum / (hi - lo + 1);
}

// Levels 5, 2, 4 give min(5, 4) - 2 = 2 at the middle. Both searches include d itself, so a
// profile that only rises or falls gives 0.
double RadialProfile::deepestValley(int lo, int hi) const {
    double deepest = 0;
    for (int d = lo; d <= hi; ++d) {
        double before = 0, after = 0;
        for (int e = lo; e <= d; ++e) {
            before = std::max(before, at(e));
        }
        for (int e = d; e <= hi; ++e) {
            after = std::max(after, at(e));
        }
        deepest = std::max(deepest, std::min(before, after) - at(d));
    }
    return deepest;
}

RadialProfile radialProfile(const Image16& image, double centreX, double centreY, double radius,
                            int from, int to) {
    const std::size_t bins = static_cast<std::size_t>(to - from + 1);
    std::vector<double> sums(bins), counts(bins);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // With a radius of 180.4, a pixel 183 from the centre is at 2.6 and goes to bin 3.
            // Halves round away from zero.
            const long d = std::lround(std::hypot(x - centreX, y - centreY) - radius);
            if (d < from || d > to) {
                continue;
            }
            double level = 0;
            for (int c = 0; c < image.channels(); ++c) {
                level += image.sample(x, y, c);
            }
            sums[static_cast<std::size_t>(d - from)] += level / image.channels();
            counts[static_cast<std::size_t>(d - from)] += 1;
        }
    }
    RadialProfile profile{from, std::vector<double>(bins)};
    for (std::size_t i = 0; i < bins; ++i) {
        profile.levels[i] = counts[i] > 0 ? sums[i] / counts[i] : 0;
    }
    return profile;
}

Image16 grayImage16(int width, int height, const std::vector<std::uint16_t>& samples) {
    Image16 image(width, height, 1);
    // The samples must not outnumber the image's pixels, as std::copy does not check the
    // destination.
    std::copy(samples.begin(), samples.end(), image.samples().begin());
    return image;
}

}  // namespace pyrelume::fixtures
