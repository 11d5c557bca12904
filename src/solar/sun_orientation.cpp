#include "solar/sun_orientation.h"

#include <cmath>

namespace pyrelume {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
constexpr double kArcsec = 1.0 / 3600.0;

double sinDeg(double deg) { return std::sin(deg * kRad); }
double cosDeg(double deg) { return std::cos(deg * kRad); }
double tanDeg(double deg) { return std::tan(deg * kRad); }

double wrap360(double deg) {
    const double w = std::fmod(deg, 360.0);
    return w < 0.0 ? w + 360.0 : w;
}

// The Sun's geometric ecliptic longitude on the mean equinox of date, the aberration taken off
// (Meeus 25), and the nutation and true obliquity (Meeus 22, the shorter series), all in degrees
// for T Julian centuries of TT from J2000.
struct SunPlace {
    double longitude;  // with aberration, without nutation
    double nutationInLongitude;
    double trueObliquity;
};

SunPlace sunPlace(double T) {
    const double L0 = 280.46646 + 36000.76983 * T + 0.0003032 * T * T;
    const double M = 357.52911 + 35999.05029 * T - 0.0001537 * T * T;
    const double C = (1.914602 - 0.004817 * T - 0.000014 * T * T) * sinDeg(M) +
                     (0.019993 - 0.000101 * T) * sinDeg(2.0 * M) + 0.000289 * sinDeg(3.0 * M);
    const double e = 0.016708634 - 0.000042037 * T - 0.0000001267 * T * T;
    const double R = 1.000001018 * (1.0 - e * e) / (1.0 + e * cosDeg(M + C));
    const double longitude = L0 + C - 20.4898 * kArcsec / R;

    const double omega = 125.04452 - 1934.136261 * T;
    const double Lsun = 280.4665 + 36000.7698 * T;
    const double Lmoon = 218.3165 + 481267.8813 * T;
    const double dPsi = (-17.20 * sinDeg(omega) - 1.32 * sinDeg(2.0 * Lsun) -
                         0.23 * sinDeg(2.0 * Lmoon) + 0.21 * sinDeg(2.0 * omega)) *
                        kArcsec;
    const double dEps = (9.20 * cosDeg(omega) + 0.57 * cosDeg(2.0 * Lsun) +
                         0.10 * cosDeg(2.0 * Lmoon) - 0.09 * cosDeg(2.0 * omega)) *
                        kArcsec;
    const double meanObliquity =
        23.0 + 26.0 / 60.0 +
        (21.448 - 46.8150 * T - 0.00059 * T * T + 0.001813 * T * T * T) * kArcsec;
    return {longitude, dPsi, meanObliquity + dEps};
}

// Carrington's rotation number whose start is nearest, from Meeus' mean synodic period; the
// periodic terms he adds stay under 0.3 day, far less than the half rotation that would matter.
double meanCarringtonRotation(double jde) { return (jde - 2398140.2270) / 27.2752316; }

}  // namespace

SunOrientation sunOrientation(TimePoint utc) {
    const double jde = julianDay(utc) + ttMinusUtcSeconds(utc) / 86400.0;
    const double T = (jde - 2451545.0) / 36525.0;
    const SunPlace sun = sunPlace(T);

    // The solar equator's inclination to the ecliptic and the longitude of its node.
    const double I = 7.25;
    const double K = 73.6667 + 1.3958333 * (jde - 2396758.0) / 36525.0;
    const double theta = wrap360((jde - 2398220.0) * 360.0 / 25.38);

    const double lambda = sun.longitude;
    const double apparentLambda = lambda + sun.nutationInLongitude;
    const double x = std::atan(-cosDeg(apparentLambda) * tanDeg(sun.trueObliquity)) / kRad;
    const double y = std::atan(-cosDeg(lambda - K) * tanDeg(I)) / kRad;
    const double b0 = std::asin(sinDeg(lambda - K) * sinDeg(I)) / kRad;
    const double eta = std::atan2(-sinDeg(lambda - K) * cosDeg(I), -cosDeg(lambda - K)) / kRad;
    const double l0 = wrap360(eta - theta);

    // The rotation in progress is the one whose start fits the longitude now reached.
    const double elapsed = 1.0 - l0 / 360.0;
    const double number = std::round(meanCarringtonRotation(jde) - elapsed);
    return {x + y, b0, l0, number + elapsed};
}

}  // namespace pyrelume
