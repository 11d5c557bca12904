#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

#include "noise.h"
#include "planet_disk.h"
#include "planets.h"

namespace pyrelume::assets {
namespace {

constexpr double kDegree = std::numbers::pi / 180;
// Jupiter is visibly flattened: the polar diameter is 0.935 of the equatorial one.
constexpr double kPolarOverEquatorial = 0.935;
// Where the Great Red Spot sits: latitude, longitude from the centre of the disk, and its
// half extent in both, in degrees.
constexpr double kSpotLatitude = -22;
constexpr double kSpotLongitude = -18;
constexpr double kSpotHalfLength = 13;
constexpr double kSpotHalfWidth = 6.5;

struct BandStop {
    double latitude;
    std::uint32_t colour;
};

// The belts (brown) and zones (cream) from the south pole to the north pole, after the
// planet's usual appearance: the dark equatorial belts on either side of the bright
// equatorial zone, the Red Spot's hollow in the southern edge of the southern one, and
// greyer, darker polar regions.
constexpr std::array<BandStop, 23> kBands{{
    {-90, 0x6A665F}, {-62, 0x8A8174}, {-47, 0xB5A388}, {-39, 0xD6C7AB}, {-33, 0xA68A6A},
    {-29, 0xB39676}, {-26, 0xE8DCC4}, {-20, 0xE0CFB2}, {-17, 0x9A5F3C}, {-10, 0xA46E4A},
    {-7, 0xE6D8BB},  {0, 0xDCC39C},   {6, 0xE9DBBF},   {8, 0x93583A},   {13, 0x87533A},
    {17, 0x9C6847},  {19, 0xEADFC8},  {23, 0xE0D2B8},  {25, 0xA98667},  {28, 0xE3D5BD},
    {37, 0xC3AC8E},  {62, 0x8C8377},  {90, 0x6A665F},
}};

Rgb bandColour(double latitude) {
    std::size_t above = 1;
    while (above + 1 < kBands.size() && kBands[above].latitude < latitude) {
        ++above;
    }
    const BandStop& low = kBands[above - 1];
    const BandStop& high = kBands[above];
    return mix(fromSrgb(low.colour), fromSrgb(high.colour),
               smoothstep(low.latitude, high.latitude, latitude));
}

class Jupiter {
public:
    Rgb shade(const Vec3& view) const {
        const double latitude = std::asin(view.y) / kDegree;
        const double longitude = std::atan2(view.x, view.z) / kDegree;
        // Jupiter's winds run along the latitudes, so the turbulence is drawn out east to
        // west: the noise changes fast with latitude and slowly with longitude.
        const double streaks = flow_.fractal(view.x * 2.5, view.y * 16, view.z * 2.5, 6);
        const double fine = flow_.fractal(view.x * 5, view.y * 45, view.z * 5, 4);
        const double eddies = flow_.fractal(view.x * 7, view.y * 7, view.z * 7, 5);
        const double wavy = latitude + 3 * streaks + 2 * eddies;

        Rgb colour = bandColour(wavy) * (1 + 0.15 * streaks + 0.12 * fine);
        colour = redSpot(colour, latitude, longitude, eddies);

        // The limb darkens; the light comes a little from the upper left, as at the small
        // phase angles Jupiter shows from the Earth.
        const double cosine = std::max(0.0, dot(view, sun_));
        return colour * (0.1 + 0.9 * std::pow(cosine, 0.9));
    }

private:
    Rgb redSpot(const Rgb& colour, double latitude, double longitude, double eddies) const {
        const double along = (longitude - kSpotLongitude) * std::cos(kSpotLatitude * kDegree);
        const double across = latitude - kSpotLatitude;
        const double reach = std::hypot(along / kSpotHalfLength, across / kSpotHalfWidth);
        // A pale collar, the hollow the spot carves into its belt, surrounds the red oval.
        const Rgb hollow = mix(colour, fromSrgb(0xEFE3CB), 1 - smoothstep(1.0, 1.5, reach));
        const Rgb spot = mix(fromSrgb(0xC0603F), fromSrgb(0xD88A62), smoothstep(0.2, 0.8, reach));
        return mix(hollow, spot * (1 + 0.15 * eddies), 1 - smoothstep(0.85, 1.0, reach));
    }

    Noise3 flow_{0x10B17Eu};
    Vec3 sun_ = normalized({-0.12, 0.08, 1.0});
};

}  // namespace

Bitmap32 renderJupiter(int width) {
    const Jupiter jupiter;
    const int height = static_cast<int>(std::lround(width * kPolarOverEquatorial));
    return renderPlanet(width, height,
                        [&jupiter](const Vec3& view) { return jupiter.shade(view); });
}

}  // namespace pyrelume::assets
