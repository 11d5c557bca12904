/*
 * Routes control events by name to the form's handlers and holds the short ones itself. Each
 * handler works on state_ and asks the host to show the outcome, so the state must be updated
 * before the host is called. Construction ends by filling the controls from the settings file.
 */
#include "shell/solar_image_processor_form.h"

#include "pipeline/number_text.h"
#include "shell/view_math.h"

namespace pyrelume {

// The settings path is taken from the member folders_, since the parameter has been moved from by
// then; folders_ must therefore stay declared before settings_. The controls and the host are held
// by reference and must outlive the form.
SolarImageProcessorForm::SolarImageProcessorForm(Controls& controls, Host& host,
                                                 ProgramFolders folders,
                                                 std::filesystem::path settingsPath)
    : controls_(controls),
      host_(host),
      folders_(std::move(folders)),
      settings_(settingsPath.empty() ? folders_.settingsFile() : std::move(settingsPath)) {
    FormCreate();
}

SolarImageProcessorForm::~SolarImageProcessorForm() {
    FormDestroy();
}

void SolarImageProcessorForm::FormCreate() {
    state_.ClickCount = 0;
    state_.CircleDrawn = false;
    UpdateDefaultDirLabel();
    state_.FlagLeft = true;
    readControlSettings();
}

void SolarImageProcessorForm::FormDestroy() {
    state_.ClickPoints.clear();
}

bool SolarImageProcessorForm::click(std::string_view name) {
    using Handler = void (SolarImageProcessorForm::*)();
    // Names must match exactly, letter case included. A new button needs an entry here, otherwise
    // click returns false for it. Handlers take no arguments, which is why edits and mouse events
    // have routes of their own.
    static constexpr std::pair<std::string_view, Handler> kClickHandlers[] = {
        {"ButtonLoadImage", &SolarImageProcessorForm::ButtonLoadSplitClick},
        {"StartClick", &SolarImageProcessorForm::ButtonRestartClick},
        {"ButtonJustSave", &SolarImageProcessorForm::ButtonJustSaveClick},
        {"PanelOpenSave", &SolarImageProcessorForm::PanelOpenSaveClick},
        {"PanelFit", &SolarImageProcessorForm::PanelFitClick},
        {"PanelLR", &SolarImageProcessorForm::PanelLRClick},
        {"PanelClearRightToBlack", &SolarImageProcessorForm::PanelClearRightToBlackClick},
        {"PanelCopyHL", &SolarImageProcessorForm::PanelCopyHLClick},
        {"LoadProms", &SolarImageProcessorForm::LoadProminenceImageAsLow},
        {"ButtonCopyHighToLow", &SolarImageProcessorForm::ButtonCopyHighToLowClick},
        {"ButtonMove", &SolarImageProcessorForm::ButtonMoveClick},
        {"CopyUndo", &SolarImageProcessorForm::ButtonCopyUndoClick},
        {"SColorization", &SolarImageProcessorForm::SColorizationClick},
        {"TColorization", &SolarImageProcessorForm::TColorizationClick},
        {"SNegClz", &SolarImageProcessorForm::SNegClzClick},
        {"TNegClz", &SolarImageProcessorForm::TNegClzClick},
        {"ButtonGammaMoins", &SolarImageProcessorForm::ButtonGammaMoinsClick},
        {"ButtonGammaplus", &SolarImageProcessorForm::ButtonGammaplusClick},
        {"ButtonStretch", &SolarImageProcessorForm::ButtonStretchClick},
        {"PanelLoadDir", &SolarImageProcessorForm::TBatchColorizationClick},
        {"PanelAutoLimb", &SolarImageProcessorForm::PanelAutoLimbClick},
        {"PanelRoundDisk", &SolarImageProcessorForm::PanelRoundDiskClick},
        {"PanelSaveCurves", &SolarImageProcessorForm::PanelSaveCurvesClick},
    };
    for (const auto& [control, handler] : kClickHandlers) {
        if (control == name) {
            (this->*handler)();
            return true;
        }
    }
    return false;
}

bool SolarImageProcessorForm::leave(std::string_view name) {
    if (name == "CameraBit") {
        // Leaving this field starts a load rather than only checking the value.
        LoadSecondImageAsLow();
        return true;
    }
    if (name == "EditXMove" || name == "EditYMove") {
        EditValueExit(name);
        return true;
    }
    if (isNorthUpEdit(name)) {
        northUpSettingChanged(name);
        return true;
    }
    // Last in the chain, because its false for a control it does not know becomes the answer for
    // the whole call.
    return finishSettingChanged(name);
}

void SolarImageProcessorForm::ButtonRestartClick() {
    host_.restart();
}

const Bitmap32& SolarImageProcessorForm::background() {
    // An empty bitmap means not drawn yet; later calls return the same picture.
    if (state_.Image321.empty()) {
        state_.Image321 = backgroundGradient(kWindowClientWidth, kWindowClientHeight);
    }
    return state_.Image321;
}

void SolarImageProcessorForm::PanelFitClick() {
    // The viewer's picture must be in place before the viewer is shown. With no right image
    // loaded, fitToViewer throws RangeError and the viewer stays as it was.
    state_.DebugImage = fitToViewer(state_.ImageLow, host_.viewerWidth(), host_.viewerHeight());
    host_.showViewer();
}

void SolarImageProcessorForm::PanelLRClick() {
    // The caption itself tells which target is active, so these strings must match the text the
    // control starts with; with any other caption the click does nothing. Caption and FlagLeft
    // change together to stay in step.
    const std::string& caption = controls_.text("PanelLR");
    if (caption == "On Left Image") {
        controls_.setText("PanelLR", "On Right Image");
        state_.FlagLeft = false;
    } else if (caption == "On Right Image") {
        controls_.setText("PanelLR", "On Left Image");
        state_.FlagLeft = true;
    }
}

void SolarImageProcessorForm::EditValueExit(std::string_view editName) {
    LimitEditValue(editName);
}

void SolarImageProcessorForm::LimitEditValue(std::string_view editName) {
    constexpr std::int32_t kLimit = 1000;
    // Text that is not an integer counts as 0, which is within the limits, so it stays as typed.
    // 1500 becomes "1000" and -1001 becomes "-1000", while 1000 itself is left alone.
    const std::int32_t value = parseEditInteger(controls_.text(editName)).value_or(0);
    if (value < -kLimit) {
        controls_.setText(editName, std::to_string(-kLimit));
    } else if (value > kLimit) {
        controls_.setText(editName, std::to_string(kLimit));
    }
}

void SolarImageProcessorForm::PanelClearRightToBlackClick() {
    // Fills the bitmap in place, so the right image keeps its size.
    state_.ImageLow.fill(kOpaqueBlack);
    host_.repaint(View::Right);
}

void SolarImageProcessorForm::PanelCopyHLClick() {
    // Only ImageLow is replaced; LowLayerBitmap and its backups keep what they held.
    setImage(View::Right, state_.ImageHigh);
}

std::filesystem::path SolarImageProcessorForm::assetPath(const std::string& fileName) const {
    return folders_.asset(fileName);
}

void SolarImageProcessorForm::appendToCaption(std::string_view note) {
    // Notes accumulate, since each one is added to the caption as it stands.
    controls_.setWindowCaption(controls_.windowCaption() + std::string(note));
}

void SolarImageProcessorForm::setImage(View view, const Bitmap32& image) {
    (view == View::Left ? state_.ImageHigh : state_.ImageLow) = image;
    // Repainting comes after the assignment so that the host finds the new picture.
    host_.repaint(view);
}

}  // namespace pyrelume
