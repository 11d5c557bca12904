#pragma once

#include "disk/circle_fit.h"
#include "disk/ellipse_fit.h"
#include "image/image16.h"
#include "image/point.h"

namespace pyrelume {

// The limb the transition follows: the fitted circle, or the ellipse of an oval disk, which
// a circle leaves a bright crescent beyond on its long side and a dark one on its short side.
struct LimbOutline {
    double centerX;
    double centerY;
    double major;  // semi-axes, equal for a circle
    double minor;
    double angle;  // of the major axis, radians

    static LimbOutline circle(const CircleFit& c) {
        return {c.centerX, c.centerY, c.radius, c.radius, 0.0};
    }
    static LimbOutline ellipse(const EllipseFit& e) {
        return {e.centerX, e.centerY, e.major, e.minor, e.angle};
    }
};

struct SeamlessOptions {
    // How far beyond the limb, in pixels, the prominence view has wholly taken over. The blur
    // of the seeing spreads the disk's edge over about three sigma beyond the limb, and sigma
    // reaches 4 px on a poor day: 12 px covers it.
    double feather = 12;
    // Moves the limb the transition is tied to outward (> 0) or inward (< 0) from the fitted
    // outline, for a fit that sits a little off the edge it should follow.
    double limbOffset = 0;
};

// Joins the disk of one picture and the prominence view of another without a seam, at full
// depth. `disk` shows the sun as the disk should look (the source), `target` the same frame
// with the prominences' gain and background (the prominence view); the disk lands in `target`
// moved by `offset`, limb and all. `target` changes in place up to `feather` pixels beyond the
// (offset) limb and keeps its pixels further out and wherever the moved disk picture does not
// reach. Both pictures need the same channels (std::invalid_argument otherwise).
//
// Along the angle-averaged radial profile, a pasted disk is the source up to the limb and the
// prominence view beyond it, which lifts the blurred edge of the disk and its spicule rim by
// the view's gain into a bright ring, with the darker last pixels of the disk just inside it.
// Here every pixel within 8 px inside to `feather` px outside the limb is a mix
// (1 - w) disk + w prominence view whose weight depends on its distance d from the limb
// alone (measured along the ray from the centre, for an ellipse); w(d) is chosen from the pictures'
// own mean profiles so that the composite's mean profile is the disk's until it falls to the disk's
// edge level (its mean 4 to 8 px inside the limb), then stays there until the prominence view falls
// below it, and is the prominence view from there on: it never rises above the edge level and never
// dips, however wide the blur or bright the rim. The weight never decreases outward, and reaches 1
// at `feather` (it is held above a smooth step from `feather` / 2 on), so the prominences keep
// their full gain beyond. The profiles take one pass over the ring; a limb beyond the frame's edge
// is measured and composed as far as the frame reaches.
void composeSeamless(const Image16& disk, Image16& target, const LimbOutline& limb, Point offset,
                     const SeamlessOptions& options = {});

}  // namespace pyrelume
