#include "pipeline/setting_declarations.h"
#include "sharpen/sharpen_text.h"
#include "shell/solar_image_processor_form.h"

// Sharpening the source at load, before the split: its controls and their place in the
// settings file.

namespace pyrelume {

SharpenSettings SolarImageProcessorForm::readSharpening() const {
    if (!controls_.checked(settingOf("--sharpen").storedKey)) {
        return {};
    }
    RunChoices choices;
    for (const char* option : {"--lr", "--unsharp"}) {
        const Setting& setting = settingOf(option);
        if (const std::string why = setting.take(choices, controls_.text(setting.storedKey));
            !why.empty()) {
            throw SharpenValueError("Invalid sharpening: " + why);
        }
    }
    return choices.frame.intake.sharpening;
}

}  // namespace pyrelume
