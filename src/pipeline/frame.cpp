#include "pipeline/frame.h"

#include "annotate/annotation.h"
#include "colour/palette.h"
#include "colour/palette16.h"
#include "colour/save_result.h"
#include "disk/limb_consensus.h"
#include "disk/round_disk.h"
#include "image/image16_convert.h"
#include "pipeline/composite_steps.h"
#include "pipeline/intake_steps.h"
#include "pipeline/orientation_steps.h"

namespace pyrelume {
namespace {

// A frame's pictures as the chain goes on: the two views, and at full depth what a full-depth
// result needs.
struct WorkingFrame {
    std::string path;
    Image16 sharpened;
    std::vector<int> chosenIterations;
    Bitmap32 source;
    Bitmap32 target;
    Image16 source16;
    Image16 composite16;
};

class FrameRun {
public:
    FrameRun(const std::string& path, const FrameSettings& settings,
             const std::vector<Color32>& palette, const std::filesystem::path& folder)
        : settings_(settings), palette_(palette), folder_(folder) {
        frame_.path = path;
    }

    // A file that cannot be read, or whose load's own result cannot be written, is told as
    // the window tells it; a JPEG, which the window refuses by its extension alone, in words
    // of its own.
    StepResult<Done> load(int jobs) {
        const auto loadFailure = [&](const StepFailure& failure) {
            if (failure.kind == FailureKind::LossyFrame) {
                return failure;
            }
            return StepFailure{failure.kind,
                               "Error when loading image! " + frame_.path + " - " + failure.reason};
        };
        StepResult<DecodedFrame> decoded =
            decodeFrame(frame_.path, settings_.intake.sharpening, jobs);
        if (!decoded) {
            return loadFailure(decoded.failure());
        }
        frame_.sharpened = std::move(decoded->sharpened);
        frame_.chosenIterations = std::move(decoded->chosenIterations);
        StepResult<FrameViews> views = splitViews(std::move(decoded->picture), settings_.intake);
        if (!views) {
            return views.failure();
        }
        frame_.source = std::move(views->source);
        frame_.target = std::move(views->target);
        StepResult<Done> saved = save(frame_.source, "Image-8BitHigh");
        return saved ? saved : StepResult<Done>(loadFailure(saved.failure()));
    }

    // The limb the frame shows, and how much of it: nothing for a close-up on the disk.
    struct SeenLimb {
        LimbSight sight = LimbSight::WholeDisk;
        std::optional<FittedLimb> limb;
    };

    StepResult<SeenLimb> fitLimb() {
        FittedLimb limb;
        if (settings_.limb.points) {
            StepResult<CircleFit> circle = circleThroughPoints(*settings_.limb.points);
            if (!circle) {
                return circle.failure();
            }
            limb.circle = *circle;
            return SeenLimb{LimbSight::WholeDisk, limb};
        }
        if (settings_.limb.roundDisk) {
            StepResult<EllipseFit> ellipse = roundingEllipse(frame_.source);
            if (!ellipse) {
                return ellipse.failure();
            }
            frame_.source = roundDisk(frame_.source, *ellipse);
            frame_.target = roundDisk(frame_.target, *ellipse);
            limb.roundingSteps.push_back(*ellipse);
        }
        StepResult<LimbInFrame> found = findLimbOfFrame(frame_.source);
        if (!found) {
            return found.failure();
        }
        if (const std::optional<CircleFit>& sequence = settings_.limb.sequence) {
            limb.circle = *sequence;
            if (found->fit) {
                ownLimbOff_ = limbDisagreement(found->fit->circle, *sequence, width(), height());
                limb.automatic = std::move(found->fit);
            }
            return SeenLimb{LimbSight::Arc, std::move(limb)};
        }
        if (!found->fit) {
            return SeenLimb{found->sight, std::nullopt};
        }
        limb.circle = found->fit->circle;
        limb.automatic = std::move(found->fit);
        return SeenLimb{found->sight, std::move(limb)};
    }

    StepResult<Done> composite(const FittedLimb& limb) {
        const CompositeSettings& composite = settings_.composite;
        const bool fullDepth = settings_.output.fullDepth.has_value();
        if (joinsSeamlessly(composite, settings_.finish)) {
            Image16 source = fullDepthSource(limb.roundingSteps);
            Image16 view = prominenceViewAtFullDepth(source, frame_.target, settings_.intake);
            frame_.composite16 = joinSeamlessly(std::move(source), std::move(view), limb, {0, 0},
                                                composite.seamless, settings_.finish);
            frame_.target = reduceTo8Bits(frame_.composite16, 255);
            return saveView(View::Target, frame_.target, "BlendedVersion");
        }
        pasteDisk(frame_.source, frame_.target, limb.circle, {0, 0}, composite.blend);
        if (fullDepth) {
            const Image16 source = fullDepthSource(limb.roundingSteps);
            frame_.composite16 = prominenceViewAtFullDepth(source, frame_.target, settings_.intake);
            pasteDisk(source, frame_.composite16, limb.circle, {0, 0}, composite.blend);
        }
        return saveView(View::Target, frame_.target,
                        composite.blend ? "BlendedVersion" : "Un-BlendedVersion");
    }

    StepResult<Done> colour(const std::vector<EllipseFit>& roundingSteps) {
        const ColourSettings& colour = settings_.colour;
        const PaletteDirection direction =
            colour.negative ? PaletteDirection::Negative : PaletteDirection::Colorize;
        if (colour.views == ColouredViews::Source || colour.views == ColouredViews::Both) {
            if (settings_.output.fullDepth) {
                frame_.source16 =
                    colourThroughPalette16(fullDepthSource(roundingSteps), palette_, direction);
            }
            if (StepResult<Done> saved =
                    saveColoured(View::Source, frame_.source, direction,
                                 colour.negative ? "SNegativeColoring" : "SColorization");
                !saved) {
                return saved;
            }
        }
        if (colour.views == ColouredViews::Target || colour.views == ColouredViews::Both) {
            if (settings_.output.fullDepth) {
                frame_.composite16 =
                    colourThroughPalette16(frame_.composite16, palette_, direction);
            }
            return saveColoured(View::Target, frame_.target, direction,
                                colour.negative ? "NegativeColoring" : "Colorization");
        }
        return Done{};
    }

    int width() const { return frame_.source.width(); }
    int height() const { return frame_.source.height(); }
    const std::optional<double>& ownLimbOff() const { return ownLimbOff_; }
    const std::vector<int>& chosenIterations() const { return frame_.chosenIterations; }
    const std::vector<std::string>& annotationLeftOut() const { return annotationLeftOut_; }
    void orientResults(const OrientedView& view) { view_ = view; }
    void annotateResults(const Annotation& annotation) { annotation_ = annotation; }
    void tellFacts(const ResultFacts& facts) { facts_ = facts; }

private:
    enum class View { Source, Target };

    // The source at full depth. Its full-depth results are gray when it is: a monochrome frame
    // saved as RGB would otherwise make RGB results of three times the size, coloured as a
    // colour picture is. The 8-bit views stay as the window makes them.
    Image16 fullDepthSource(const std::vector<EllipseFit>& roundingSteps) const {
        Image16 source = sourceAtFullDepth(frame_.path, frame_.sharpened, roundingSteps);
        return settings_.output.fullDepth ? withGrayAsOneChannel(std::move(source)) : source;
    }

    // An 8-bit result: in the save-as format, or in the format only full-depth results are
    // otherwise written in when the run asked for it, with 8-bit samples.
    StepResult<Done> save(const Bitmap32& image, const std::string& baseName) {
        const OutputSettings& output = settings_.output;
        return attemptStep(FailureKind::Unwritable, [&] {
            if (output.eightBitAs) {
                saveResult16(widenTo16Bits(image, isGrayOnly(image) ? 1 : 3), frame_.path, baseName,
                             output.suffix, *output.eightBitAs, folder_, facts_);
            } else {
                saveResult(image, frame_.path, baseName, output.suffix, output.saveAs, folder_,
                           facts_);
            }
            return Done{};
        });
    }

    // A view's result: at full depth when full-depth results are asked for, seen through the
    // frame's oriented view when there is one, telling the facts when there are any. The load's
    // own result, saved before the facts are known, tells none.
    StepResult<Done> saveView(View view, const Bitmap32& image, const std::string& baseName) {
        if (atFullDepth(view)) {
            return saveFullDepth(view, baseName);
        }
        return saveShown(seenThroughView(image), baseName);
    }

    // A view's colouring, saved as saveView saves: an 8-bit one is turned before it is
    // coloured, so that the turn interpolates one grey channel rather than three colours.
    StepResult<Done> saveColoured(View view, const Bitmap32& grey, PaletteDirection direction,
                                  const std::string& baseName) {
        if (atFullDepth(view)) {
            return saveFullDepth(view, baseName);
        }
        return saveShown(colourThroughPalette(seenThroughView(grey), palette_, direction),
                         baseName);
    }

    // The picture turned and cropped by the frame's view, if it has one. A view's result and its
    // colouring are the same grey picture: the turn of the last one is kept and given again
    // while its pixels have not changed.
    Bitmap32 seenThroughView(const Bitmap32& picture) {
        if (!view_) {
            return picture;
        }
        const Bitmap32::ContentVersion version = picture.contentVersion();
        if (!lastTurned_ || lastTurned_->version != version) {
            lastTurned_ = Turned{version, orient(picture, *view_)};
        }
        return lastTurned_->picture;
    }

    const Image16& fullDepthOf(View view) const {
        return view == View::Source ? frame_.source16 : frame_.composite16;
    }

    bool atFullDepth(View view) const {
        return settings_.output.fullDepth && !fullDepthOf(view).empty();
    }

    StepResult<Done> saveShown(Bitmap32 shown, const std::string& baseName) {
        if (annotation_) {
            noteLeftOut(annotate(shown, *annotation_));
        }
        return save(shown, baseName);
    }

    // Every result is the same size, so what one leaves out of its annotation they all do.
    void noteLeftOut(const AnnotationLayout& layout) { annotationLeftOut_ = layout.leftOut; }

    StepResult<Done> saveFullDepth(View view, const std::string& baseName) {
        const OutputSettings& output = settings_.output;
        const Image16& fullDepth = fullDepthOf(view);
        return attemptStep(FailureKind::Unwritable, [&] {
            auto write = [&](const Image16& picture) {
                saveResult16(picture, frame_.path, baseName, output.suffix, *output.fullDepth,
                             folder_, facts_, output.fullDepthSamples);
                return Done{};
            };
            if (!view_ && !annotation_) {
                return write(fullDepth);
            }
            Image16 shown = view_ ? orient(fullDepth, *view_) : fullDepth;
            if (annotation_) {
                noteLeftOut(annotate(shown, *annotation_));
            }
            return write(shown);
        });
    }

    const FrameSettings& settings_;
    const std::vector<Color32>& palette_;
    std::filesystem::path folder_;
    WorkingFrame frame_;
    std::optional<OrientedView> view_;
    std::optional<double> ownLimbOff_;
    struct Turned {
        Bitmap32::ContentVersion version;
        Bitmap32 picture;
    };
    std::optional<Turned> lastTurned_;
    std::optional<Annotation> annotation_;
    std::vector<std::string> annotationLeftOut_;
    ResultFacts facts_;
};

// Results tell their facts when the run asks for more than the window's saves: a turned or
// cropped view, FITS, or who took the frame with what and where. Otherwise compose writes the
// files the window writes, byte for byte.
bool tellsFacts(const FrameSettings& settings) {
    return settings.orientation.active() || settings.output.fullDepth == ImageFormat::Fits ||
           !settings.output.observation.empty();
}

}  // namespace

StepResult<ComposedFrame> composeFrame(const std::string& path, const FrameSettings& settings,
                                       const std::vector<Color32>& palette,
                                       const std::filesystem::path& folder, int jobs) {
    FrameRun run(path, settings, palette, folder);
    ComposedFrame composed;
    if (StepResult<FrameMoment> moment = frameMoment(path, settings.capture)) {
        composed.moment = *moment;
    } else {
        composed.noMoment = moment.failure().reason;
    }
    // The load's own result is the frame as taken: it tells when and by whom, not where a disk
    // lies or how it was turned. Only in the formats the window never writes it in, so that the
    // two stay alike byte for byte.
    if (settings.output.eightBitAs && tellsFacts(settings)) {
        run.tellFacts(
            resultFacts(composed.moment, std::nullopt, std::nullopt, settings.output.observation));
    }
    if (StepResult<Done> loaded = run.load(jobs); !loaded) {
        return loaded.failure();
    }
    StepResult<FrameRun::SeenLimb> seen = run.fitLimb();
    if (!seen) {
        return seen.failure();
    }
    const std::optional<FittedLimb>& limb = seen->limb;
    composed.sight = seen->sight;
    composed.limb = limb;
    composed.ownLimbOff = run.ownLimbOff();
    if (const OrientationSettings& orientation = settings.orientation; orientation.active()) {
        // A disk whose centre the frame holds is turned and cropped about it, however much of
        // it the frame cuts off; a close-up, whose disk's centre lies far beyond it, about its
        // own centre.
        const bool closeUp = !limb || limb->circle.centerX < 0 || limb->circle.centerY < 0 ||
                             limb->circle.centerX > run.width() - 1 ||
                             limb->circle.centerY > run.height() - 1;
        composed.keptFrameScale = closeUp && (orientation.cropRadii || orientation.size);
        StepResult<OrientedView> oriented =
            closeUp ? closeUpView(orientation, run.width(), run.height(), composed.moment,
                                  composed.noMoment)
                    : orientedView(orientation, limb->circle, composed.moment, composed.noMoment);
        if (!oriented) {
            return oriented.failure();
        }
        composed.view = *oriented;
        run.orientResults(*oriented);
    }
    if (settings.output.annotate && composed.moment && limb) {
        run.annotateResults(annotationOf(*composed.moment, limb->circle, composed.view,
                                         settings.orientation.cameraAngle));
    }
    if (tellsFacts(settings)) {
        run.tellFacts(resultFacts(
            composed.moment, composed.limb ? std::optional(composed.limb->circle) : std::nullopt,
            composed.view, settings.output.observation));
    }
    // The pixel work below throws only for a picture beyond the memory or a radius beyond
    // the checked arithmetic; both end the frame with the library's reason.
    return attemptStep(FailureKind::OutOfRange, [&]() -> StepResult<ComposedFrame> {
        if (StepResult<Done> joined = limb ? run.composite(*limb) : StepResult<Done>(Done{});
            !joined) {
            return joined.failure();
        }
        if (StepResult<Done> coloured =
                run.colour(limb ? limb->roundingSteps : std::vector<EllipseFit>{});
            !coloured) {
            return coloured.failure();
        }
        composed.chosenIterations = run.chosenIterations();
        composed.annotationLeftOut = run.annotationLeftOut();
        return composed;
    });
}

}  // namespace pyrelume
