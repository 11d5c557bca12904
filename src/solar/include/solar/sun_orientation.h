#pragma once

#include "solar/capture_time.h"

namespace pyrelume {

// How the Sun is turned as seen from the Earth's centre at one moment, in degrees.
struct SunOrientation {
    double p;                   // position angle of the north end of the rotation axis, from
                                // celestial north through east, in (-180, 180]
    double b0;                  // heliographic latitude of the disk's centre
    double l0;                  // Carrington longitude of the disk's centre, in [0, 360)
    double carringtonRotation;  // the rotation number with its elapsed fraction, 1 - l0 / 360
};

// Meeus' low-precision ephemeris for physical observations of the Sun (Astronomical Algorithms,
// 2nd ed., chapter 29). Against a full ephemeris, 1950-2100: P and B0 within 0.01 degree.
// L0 follows Meeus and does not allow for the light time, so it sits some 0.08 degree from an
// ephemeris that does.
SunOrientation sunOrientation(TimePoint utc);

// TT - UTC in seconds: 32.184 s plus the leap seconds from 1972; before, when UTC followed UT,
// Espenak and Meeus' fit of Delta T. Later leap seconds are unknown and taken as none.
double ttMinusUtcSeconds(TimePoint utc);

// The Julian day of a UTC instant, on the UTC scale.
double julianDay(TimePoint utc);

}  // namespace pyrelume
