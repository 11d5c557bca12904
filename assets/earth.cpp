#include <cmath>
#include <numbers>

#include "noise.h"
#include "planet_disk.h"
#include "planets.h"

namespace pyrelume::assets {
namespace {

constexpr double kDegree = std::numbers::pi / 180;
// The north pole leans toward the viewer, so the Arctic cap shows while the Antarctic one
// sits on the limb.
constexpr double kTilt = 22 * kDegree;
// Turns the globe to a face with both large continents and open ocean.
constexpr double kSpin = 40 * kDegree;
// The height of the coastline in the relief noise; higher ground is land.
constexpr double kSeaLevel = 0.06;

double bump(double x, double centre, double width) {
    const double t = (x - centre) / width;
    return std::exp(-t * t);
}

Vec3 scaled(const Vec3& v, double s) {
    return {v.x * s, v.y * s, v.z * s};
}

class Earth {
public:
    Rgb shade(const Vec3& view) const {
        const Vec3 body = rotateY(rotateX(view, -kTilt), kSpin);
        const double latitude = std::asin(body.y) / kDegree;
        const double elevation = relief_.fractal(body.x * 1.2, body.y * 1.2, body.z * 1.2, 8);
        const double land = smoothstep(kSeaLevel - 0.004, kSeaLevel + 0.004, elevation);
        const double clouds = cloudCover(body, latitude);

        Rgb surface = mix(ocean(elevation), ground(body, latitude, elevation), land);
        surface = mix(surface, fromSrgb(0xF2F5F8), iceCover(body, latitude));
        surface = mix(surface, fromSrgb(0xF4F6F8), clouds);

        const double light = std::max(0.0, dot(view, sun_));
        Rgb lit = surface * (0.03 + 0.97 * light);
        // The sun's glint on open water.
        const double glint = std::pow(std::max(0.0, dot(view, halfway_)), 300);
        lit = lit + Rgb{1, 1, 1} * (0.2 * glint * (1 - land) * (1 - clouds));
        // The atmosphere thickens toward the limb and veils the surface in blue.
        const double haze = 0.65 * std::pow(1 - view.z, 2.2);
        return mix(lit, fromSrgb(0x7FB2FF) * (0.1 + 0.9 * light), haze);
    }

private:
    Rgb ocean(double elevation) const {
        return mix(fromSrgb(0x0A2656), fromSrgb(0x1B5C8C),
                   smoothstep(kSeaLevel - 0.1, kSeaLevel, elevation));
    }

    Rgb ground(const Vec3& body, double latitude, double elevation) const {
        const double moisture = climate_.fractal(body.x * 2.2, body.y * 2.2, body.z * 2.2, 5);
        // Deserts gather under the subtropical highs, about 25 degrees from the equator.
        const double dryness = 0.4 * bump(std::abs(latitude), 24, 11) - moisture - 0.08;
        Rgb green = mix(fromSrgb(0x2C5420), fromSrgb(0x6E8A3C), smoothstep(-0.25, 0.1, dryness));
        Rgb colour = mix(green, fromSrgb(0xC9A66B), smoothstep(0.05, 0.25, dryness));
        colour = mix(colour, fromSrgb(0x76604A),
                     0.6 * smoothstep(kSeaLevel + 0.2, kSeaLevel + 0.35, elevation));
        return mix(colour, fromSrgb(0x6F7250), 0.7 * smoothstep(52, 66, std::abs(latitude)));
    }

    double iceCover(const Vec3& body, double latitude) const {
        const double ragged = 5 * relief_.at(body.x * 5, body.y * 5, body.z * 5);
        const double edge = latitude > 0 ? 72 : 66;
        return smoothstep(edge - 1, edge + 1, std::abs(latitude) + ragged);
    }

    double cloudCover(const Vec3& body, double latitude) const {
        // Displacing the lookup by noise of its own curls the clouds into swirls.
        const Vec3 q = scaled(body, 2.0);
        const Vec3 warped{q.x + 0.7 * weather_.fractal(q.x + 1.7, q.y + 9.2, q.z + 3.1, 4),
                          q.y + 0.7 * weather_.fractal(q.x + 8.3, q.y + 2.8, q.z + 5.5, 4),
                          q.z + 0.7 * weather_.fractal(q.x + 4.1, q.y + 6.6, q.z + 1.2, 4)};
        const double density = weather_.fractal(warped.x * 1.5, warped.y * 1.5, warped.z * 1.5, 6);
        // Storm tracks in the middle latitudes, the equatorial rain belt, clear subtropics.
        const double band = 0.22 * bump(std::abs(latitude), 52, 13) + 0.12 * bump(latitude, 4, 6) -
                            0.12 * bump(std::abs(latitude), 23, 8);
        return 0.92 * smoothstep(0.08, 0.32, density + band);
    }

    Noise3 relief_{0x5EA1A7u};
    Noise3 climate_{0xC11A7Eu};
    Noise3 weather_{0x57022Eu};
    Vec3 sun_ = normalized({-0.45, 0.35, 1.0});
    Vec3 halfway_ = normalized({sun_.x, sun_.y, sun_.z + 1});
};

}  // namespace

Bitmap32 renderEarth(int size) {
    const Earth earth;
    return renderPlanet(size, size, [&earth](const Vec3& view) { return earth.shade(view); });
}

}  // namespace pyrelume::assets
