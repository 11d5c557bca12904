/*
 * Fits the limb on the frames one by one, moves the fitted arcs by their image shifts into the
 * coordinates of the first readable frame, and looks there for one circle they agree on. That
 * circle is then moved back by each trusted shift, so a frame whose own arc was missing or poor
 * still gets a limb. Worker threads share the file list and the correlator, and write their
 * findings to separate slots that are read after the threads have run. When no frame is readable
 * or no circle is agreed on, the limbs stay empty.
 */
#include "night/scene_limb.h"

#include <memory>

#include "align/phase_correlation.h"
#include "disk/limb_consensus.h"
#include "image/every_core.h"
#include "image/image16_convert.h"
#include "pipeline/intake_steps.h"
#include "pipeline/limb_steps.h"

namespace pyrelume {
namespace {

// The source view of a frame, as its limb is found on it; nothing for a frame that cannot be
// read.
std::optional<Bitmap32> sourceViewOf(const std::string& file, const IntakeSettings& intake) {
    StepResult<DecodedFrame> decoded = decodeFrame(file, SharpenSettings{}, 1);
    if (!decoded) {
        return std::nullopt;
    }
    StepResult<FrameViews> views = splitViews(std::move(decoded->picture), intake);
    return views ? std::optional(std::move(views->source)) : std::nullopt;
}

// What one frame tells of the scene: where it lies against the first, and its own arc there.
struct FrameSight {
    std::optional<ImageShift> shift;  // trusted shifts only
    std::optional<CircleFit> ownLimb;
};

// Shift and arc are judged separately, so a sight may hold just one of them. A shift alone still
// earns the frame the shared limb; an arc alone cannot be placed and has no say in the consensus.
FrameSight sightOf(const Bitmap32& view, const PhaseCorrelator& correlator) {
    FrameSight sight;
    try {
        const ImageShift shift = correlator.shiftOf(widenTo16Bits(view, 1));
        if (trustOf(shift) == ShiftTrust::Trusted) {
            sight.shift = shift;
        }
    } catch (const AlignError&) {
        return sight;  // of another size: another scene
    }
    if (StepResult<LimbInFrame> found = findLimbOfFrame(view);
        found && found->sight == LimbSight::Arc && found->fit) {
        sight.ownLimb = found->fit->circle;
    }
    return sight;
}

}  // namespace

SceneLimbs sceneLimbsOf(const std::vector<std::string>& files, const IntakeSettings& intake,
                        int jobs, const std::atomic<bool>& stop) {
    SceneLimbs scene{std::vector<std::optional<CircleFit>>(files.size()), 0, 0};
    std::optional<Bitmap32> reference;
    // The reference is the first frame that can be read, not necessarily files[0]; the shifts
    // below are measured against it.
    for (std::size_t i = 0; i < files.size() && !reference && !stop; ++i) {
        reference = sourceViewOf(files[i], intake);
    }
    if (!reference) {
        return scene;
    }
    std::unique_ptr<PhaseCorrelator> correlator;
    try {
        correlator = std::make_unique<PhaseCorrelator>(widenTo16Bits(*reference, 1));
    } catch (const AlignError&) {
        return scene;  // too small to place frames on
    }
    std::vector<FrameSight> sights(files.size());
    std::atomic<std::size_t> next{0};
    runOnThreads(std::min(threadsFor(files.size()), static_cast<std::size_t>(std::max(jobs, 1))),
                 [&](std::size_t) {
                     // The atomic counter hands an index to one thread alone, so sights[i] needs
                     // no lock. Raising stop ends the loop between frames, and the slots not
                     // reached stay empty.
                     for (std::size_t i = next++; i < files.size() && !stop; i = next++) {
                         if (const std::optional<Bitmap32> view = sourceViewOf(files[i], intake)) {
                             sights[i] = sightOf(*view, *correlator);
                         }
                     }
                 });
    // Each frame's arc where it lies in the first frame.
    std::vector<CircleFit> placed;
    for (const FrameSight& sight : sights) {
        if (sight.shift && sight.ownLimb) {
            // A shift tells how far the content lies from its place in the reference: a centre at
            // x = 510 with dx = 10 belongs at 500. The final loop adds the shift back.
            placed.push_back({sight.ownLimb->centerX - sight.shift->dx,
                              sight.ownLimb->centerY - sight.shift->dy, sight.ownLimb->radius});
        }
    }
    scene.fitted = static_cast<int>(placed.size());
    const std::optional<CircleFit> limb =
        consensusLimb(placed, reference->width(), reference->height());
    if (!limb) {
        return scene;
    }
    for (const CircleFit& fit : placed) {
        const std::optional<double> off =
            limbDisagreement(fit, *limb, reference->width(), reference->height());
        // An arc for which no disagreement can be given counts as fitted but not as agreeing.
        scene.agreeing += off && *off <= 1.0 ? 1 : 0;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (const std::optional<ImageShift>& shift = sights[i].shift) {
            scene.limbs[i] =
                CircleFit{limb->centerX + shift->dx, limb->centerY + shift->dy, limb->radius};
        }
    }
    return scene;
}

std::string sceneLimbText(const SceneLimbs& scene) {
    if (scene.agreeing == 0) {
        return "no arc of the limb to share: each frame is taken alone";
    }
    return "the frames share the limb where " + std::to_string(scene.agreeing) + " of the " +
           std::to_string(scene.fitted) + " arcs fitted agree within a pixel";
}

}  // namespace pyrelume
