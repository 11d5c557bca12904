#include <algorithm>
#include <cstdio>

#include "colour/palette.h"
#include "pipeline/capture_steps.h"
#include "pipeline/orientation_steps.h"
#include "pipeline/setting_declarations.h"
#include "shell/edit_text.h"
#include "shell/solar_image_processor_form.h"
#include "shell/window_items.h"

// Solar north up: the picture's capture time and the Sun's angles beside the disk, and the
// results the window saves turned and cropped about the fitted disk as compose turns them.

namespace pyrelume {
namespace {

namespace decl = settings;

constexpr const char* kNorthUpBox = "CheckBoxNorthUp";
constexpr const char* kCaptureTimePanel = "PanelCaptureTime";

// The controls of this file, each stored under its declaration's key in its section.
const SettingDeclaration* const kNorthUpSettings[] = {
    &decl::kNorthUp, &decl::kCameraAngle, &decl::kFlip, &decl::kUtcOffset, &decl::kAnnotate};

// The number an edit holds for `setting`, within its range; a failure naming the edit and the
// values it takes otherwise.
StepResult<double> editNumberFor(const SettingDeclaration& setting, const std::string& caption,
                                 const std::string& text) {
    const std::optional<double> number = parseEditNumber(text);
    const NumberRange& range = *setting.range;
    if (!number || *number < range.lowest || *number > range.highest) {
        char bounds[64];
        std::snprintf(bounds, sizeof bounds, "%g to %g", range.lowest, range.highest);
        return StepFailure{FailureKind::BadSetting,
                           "the " + caption + " \"" + text + "\" is no number from " + bounds};
    }
    return *number;
}

StepResult<Flip> flipOfText(const std::string& text) {
    const auto& words = decl::kFlip.words;
    const auto found = std::find(words.begin(), words.end(), text);
    if (found == words.end()) {
        return StepFailure{FailureKind::BadSetting,
                           "the flip \"" + text + "\" is none of none, h, v and hv"};
    }
    return static_cast<Flip>(found - words.begin());
}

}  // namespace

bool SolarImageProcessorForm::northUpTicked() const {
    return controls_.checked(kNorthUpBox);
}

bool SolarImageProcessorForm::isNorthUpEdit(std::string_view name) {
    return name == decl::kCameraAngle.storedKey || name == decl::kFlip.storedKey ||
           name == decl::kUtcOffset.storedKey;
}

CaptureTimeSettings SolarImageProcessorForm::captureTimeSettings() const {
    // An offset the edit cannot give leaves local times as they are, as no offset would; the
    // save that needs it says what is wrong with it.
    const StepResult<double> offset =
        editNumberFor(decl::kUtcOffset, "UTC offset", controls_.text(decl::kUtcOffset.storedKey));
    return {.userTime = std::nullopt,
            .utcOffsetHours = offset ? *offset : 0,
            .fromFileModified = false};
}

void SolarImageProcessorForm::showCaptureTime() {
    if (state_.LoadedImagePath.empty()) {
        return;
    }
    const StepResult<FrameMoment> moment =
        frameMoment(state_.LoadedImagePath, captureTimeSettings());
    controls_.setText(kCaptureTimePanel, moment ? momentText(*moment) : moment.failure().reason);
}

StepResult<SolarImageProcessorForm::NorthUpSaving> SolarImageProcessorForm::northUpSaving() const {
    if (!state_.CircleDrawn) {
        return StepFailure{FailureKind::NoDisk,
                           "the picture turns about the Sun's disk: fit the limb first"};
    }
    const StepResult<double> offset =
        editNumberFor(decl::kUtcOffset, "UTC offset", controls_.text(decl::kUtcOffset.storedKey));
    if (!offset) {
        return offset.failure();
    }
    const StepResult<double> cameraAngle = editNumberFor(
        decl::kCameraAngle, "camera angle", controls_.text(decl::kCameraAngle.storedKey));
    if (!cameraAngle) {
        return cameraAngle.failure();
    }
    const StepResult<Flip> flip = flipOfText(controls_.text(decl::kFlip.storedKey));
    if (!flip) {
        return flip.failure();
    }
    const StepResult<FrameMoment> moment =
        frameMoment(state_.LoadedImagePath, captureTimeSettings());
    if (!moment) {
        return moment.failure();
    }
    const Observation observation{
        .instrument = settings_.readString("Controls", decl::kInstrument.storedKey, ""),
        .observer = settings_.readString("Controls", decl::kObserver.storedKey, ""),
        .site = settings_.readString("Controls", decl::kSite.storedKey, "")};
    for (const std::string* words :
         {&observation.instrument, &observation.observer, &observation.site}) {
        if (const std::string fault = observationTextFault(*words); !fault.empty()) {
            return StepFailure{FailureKind::BadSetting, settings_.path().string() + " stores \"" +
                                                            *words + "\", which " + fault};
        }
    }
    const OrientationSettings orientation{
        .northUp = true, .cameraAngle = *cameraAngle, .flip = *flip, .cropRadii = {}, .size = {}};
    const StepResult<OrientedView> view =
        orientedView(orientation, state_.LimbFit, *moment, std::string());
    if (!view) {
        return view.failure();
    }
    std::optional<Annotation> annotation;
    if (controls_.checked(decl::kAnnotate.storedKey)) {
        annotation = annotationOf(*moment, state_.LimbFit, *view, *cameraAngle);
    }
    return NorthUpSaving{*view, resultFacts(*moment, state_.LimbFit, *view, observation),
                         annotation};
}

bool SolarImageProcessorForm::saveNorthUp(const Bitmap32& image, const Image16* fullDepth,
                                          const std::string& baseName,
                                          const std::function<Bitmap32(Bitmap32)>& colour) {
    if (!northUpTicked()) {
        return false;
    }
    const StepResult<NorthUpSaving> saving = northUpSaving();
    if (!saving) {
        host_.refuse("North Up: " + saving.failure().reason + ". " + baseName +
                     " was not saved; untick North Up to save it as the camera took it.");
        return true;
    }
    state_.SFX = controls_.text("EditSuffix");
    // An annotation that cannot be drawn leaves the result unsaved, as compose leaves its frame.
    try {
        if (fullDepth) {
            Image16 turned = orient(*fullDepth, saving->view);
            if (saving->annotation) {
                annotate(turned, *saving->annotation);
            }
            saveResult16(turned, state_.LoadedImagePath, baseName, state_.SFX, *fullDepthFormat_,
                         resultFolder_, saving->facts);
            return true;
        }
        Bitmap32 turned = orient(image, saving->view);
        if (colour) {
            turned = colour(std::move(turned));
        }
        if (saving->annotation) {
            annotate(turned, *saving->annotation);
        }
        saveResult(turned, state_.LoadedImagePath, baseName, state_.SFX,
                   saveFormatOfItem(controls_.itemIndex("RadioGroupSavings")), resultFolder_,
                   saving->facts);
    } catch (const AnnotationError& error) {
        host_.refuse("Annotate: " + std::string(error.what()) + ". " + baseName +
                     " was not saved; untick Annotate to save it without.");
    }
    return true;
}

void SolarImageProcessorForm::saveColouredResult(View view, const Bitmap32& grey,
                                                 const Bitmap32& coloured,
                                                 const std::vector<Color32>& palette,
                                                 PaletteDirection direction,
                                                 const std::string& baseName) {
    // Turned, the grey picture is turned and then coloured, as compose does, so that the turn
    // interpolates one grey channel rather than three colours.
    const auto colour = [&](Bitmap32 turned) {
        return colourThroughPalette(turned, palette, direction);
    };
    if (fullDepthResult(view) || !saveNorthUp(grey, nullptr, baseName, colour)) {
        saveViewResult(view, coloured, baseName);
    }
}

void SolarImageProcessorForm::northUpSettingChanged(std::string_view name) {
    if (name == decl::kUtcOffset.storedKey) {
        showCaptureTime();
    }
    storeNorthUpSettings();
}

void SolarImageProcessorForm::readNorthUpSettings() {
    readStoredControls(settings_, controls_, kNorthUpSettings);
}

void SolarImageProcessorForm::storeNorthUpSettings() {
    storeControlsOnceChanged(settings_, controls_, kNorthUpSettings);
}

}  // namespace pyrelume
