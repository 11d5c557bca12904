#pragma once

#include <optional>
#include <string>

#include "disk/circle_fit.h"
#include "disk/ellipse_fit.h"
#include "image/bitmap32.h"

namespace pyrelume {

// Why the fit kept no limb point in some direction.
enum class LimbGapCause {
    NoEdge,     // no clear fall into the sky was found there
    OffTheFit,  // the edge found there lies off the outline fitted to the rest
};

// The widest arc of directions about the centre, with the limb inside the frame, in which the
// fit kept no limb point.
struct LimbGap {
    double fromDegrees = 0;  // where it begins, clockwise from the right (y downward)
    double degrees = 0;      // how wide; 0 when the fit kept limb points all round
    LimbGapCause cause = LimbGapCause::NoEdge;
};

struct AutoLimbFit {
    CircleFit circle;    // sub-pixel centre and radius
    double rmsResidual;  // RMS distance of the kept limb points from the circle, pixels
    int pointsUsed;      // limb points kept after outlier rejection
    int pointsFound;     // rays that found a limb edge
    // The same limb points fitted by an ellipse: how oval the disk is, and along which axes.
    // Nothing when they fix no ellipse.
    std::optional<EllipseFit> ellipse;
    // Of the directions in which the limb lies inside the frame, the share in which the fit
    // (the ellipse, else the circle) kept a limb point.
    double directionsKept;
    LimbGap widestGap;
    // How much of the limb, in degrees about the centre, lies outside the frame.
    double degreesOutsideFrame;

    // major / minor axis of the ellipse, 1 without one.
    double axisRatio() const { return ellipse ? ellipse->axisRatio() : 1.0; }
    // RMS distance of the kept limb points from the ellipse, else from the circle.
    double outlineRms() const { return ellipse ? ellipse->rmsResidual : rmsResidual; }
};

// "RMS 0.42 px, axes 1.004, 98 % of limb, gap 6 deg": how far the limb points lie from the
// fitted outline, how oval the disk is, in what share of the directions within the frame the
// fit kept a limb point, and the widest arc in which it kept none; then, when some of the limb
// lies outside the frame, how much (", 140 deg outside the frame").
std::string limbQualityText(const AutoLimbFit& fit);

// Why the fit deserves a second look, or "" when it does not: a disk more than 1 % oval, which
// a circle leaves a crescent of, and an arc of the limb wider than 45 degrees left out, and why,
// joined by "; " when both; else limb points more than 3 px RMS from the circle.
std::string limbQualityWarning(const AutoLimbFit& fit);

// Finds the solar limb without any click, from the grey level of the image (the blue byte of
// each pixel). Nothing (std::nullopt) when no disk can be found, with the reason in *whyNot
// when given: the disk too small, not brighter than the background, or more than half of it
// outside the frame.
//
// A threshold between the background and disk levels (Otsu's, on a grid of at most about a
// million pixels) gives a first centre and radius from the centroid and area of the bright
// pixels. Rays cast from that centre find the limb as the steepest fall of the smoothed,
// bilinearly sampled profile into the sky, to a fraction of a pixel, by one rule in every
// direction: the fall past the last point a quarter of the way from the sky up to the disk, so
// a limb that falls in two steps is placed on its outer step all round, and a ray whose fall
// there is only a shoulder on a steeper one further in finds nothing; a circle is fitted to these
// points with outliers (prominences, sunspots and filaments at the limb, the frame edge cutting the
// disk) left out, and the rays are cast again from the fitted centre in a band around the fitted
// limb, wide enough for an oval disk and a limb that falls in steps, until the centre settles. The
// ellipse is fitted to the points of the last rays.
std::optional<AutoLimbFit> findLimb(const Bitmap32& image, std::string* whyNot = nullptr);

// Finds the solar limb of a close-up, which shows only an arc of it with the disk's centre
// outside the frame, as findLimb finds a whole disk's. Nothing, with the reason in *whyNot when
// given, for a frame without a clear edge between disk and sky (a flat frame, noise, a frame
// filled by the disk), an edge that lies off one circle or is too straight to fix one, or an
// arc whose limb points the fit kept in less than half of its directions within the frame.
//
// The first circle is fitted to where the grey levels cross Otsu's threshold along the rows
// and columns, with outliers left out; from then on the rays and the fit are findLimb's, only
// as many rays as put them about two pixels apart along the limb, and the first rays search
// only the band about that circle that the later ones search about the fitted limb (a short arc
// crowded with bright prominences, as an exposure for them leaves it, keeps its limb so). A short
// arc fixes where the limb lies across it better than the radius, yet both come out well: on 12-bit
// close-ups of a disk of radius 1800 whose limb crosses a 1024-pixel frame (an arc of 33 degrees),
// the fitted circle lies within 0.1 pixel of the true limb all along the arc in the frame at seeing
// of sigma 1.5 pixels, 0.15 at 2.5 and 0.2 at 4, always inside it as findLimb's limb lies on a
// whole disk (the darkening just inside the limb pulls a blurred edge inward), and the radius
// within 0.05 %; on an arc of 12 degrees (radius 5000) within 0.25 pixel and 0.6 %. The fit has
// no ellipse (an arc fixes none), and directionsKept and widestGap count only the directions in
// which the limb crosses the frame. On a full-disk frame it finds the whole disk, with more rays
// than findLimb and not value for value the same.
std::optional<AutoLimbFit> findLimbArc(const Bitmap32& image, std::string* whyNot = nullptr);

}  // namespace pyrelume
