#pragma once

#include "finish/limb_circle.h"
#include "image/image16.h"

namespace pyrelume {

// The pixels local contrast works on: those within the limb, or those beyond it.
enum class ContrastRegion { Disk, Prominences };

// Contrast-limited adaptive histogram equalisation at 16 bits of the region's pixels only, in
// tiles of a third of the disk's radius. Each tile's histogram is made of the region's pixels in
// it, in 256 bins across the levels the region spans (but for its rarest 0.1 % at either end),
// clipped at `clipLimit` times its mean height (1 or less: nothing changes); its cumulative
// histogram maps the levels back onto that span, linearly within a bin, and the tiles' mappings
// are blended bilinearly (a tile with too few of the region's pixels takes its neighbours').
// Within a tile's side of the limb the equalisation sees the levels less their mean over the
// one-pixel ring about the disk's centre they lie in, so that the steep fall across the limb is
// not raised as if it were detail, and what it still changes in a ring's mean there is taken
// back out: the brightness steps across the limb as it did, with no bright or dark ring.
void equaliseLocally(Image16& picture, const LimbCircle& limb, ContrastRegion region,
                     double clipLimit);

}  // namespace pyrelume
