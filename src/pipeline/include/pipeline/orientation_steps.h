#pragma once

#include <optional>

#include "annotate/annotation.h"
#include "disk/circle_fit.h"
#include "disk/orientation.h"
#include "image/bitmap32.h"
#include "image/image16.h"
#include "image/result_facts.h"
#include "pipeline/capture_steps.h"
#include "pipeline/step_result.h"

// Frames of a night alike: solar north up, the disk centred, the same size.

namespace pyrelume {

inline constexpr double kDefaultCropRadii = 1.3;

struct OrientationSettings {
    bool northUp = false;
    // From celestial north to the camera's up, towards east, in degrees: 0 when the camera's up
    // is celestial north and the picture is not mirrored (east to the left, as the sky is seen).
    double cameraAngle = 0;
    Flip flip = Flip::None;                // before the turn
    std::optional<double> cropRadii = {};  // the view's half side, in disk radii
    std::optional<int> size = {};          // the view's side in pixels after resampling

    bool active() const { return northUp || flip != Flip::None || cropRadii || size; }
};

// The view the settings ask of a frame whose disk is `disk`: centred on it, 2 x crop radii
// wide (kDefaultCropRadii when not given), turned clockwise by P - camera angle when solar north
// is to be up. Fails with NoCaptureTime when north up is asked of a frame that tells no time.
StepResult<OrientedView> orientedView(const OrientationSettings& settings, const CircleFit& disk,
                                      const std::optional<FrameMoment>& moment,
                                      const std::string& noMoment);

// The view the settings ask of a close-up `width` x `height` pixels, whose disk's centre lies
// outside it or is not known: the frame turned as orientedView turns, about its own centre, at
// its own size and scale. A crop and a size in disk radii are for full disks; a close-up keeps
// its frame.
StepResult<OrientedView> closeUpView(const OrientationSettings& settings, int width, int height,
                                     const std::optional<FrameMoment>& moment,
                                     const std::string& noMoment);

// A result seen through the view: at full depth, and an 8-bit one widened to 16 bits first so the
// interpolation keeps what lies between its levels.
Image16 orient(const Image16& image, const OrientedView& view);
Bitmap32 orient(const Bitmap32& image, const OrientedView& view);

// Where the disk lies in results seen through `view`, scaled by the view's side over the width
// it covers; without a view, where the frame has it.
CircleFit diskInResults(const CircleFit& disk, const std::optional<OrientedView>& view);

// What the annotation of results seen through `view` says, about the disk where they show it.
Annotation annotationOf(const FrameMoment& moment, const CircleFit& disk,
                        const std::optional<OrientedView>& view, double cameraAngle);

// What results seen through `view` tell of themselves: the frame's moment, its disk where the
// view puts it, the turn, and who took it with what and where.
ResultFacts resultFacts(const std::optional<FrameMoment>& moment,
                        const std::optional<CircleFit>& disk,
                        const std::optional<OrientedView>& view, const Observation& observation);

}  // namespace pyrelume
