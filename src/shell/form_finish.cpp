/*
 * Reads the Finish dialog's controls into the settings used to composite the disk, and stores them
 * when they change. readFinishing is the one place that turns the controls into values;
 * compositeChoice and PanelSaveCurvesClick both call it and show its refusal. Nothing is cached,
 * so each command sees the controls as they stand at that moment.
 */
#include "colour/save_result.h"
#include "pipeline/composite_steps.h"
#include "pipeline/setting_declarations.h"
#include "shell/solar_image_processor_form.h"
#include "shell/window_items.h"

// The composite's finish at full depth: the controls of the Finish dialog, read as compose reads
// its options, and their place in the settings file.

namespace pyrelume {
namespace {

bool inFinishDialog(const ControlDesign& design) {
    return design.place == ControlPlace::FinishDialog;
}

}  // namespace

// Starts from the defaults of RunChoices and lets each dialog control that has a setting overwrite
// its own value. The first text refused ends the reading, so a caller gets a whole finish or a
// failure, not a part of one.
StepResult<FinishSettings> SolarImageProcessorForm::readFinishing() const {
    RunChoices choices;
    for (const ControlDesign& design : mainWindowControls()) {
        const Setting* setting = settingStoredAs(design.name);
        if (setting == nullptr || !inFinishDialog(design)) {
            continue;
        }
        // A tick box becomes "1" or "0", so that take can read it as text like the edits.
        const std::string text = design.kind == ControlKind::CheckBox
                                     ? (controls_.checked(design.name) ? "1" : "0")
                                     : controls_.text(design.name);
        // take answers with an empty string when the text was accepted, otherwise with the reason.
        if (const std::string why = setting->take(choices, text); !why.empty()) {
            return StepFailure{FailureKind::BadSetting,
                               "Invalid finish: " + setting->nightCaption + " " + why};
        }
    }
    return choices.frame.finish;
}

// The bool is true when the disk is to be joined seamlessly. An empty result means the refusal has
// already been shown, so callers simply return.
std::optional<std::pair<FinishSettings, bool>> SolarImageProcessorForm::compositeChoice() {
    const StepResult<FinishSettings> finish = readFinishing();
    if (!finish) {
        host_.refuse(finish.failure().reason);
        return std::nullopt;
    }
    CompositeSettings composite;
    composite.kind = controls_.checked(settingOf("--composite").storedKey) ? CompositeKind::Seamless
                                                                           : CompositeKind::Paste;
    // The finish has a say beside the tick box, so the box alone does not settle the answer.
    return std::pair(*finish, joinsSeamlessly(composite, *finish));
}

void SolarImageProcessorForm::PanelSaveCurvesClick() {
    if (state_.LoadedImagePath.empty()) {
        host_.refuse("Load a picture first: the curves are saved beside its results.");
        return;
    }
    const StepResult<FinishSettings> finish = readFinishing();
    if (!finish) {
        host_.refuse(finish.failure().reason);
        return;
    }
    const std::filesystem::path folder =
        resultFolder_.empty() ? resultFolder(state_.LoadedImagePath) : resultFolder_;
    std::string saved;
    for (const auto& [curve, name] : {std::pair{finish->diskCurve, "disk.curve"},
                                      std::pair{finish->prominenceCurve, "prominences.curve"}}) {
        // Each curve is optional: an edit without one writes no file, and the folder is not
        // created unless there is something to put in it.
        if (curve) {
            std::filesystem::create_directories(folder);
            writeToneCurveFile((folder / name).string(), *curve);
            saved += "\n" + (folder / name).string();
        }
    }
    // The list of paths doubles as the flag: if it is still empty, no curve was written.
    host_.showMessage(saved.empty() ? "No curve to save: both curve edits are empty."
                                    : "Curves saved (compose takes them as --disk-curve @FILE and "
                                      "--prominence-curve @FILE):" +
                                          saved);
}

// Answers whether the name belongs to this dialog, and stores the controls only if it does; false
// leaves the change for the caller to deal with.
bool SolarImageProcessorForm::finishSettingChanged(std::string_view name) {
    const ControlDesign* design = findControlDesign(name);
    if (design == nullptr || !inFinishDialog(*design)) {
        return false;
    }
    storeControlsOnceChanged(inFinishDialog);
    return true;
}

}  // namespace pyrelume
