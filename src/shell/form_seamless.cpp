#include "colour/palette16.h"
#include "colour/save_result.h"
#include "disk/auto_limb.h"
#include "disk/disk_copy.h"
#include "disk/round_disk.h"
#include "disk/seam_blend.h"
#include "disk/seamless.h"
#include "image/image16_convert.h"
#include "image/source16.h"
#include "intake/prominence16.h"
#include "intake/recombine.h"
#include "shell/solar_image_processor_form.h"

// The disk at full depth: the seamless composite, rounding an oval disk, the check box that
// chooses the composite, and results written with 16 bits a sample.

namespace pyrelume {
namespace {

constexpr int kNoneIntensity = 3;
constexpr const char* kSeamlessBox = "CheckBoxSeamless";

}  // namespace

bool SolarImageProcessorForm::toggled(std::string_view name) {
    if (name == kSeamlessBox) {
        CheckBoxSeamlessClick();
        return true;
    }
    return false;
}

void SolarImageProcessorForm::CheckBoxSeamlessClick() {
    settings_.writeBool("Controls", kSeamlessBox, controls_.checked(kSeamlessBox));
}

Image16 SolarImageProcessorForm::decodeSourceAtFullDepth() const {
    Image16 source = state_.SharpenedSource.empty() ? decodeSource16(state_.LoadedImagePath)
                                                    : state_.SharpenedSource;
    for (const EllipseFit& step : state_.RoundingSteps) {
        source = roundDisk(source, step);
    }
    return source;
}

Image16 SolarImageProcessorForm::prominenceViewAtFullDepth(const Image16& source) const {
    // Without a recombination (8-bit mode, or a separate prominence picture) the right image is
    // the prominence view there is.
    const int intensityItem = controls_.itemIndex("RadioGroup1");
    if (intensityItem == kNoneIntensity) {
        return widenTo16Bits(state_.ImageLow, source.channels());
    }
    return prominenceView16(source, intensityOfItem(intensityItem), state_.BGVal,
                            controls_.checked("CheckBoxGaussian"));
}

void SolarImageProcessorForm::insertSeamless(Point offset, const std::string& baseName) {
    const Image16 source = decodeSourceAtFullDepth();
    Image16 view = prominenceViewAtFullDepth(source);
    // The ellipse of an automatic fit follows an oval limb where the circle cannot.
    const std::optional<EllipseFit>& ellipse =
        state_.AutoLimb ? state_.AutoLimb->ellipse : std::nullopt;
    composeSeamless(source, view,
                    ellipse ? LimbOutline::ellipse(*ellipse) : LimbOutline::circle(state_.LimbFit),
                    offset, seamlessOptions_);
    state_.ImageLow = reduceTo8Bits(view, 255);
    state_.Composite16 = std::move(view);
    host_.repaint(View::Right);
    saveViewResult(View::Right, state_.ImageLow, baseName);
}

void SolarImageProcessorForm::pasteAtFullDepth(Point offset, bool blend) {
    const Image16 source = decodeSourceAtFullDepth();
    Image16 view = prominenceViewAtFullDepth(source);
    copyDisk(source, view, state_.CircleCenter, state_.CircleRadius, offset);
    if (blend) {
        blendSeam(view, state_.CircleCenter, state_.CircleRadius);
    }
    state_.Composite16 = std::move(view);
}

void SolarImageProcessorForm::saveViewResult(View view, const Bitmap32& image,
                                             const std::string& baseName) {
    const Image16& fullDepth = view == View::Left ? state_.Source16 : state_.Composite16;
    if (!fullDepthFormat_ || fullDepth.empty()) {
        SaveImageFileName(image, state_.LoadedImagePath, baseName);
        return;
    }
    state_.SFX = controls_.text("EditSuffix");
    saveResult16(fullDepth, state_.LoadedImagePath, baseName, state_.SFX, *fullDepthFormat_,
                 resultFolder_);
}

void SolarImageProcessorForm::colourAtFullDepth(View view, const std::vector<Color32>& palette,
                                                bool negative) {
    if (!fullDepthFormat_) {
        return;
    }
    Image16& fullDepth = view == View::Left ? state_.Source16 : state_.Composite16;
    if (view == View::Left && fullDepth.empty()) {
        fullDepth = decodeSourceAtFullDepth();
    }
    if (!fullDepth.empty()) {
        fullDepth = colourThroughPalette16(
            fullDepth, palette, negative ? PaletteDirection::Negative : PaletteDirection::Colorize);
    }
}

void SolarImageProcessorForm::PanelRoundDiskClick() {
    const bool restore = !state_.FlagStretch && !state_.HighLayerBitmapBKP.empty();
    const Bitmap32& clean = restore ? state_.HighLayerBitmapBKP : state_.ImageHigh;
    if (clean.empty()) {
        host_.showMessage("No solar disk found: load an image first.");
        return;
    }
    std::string whyNot;
    const std::optional<AutoLimbFit> found = findLimb(clean, &whyNot);
    if (!found || !found->ellipse) {
        host_.showMessage("No solar disk found: " +
                          (found ? std::string("its limb fixes no ellipse.") : whyNot));
        return;
    }
    const EllipseFit ellipse = *found->ellipse;
    for (Bitmap32* image :
         {&state_.ImageHigh, &state_.ImageLow, &state_.HighLayerBitmap, &state_.LowLayerBitmap,
          &state_.HighLayerBitmapBKP, &state_.HighLayerBitmapBKPOrig, &state_.LowLayerBitmapBKP,
          &state_.LowLayerBitmapBKPOrig}) {
        if (!image->empty()) {
            *image = roundDisk(*image, ellipse);
        }
    }
    state_.RoundingSteps.push_back(ellipse);
    state_.Composite16 = Image16();
    state_.Source16 = Image16();
    host_.repaint(View::Right);
    PanelAutoLimbClick();
}

}  // namespace pyrelume
