#include "colour/save_result.h"
#include "pipeline/setting_declarations.h"
#include "shell/solar_image_processor_form.h"
#include "shell/window_items.h"

// What the window keeps between runs, and where its results go.

namespace pyrelume {
namespace {

constexpr const char* kControlsSection = "Controls";
constexpr const char* kSettingsSection = "Settings";
// The window's own values a load stores and the start restores, after the settings it stores:
// the results' suffix and the scale.
constexpr const char* kWindowOwnControls[] = {"EditSuffix", "EditKmPix"};

// What no stored file holds, so that a key never written is told from one written empty.
constexpr const char* kAbsent = "\x01";

// A control's value as the settings file keeps it: an item's index, 1 or 0, or the text.
std::string storedFormOf(const Controls& controls, const std::string& name) {
    switch (controls.design(name).kind) {
        case ControlKind::RadioGroup:
            return std::to_string(controls.itemIndex(name));
        case ControlKind::CheckBox:
            return controls.checked(name) ? "1" : "0";
        default:
            return controls.text(name);
    }
}

// Sets the control from the file where the file holds its key.
void readControl(const SettingsFile& settings, Controls& controls, const std::string& section,
                 const std::string& name) {
    switch (controls.design(name).kind) {
        case ControlKind::Edit:
            controls.setText(name, settings.readString(section, name, controls.text(name)));
            break;
        case ControlKind::RadioGroup: {
            const int items = static_cast<int>(controls.design(name).items.size());
            const int index = settings.readInteger(section, name, controls.itemIndex(name));
            controls.setItemIndex(name, std::clamp(index, -1, items - 1));
            break;
        }
        default:
            controls.setChecked(name, settings.readBool(section, name, controls.checked(name)));
    }
}

}  // namespace

std::string SolarImageProcessorForm::readLastDir() const {
    return settings_.readString(kSettingsSection, "LastDir",
                                std::filesystem::current_path().string());
}

void SolarImageProcessorForm::UpdateDefaultDirLabel() {
    controls_.setText("PanelDefaultDir", "Default Directory: " + readLastDir());
}

void SolarImageProcessorForm::readControlSettings() {
    for (const ControlDesign& control : mainWindowControls()) {
        if (const Setting* setting = settingStoredAs(control.name)) {
            readControl(settings_, controls_, setting->storedSection, control.name);
        }
    }
    for (const char* name : kWindowOwnControls) {
        readControl(settings_, controls_, kControlsSection, name);
    }
}

// Until a person changes the control the file gets no key for it, so that it stays as it was
// for everyone who never uses the control.
void SolarImageProcessorForm::storeControlsOnceChanged(
    const std::function<bool(const ControlDesign&)>& wanted) {
    for (const ControlDesign& design : mainWindowControls()) {
        const Setting* setting = settingStoredAs(design.name);
        if (setting == nullptr || setting->window != WindowStore::OnceChanged || !wanted(design)) {
            continue;
        }
        const std::string value = storedFormOf(controls_, design.name);
        const std::string atStart =
            design.kind == ControlKind::CheckBox ? (design.checked ? "1" : "0") : design.caption;
        if (value != atStart ||
            settings_.readString(setting->storedSection, design.name, kAbsent) != kAbsent) {
            settings_.writeString(setting->storedSection, design.name, value);
        }
    }
}

void SolarImageProcessorForm::storeLoadSettings(const std::string& folder) {
    settings_.writeString(kSettingsSection, "LastDir", folder);
    // In the order of the window's controls, as the file has always had them.
    for (const ControlDesign& control : mainWindowControls()) {
        if (const Setting* setting = settingStoredAs(control.name);
            setting != nullptr && setting->window == WindowStore::ByLoad) {
            settings_.writeString(setting->storedSection, control.name,
                                  storedFormOf(controls_, control.name));
        }
    }
    for (const char* name : kWindowOwnControls) {
        settings_.writeString(kControlsSection, name, storedFormOf(controls_, name));
    }
    storeControlsOnceChanged([](const ControlDesign&) { return true; });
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
