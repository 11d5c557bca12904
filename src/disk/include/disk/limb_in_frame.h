#pragma once

#include <optional>
#include <string>

#include "disk/auto_limb.h"
#include "image/bitmap32.h"

namespace pyrelume {

// How much of the limb a frame shows.
enum class LimbSight {
    WholeDisk,  // the disk, at least half of it within the frame
    Arc,        // a close-up of an arc of the limb, the disk's centre far from the frame
    None,       // a close-up on the disk: the disk fills the frame, no limb crosses it
};

struct LimbInFrame {
    LimbSight sight = LimbSight::None;
    // The limb fitted to the whole disk or to the arc; nothing when the frame shows no limb.
    std::optional<AutoLimbFit> fit;
    // Why no whole disk was found, for an arc or no limb: what findLimb said.
    std::string whyNoWholeDisk;
};

// "whole disk", "arc of the limb", "no limb in this frame".
const char* limbSightText(LimbSight sight);

// What a frame shows of the Sun, from its grey levels (the blue byte of each pixel): the whole
// disk as findLimb finds it, else an arc of the limb as findLimbArc finds it, else, for a frame
// lit all over (the disk fills it, as on a close-up of a filament or an active region), no limb.
// Nothing, with the reason in *whyNot when given, for a frame that shows nothing of the Sun:
// empty, or dark over most of it without a limb (the sky, a cloud, a capture with the shutter
// closed).
std::optional<LimbInFrame> findLimbInFrame(const Bitmap32& image, std::string* whyNot = nullptr);

}  // namespace pyrelume
