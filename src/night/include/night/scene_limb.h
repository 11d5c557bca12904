#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "disk/circle_fit.h"
#include "pipeline/frame_settings.h"

// A sequence of close-ups is one scene: its limb is fitted where the frames agree and carried to
// every frame by the frame's shift, so every frame of a movie gets the same limb, even one whose
// own arc is too blurred or too crowded with prominences to fit alone.

namespace pyrelume {

struct SceneLimbs {
    // Of each frame, the sequence's limb where the frame shows it; nothing for a frame that
    // could not be read or placed on the first (too blurred, clouds, another scene).
    std::vector<std::optional<CircleFit>> limbs;
    int fitted = 0;    // frames whose own arc gave a limb
    int agreeing = 0;  // of them, those within a pixel of the sequence's limb
};

// The limbs of `files`, frames of one sequence in the order of the night, placed on the first
// frame that can be read. Each frame is read once more for this (unsharpened: sharpening moves
// no limb), on `jobs` threads; frames not yet begun when `stop` is set are left without a limb.
// Every limb is nothing when no frame's own arc gave one.
SceneLimbs sceneLimbsOf(const std::vector<std::string>& files, const IntakeSettings& intake,
                        int jobs, const std::atomic<bool>& stop);

// "the sequence's limb, where 18 of the 19 arcs fitted agree within a pixel", or why there is
// none.
std::string sceneLimbText(const SceneLimbs& scene);

}  // namespace pyrelume
