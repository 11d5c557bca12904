#pragma once

#include <vector>

#include "image/image16.h"

namespace pyrelume::fixtures {

// The angle-averaged profile of a picture around a limb: the mean sample (of all channels) of
// the pixels whose distance from (centreX, centreY) minus `radius`, rounded, is d, for each
// whole d from `from` to `to`. A distance no pixel has gives 0.
struct RadialProfile {
    int from;
    std::vector<double> levels;

    double at(int d) const { return levels[static_cast<std::size_t>(d - from)]; }
    // The mean level over the distances lo..hi.
    double mean(int lo, int hi) const;
    // The deepest dip below the brighter of its two sides within lo..hi: for each d, the
    // lower of the highest level at or before d and the highest at or after it, less the level
    // at d.
    double deepestValley(int lo, int hi) const;
};

RadialProfile radialProfile(const Image16& image, double centreX, double centreY, double radius,
                            int from, int to);

// A gray 16-bit picture of the samples, row by row.
Image16 grayImage16(int width, int height, const std::vector<std::uint16_t>& samples);

}  // namespace pyrelume::fixtures
