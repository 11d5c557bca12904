#include "colour/palette.h"
#include "pipeline/capture_steps.h"
#include "pipeline/orientation_steps.h"
#include "pipeline/setting_declarations.h"
#include "shell/solar_image_processor_form.h"
#include "shell/window_items.h"

// Solar north up: the picture's capture time and the Sun's angles beside the disk, and the
// results the window saves turned and cropped about the fitted disk as compose turns them.

namespace pyrelume {
namespace {

constexpr const char* kNorthUpBox = "CheckBoxNorthUp";
constexpr const char* kCaptureTimePanel = "PanelCaptureTime";

// Takes the text of the edit of each setting into `choices`, read as every front end reads it;
// a failure naming the first edit whose text cannot be used.
std::optional<StepFailure> takeEdits(
    const Controls& controls, RunChoices& choices,
    std::initializer_list<std::pair<const char*, const char*>> optionsAndCaptions) {
    for (const auto& [option, caption] : optionsAndCaptions) {
        const Setting& setting = settingOf(option);
        if (const std::string why = setting.take(choices, controls.text(setting.storedKey));
            !why.empty()) {
            return StepFailure{FailureKind::BadSetting, std::string("the ") + caption + " " + why};
        }
    }
    return std::nullopt;
}

constexpr std::pair<const char*, const char*> kUtcOffsetEdit = {"--utc-offset", "UTC offset"};

}  // namespace

bool SolarImageProcessorForm::northUpTicked() const {
    return controls_.checked(kNorthUpBox);
}

bool SolarImageProcessorForm::isNorthUpEdit(std::string_view name) {
    const ControlDesign* design = findControlDesign(name);
    return design != nullptr && design->place == ControlPlace::NorthUpDialog &&
           design->kind == ControlKind::Edit;
}

CaptureTimeSettings SolarImageProcessorForm::captureTimeSettings() const {
    // An offset the edit cannot give leaves local times as they are, as no offset would; the
    // save that needs it says what is wrong with it.
    RunChoices edits;
    const bool offsetRead = !takeEdits(controls_, edits, {kUtcOffsetEdit});
    return {.userTime = std::nullopt,
            .utcOffsetHours = offsetRead ? edits.frame.capture.utcOffsetHours : 0,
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
    RunChoices edits;
    if (const auto refused =
            takeEdits(controls_, edits,
                      {kUtcOffsetEdit, {"--camera-angle", "camera angle"}, {"--flip", "flip"}})) {
        return *refused;
    }
    const double cameraAngle = edits.frame.orientation.cameraAngle;
    const StepResult<FrameMoment> moment =
        frameMoment(state_.LoadedImagePath, captureTimeSettings());
    if (!moment) {
        return moment.failure();
    }
    // Kept by hand in the settings file, read as compose reads them.
    RunChoices stored;
    const auto refusal = takeWindowsStoredSettings(
        [this](const std::string& section, const std::string& key) -> std::optional<std::string> {
            const std::string text = settings_.readString(section, key, "\n");
            return text == "\n" ? std::nullopt : std::optional(text);
        },
        stored, [](const Setting& setting) { return setting.window == WindowStore::ByHand; });
    if (refusal) {
        return StepFailure{FailureKind::BadSetting, storedRefusalText(*refusal, settings_.path())};
    }
    const Observation& observation = stored.frame.output.observation;
    const OrientationSettings orientation{.northUp = true,
                                          .cameraAngle = cameraAngle,
                                          .flip = edits.frame.orientation.flip,
                                          .cropRadii = {},
                                          .size = {}};
    const StepResult<OrientedView> view =
        orientedView(orientation, state_.LimbFit, *moment, std::string());
    if (!view) {
        return view.failure();
    }
    std::optional<Annotation> annotation;
    if (controls_.checked(settingOf("--annotate").storedKey)) {
        annotation = annotationOf(*moment, state_.LimbFit, *view, cameraAngle);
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
    if (name == settingOf("--utc-offset").storedKey) {
        showCaptureTime();
    }
    storeControlsOnceChanged(
        [](const ControlDesign& design) { return design.place == ControlPlace::NorthUpDialog; });
}

}  // namespace pyrelume
