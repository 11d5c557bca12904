/*
 * Keeps 16-bit copies of the two views beside the 8-bit bitmaps: Source16 for the left,
 * Composite16 for the right, where empty means there is none. The composite methods decode the
 * source afresh and fill Composite16, colouring rewrites a copy in place, and saving picks the
 * copy or the bitmap. Rounding the disk changes the bitmaps and adds to RoundingSteps, which later
 * decodes and limb fits receive.
 */
#include "colour/palette16.h"
#include "colour/save_result.h"
#include "disk/round_disk.h"
#include "image/image16_convert.h"
#include "intake/prominence16.h"
#include "pipeline/composite_steps.h"
#include "pipeline/limb_steps.h"
#include "pipeline/setting_declarations.h"
#include "shell/solar_image_processor_form.h"
#include "shell/window_items.h"

// The disk at full depth: the seamless composite, rounding an oval disk, the check box that
// chooses the composite, and results written with 16 bits a sample.

namespace pyrelume {
namespace {

constexpr const char* kSeamlessBox = "CheckBoxSeamless";

}  // namespace

// Names are tried in order: the seamless box, then the North Up dialog's controls; for any other
// name finishSettingChanged gives the answer.
bool SolarImageProcessorForm::toggled(std::string_view name) {
    if (name == kSeamlessBox) {
        CheckBoxSeamlessClick();
        return true;
    }
    if (const ControlDesign* design = findControlDesign(name);
        design != nullptr && design->place == ControlPlace::NorthUpDialog) {
        northUpSettingChanged(name);
        return true;
    }
    return finishSettingChanged(name);
}

void SolarImageProcessorForm::CheckBoxSeamlessClick() {
    settings_.writeBool("Controls", kSeamlessBox, controls_.checked(kSeamlessBox));
}

Image16 SolarImageProcessorForm::decodeSourceAtFullDepth() const {
    return sourceAtFullDepth(state_.LoadedImagePath, state_.SharpenedSource, state_.RoundingSteps);
}

Image16 SolarImageProcessorForm::prominenceViewAtFullDepth(const Image16& source) const {
    // Without a recombination (8-bit mode, or a separate prominence picture) the right image is
    // the prominence view there is.
    const int intensityItem = controls_.itemIndex("RadioGroup1");
    if (intensityItem == kNoneIntensityItem) {
        // Widened to the source's channel count, so that the two pictures handed to the join or
        // the paste agree in it.
        return widenTo16Bits(state_.ImageLow, source.channels());
    }
    return prominenceView16(source, intensityOfItem(intensityItem), state_.BGVal,
                            controls_.checked("CheckBoxGaussian"));
}

void SolarImageProcessorForm::insertSeamless(Point offset, const std::string& baseName,
                                             const FinishSettings& finish) {
    Image16 source = decodeSourceAtFullDepth();
    Image16 view = prominenceViewAtFullDepth(source);
    // Both pictures are moved from here, so the view has to be made from the source before this
    // call.
    state_.Composite16 = joinSeamlessly(std::move(source), std::move(view), fittedLimb(), offset,
                                        seamlessOptions_, finish);
    // The bitmap is reduced from the composite, so the screen and a 16-bit file come from the same
    // picture. Composite16 must be set before saveViewResult, which looks it up through
    // fullDepthResult.
    state_.ImageLow = reduceTo8Bits(state_.Composite16, 255);
    host_.repaint(View::Right);
    saveViewResult(View::Right, state_.ImageLow, baseName);
}

FittedLimb SolarImageProcessorForm::fittedLimb() const {
    return {state_.LimbFit, state_.AutoLimb, state_.RoundingSteps};
}

// Draws the disk into Composite16 in place, over the prominence view. Unlike insertSeamless it
// leaves ImageLow, the repaint and the saving to the caller.
void SolarImageProcessorForm::pasteAtFullDepth(Point offset, bool blend) {
    const Image16 source = decodeSourceAtFullDepth();
    state_.Composite16 = prominenceViewAtFullDepth(source);
    pasteDisk(source, state_.Composite16, state_.LimbFit, offset, blend);
}

// Null tells the caller to use the 8-bit bitmap. Otherwise the pointer aims into state_, so its
// picture changes when that copy is reassigned.
const Image16* SolarImageProcessorForm::fullDepthResult(View view) const {
    const Image16& fullDepth = view == View::Left ? state_.Source16 : state_.Composite16;
    return fullDepthFormat_ && !fullDepth.empty() ? &fullDepth : nullptr;
}

void SolarImageProcessorForm::saveViewResult(View view, const Bitmap32& image,
                                             const std::string& baseName) {
    const Image16* fullDepth = fullDepthResult(view);
    if (saveNorthUp(image, fullDepth, baseName)) {
        return;
    }
    if (!fullDepth) {
        SaveImageFileName(image, state_.LoadedImagePath, baseName);
        return;
    }
    // The 8-bit branch refreshes SFX inside SaveImageFileName; this branch has to do it itself.
    state_.SFX = controls_.text("EditSuffix");
    saveResult16(*fullDepth, state_.LoadedImagePath, baseName, state_.SFX, *fullDepthFormat_,
                 resultFolder_);
}

void SolarImageProcessorForm::colourAtFullDepth(View view, const std::vector<Color32>& palette,
                                                bool negative) {
    if (!fullDepthFormat_) {
        return;
    }
    Image16& fullDepth = view == View::Left ? state_.Source16 : state_.Composite16;
    // Only the left copy is decoded on demand; an empty composite stays empty. A copy already
    // present is coloured as it stands, on top of any earlier colouring.
    if (view == View::Left && fullDepth.empty()) {
        fullDepth = decodeSourceAtFullDepth();
    }
    if (!fullDepth.empty()) {
        fullDepth = colourThroughPalette16(
            fullDepth, palette, negative ? PaletteDirection::Negative : PaletteDirection::Colorize);
    }
}

void SolarImageProcessorForm::PanelRoundDiskClick() {
    const StepResult<EllipseFit> ellipse = roundingEllipse(unmarkedLeftImage());
    if (!ellipse) {
        host_.refuse(ellipse.failure().reason);
        return;
    }
    for (Bitmap32* image :
         {&state_.ImageHigh, &state_.ImageLow, &state_.HighLayerBitmap, &state_.LowLayerBitmap,
          &state_.HighLayerBitmapBKP, &state_.HighLayerBitmapBKPOrig, &state_.LowLayerBitmapBKP,
          &state_.LowLayerBitmapBKPOrig}) {
        // Not every layer or backup need exist; those that do get the same ellipse, so they stay
        // aligned.
        if (!image->empty()) {
            *image = roundDisk(*image, *ellipse);
        }
    }
    state_.RoundingSteps.push_back(*ellipse);
    // Both copies still have the shape from before this rounding. Emptied, they make saving fall
    // back to the rounded bitmaps until a new decode applies the added step.
    state_.Composite16 = Image16();
    state_.Source16 = Image16();
    host_.repaint(View::Right);
    PanelAutoLimbClick();
}

}  // namespace pyrelume
