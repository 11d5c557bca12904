#include "pipeline/orientation_steps.h"

#include <cmath>

#include "image/image16_convert.h"

namespace pyrelume {

namespace {

// How far the frame is turned clockwise: by P - camera angle when solar north is to be up.
// Fails with NoCaptureTime when north up is asked of a frame that tells no time.
StepResult<double> turnOf(const OrientationSettings& settings,
                          const std::optional<FrameMoment>& moment, const std::string& noMoment) {
    if (!settings.northUp) {
        return 0.0;
    }
    if (!moment) {
        return StepFailure{FailureKind::NoCaptureTime, noMoment + " (--north-up needs it)"};
    }
    // On a picture at camera angle 0, solar north lies P degrees counter-clockwise from the top;
    // the camera's own turn moves it back by the camera angle.
    return moment->sun.p - settings.cameraAngle;
}

}  // namespace

StepResult<OrientedView> orientedView(const OrientationSettings& settings, const CircleFit& disk,
                                      const std::optional<FrameMoment>& moment,
                                      const std::string& noMoment) {
    const StepResult<double> turn = turnOf(settings, moment, noMoment);
    if (!turn) {
        return turn.failure();
    }
    const double halfWidth = disk.radius * settings.cropRadii.value_or(kDefaultCropRadii);
    const int side = settings.size.value_or(static_cast<int>(std::lround(2 * halfWidth)));
    return OrientedView{.centreX = disk.centerX,
                        .centreY = disk.centerY,
                        .clockwiseDegrees = *turn,
                        .flip = settings.flip,
                        .halfWidth = halfWidth,
                        .side = side,
                        .fillWithSky = true};
}

StepResult<OrientedView> closeUpView(const OrientationSettings& settings, int width, int height,
                                     const std::optional<FrameMoment>& moment,
                                     const std::string& noMoment) {
    const StepResult<double> turn = turnOf(settings, moment, noMoment);
    if (!turn) {
        return turn.failure();
    }
    return OrientedView{.centreX = (width - 1) / 2.0,
                        .centreY = (height - 1) / 2.0,
                        .clockwiseDegrees = *turn,
                        .flip = settings.flip,
                        .halfWidth = width / 2.0,
                        .side = width,
                        .rows = height,
                        .fillWithSky = true};
}

Image16 orient(const Image16& image, const OrientedView& view) {
    return orientView(image, view);
}

Bitmap32 orient(const Bitmap32& image, const OrientedView& view) {
    return reduceTo8Bits(orientView(image, view), 255);
}

// With camera angle 0 solar north lies P degrees counter-clockwise from the top of the
// (flipped) frame, and the view's turn takes it along.
Annotation annotationOf(const FrameMoment& moment, const CircleFit& disk,
                        const std::optional<OrientedView>& view, double cameraAngle) {
    const CircleFit shown = diskInResults(disk, view);
    Annotation annotation;
    annotation.timeText = utcText(moment);
    annotation.northDegrees = moment.sun.p - cameraAngle - (view ? view->clockwiseDegrees : 0);
    annotation.centreX = shown.centerX;
    annotation.centreY = shown.centerY;
    annotation.radius = shown.radius;
    annotation.kmPerPixel = kmPerPixel(shown.radius);
    return annotation;
}

CircleFit diskInResults(const CircleFit& disk, const std::optional<OrientedView>& view) {
    if (!view) {
        return disk;
    }
    const ViewPoint centre = viewPointOf(*view, disk.centerX, disk.centerY);
    return {centre.u, centre.v, disk.radius * view->side / (2 * view->halfWidth)};
}

ResultFacts resultFacts(const std::optional<FrameMoment>& moment,
                        const std::optional<CircleFit>& disk,
                        const std::optional<OrientedView>& view, const Observation& observation) {
    ResultFacts facts{.observation = observation};
    if (moment) {
        const SunOrientation& sun = moment->sun;
        facts.observedUtc = moment->utc.time;
        facts.sun = SolarAngles{sun.p, sun.b0, sun.l0, sun.carringtonRotation};
    }
    if (disk) {
        const CircleFit shown = diskInResults(*disk, view);
        facts.disk = DiskPlacement{shown.centerX, shown.centerY, shown.radius};
    }
    if (view) {
        facts.turn = AppliedTurn{view->clockwiseDegrees,
                                 view->flip == Flip::Horizontal || view->flip == Flip::Both,
                                 view->flip == Flip::Vertical || view->flip == Flip::Both};
    }
    return facts;
}

}  // namespace pyrelume
