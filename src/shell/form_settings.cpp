#include "colour/save_result.h"
#include "shell/solar_image_processor_form.h"
#include "shell/window_items.h"

// What the window keeps between runs, and where its results go.

namespace pyrelume {
namespace {

constexpr const char* kControlsSection = "Controls";
constexpr const char* kSettingsSection = "Settings";
// The controls whose values a load stores and the next start restores, in file order.
constexpr const char* kStoredControls[] = {
    "CameraBit",        "BG",         "RadioGroup1", "RadioGroupPalettes", "RadioGroupSavings",
    "CheckBoxGaussian", "EditSuffix", "EditKmPix"};

// What no stored file holds, so that a key never written is told from one written empty.
constexpr const char* kAbsent = "\x01";

}  // namespace

std::string SolarImageProcessorForm::readLastDir() const {
    return settings_.readString(kSettingsSection, "LastDir",
                                std::filesystem::current_path().string());
}

void SolarImageProcessorForm::UpdateDefaultDirLabel() {
    controls_.setText("PanelDefaultDir", "Default Directory: " + readLastDir());
}

void SolarImageProcessorForm::readControlSettings() {
    // Stored when it is ticked or unticked, not by a load.
    controls_.setChecked("CheckBoxSeamless",
                         settings_.readBool(kControlsSection, "CheckBoxSeamless",
                                            controls_.checked("CheckBoxSeamless")));
    for (const char* name : kStoredControls) {
        switch (controls_.design(name).kind) {
            case ControlKind::Edit:
                controls_.setText(
                    name, settings_.readString(kControlsSection, name, controls_.text(name)));
                break;
            case ControlKind::RadioGroup: {
                const int items = static_cast<int>(controls_.design(name).items.size());
                const int index =
                    settings_.readInteger(kControlsSection, name, controls_.itemIndex(name));
                controls_.setItemIndex(name, std::clamp(index, -1, items - 1));
                break;
            }
            default:
                controls_.setChecked(
                    name, settings_.readBool(kControlsSection, name, controls_.checked(name)));
        }
    }
    readSharpenSettings(settings_, controls_);
    readNorthUpSettings();
}

void SolarImageProcessorForm::readStoredControls(
    const SettingsFile& settings, Controls& controls,
    std::span<const SettingDeclaration* const> stored) {
    for (const SettingDeclaration* setting : stored) {
        const std::string& name = setting->storedKey;
        const std::string text = settings.readString(setting->storedSection, name, kAbsent);
        if (text == kAbsent) {
            continue;
        }
        if (controls.design(name).kind == ControlKind::CheckBox) {
            controls.setChecked(name, settings.readBool(setting->storedSection, name, false));
        } else {
            controls.setText(name, text);
        }
    }
}

// Until a person changes the control the file gets no key for it, so that it stays as it was
// for everyone who never uses the control.
void SolarImageProcessorForm::storeControlsOnceChanged(
    SettingsFile& settings, const Controls& controls,
    std::span<const SettingDeclaration* const> stored) {
    for (const SettingDeclaration* setting : stored) {
        const std::string& name = setting->storedKey;
        const ControlDesign& design = controls.design(name);
        const bool checkBox = design.kind == ControlKind::CheckBox;
        const std::string value =
            checkBox ? (controls.checked(name) ? "1" : "0") : controls.text(name);
        const std::string atStart = checkBox ? (design.checked ? "1" : "0") : design.caption;
        if (value != atStart ||
            settings.readString(setting->storedSection, name, kAbsent) != kAbsent) {
            settings.writeString(setting->storedSection, name, value);
        }
    }
}

void SolarImageProcessorForm::storeLoadSettings(const std::string& folder) {
    settings_.writeString(kSettingsSection, "LastDir", folder);
    for (const char* name : kStoredControls) {
        switch (controls_.design(name).kind) {
            case ControlKind::Edit:
                settings_.writeString(kControlsSection, name, controls_.text(name));
                break;
            case ControlKind::RadioGroup:
                settings_.writeInteger(kControlsSection, name, controls_.itemIndex(name));
                break;
            default:
                settings_.writeBool(kControlsSection, name, controls_.checked(name));
        }
    }
    storeSharpenSettings();
    storeNorthUpSettings();
}

void SolarImageProcessorForm::SaveImageFileName(const Bitmap32& image,
                                                const std::string& loadedImagePath,
                                                const std::string& baseName) {
    saveJob(image, loadedImagePath, baseName)();
}

std::function<void()> SolarImageProcessorForm::saveJob(const Bitmap32& image,
                                                       const std::string& loadedImagePath,
                                                       const std::string& baseName) {
    state_.SFX = controls_.text("EditSuffix");
    // The copy of the image shares its pixels.
    return [image, loadedImagePath, baseName, suffix = state_.SFX,
            format = saveFormatOfItem(controls_.itemIndex("RadioGroupSavings")),
            folder = resultFolder_] {
        saveResult(image, loadedImagePath, baseName, suffix, format, folder);
    };
}

void SolarImageProcessorForm::ButtonJustSaveClick() {
    if (!saveNorthUp(state_.ImageLow, nullptr, "UserSaveVersion")) {
        SaveImageFileName(state_.ImageLow, state_.LoadedImagePath, "UserSaveVersion");
    }
    host_.repaint(View::Right);
}

void SolarImageProcessorForm::PanelOpenSaveClick() {
    const std::string root = resultFolderIn(readLastDir()).string();
    if (const auto folder =
            host_.chooseFolder({.root = root, .instruction = "Select a directory"})) {
        host_.openFolder(*folder);
    }
}

}  // namespace pyrelume
