#pragma once

#include <utility>
#include <variant>

namespace pyrelume {

// Why a time or a date could not be had. Callers branch on these, so each is a distinct case
// rather than a text.
enum class SolarFailure {
    Absent,            // the source holds no time at all (no key, no stamp in the name)
    Malformed,         // text where a date belongs, a truncated stamp, an unknown form
    ImpossibleDate,    // reads as a date but names none: month 13, day 32, hour 25, Feb 30
    UnplacedDigits,    // a stamp goes on in digits of no known meaning: "0940_30" after "hhmm"
    DateOnly,          // a day without a time of day, too coarse for the Sun's orientation
    OffsetOutOfRange,  // a UTC offset beyond the +-14 h any clock on Earth uses, or not finite
    BeyondEphemeris,   // a moment outside the years 1000-2999 the Sun's ephemeris is made for
};

// A value or the reason there is none.
template <typename T>
class SolarResult {
public:
    SolarResult(T value) : state_(std::move(value)) {}
    SolarResult(SolarFailure failure) : state_(failure) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const T& value() const { return std::get<T>(state_); }
    const T& operator*() const { return value(); }
    const T* operator->() const { return &value(); }

    // Only when !ok().
    SolarFailure failure() const { return std::get<SolarFailure>(state_); }

private:
    std::variant<T, SolarFailure> state_;
};

}  // namespace pyrelume
