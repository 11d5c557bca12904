#pragma once

#include <array>
#include <cstdint>

namespace pyrelume::assets {

// Gradient noise over 3-D space. Planets sample it at points of their surface, which leaves
// no seam at the date line and no pinch at the poles, as a latitude-longitude map would.
// The permutation comes from our own shuffle of a fixed-seed mt19937, whose output the
// standard fixes, so a seed gives the same field with every compiler.
class Noise3 {
public:
    explicit Noise3(std::uint32_t seed);

    // About -1 to 1, smooth, with features about one unit across.
    double at(double x, double y, double z) const;
    // Octaves of at(), each of twice the frequency and half the weight of the one before,
    // scaled back to about -1 to 1.
    double fractal(double x, double y, double z, int octaves) const;

private:
    std::array<std::uint8_t, 512> permutation_{};
};

}  // namespace pyrelume::assets
