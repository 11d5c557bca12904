#include "pipeline/setting_declarations.h"
#include "sharpen/sharpen_text.h"
#include "shell/solar_image_processor_form.h"

// Sharpening the source at load, before the split: its controls and their place in the
// settings file.

namespace pyrelume {
namespace {

const SettingDeclaration* const kSharpenSettings[] = {
    &settings::kSharpen, &settings::kLucyRichardson, &settings::kUnsharpMasks};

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
    readStoredControls(settings, controls, kSharpenSettings);
}

void SolarImageProcessorForm::storeSharpenSettings() {
    storeControlsOnceChanged(settings_, controls_, kSharpenSettings);
}

}  // namespace pyrelume
