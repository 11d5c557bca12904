/*
 * Turns the text of a tone curve into a 65536-entry lookup table and maps 16-bit pictures through
 * it. Text goes through parseToneCurve, which checks it and yields a ToneCurve of points or a
 * gamma; toneTable then samples that curve once for each 16-bit level, so applyToneTable needs
 * only an array read per sample. Input that breaks a rule ends in a ToneCurveError that quotes the
 * text at fault. The evaluation relies on what the parser enforces: at least two points, strictly
 * rising inputs, and values within 0..1.
 */
#include "finish/tone_curve.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>

#include "image/atomic_file.h"

namespace pyrelume {
namespace {

constexpr std::string_view kStraightPrefix = "straight:";
constexpr std::string_view kGammaPrefix = "gamma:";
constexpr double kLowestGamma = 0.05;
constexpr double kHighestGamma = 20;

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Takes the whole of `text` as one finite number, or gives nothing. from_chars skips no blanks and
// stops at the first character it can't use, so "0.5x" fails on `last != end` and an empty text on
// the error code. It does read "inf" and "nan", which the isfinite test turns away; range checks
// in the callers can then compare without meeting a NaN.
std::optional<double> numberIn(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [last, fault] = std::from_chars(text.data(), end, value);
    if (fault != std::errc() || last != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The words are views into `text`, not copies, so they last only as long as the characters behind
// it. Runs of blanks and tabs count as one gap, and a text of blanks alone gives no words.
std::vector<std::string_view> wordsOf(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t", pos);
        if (start == std::string_view::npos) {
            break;
        }
        // find_first_of gives npos for the last word, which std::min turns into the end of the
        // text.
        const std::size_t stop = std::min(text.find_first_of(" \t", start), text.size());
        words.push_back(text.substr(start, stop - start));
        pos = stop;
    }
    return words;
}

std::vector<CurvePoint> parsePoints(std::string_view text) {
    std::vector<CurvePoint> points;
    for (const std::string_view word : wordsOf(text)) {
        // Splits at the first comma only: in "0.1,0.2,0.3" the second part is "0.2,0.3", which
        // numberIn refuses.
        const std::size_t comma = word.find(',');
        const std::optional<double> in =
            comma == std::string_view::npos ? std::nullopt : numberIn(word.substr(0, comma));
        const std::optional<double> out =
            comma == std::string_view::npos ? std::nullopt : numberIn(word.substr(comma + 1));
        if (!in || !out) {
            throw ToneCurveError(quoted(word) + " is no point IN,OUT");
        }
        if (*in < 0 || *in > 1 || *out < 0 || *out > 1) {
            throw ToneCurveError(quoted(word) + " lies outside 0..1");
        }
        // Strictly rising inputs keep the width of each segment above zero, and monotoneSlopes and
        // CurveEvaluator::at both divide by it.
        if (!points.empty() && *in <= points.back().in) {
            throw ToneCurveError(quoted(word) + " does not lie right of the point before it");
        }
        points.push_back({*in, *out});
    }
    if (points.size() < 2) {
        throw ToneCurveError(quoted(text) + " has fewer than two points IN,OUT");
    }
    return points;
}

// Fritsch and Carlson's slopes (as Brodlie weighs them): the harmonic mean of the secants at each
// inner point, zero where they change sign, the secant at the ends; so the cubic never overshoots
// a point and rising points rise throughout.
std::vector<double> monotoneSlopes(const std::vector<CurvePoint>& points) {
    const std::size_t n = points.size();
    std::vector<double> secant(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        secant[i] = (points[i + 1].out - points[i].out) / (points[i + 1].in - points[i].in);
    }
    std::vector<double> slope(n);
    slope.front() = secant.front();
    slope.back() = secant.back();
    for (std::size_t i = 1; i + 1 < n; ++i) {
        // The product is also zero beside a flat segment, so the divisions by the secants below
        // never meet a zero.
        if (secant[i - 1] * secant[i] <= 0) {
            slope[i] = 0;
            continue;
        }
        const double h0 = points[i].in - points[i - 1].in;
        const double h1 = points[i + 1].in - points[i].in;
        const double w0 = 2 * h1 + h0;
        const double w1 = h1 + 2 * h0;
        // For the points 0,0 0.5,0.25 1,1 the secants are 0.5 and 1.5 and both weights 1.5, so the
        // middle slope is 3 / (3 + 1) = 0.75, nearer to the gentler side than the plain mean of 1.
        slope[i] = (w0 + w1) / (w0 / secant[i - 1] + w1 / secant[i]);
    }
    return slope;
}

// A curve with its slopes worked out once.
class CurveEvaluator {
public:
    // Keeps a reference to the curve, which therefore has to outlive the evaluator. Slopes are
    // worked out for the smooth shape alone; for the others slope_ stays empty and at() returns
    // before it would read it.
    explicit CurveEvaluator(const ToneCurve& curve)
        : curve_(curve),
          slope_(curve.shape == CurveShape::Smooth ? monotoneSlopes(curve.points)
                                                   : std::vector<double>()) {}

    double at(double level) const {
        if (curve_.shape == CurveShape::Gamma) {
            // A gamma above 1 brightens the middle tones: with gamma 2, level 0.25 becomes 0.5.
            return std::pow(std::clamp(level, 0.0, 1.0), 1 / curve_.gamma);
        }
        const std::vector<CurvePoint>& points = curve_.points;
        // Outside the points the curve stays level at the end point's output. These two returns
        // also leave `level` strictly between the first and last input, so the search below always
        // finds a point on either side.
        if (level <= points.front().in) {
            return points.front().out;
        }
        if (level >= points.back().in) {
            return points.back().out;
        }
        const auto after = std::upper_bound(points.begin(), points.end(), level,
                                            [](double x, const CurvePoint& p) { return x < p.in; });
        const std::size_t i = static_cast<std::size_t>(after - points.begin()) - 1;
        const CurvePoint& a = points[i];
        const CurvePoint& b = points[i + 1];
        const double h = b.in - a.in;
        const double t = (level - a.in) / h;
        if (curve_.shape == CurveShape::Straight) {
            return a.out + t * (b.out - a.out);
        }
        const double t2 = t * t;
        const double t3 = t2 * t;
        // The cubic Hermite form: it meets both points with the slopes given there, `h` scaling
        // the slopes to the segment's width. With the points 0,0 0.5,0.25 1,1 and level 0.25, t is
        // 0.5 and the result 0.109375, a little under the straight line's 0.125.
        return (2 * t3 - 3 * t2 + 1) * a.out + (t3 - 2 * t2 + t) * h * slope_[i] +
               (-2 * t3 + 3 * t2) * b.out + (t3 - t2) * h * slope_[i + 1];
    }

private:
    const ToneCurve& curve_;
    std::vector<double> slope_;
};

}  // namespace

// Without a prefix the shape stays the one a new ToneCurve has. The "gamma:" form carries one
// number and returns before any points are read.
ToneCurve parseToneCurve(std::string_view text) {
    ToneCurve curve;
    if (text.starts_with(kGammaPrefix)) {
        const std::optional<double> gamma = numberIn(text.substr(kGammaPrefix.size()));
        if (!gamma || *gamma < kLowestGamma || *gamma > kHighestGamma) {
            throw ToneCurveError(quoted(text) + " is no gamma:G with 0.05 <= G <= 20");
        }
        curve.shape = CurveShape::Gamma;
        curve.gamma = *gamma;
        return curve;
    }
    if (text.starts_with(kStraightPrefix)) {
        curve.shape = CurveShape::Straight;
        text.remove_prefix(kStraightPrefix.size());
    }
    curve.points = parsePoints(text);
    return curve;
}

std::string formatToneCurve(const ToneCurve& curve) {
    const auto number = [](double value) {
        char buffer[32];
        // to_chars writes the shortest digits that read back as the same double, so a formatted
        // curve loses nothing when it is parsed again. It adds no terminating zero, hence the
        // string built from the two pointers.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    };
    if (curve.shape == CurveShape::Gamma) {
        return std::string(kGammaPrefix) + number(curve.gamma);
    }
    std::string text = curve.shape == CurveShape::Straight ? std::string(kStraightPrefix) : "";
    for (const CurvePoint& point : curve.points) {
        text +=
            (&point == curve.points.data() ? "" : " ") + number(point.in) + "," + number(point.out);
    }
    return text;
}

// The first line that is neither blank nor a comment is the curve; lines after it are not read.
// Carriage returns count as blanks, so files with Windows line ends work too.
ToneCurve readToneCurveFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        throw ToneCurveError("cannot read the curve file " + quoted(path));
    }
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') {
            continue;
        }
        const std::size_t stop = line.find_last_not_of(" \t\r");
        try {
            return parseToneCurve(std::string_view(line).substr(start, stop + 1 - start));
        } catch (const ToneCurveError& error) {
            // Thrown anew so that the message names the file as well as the faulty text.
            throw ToneCurveError("the curve file " + quoted(path) + ": " + error.what());
        }
    }
    throw ToneCurveError("the curve file " + quoted(path) + " holds no curve");
}

void writeToneCurveFile(const std::string& path, const ToneCurve& curve) {
    // The heading starts with '#', so readToneCurveFile skips it and finds the curve on the next
    // line.
    const std::string text = "# Pyrelume tone curve: points IN,OUT in fractions of full scale\n" +
                             formatToneCurve(curve) + "\n";
    writeFileAtomically(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::vector<std::uint16_t> toneTable(const ToneCurve& curve) {
    const CurveEvaluator evaluator(curve);
    std::vector<std::uint16_t> table(65536);
    for (std::size_t level = 0; level < table.size(); ++level) {
        // Dividing by 65535, not 65536, puts the highest level at exactly 1. With gamma 2, level
        // 16384 gives about 0.500004, stored as 32768.
        const double out = evaluator.at(static_cast<double>(level) / 65535.0);
        table[level] = static_cast<std::uint16_t>(std::lround(std::clamp(out, 0.0, 1.0) * 65535));
    }
    return table;
}

// Changes the picture in place. The index is not checked, so the table needs an entry for each
// 16-bit value, as toneTable makes it.
void applyToneTable(Image16& picture, const std::vector<std::uint16_t>& table) {
    for (std::uint16_t& sample : picture.samples()) {
        sample = table[sample];
    }
}

}  // namespace pyrelume
