#include <algorithm>
#include <array>
#include <optional>

#include "image/png_source.h"
#include "image/source16.h"
#include "sharpen/parallel_rows.h"
#include "sharpen/sharpen_text.h"
#include "shell/solar_image_processor_form.h"

// Sharpening the source at load, before the split: its controls, their place in the
// settings file, and the full-depth decoding it needs.

namespace pyrelume {
namespace {

constexpr const char* kSharpenSection = "Sharpen";
constexpr const char* kSharpenControls[] = {"CheckBoxSharpen", "EditSharpenLR",
                                            "EditSharpenUnsharp"};
// What no stored file holds, so that a key never written is told from one written empty.
constexpr const char* kAbsent = "\x01";

// The 8-bit picture the format's own decoder makes of a 16-bit sample: a TIFF (and a FITS,
// which maps as a TIFF) scales it down, a PNG takes its high byte through the table of the
// file's gamma.
std::uint8_t eightBitsOf(std::uint16_t sample, const std::array<std::uint8_t, 256>* pngTable) {
    return pngTable != nullptr ? (*pngTable)[sample >> 8]
                               : static_cast<std::uint8_t>(sample * 255u / 65535u);
}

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

Bitmap32 SolarImageProcessorForm::decodeSharpened(const std::string& fileName, SourceFormat format,
                                                  const SharpenSettings& settings) {
    if (!settings.active()) {
        return decodeSource(fileName, format);
    }
    Image16 sharpened = sharpenImage(decodeSource16(fileName), settings, defaultJobs());
    const std::optional<std::array<std::uint8_t, 256>> table =
        format == SourceFormat::Png ? std::optional(pngGammaTable(pngGama(fileName)))
                                    : std::nullopt;
    const std::array<std::uint8_t, 256>* pngTable = table ? &*table : nullptr;
    const int width = sharpened.width();
    Bitmap32 picture;
    if (sharpened.channels() == 1) {
        picture = Bitmap32::gray(width, sharpened.height(), 255);
        for (int y = 0; y < sharpened.height(); ++y) {
            std::transform(sharpened.row(y), sharpened.row(y) + width, picture.grayRow(y),
                           [pngTable](std::uint16_t v) { return eightBitsOf(v, pngTable); });
        }
    } else {
        picture = Bitmap32(width, sharpened.height());
        const std::span<const std::uint16_t> samples = sharpened.samples();
        std::span<Color32> pixels = picture.pixels();
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const std::uint16_t* pixel = &samples[i * 3];
            pixels[i] = color32(255, eightBitsOf(pixel[0], pngTable),
                                eightBitsOf(pixel[1], pngTable), eightBitsOf(pixel[2], pngTable));
        }
    }
    state_.SharpenedSource = std::move(sharpened);
    return picture;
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
