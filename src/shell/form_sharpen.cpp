#include "sharpen/sharpen_text.h"
#include "shell/solar_image_processor_form.h"

// Sharpening the source at load, before the split: its controls and their place in the
// settings file.

namespace pyrelume {
namespace {

constexpr const char* kSharpenSection = "Sharpen";
constexpr const char* kSharpenControls[] = {"CheckBoxSharpen", "EditSharpenLR",
                                            "EditSharpenUnsharp"};
// What no stored file holds, so that a key never written is told from one written empty.
constexpr const char* kAbsent = "\x01";

}  // namespace

SharpenSettings SolarImageProcessorForm::readSharpening() const {
    SharpenSettings settings;
    if (!controls_.checked("CheckBoxSharpen")) {
        return settings;
    }
    try {
        const std::string lucyRichardson = controls_.text("EditSharpenLR");
        if (!lucyRichardson.empty()) {
            settings.lucyRichardson = parseLucyRichardson(lucyRichardson);
        }
        settings.unsharpMasks = parseUnsharpMasks(controls_.text("EditSharpenUnsharp"));
    } catch (const SharpenValueError& error) {
        throw SharpenValueError(std::string("Invalid sharpening: ") + error.what());
    }
    return settings;
}

void SolarImageProcessorForm::readSharpenSettings(const SettingsFile& settings,
                                                  Controls& controls) {
    for (const char* name : kSharpenControls) {
        const std::string stored = settings.readString(kSharpenSection, name, kAbsent);
        if (stored == kAbsent) {
            continue;
        }
        if (controls.design(name).kind == ControlKind::CheckBox) {
            controls.setChecked(name, settings.readBool(kSharpenSection, name, false));
        } else {
            controls.setText(name, stored);
        }
    }
}

// Until a person changes them the file gets none of these keys, so that it stays as it
// was for everyone who never sharpens.
void SolarImageProcessorForm::storeSharpenSettings() {
    for (const char* name : kSharpenControls) {
        const ControlDesign& design = controls_.design(name);
        const bool checkBox = design.kind == ControlKind::CheckBox;
        const std::string value =
            checkBox ? (controls_.checked(name) ? "1" : "0") : controls_.text(name);
        const std::string atStart = checkBox ? (design.checked ? "1" : "0") : design.caption;
        if (value != atStart || settings_.readString(kSharpenSection, name, kAbsent) != kAbsent) {
            settings_.writeString(kSharpenSection, name, value);
        }
    }
}

}  // namespace pyrelume
