#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "image/image16.h"

// Tone curves at full depth: a curve through control points, or a pure gamma, made into a table
// of every 16-bit level and applied through it.

namespace pyrelume {

// A curve that cannot be read; the text says which part and why, ready to be shown after the
// option's name.
class ToneCurveError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

enum class CurveShape {
    Smooth,    // a monotone cubic through the points: rising points give a rising curve
    Straight,  // straight segments between the points
    Gamma,     // level^(1 / gamma), as the window's Gamma -/+ take it
};

// A control point, both coordinates in fractions of full scale (0 black, 1 white).
struct CurvePoint {
    double in;
    double out;
    bool operator==(const CurvePoint&) const = default;
};

struct ToneCurve {
    CurveShape shape = CurveShape::Smooth;
    std::vector<CurvePoint> points;  // Smooth and Straight: two or more, `in` rising
    double gamma = 1;                // Gamma only
    bool operator==(const ToneCurve&) const = default;
};

// The text form: "0,0 0.25,0.35 1,1" (smooth), "straight:0,0 0.5,0.7 1,1", "gamma:0.8". Points
// are separated by spaces, the two numbers of a point by a comma; `in` rises from point to
// point within 0..1, `out` lies within 0..1, gamma within 0.05..20.
ToneCurve parseToneCurve(std::string_view text);
// The text form that parses back to the same curve.
std::string formatToneCurve(const ToneCurve& curve);

// A curve file holds the text form on its first line that is no comment ("#..."). Throws
// ToneCurveError for a file that cannot be read or holds no curve.
ToneCurve readToneCurveFile(const std::string& path);
// Written whole or not at all (WriteError otherwise).
void writeToneCurveFile(const std::string& path, const ToneCurve& curve);

// The curve's output for each of the 65,536 levels, rounded; before the first point and after
// the last it keeps their outs.
std::vector<std::uint16_t> toneTable(const ToneCurve& curve);

// Every sample of `picture` through `table` (65,536 entries).
void applyToneTable(Image16& picture, const std::vector<std::uint16_t>& table);

}  // namespace pyrelume
