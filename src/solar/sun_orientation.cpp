#include "solar/sun_orientation.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace pyrelume {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
constexpr double kArcsec = 1.0 / 3600.0;

double sinDeg(double deg) {
    return std::sin(deg * kRad);
}
double cosDeg(double deg) {
    return std::cos(deg * kRad);
}
double tanDeg(double deg) {
    return std::tan(deg * kRad);
}

double wrap360(double deg) {
    const double w = std::fmod(deg, 360.0);
    // A tiny negative remainder would round up to 360 itself.
    return w < 0.0 && w + 360.0 < 360.0 ? w + 360.0 : std::max(w, 0.0);
}

// The Sun's geometric ecliptic longitude on the mean equinox of date and its aberration
// (Meeus 25), the nutation and the true obliquity (Meeus 22, the shorter series), all in degrees
// for T Julian centuries of TT from J2000.
struct SunPlace {
    double geometricLongitude;
    double aberration;  // what the Earth's motion takes off the longitude seen
    double distance;    // astronomical units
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
    return {L0 + C, 20.4898 * kArcsec / R, R, dPsi, meanObliquity + dEps};
}

struct Vec3 {
    double x, y, z;
};

double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A direction given in the J2000 equatorial frame (right ascension, declination), referred to
// the mean ecliptic and equinox T centuries of TT later (Meeus 21.5, with 13.3 for the first
// step).
Vec3 eclipticOfDate(double ra, double dec, double T) {
    const double obliquityJ2000 = 23.4392911;
    const double lambda0 =
        std::atan2(sinDeg(ra) * cosDeg(obliquityJ2000) + tanDeg(dec) * sinDeg(obliquityJ2000),
                   cosDeg(ra)) /
        kRad;
    const double beta0 = std::asin(sinDeg(dec) * cosDeg(obliquityJ2000) -
                                   cosDeg(dec) * sinDeg(obliquityJ2000) * sinDeg(ra)) /
                         kRad;
    const double eta = (47.0029 * T - 0.03302 * T * T + 0.000060 * T * T * T) * kArcsec;
    const double Pi = 174.876384 + (-869.8089 * T + 0.03536 * T * T) * kArcsec;
    const double p = (5029.0966 * T + 1.11113 * T * T - 0.000006 * T * T * T) * kArcsec;
    const double a =
        cosDeg(eta) * cosDeg(beta0) * sinDeg(Pi - lambda0) - sinDeg(eta) * sinDeg(beta0);
    const double b = cosDeg(beta0) * cosDeg(Pi - lambda0);
    const double c =
        cosDeg(eta) * sinDeg(beta0) + sinDeg(eta) * cosDeg(beta0) * sinDeg(Pi - lambda0);
    const double lambda = p + Pi - std::atan2(a, b) / kRad;
    const double cosBeta = std::sqrt(std::max(0.0, 1.0 - c * c));
    return {cosBeta * cosDeg(lambda), cosBeta * sinDeg(lambda), c};
}

// The IAU's rotation of the Sun (Seidelmann et al. 2007, which Carrington longitudes now follow):
// the north pole fixed in the J2000 equator, and the prime meridian W degrees along the solar
// equator from its ascending node on that equator, d days of TT after J2000.
constexpr double kPoleRa = 286.13;
constexpr double kPoleDec = 63.87;
double primeMeridian(double d) {
    return 84.176 + 14.1844000 * d;
}

// The light from the point of the Sun nearest us left it this long ago (days), so the Sun is
// seen turned as it was then.
double lightDays(double distanceAu) {
    const double auSeconds = 499.004784;
    const double radiusSeconds = 695700.0 / 299792.458;
    return (distanceAu * auSeconds - radiusSeconds) / 86400.0;
}

// Carrington's rotation number whose start is nearest, from Meeus' mean synodic period; the
// periodic terms he adds stay under 0.3 day, far less than the half rotation that would matter.
double meanCarringtonRotation(double jde) {
    return (jde - 2398140.2270) / 27.2752316;
}

// The solar equator at one moment, in the ecliptic and mean equinox of date (degrees).
struct SolarEquator {
    double inclination;  // I
    double node;         // K, the longitude of its ascending node
    double theta;        // the prime meridian's angle along the equator from that node
};

// Meeus takes I and K as given and turns the Sun every 25.38 days; the IAU pole, fixed in space
// while the ecliptic moves, and the IAU's rate keep B0 and L0 from drifting over the centuries.
// Theta is taken when the light we see left the Sun.
SolarEquator solarEquator(double jde, double distanceAu) {
    const double T = (jde - 2451545.0) / 36525.0;
    const Vec3 pole = eclipticOfDate(kPoleRa, kPoleDec, T);
    const double K = std::atan2(pole.y, pole.x) / kRad + 90.0;
    // W counts from the node on the J2000 equator; theta from the node on the ecliptic.
    const Vec3 eclipticNode{cosDeg(K), sinDeg(K), 0.0};
    const Vec3 equatorNode = eclipticOfDate(kPoleRa + 90.0, 0.0, T);
    const double nodeArc =
        std::atan2(dot(pole, cross(eclipticNode, equatorNode)), dot(eclipticNode, equatorNode)) /
        kRad;
    return {std::acos(pole.z) / kRad, K,
            nodeArc + primeMeridian(jde - 2451545.0 - lightDays(distanceAu))};
}

}  // namespace

SolarResult<SunOrientation> sunOrientation(TimePoint utc) {
    using namespace std::chrono;
    if (utc < sys_days{year{1000} / 1 / 1} || utc >= sys_days{year{3000} / 1 / 1}) {
        return SolarFailure::BeyondEphemeris;
    }
    const double jde = julianDay(utc) + ttMinusUtcSeconds(utc) / 86400.0;
    const SunPlace sun = sunPlace((jde - 2451545.0) / 36525.0);
    const SolarEquator equator = solarEquator(jde, sun.distance);
    const double I = equator.inclination;
    const double K = equator.node;

    // P is the axis' angle on the sky as the Sun appears, aberration and nutation included.
    const double seen = sun.geometricLongitude - sun.aberration;
    const double x = std::atan(-cosDeg(seen + sun.nutationInLongitude) * tanDeg(sun.trueObliquity));
    const double y = std::atan(-cosDeg(seen - K) * tanDeg(I));
    // Aberration moves the whole disk, not its features against the centre: the point of the
    // Sun facing us is the geometric one.
    const double g = sun.geometricLongitude;
    const double b0 = std::asin(sinDeg(g - K) * sinDeg(I)) / kRad;
    const double eta = std::atan2(-sinDeg(g - K) * cosDeg(I), -cosDeg(g - K)) / kRad;
    const double l0 = wrap360(eta - equator.theta);

    // The rotation in progress is the one whose start fits the longitude now reached.
    const double elapsed = 1.0 - l0 / 360.0;
    const double number = std::round(meanCarringtonRotation(jde) - elapsed);
    return SunOrientation{(x + y) / kRad, b0, l0, number + elapsed};
}

}  // namespace pyrelume
