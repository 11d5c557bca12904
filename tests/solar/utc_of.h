/*
 * Turns a calendar date and time of day into a UTC moment with millisecond precision; a date alone
 * means midnight.
 */
#pragma once

#include <chrono>

#include "solar/capture_time.h"

namespace pyrelume::testing {

inline TimePoint utcOf(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0,
                       int ms = 0) {
    using namespace std::chrono;
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} +
           milliseconds{ms};
}

}  // namespace pyrelume::testing
