#pragma once

#include "solar/capture_time.h"
#include "solar/solar_result.h"

namespace pyrelume {

// How the Sun is turned as seen from the Earth's centre at one moment, in degrees.
struct SunOrientation {
    double p;                   // position angle of the north end of the rotation axis, from
                                // celestial north, positive to the east; within +-26.4
    double b0;                  // heliographic latitude of the disk's centre
    double l0;                  // Carrington longitude of the disk's centre, in [0, 360)
    double carringtonRotation;  // the rotation number with its elapsed fraction, 1 - l0 / 360
};

// Meeus' low-precision ephemeris for physical observations of the Sun (Astronomical Algorithms,
// 2nd ed., chapters 25 and 29), with the Sun's pole and prime meridian of the IAU (Seidelmann
// et al. 2007) in place of his fixed inclination and 25.38-day turn, whose drift reaches 0.01
// degree in B0 and 0.1 degree in L0 a century from now. B0 and L0 are those of the point facing
// us when the light left it, without aberration, as SunPy reckons them. Against SunPy,
// 1950-2100: P and B0 within 0.003 degree, L0 within 0.01. Moments before 1000 or after 2999
// fail with BeyondEphemeris: the fits of Delta T and of precession say nothing there.
SolarResult<SunOrientation> sunOrientation(TimePoint utc);

// TT - UTC in seconds: 32.184 s plus the leap seconds from 1972; before, when UTC followed UT,
// Espenak and Meeus' fit of Delta T. Later leap seconds are unknown and taken as none.
double ttMinusUtcSeconds(TimePoint utc);

// The Julian day of a UTC instant, on the UTC scale.
double julianDay(TimePoint utc);

}  // namespace pyrelume
