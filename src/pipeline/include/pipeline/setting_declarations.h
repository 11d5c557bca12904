#pragma once

#include <optional>
#include <string>
#include <vector>

// The settings a person gives the window and the night's commands alike, declared once: the
// command line's option, the key the window stores it under, its default, the words of a
// choice and the help. The command-line options, the checks of stored values and the defaults
// of the typed settings (frame_settings.h) all follow these.

namespace pyrelume {

// The values a number setting takes: those a real frame can need, so that a slip of the finger
// (1e7 pixels of feather) is refused rather than run out of memory.
struct NumberRange {
    double lowest;
    double highest;
    bool whole = false;  // only whole numbers
};

struct SettingDeclaration {
    std::string option = {};        // "--camera-bit"
    std::string storedKey = {};     // the settings file's key in [Controls]; "" when not stored
    std::string defaultValue = {};  // as it would be typed
    std::vector<std::string> words = {};  // a choice's words, by the index the file stores
    std::string help = {};
    std::string typeName = {};  // how the help names the value
    // Where the window stores it: the section of the settings file, and what the window starts
    // with while the file holds no value (its stored form: an item's index, "1" or "0").
    std::string storedSection = "Controls";
    std::string windowDefault = {};
    std::optional<NumberRange> range = {};  // a number's
    std::vector<int> numbers = {};          // a number that takes only these values
};

namespace settings {

extern const SettingDeclaration kCameraDepth;
extern const SettingDeclaration kBackground;
extern const SettingDeclaration kIntensity;
extern const SettingDeclaration kDenoise;
extern const SettingDeclaration kBlend;
extern const SettingDeclaration kComposite;
extern const SettingDeclaration kFeather;
extern const SettingDeclaration kLimbOffset;
extern const SettingDeclaration kPalette;
extern const SettingDeclaration kSaveAs;
extern const SettingDeclaration kLucyRichardson;
extern const SettingDeclaration kUnsharpMasks;
extern const SettingDeclaration kSharpen;
extern const SettingDeclaration kCaptureTime;
extern const SettingDeclaration kUtcOffset;
extern const SettingDeclaration kTimeFromModified;
extern const SettingDeclaration kNorthUp;
extern const SettingDeclaration kCameraAngle;
extern const SettingDeclaration kFlip;
extern const SettingDeclaration kCrop;
extern const SettingDeclaration kSize;
extern const SettingDeclaration kAnnotate;
extern const SettingDeclaration kAnimate;
extern const SettingDeclaration kFps;
extern const SettingDeclaration kQuality;
extern const SettingDeclaration kBounce;
extern const SettingDeclaration kAlign;
extern const SettingDeclaration kInstrument;
extern const SettingDeclaration kObserver;
extern const SettingDeclaration kSite;

// Every declaration with a stored key whose value a control of the window sets, for the checks
// that the window's controls agree.
std::vector<const SettingDeclaration*> storedSettings();

}  // namespace settings
}  // namespace pyrelume
