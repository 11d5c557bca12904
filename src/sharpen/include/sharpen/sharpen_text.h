#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "sharpen/sharpen.h"

namespace pyrelume {

// A sharpening value that cannot be used; the text says which and why, ready to be shown
// after the option's name.
class SharpenValueError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// "SIGMA[:ITERATIONS]": sigma in 0 < sigma <= 20, iterations a whole number in 1..500; a
// sigma alone leaves the count to the deconvolution.
LucyRichardson parseLucyRichardson(std::string_view text);
// "SIGMA:AMOUNT[:THRESHOLD]": sigma as above, amount >= 0, threshold in 0..1.
UnsharpMask parseUnsharpMask(std::string_view text);
// Several masks one after the other, separated by ";" (the settings file's form); "" is none.
std::vector<UnsharpMask> parseUnsharpMasks(std::string_view text);

// The inverse forms, which parse back to the same values.
std::string formatLucyRichardson(const LucyRichardson& settings);
std::string formatUnsharpMask(const UnsharpMask& mask);
std::string formatUnsharpMasks(const std::vector<UnsharpMask>& masks);

// The counts the deconvolution chose, one per channel, as a frame's line shows them:
// "R-L 87 iterations", "R-L 87/90/85 iterations"; "" for none.
std::string describeChosenIterations(const std::vector<int>& counts);

}  // namespace pyrelume
