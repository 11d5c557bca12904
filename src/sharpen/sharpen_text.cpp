/*
 * Converts sharpening settings to compact text and back. The parsers split the text at its
 * separators, check each field's form and range, and throw SharpenValueError quoting the text they
 * refuse. The formatters write the same notation and leave out an iteration count that is not set
 * or a threshold of 0, so settings within the parsers' ranges can be read back.
 */
#include "sharpen/sharpen_text.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace pyrelume {
namespace {

constexpr float kLargestSigma = 20;
constexpr int kLargestIterations = 500;

// Returns at least one part, even for empty text, so callers may read parts[0] unchecked. Empty
// parts are kept: "2:" gives "2" and "", and the empty count is then refused.
std::vector<std::string_view> splitAt(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        // Without a further separator, end is npos and the length far too large; substr cuts it to
        // what remains.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

float parseNumber(std::string_view text, std::string_view what) {
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing text such as "2x", and the finite test refuses "inf" and
    // "nan", which from_chars accepts.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        throw SharpenValueError(std::string(what) + " must be a number, not " + quoted(text));
    }
    return value;
}

float parseSigma(std::string_view text) {
    const float sigma = parseNumber(text, "sigma");
    if (!(sigma > 0 && sigma <= kLargestSigma)) {
        throw SharpenValueError("sigma must be more than 0 and at most 20, not " + quoted(text));
    }
    return sigma;
}

// Writes the fewest digits that read back as the same float, so 0.1f gives "0.1". to_chars adds no
// terminator, hence the length taken from result.ptr.
std::string shortest(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

LucyRichardson parseLucyRichardson(std::string_view text) {
    const std::vector<std::string_view> parts = splitAt(text, ':');
    if (parts.size() > 2) {
        throw SharpenValueError("expected SIGMA[:ITERATIONS], not " + quoted(text));
    }
    LucyRichardson settings{.sigma = parseSigma(parts[0])};
    // Without a second part the count stays unset, and sharpenPlane then reports the number the
    // deconvolution chose.
    if (parts.size() == 2) {
        int iterations = 0;
        const std::string_view count = parts[1];
        const auto [end, error] =
            std::from_chars(count.data(), count.data() + count.size(), iterations);
        if (count.empty() || error != std::errc() || end != count.data() + count.size() ||
            iterations < 1 || iterations > kLargestIterations) {
            throw SharpenValueError("iterations must be a whole number from 1 to 500, not " +
                                    quoted(count));
        }
        settings.iterations = iterations;
    }
    return settings;
}

UnsharpMask parseUnsharpMask(std::string_view text) {
    const std::vector<std::string_view> parts = splitAt(text, ':');
    if (parts.size() < 2 || parts.size() > 3) {
        throw SharpenValueError("expected SIGMA:AMOUNT[:THRESHOLD], not " + quoted(text));
    }
    UnsharpMask mask{.sigma = parseSigma(parts[0]), .amount = parseNumber(parts[1], "amount")};
    if (!(mask.amount >= 0)) {
        throw SharpenValueError("amount must be 0 or more, not " + quoted(parts[1]));
    }
    if (parts.size() == 3) {
        mask.threshold = parseNumber(parts[2], "threshold");
        if (!(mask.threshold >= 0 && mask.threshold <= 1)) {
            throw SharpenValueError("threshold must be from 0 to 1, not " + quoted(parts[2]));
        }
    }
    return mask;
}

std::vector<UnsharpMask> parseUnsharpMasks(std::string_view text) {
    std::vector<UnsharpMask> masks;
    // Empty text means no masks. It has to be caught here, since splitAt would return one empty
    // part and parseUnsharpMask would refuse it; a trailing semicolon is refused that way.
    if (!text.empty()) {
        for (const std::string_view part : splitAt(text, ';')) {
            masks.push_back(parseUnsharpMask(part));
        }
    }
    return masks;
}

std::string formatLucyRichardson(const LucyRichardson& settings) {
    return shortest(settings.sigma) +
           (settings.iterations ? ":" + std::to_string(*settings.iterations) : "");
}

std::string formatUnsharpMask(const UnsharpMask& mask) {
    std::string text = shortest(mask.sigma) + ":" + shortest(mask.amount);
    if (mask.threshold > 0) {
        text += ":" + shortest(mask.threshold);
    }
    return text;
}

std::string formatUnsharpMasks(const std::vector<UnsharpMask>& masks) {
    std::string text;
    for (const UnsharpMask& mask : masks) {
        // Two masks become, for example, "1:0.5;3:0.2:0.1".
        text += (text.empty() ? "" : ";") + formatUnsharpMask(mask);
    }
    return text;
}

// Counts of 12, 9 and 14 give "R-L 12/9/14 iterations"; the singular is used only for a lone count
// of 1.
std::string describeChosenIterations(const std::vector<int>& counts) {
    if (counts.empty()) {
        return "";
    }
    std::string text = "R-L ";
    for (std::size_t channel = 0; channel < counts.size(); ++channel) {
        text += (channel == 0 ? "" : "/") + std::to_string(counts[channel]);
    }
    return text + (counts.size() == 1 && counts[0] == 1 ? " iteration" : " iterations");
}

}  // namespace pyrelume
