#pragma once

#include <cstdint>
#include <functional>

#include "image/bitmap32.h"

namespace pyrelume::assets {

struct Vec3 {
    double x;
    double y;
    double z;
};

inline double dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 normalized(const Vec3& v);
// Turns about the x axis (a positive angle tips the north pole toward the viewer) and
// about the polar y axis.
Vec3 rotateX(const Vec3& v, double radians);
Vec3 rotateY(const Vec3& v, double radians);

// Linear light, each channel from 0 to 1, so mixing and shading behave like light does.
struct Rgb {
    double r;
    double g;
    double b;
};

inline Rgb operator*(const Rgb& c, double s) {
    return {c.r * s, c.g * s, c.b * s};
}
inline Rgb operator+(const Rgb& a, const Rgb& b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb mix(const Rgb& a, const Rgb& b, double t) {
    return a * (1 - t) + b * t;
}
// An sRGB colour written as 0xRRGGBB, the way colours are picked, in linear light.
Rgb fromSrgb(std::uint32_t hex);

double smoothstep(double edge0, double edge1, double x);

// The colour seen at a point of the unit sphere: x to the right, y up, z toward the viewer.
using SurfaceShader = std::function<Rgb(const Vec3& point)>;

// Draws a planet whose equator spans the picture's whole width and whose poles touch its
// top and bottom, so that scaling the picture to a planet's diameter in pixels shows the
// planet at that size. The limb fades to transparent over 1.5 pixels and every pixel
// beyond it is fully transparent. Colours are straight, not premultiplied by alpha, as
// PNG stores them; each is the mean of 3 x 3 samples, which keeps fine detail from
// aliasing.
Bitmap32 renderPlanet(int width, int height, const SurfaceShader& shader);

}  // namespace pyrelume::assets
