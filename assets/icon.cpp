#include "icon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <sstream>
#include <vector>

namespace pyrelume::assets {
namespace {

constexpr double kUnits = 256;  // the SVG's view box

struct Colour {
    double r, g, b;  // sRGB, 0 to 255
};

constexpr Colour kSky{28, 6, 6};
constexpr Colour kProminence{232, 80, 42};
constexpr Colour kDiskCentre{255, 179, 71};
constexpr Colour kDiskLimb{200, 56, 26};
constexpr Colour kRim{255, 122, 58};  // the bright chromosphere at the limb

// An ellipse turned by `degrees` (a circle when rx = ry), filled, or stroked along its
// outline when strokeWidth > 0. A disk with a gradient goes from `colour` at its centre to
// `limb` at its edge, as SVG's radial gradients do, in sRGB.
struct Shape {
    double cx, cy, rx, ry, degrees;
    Colour colour;
    double opacity;
    double strokeWidth = 0;
    bool gradient = false;
    Colour limb{};
};

// Prominences stand at the limb at an angle (degrees clockwise from the right), as a flame
// along the radius, a hedgerow across it, or a loop.
Shape atLimb(double degrees, double distance, double radial, double across) {
    const double radians = degrees * std::numbers::pi / 180;
    return {.cx = kUnits / 2 + distance * std::cos(radians),
            .cy = kUnits / 2 + distance * std::sin(radians),
            .rx = radial,
            .ry = across,
            .degrees = degrees,
            .colour = kProminence,
            .opacity = 0.9};
}

std::vector<Shape> iconShapes() {
    Shape loop = atLimb(118, 80, 24, 24);
    loop.strokeWidth = 5;
    Shape rim{.cx = 128, .cy = 128, .rx = 79, .ry = 79, .degrees = 0, .colour = kRim, .opacity = 1};
    rim.strokeWidth = 3;
    return {
        {.cx = 128, .cy = 128, .rx = 123, .ry = 123, .degrees = 0, .colour = kSky, .opacity = 1},
        atLimb(-55, 92, 22, 7),   // a flame
        atLimb(-28, 86, 11, 5),   // a spike
        atLimb(20, 84, 9, 5),     // a spike
        atLimb(172, 84, 12, 24),  // a hedgerow
        loop,
        rim,
        {.cx = 128,
         .cy = 128,
         .rx = 78,
         .ry = 78,
         .degrees = 0,
         .colour = kDiskCentre,
         .opacity = 1,
         .gradient = true,
         .limb = kDiskLimb},
    };
}

std::string hex(const Colour& c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(c.r), static_cast<int>(c.g),
                  static_cast<int>(c.b));
    return text;
}

// How far inside the shape's outline a point lies, 1 on the outline, in the shape's own
// turned frame; `along` is where on the way from centre to outline it lies.
double ellipseMeasure(const Shape& s, double x, double y) {
    const double radians = s.degrees * std::numbers::pi / 180;
    const double dx = x - s.cx;
    const double dy = y - s.cy;
    const double u = dx * std::cos(radians) + dy * std::sin(radians);
    const double v = -dx * std::sin(radians) + dy * std::cos(radians);
    return std::hypot(u / s.rx, v / s.ry);
}

// The shape's colour and coverage at a point; coverage 0 outside.
double sample(const Shape& s, double x, double y, Colour& colour) {
    const double measure = ellipseMeasure(s, x, y);
    if (s.strokeWidth > 0) {
        // Loops are round: the stroke's distance from the outline in units.
        if (std::abs(measure * s.rx - s.rx) > s.strokeWidth / 2) {
            return 0;
        }
    } else if (measure > 1) {
        return 0;
    }
    colour = s.colour;
    if (s.gradient) {
        const double t = std::clamp(measure, 0.0, 1.0);
        colour = {s.colour.r + (s.limb.r - s.colour.r) * t,
                  s.colour.g + (s.limb.g - s.colour.g) * t,
                  s.colour.b + (s.limb.b - s.colour.b) * t};
    }
    return s.opacity;
}

}  // namespace

std::string iconSvg() {
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
           "viewBox=\"0 0 256 256\">\n";
    int gradients = 0;
    for (const Shape& s : iconShapes()) {
        std::string fill = hex(s.colour);
        if (s.gradient) {
            const std::string id = "disk" + std::to_string(gradients++);
            svg << "  <defs><radialGradient id=\"" << id << "\" gradientUnits=\"userSpaceOnUse\" "
                << "cx=\"" << s.cx << "\" cy=\"" << s.cy << "\" r=\"" << s.rx << "\">"
                << "<stop offset=\"0\" stop-color=\"" << hex(s.colour) << "\"/>"
                << "<stop offset=\"1\" stop-color=\"" << hex(s.limb) << "\"/>"
                << "</radialGradient></defs>\n";
            fill = "url(#" + id + ")";
        }
        svg << "  <ellipse cx=\"" << s.cx << "\" cy=\"" << s.cy << "\" rx=\"" << s.rx << "\" ry=\""
            << s.ry << "\" transform=\"rotate(" << s.degrees << ' ' << s.cx << ' ' << s.cy << ")\"";
        if (s.strokeWidth > 0) {
            svg << " fill=\"none\" stroke=\"" << fill << "\" stroke-width=\"" << s.strokeWidth
                << "\" stroke-opacity=\"" << s.opacity << "\"/>\n";
        } else {
            svg << " fill=\"" << fill << "\" fill-opacity=\"" << s.opacity << "\"/>\n";
        }
    }
    svg << "</svg>\n";
    return svg.str();
}

Bitmap32 renderIcon(int size) {
    constexpr int kSamples = 8;
    const std::vector<Shape> shapes = iconShapes();
    const double unitsPerPixel = kUnits / size;
    Bitmap32 icon(size, size);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            // Premultiplied sums, so that edges blend as a renderer's do.
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double x = (px + (sx + 0.5) / kSamples) * unitsPerPixel;
                    const double y = (py + (sy + 0.5) / kSamples) * unitsPerPixel;
                    double sr = 0, sg = 0, sb = 0, sa = 0;
                    for (const Shape& s : shapes) {
                        Colour c{};
                        const double cover = sample(s, x, y, c);
                        sr = c.r * cover + sr * (1 - cover);
                        sg = c.g * cover + sg * (1 - cover);
                        sb = c.b * cover + sb * (1 - cover);
                        sa = cover + sa * (1 - cover);
                    }
                    r += sr;
                    g += sg;
                    b += sb;
                    a += sa;
                }
            }
            const auto channel = [a](double premultiplied) {
                return static_cast<std::uint8_t>(
                    a > 0 ? std::clamp(std::lround(premultiplied / a), 0L, 255L) : 0);
            };
            const auto alpha =
                static_cast<std::uint8_t>(std::lround(a / (kSamples * kSamples) * 255));
            icon.row(py)[px] = color32(alpha, channel(r), channel(g), channel(b));
        }
    }
    return icon;
}

}  // namespace pyrelume::assets
