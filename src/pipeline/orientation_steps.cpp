#include "pipeline/orientation_steps.h"

#include <cmath>

#include "image/image16_convert.h"

namespace pyrelume {

StepResult<OrientedView> orientedView(const OrientationSettings& settings, const CircleFit& disk,
                                      const std::optional<FrameMoment>& moment,
                                      const std::string& noMoment) {
    if (settings.northUp && !moment) {
        return StepFailure{FailureKind::NoCaptureTime, noMoment + " (--north-up needs it)"};
    }
    // On a picture at camera angle 0, solar north lies P degrees counter-clockwise from the top;
    // the camera's own turn moves it back by the camera angle.
    const double turn = settings.northUp ? moment->sun.p - settings.cameraAngle : 0;
    const double halfWidth = disk.radius * settings.cropRadii.value_or(kDefaultCropRadii);
    const int side = settings.size.value_or(static_cast<int>(std::lround(2 * halfWidth)));
    return OrientedView{.centreX = disk.centerX,
                        .centreY = disk.centerY,
                        .clockwiseDegrees = turn,
                        .flip = settings.flip,
                        .halfWidth = halfWidth,
                        .side = side,
                        .fillWithSky = true};
}

Image16 orient(const Image16& image, const OrientedView& view) {
    return orientView(image, view);
}

Bitmap32 orient(const Bitmap32& image, const OrientedView& view) {
    return reduceTo8Bits(orientView(image, view), 255);
}

}  // namespace pyrelume
