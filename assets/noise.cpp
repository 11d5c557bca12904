/*
 * Builds a repeatable gradient noise field from a seed and sums it over octaves. The constructor
 * shuffles a table once; at() hashes the eight corners of a lattice cell through it and blends
 * their gradients, and fractal() layers calls to at(). Sampling leaves the table unchanged.
 */
#include "noise.h"

#include <cmath>
#include <numeric>
#include <random>
#include <utility>

namespace pyrelume::assets {
namespace {

double fade(double t) {
    // Slope and curvature are zero at t = 0 and 1, so neighbouring cells join without visible
    // creases.
    return t * t * t * (t * (t * 6 - 15) + 10);
}

double lerp(double a, double b, double t) {
    return a + t * (b - a);
}

// One of twelve edge directions of a cube, chosen by the low bits of the hash.
double gradient(int hash, double x, double y, double z) {
    // Sixteen hash values cover twelve directions, so four occur twice: 12 gives x + y, as 0 does.
    const int h = hash & 15;
    const double u = h < 8 ? x : y;
    const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

}  // namespace

Noise3::Noise3(std::uint32_t seed) {
    std::array<std::uint8_t, 256> order{};
    std::iota(order.begin(), order.end(), std::uint8_t{0});
    std::mt19937 generator(seed);
    for (std::size_t i = order.size() - 1; i > 0; --i) {
        std::swap(order[i], order[generator() % (i + 1)]);
    }
    for (std::size_t i = 0; i < permutation_.size(); ++i) {
        // The second copy spares at() any wrapping: its largest index is 255 + 255 + 1 = 511.
        permutation_[i] = order[i & 255];
    }
}

double Noise3::at(double x, double y, double z) const {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const double fz = std::floor(z);
    // The mask also wraps negative cells: x = -0.25 has floor -1, cell 255 and fraction 0.75. The
    // field repeats every 256 units.
    const int cx = static_cast<int>(fx) & 255;
    const int cy = static_cast<int>(fy) & 255;
    const int cz = static_cast<int>(fz) & 255;
    x -= fx;
    y -= fy;
    z -= fz;
    const double u = fade(x);
    const double v = fade(y);
    const double w = fade(z);
    const auto& p = permutation_;
    const int a = p[cx] + cy;
    const int aa = p[a] + cz;
    const int ab = p[a + 1] + cz;
    const int b = p[cx + 1] + cy;
    const int ba = p[b] + cz;
    const int bb = p[b + 1] + cz;
    return lerp(
        lerp(lerp(gradient(p[aa], x, y, z), gradient(p[ba], x - 1, y, z), u),
             lerp(gradient(p[ab], x, y - 1, z), gradient(p[bb], x - 1, y - 1, z), u), v),
        lerp(
            lerp(gradient(p[aa + 1], x, y, z - 1), gradient(p[ba + 1], x - 1, y, z - 1), u),
            lerp(gradient(p[ab + 1], x, y - 1, z - 1), gradient(p[bb + 1], x - 1, y - 1, z - 1), u),
            v),
        w);
}

double Noise3::fractal(double x, double y, double z, int octaves) const {
    double sum = 0;
    double weight = 1;
    double total = 0;
    for (int octave = 0; octave < octaves; ++octave) {
        // The shift keeps the lattices of successive octaves from lining up at the origin.
        sum += weight * at(x + 17.3 * octave, y - 9.1 * octave, z + 5.7 * octave);
        total += weight;
        x *= 2;
        y *= 2;
        z *= 2;
        weight /= 2;
    }
    // Three octaves weigh 1 + 0.5 + 0.25 = 1.75; octaves must be at least 1 to keep the divisor
    // above zero.
    return sum / total;
}

}  // namespace pyrelume::assets
