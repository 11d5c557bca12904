/*
 * Checks the solar ephemeris and time scale functions against outside references. Calendar moments
 * come from utcOf or from parsed text, go through sunOrientation, ttMinusUtcSeconds or julianDay,
 * and are compared within tolerances. Results that can fail are tested or unwrapped before their
 * numbers are read.
 */
#include "solar/sun_orientation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "sunpy_reference.h"
#include "utc_of.h"

namespace pyrelume {
namespace {

using testing::utcOf;

// The difference of two angles in degrees, across the 0/360 seam.
double angleGap(double a, double b) {
    // The remainder lies within -180 to 180, so 359.99 against 0.01 gives -0.02 rather than
    // 359.98.
    return std::remainder(a - b, 360.0);
}

TEST(SunOrientation, AgreesWithSunPyFrom1950To2100) {
    for (const auto& ref : reference::kSunPy) {
        const auto moment = captureTimeFromUserText(std::string(ref.utc) + "Z");
        ASSERT_TRUE(moment.ok()) << ref.utc;
        const auto sun = sunOrientation(moment->time).value();
        EXPECT_NEAR(sun.p, ref.p, 0.005) << ref.utc;
        EXPECT_NEAR(sun.b0, ref.b0, 0.005) << ref.utc;
        EXPECT_NEAR(angleGap(sun.l0, ref.l0), 0.0, 0.01) << ref.utc;
        // A rotation is 360 degrees, so this allows the same 0.01 degree as the longitude does.
        EXPECT_NEAR(sun.carringtonRotation, ref.carringtonRotation, 0.01 / 360.0) << ref.utc;
    }
}

TEST(SunOrientation, MatchesMeeusWorkedExample) {
    // 1992 October 13 at 0h TT (Astronomical Algorithms, example 29.a).
    const TimePoint tt = utcOf(1992, 10, 13);
    // TT is ahead of UTC by 32.184 s plus the 27 leap seconds of that date, 59.184 s in all.
    const auto utc = tt - std::chrono::milliseconds(59184);
    EXPECT_DOUBLE_EQ(ttMinusUtcSeconds(utc), 59.184);
    const auto sun = sunOrientation(utc).value();
    EXPECT_NEAR(sun.p, 26.27, 0.005);
    EXPECT_NEAR(sun.b0, 5.99, 0.005);
    // Meeus' L0 keeps the aberration, 0.0057 degree, that ours leaves out.
    EXPECT_NEAR(sun.l0 - 0.0057, 238.63, 0.005);
}

TEST(SunOrientation, CarringtonNumberRunsOnAcrossTheStartOfARotation) {
    // 2024 August 5 - October 4 holds the starts of rotations 2288 and 2289.
    const TimePoint start = utcOf(2024, 8, 5);
    double previous = sunOrientation(start)->carringtonRotation;
    for (int hour = 1; hour <= 60 * 24; ++hour) {
        const auto sun = sunOrientation(start + std::chrono::hours(hour)).value();
        const double step = sun.carringtonRotation - previous;
        ASSERT_GT(step, 0.0) << hour;
        // A rotation lasts about 27.3 days, so an hour adds about 1/655. The bound of 1/600
        // catches a jump by a whole rotation at the seam.
        ASSERT_LT(step, 1.0 / 24.0 / 25.0) << hour;
        // The longitude falls from 360 to 0 while the rotation runs: at 90 degrees the fraction is
        // 0.75.
        EXPECT_NEAR(sun.carringtonRotation - std::floor(sun.carringtonRotation),
                    1.0 - sun.l0 / 360.0, 1e-9)
            << hour;
        previous = sun.carringtonRotation;
    }
    // The checks within the loop are relative and would pass with a number off by a whole
    // rotation; this one pins the count itself.
    EXPECT_NEAR(previous, 2289.5, 0.3);
}

TEST(SunOrientation, RefusesMomentsBeyondItsEphemeris) {
    using std::chrono::milliseconds;
    // The range is half open: the last millisecond before year 1000 and the first of year 3000 are
    // refused, their neighbours inside accepted. The type's own extremes must be refused too.
    const TimePoint cases[] = {
        TimePoint(milliseconds::min()),
        utcOf(999, 12, 31, 23, 59, 59, 999),
        utcOf(3000, 1, 1),
        TimePoint(milliseconds::max()),
    };
    for (const TimePoint t : cases) {
        const auto sun = sunOrientation(t);
        ASSERT_FALSE(sun.ok()) << t.time_since_epoch().count();
        EXPECT_EQ(sun.failure(), SolarFailure::BeyondEphemeris);
    }
    EXPECT_TRUE(sunOrientation(utcOf(1000, 1, 1)).ok());
    EXPECT_TRUE(sunOrientation(utcOf(2999, 12, 31, 23, 59, 59, 999)).ok());
}

TEST(TtMinusUtc, CountsLeapSecondsFrom1972AndFollowsDeltaTBefore) {
    const struct {
        TimePoint utc;
        double seconds;
        double tolerance;
    } cases[] = {
        {utcOf(1950, 1, 1), 29.07, 0.1},
        {utcOf(1965, 1, 1), 35.7, 0.5},
        {utcOf(1972, 1, 1), 42.184, 0.0},
        {utcOf(1972, 6, 30, 23, 59, 59, 999), 42.184, 0.0},
        {utcOf(1972, 7, 1), 43.184, 0.0},
        {utcOf(1999, 1, 1), 64.184, 0.0},
        {utcOf(2016, 12, 31, 23, 59, 59), 68.184, 0.0},
        {utcOf(2017, 1, 1), 69.184, 0.0},
        {utcOf(2100, 12, 31), 69.184, 0.0},
    };
    for (const auto& c : cases) {
        // Rows from 1972 on are exact, 32.184 s plus whole seconds, so the 1e-9 covers only
        // floating-point rounding.
        EXPECT_NEAR(ttMinusUtcSeconds(c.utc), c.seconds, c.tolerance + 1e-9)
            << c.utc.time_since_epoch().count();
    }
}

// Julian days begin at noon, which is why the two midnights end in .5.
TEST(JulianDay, CountsDaysFromTheJulianEpoch) {
    EXPECT_DOUBLE_EQ(julianDay(utcOf(2000, 1, 1, 12)), 2451545.0);
    EXPECT_DOUBLE_EQ(julianDay(utcOf(1970, 1, 1)), 2440587.5);
    EXPECT_DOUBLE_EQ(julianDay(utcOf(1858, 11, 17)), 2400000.5);
}

}  // namespace
}  // namespace pyrelume
