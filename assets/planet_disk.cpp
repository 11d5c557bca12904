#include "planet_disk.h"

#include <algorithm>
#include <cmath>

namespace pyrelume::assets {
namespace {

constexpr int kSamplesPerSide = 3;
constexpr double kLimbRampPixels = 1.5;

std::uint8_t srgbByte(double linear) {
    const double encoded = std::pow(std::clamp(linear, 0.0, 1.0), 1 / 2.2);
    return static_cast<std::uint8_t>(std::lround(encoded * 255));
}

// The visible point of the unit sphere under a position given in equatorial and polar
// radii from the centre. Positions just beyond the limb, which the fading edge still
// shows, take the colour of the limb itself.
Vec3 visiblePoint(double u, double v) {
    const double squared = u * u + v * v;
    if (squared >= 1) {
        const double toLimb = 0.9999 / std::sqrt(squared);
        return {u * toLimb, v * toLimb, std::sqrt(1 - 0.9999 * 0.9999)};
    }
    return {u, v, std::sqrt(1 - squared)};
}

// Opacity from the distance of (dx, dy) to the ellipse, in pixels, to first order: the
// ellipse's implicit function divided by the length of its gradient.
double limbAlpha(double dx, double dy, double a, double b) {
    const double level = std::hypot(dx / a, dy / b);
    if (level < 0.5) {
        return 1;
    }
    const double slope = std::hypot(dx / (a * a), dy / (b * b)) / level;
    const double outside = (level - 1) / slope;
    return std::clamp(0.5 - outside / kLimbRampPixels, 0.0, 1.0);
}

}  // namespace

Vec3 normalized(const Vec3& v) {
    const double length = std::sqrt(dot(v, v));
    return {v.x / length, v.y / length, v.z / length};
}

Vec3 rotateX(const Vec3& v, double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}

Vec3 rotateY(const Vec3& v, double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

Rgb fromSrgb(std::uint32_t hex) {
    const auto channel = [hex](int shift) {
        return std::pow(((hex >> shift) & 0xFF) / 255.0, 2.2);
    };
    return {channel(16), channel(8), channel(0)};
}

double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

Bitmap32 renderPlanet(int width, int height, const SurfaceShader& shader) {
    Bitmap32 picture(width, height);
    const double a = width / 2.0;
    const double b = height / 2.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double alpha = limbAlpha(x + 0.5 - a, y + 0.5 - b, a, b);
            if (alpha == 0) {
                continue;
            }
            Rgb sum{0, 0, 0};
            for (int sy = 0; sy < kSamplesPerSide; ++sy) {
                for (int sx = 0; sx < kSamplesPerSide; ++sx) {
                    const double px = x + (sx + 0.5) / kSamplesPerSide;
                    const double py = y + (sy + 0.5) / kSamplesPerSide;
                    sum = sum + shader(visiblePoint((px - a) / a, (b - py) / b));
                }
            }
            const Rgb mean = sum * (1.0 / (kSamplesPerSide * kSamplesPerSide));
            picture.setPixel(x, y,
                             color32(static_cast<std::uint8_t>(std::lround(alpha * 255)),
                                     srgbByte(mean.r), srgbByte(mean.g), srgbByte(mean.b)));
        }
    }
    return picture;
}

}  // namespace pyrelume::assets
