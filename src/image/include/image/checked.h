#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "image/errors.h"

namespace pyrelume {

// Rounds to the nearest integer, halves to the even neighbour, and throws
// RangeError when the result (or a NaN or an infinity) does not fit 32 bits.
inline std::int32_t roundToInt32(double value) {
    const double rounded = std::nearbyint(value);
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
          rounded <= std::numeric_limits<std::int32_t>::max())) {
        throw RangeError();
    }
    return static_cast<std::int32_t>(rounded);
}

// Truncates toward zero into 64 bits, throwing RangeError when it cannot.
inline std::int64_t truncToInt64(double value) {
    const double truncated = std::trunc(value);
    if (!(truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0)) {
        throw RangeError();
    }
    return static_cast<std::int64_t>(truncated);
}

inline std::int32_t checkedMul(std::int32_t a, std::int32_t b) {
    std::int32_t result;
    if (__builtin_mul_overflow(a, b, &result)) {
        throw OverflowError();
    }
    return result;
}

inline std::int32_t checkedAdd(std::int32_t a, std::int32_t b) {
    std::int32_t result;
    if (__builtin_add_overflow(a, b, &result)) {
        throw OverflowError();
    }
    return result;
}

}  // namespace pyrelume
