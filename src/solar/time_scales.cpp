/*
 * Turns a UTC moment into a Julian day and finds the seconds that separate it from TT. From 1972
 * that gap is a leap-second table entry plus a fixed offset; for earlier moments a polynomial in
 * the decimal year gives it, with UTC standing in for UT. sunOrientation adds the two results to
 * get its day count in TT.
 */
#include <array>
#include <chrono>

#include "solar/sun_orientation.h"

namespace pyrelume {

namespace {

using namespace std::chrono;

struct LeapStep {
    sys_days from;
    int taiMinusUtc;
};

constexpr sys_days on(int y, unsigned m) {
    return sys_days{year{y} / month{m} / day{1}};
}

// TAI - UTC from each date on, as the IERS announced it.
const std::array<LeapStep, 28> kLeapSteps = {{
    {on(1972, 1), 10}, {on(1972, 7), 11}, {on(1973, 1), 12}, {on(1974, 1), 13}, {on(1975, 1), 14},
    {on(1976, 1), 15}, {on(1977, 1), 16}, {on(1978, 1), 17}, {on(1979, 1), 18}, {on(1980, 1), 19},
    {on(1981, 7), 20}, {on(1982, 7), 21}, {on(1983, 7), 22}, {on(1985, 7), 23}, {on(1988, 1), 24},
    {on(1990, 1), 25}, {on(1991, 1), 26}, {on(1992, 7), 27}, {on(1993, 7), 28}, {on(1994, 7), 29},
    {on(1996, 1), 30}, {on(1997, 7), 31}, {on(1999, 1), 32}, {on(2006, 1), 33}, {on(2009, 1), 34},
    {on(2012, 7), 35}, {on(2015, 7), 36}, {on(2017, 1), 37},
}};

constexpr double kTtMinusTai = 32.184;

// Espenak and Meeus' polynomials for Delta T = TT - UT, seconds, by decimal year.
double deltaTBefore1972(double y) {
    if (y >= 1961.0) {
        // Here t is negative, as 1975 lies ahead: at 1972, t = -3 gives about 42.25 s, close to
        // the table's first 10 + 32.184 = 42.184 s.
        const double t = y - 1975.0;
        return 45.45 + 1.067 * t - t * t / 260.0 - t * t * t / 718.0;
    }
    if (y >= 1941.0) {
        const double t = y - 1950.0;
        return 29.07 + 0.407 * t - t * t / 233.0 + t * t * t / 2547.0;
    }
    if (y >= 1920.0) {
        const double t = y - 1920.0;
        return 21.20 + 0.84493 * t - 0.076100 * t * t + 0.0020936 * t * t * t;
    }
    if (y >= 1900.0) {
        const double t = y - 1900.0;
        return -2.79 + 1.494119 * t - 0.0598939 * t * t + 0.0061966 * t * t * t -
               0.000197 * t * t * t * t;
    }
    // The long-term parabola; the Sun's orientation hardly moves in the error it leaves.
    const double u = (y - 1820.0) / 100.0;
    return -20.0 + 32.0 * u * u;
}

}  // namespace

double julianDay(TimePoint utc) {
    // The count must be in milliseconds; 2440587.5 is midnight starting 1970. Noon on 2000-01-01
    // is 10957.5 days later, so 2451545.0.
    return 2440587.5 + static_cast<double>(utc.time_since_epoch().count()) / 86400000.0;
}

double ttMinusUtcSeconds(TimePoint utc) {
    if (utc < kLeapSteps.front().from) {
        return deltaTBefore1972(2000.0 + (julianDay(utc) - 2451545.0) / 365.25);
    }
    int taiMinusUtc = kLeapSteps.front().taiMinusUtc;
    // The last step reached wins, so the table must stay in ascending order; from 2017 the result
    // is 37 + 32.184 = 69.184 s.
    for (const LeapStep& step : kLeapSteps) {
        if (utc >= step.from) {
            taiMinusUtc = step.taiMinusUtc;
        }
    }
    return kTtMinusTai + taiMinusUtc;
}

}  // namespace pyrelume
