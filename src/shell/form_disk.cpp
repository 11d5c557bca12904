/*
 * Fixes a circle on the left image, from three clicks or an automatic search, and pastes the disk
 * inside it into the right image. Both ways of finding it end in recordCircle, whose rounded
 * circle in state_ the copy, move and blend commands then use. Marks and circle are drawn into the
 * pixels of ImageHigh itself, so copying and moving first put the clean backup back.
 * compositeChoice decides whether a paste is seamless or a plain copy, and CircleDrawn must be set
 * before either is tried.
 */
#include <stdexcept>

#include "disk/auto_limb.h"
#include "disk/circle_fit.h"
#include "disk/disk_copy.h"
#include "disk/planet.h"
#include "disk/seam_blend.h"
#include "image/checked.h"
#include "image/drawing.h"
#include "image/image_file_reader.h"
#include "pipeline/limb_steps.h"
#include "pipeline/number_text.h"
#include "shell/solar_image_processor_form.h"

// The sun disk: limb points and the circle fit, pasting the disk into the right
// image, moving it, undoing, and planets to scale.

namespace pyrelume {
namespace {

constexpr Color32 kMarkGreen = color32(0, 0, 128, 0);
constexpr Color32 kCircleRed = color32(0, 255, 0, 0);
constexpr const char* kBlendBox = "CheckBoxBlendH2L";

// A whole decimal number as a move or scale edit must hold; anything else is an error.
std::int32_t editNumber(const std::string& text) {
    const auto value = parseEditInteger(text);
    if (!value) {
        // ImageLowMouseDown catches this and shows it; ButtonMoveClick lets it through to its own
        // caller.
        throw std::invalid_argument("'" + text + "' is not a valid integer value");
    }
    return *value;
}

}  // namespace

void SolarImageProcessorForm::mouseDown(View view, MouseButton button, int x, int y, bool shift) {
    if (view == View::Left) {
        ImageHighMouseDown(button, x, y);
    } else {
        ImageLowMouseDown(button, x, y, shift);
    }
}

void SolarImageProcessorForm::ImageHighMouseDown(MouseButton button, int x, int y) {
    if (button == MouseButton::Left) {
        // The count stays at 3 after the third click, so further left clicks do nothing until a
        // right click or an Auto Limb fit sets it back to 0.
        if (state_.ClickCount >= 3) {
            return;
        }
        // The points are stored by index, so the list gets its full length at the first click;
        // ClickCount, not the list's size, tells how many are real.
        if (state_.ClickPoints.size() < 3) {
            state_.ClickPoints.resize(3);
        }
        // For a click at (10, 20) the corners handed to fillRect are (9, 19) and (12, 22).
        const Point p{x, y};
        // A script may click anywhere; the mark's corners are checked sums like any other.
        fillRect(state_.ImageHigh, checkedAdd(p.X, -1), checkedAdd(p.Y, -1), checkedAdd(p.X, 2),
                 checkedAdd(p.Y, 2), kMarkGreen);
        host_.repaint(View::Left);
        state_.ClickPoints[static_cast<std::size_t>(state_.ClickCount)] = p;
        ++state_.ClickCount;
        if (state_.ClickCount == 3) {
            CalculateCircle();
            if (state_.CircleDrawn) {
                DrawCircleOnCanvas();
            }
            host_.repaint(View::Left);
        }
    } else if (button == MouseButton::Right) {
        state_.CircleDrawn = false;
        state_.ClickCount = 0;
        state_.ClickPoints.clear();
        if (!state_.FlagStretch) {
            // An empty backup has no picture to give back, so the left image then stays as it is.
            if (!state_.HighLayerBitmapBKP.empty()) {
                state_.ImageHigh = state_.HighLayerBitmapBKP;
            }
            host_.repaint(View::Left);
        } else {
            state_.HighLayerBitmapBKP = state_.ImageHigh;
        }
    }
}

void SolarImageProcessorForm::CalculateCircle() {
    if (state_.ClickPoints.size() < 3) {
        return;
    }
    const auto& points = state_.ClickPoints;
    const StepResult<CircleFit> fit = circleThroughPoints({points[0], points[1], points[2]});
    // A refused fit records nothing and leaves ClickCount at 3, so the points must be reset before
    // three new ones can be clicked.
    if (!fit) {
        host_.refuse(fit.failure().reason);
        return;
    }
    recordCircle(*fit);
    // Three points tell nothing of the limb's shape.
    state_.AutoLimb.reset();
    controls_.setText("PanelLimbQuality", "");
}

// Keeps the circle twice: rounded to whole pixels for drawing and copying, and unrounded in
// LimbFit. A radius of 400.4 is drawn as 400, but the kilometres per pixel come from 400.4, so
// rounding does not enter the scale.
void SolarImageProcessorForm::recordCircle(const CircleFit& fit) {
    const Point center{roundToInt32(fit.centerX), roundToInt32(fit.centerY)};
    const std::int32_t radius = roundToInt32(fit.radius);
    state_.CircleCenter = center;
    state_.CircleRadius = radius;
    state_.CircleDrawn = true;
    state_.LimbFit = fit;
    state_.KmPix = kmPerPixel(fit.radius);
    controls_.setText("PanelCercle", diskPanelCaption(fit));
    // ImageLowMouseDown takes its scale from this edit and not from KmPix, so a value typed over
    // it counts for the planets.
    controls_.setText("EditKmPix", kmPixText(fit));
    settings_.writeString("Controls", "EditKmPix", controls_.text("EditKmPix"));
}

const Bitmap32& SolarImageProcessorForm::unmarkedLeftImage() const {
    // The limb is looked for on the left image without marks or circle, as the three clicks see
    // it; while a stretch is in effect the left image itself is that image.
    const bool restore = !state_.FlagStretch && !state_.HighLayerBitmapBKP.empty();
    // Both branches give a reference into state_, which lets PanelAutoLimbClick tell by address
    // which image was taken.
    return restore ? state_.HighLayerBitmapBKP : state_.ImageHigh;
}

void SolarImageProcessorForm::PanelAutoLimbClick() {
    const bool restore = &unmarkedLeftImage() != &state_.ImageHigh;
    StepResult<LimbInFrame> found = findLimbOfFrame(unmarkedLeftImage());
    // Both refusals come before recordCircle, so a search that finds nothing leaves the earlier
    // circle, clicks and marks in place. A search can also succeed and still hold no fit, which is
    // the second case.
    if (!found) {
        host_.refuse(found.failure().reason);
        return;
    }
    if (!found->fit) {
        host_.refuse(
            "No solar disk found: this close-up shows no limb, the disk fills the "
            "frame.");
        return;
    }
    AutoLimbFit& fit = *found->fit;
    recordCircle(fit.circle);
    // A close-up's circle comes from the arc it shows: said, as its figures say less.
    controls_.setText(
        "PanelLimbQuality",
        (found->sight == LimbSight::Arc ? "arc of the limb: " : "") + limbQualityText(fit));
    // Worked out before the fit is moved into state_ on the next line; afterwards `fit` no longer
    // holds its figures.
    const std::string warning = limbQualityWarning(fit);
    state_.AutoLimb = std::move(fit);
    state_.ClickCount = 0;
    state_.ClickPoints.clear();
    // The clean image goes back before the new circle is drawn, or the green marks and an earlier
    // circle would stay in the pixels.
    if (restore) {
        state_.ImageHigh = state_.HighLayerBitmapBKP;
    }
    DrawCircleOnCanvas();
    host_.repaint(View::Left);
    // Said once the circle is drawn, so the person sees what the warning is about.
    if (!warning.empty()) {
        host_.showMessage("Auto Limb: " + warning + ".");
    }
}

void SolarImageProcessorForm::DrawCircleOnCanvas() {
    const Bitmap32& left = state_.ImageHigh;
    // A left image of 2000 by 1000 gives 2000000, from which the pen width is chosen. An empty
    // image still records 0 here before the method returns.
    state_.WindowSurface = checkedMul(left.width(), left.height());
    const int penWidth = circlePenWidth(state_.WindowSurface);
    if (left.empty()) {
        return;
    }
    state_.DrawCenter = state_.CircleCenter;
    state_.DrawRadius = state_.CircleRadius;
    drawCircleOutline(state_.ImageHigh, state_.DrawCenter, state_.DrawRadius, penWidth, kCircleRed);
}

// Puts the left image back without marks or circle, and the right one too if asked, so that no
// drawn pixel is copied with the disk. With a stretch in effect the stretch command runs again on
// what was put back.
void SolarImageProcessorForm::restoreWorkingImages(bool rightToo) {
    if (rightToo) {
        state_.ImageLow = state_.LowLayerBitmapBKP;
    }
    state_.ImageHigh = state_.HighLayerBitmapBKP;
    host_.repaint(View::Left);
    if (state_.FlagStretch) {
        ButtonStretchClick();
    }
}

void SolarImageProcessorForm::ButtonCopyHighToLowClick() {
    if (!state_.CircleDrawn) {
        host_.refuse("Undefined circle.");
        return;
    }
    const auto composite = compositeChoice();
    // compositeChoice has already told the person why, and as nothing has been restored yet the
    // images stay as they were.
    if (!composite) {
        return;
    }
    // The right image is not put back here, so the disk lands on what it shows now; ApplyMovement
    // puts both back.
    restoreWorkingImages(false);
    if (composite->second) {
        insertSeamless({0, 0}, "BlendedVersion", composite->first);
        return;
    }
    copyDisk(state_.ImageHigh, state_.ImageLow, state_.CircleCenter, state_.CircleRadius, {0, 0});
    const bool blend = controls_.checked(kBlendBox);
    if (fullDepthFormat_) {
        pasteAtFullDepth({0, 0}, blend);
    }
    // Each branch saves the result once, under its own name: ButtonBlend1Click does its own
    // saving.
    if (blend) {
        ButtonBlend1Click();
    } else {
        saveViewResult(View::Right, state_.ImageLow, "Un-BlendedVersion");
    }
    host_.repaint(View::Right);
}

void SolarImageProcessorForm::ButtonBlend1Click() {
    // Works on the right image in place, so a second press blends what is already blended.
    blendSeam(state_.ImageLow, state_.CircleCenter, state_.CircleRadius);
    host_.repaint(View::Right);
    saveViewResult(View::Right, state_.ImageLow, "BlendedVersion");
}

void SolarImageProcessorForm::ButtonMoveClick() {
    // Both edits are read before anything moves; a bad number throws with the images untouched.
    const std::int32_t deltaY = editNumber(controls_.text("EditYMove"));
    const std::int32_t deltaX = editNumber(controls_.text("EditXMove"));
    ApplyMovement(deltaX, deltaY);
}

void SolarImageProcessorForm::ApplyMovement(std::int32_t deltaX, std::int32_t deltaY) {
    if (!state_.CircleDrawn) {
        host_.refuse("Undefined circle.");
        return;
    }
    const auto composite = compositeChoice();
    if (!composite) {
        return;
    }
    // Each move starts from the backups, so shifts do not add up: a move by 5 and then one by 3
    // leaves the disk 3 from its fitted place, not 8.
    restoreWorkingImages(true);
    if (composite->second) {
        insertSeamless({deltaX, deltaY}, "Moved", composite->first);
        return;
    }
    copyDisk(state_.ImageHigh, state_.ImageLow, state_.CircleCenter, state_.CircleRadius,
             {deltaX, deltaY});
    if (fullDepthFormat_) {
        pasteAtFullDepth({deltaX, deltaY}, false);
    }
    host_.repaint(View::Right);
    saveViewResult(View::Right, state_.ImageLow, "Moved");
}

void SolarImageProcessorForm::ButtonCopyUndoClick() {
    if (state_.LowLayerBitmapBKP.empty()) {
        host_.refuse("No image backup found!");
        return;
    }
    // An 8-bit load has no recombined image to go back to: its right image was the low layer.
    setImage(View::Right, state_.LowLayerBitmapBKPOrig.empty() ? state_.LowLayerBitmap
                                                               : state_.LowLayerBitmapBKPOrig);
    // Undo takes the left image from the copy made at load time, not from the working backup that
    // restoreWorkingImages uses.
    setImage(View::Left, state_.HighLayerBitmapBKPOrig);
    if (state_.FlagStretch) {
        ButtonStretchClick();
    }
}

void SolarImageProcessorForm::ImageLowMouseDown(MouseButton button, int x, int y, bool shift) {
    const int planetItem = controls_.itemIndex("RadioGroupAddPlanet");
    state_.PlanetImage = readImageFile(assetPath(planetFileName(planetItem)).string());
    try {
        // Read before the button is looked at, so a bad scale is reported on any click, though
        // only Shift with the left button places a planet.
        const std::int32_t kmPerPixel = editNumber(controls_.text("EditKmPix"));
        if (button != MouseButton::Left || !shift) {
            return;
        }
        const PlanetSize size = planetSize(planetOfItem(planetItem), kmPerPixel,
                                           state_.PlanetImage.width(), state_.PlanetImage.height());
        overlayPlanet(state_.ImageLow, state_.PlanetImage, size, {x, y});
        host_.repaint(View::Right);
    } catch (const std::exception& error) {
        host_.refuse(std::string("Une erreur s'est produite : ") + error.what());
    }
}

}  // namespace pyrelume
