#include "pipeline/setting_declarations.h"

#include "sharpen/sharpen_text.h"

namespace pyrelume::settings {

const SettingDeclaration kCameraDepth{"--camera-bit",   "CameraBit",     "14",       {},
                                      "camera dynamic", "8|10|12|14|16", "Controls", "14"};
const SettingDeclaration kBackground{
    "--bg",   "BG",       "5", {}, "background level subtracted from the prominences",
    "0..255", "Controls", "5"};
const SettingDeclaration kIntensity{"--intensity",
                                    "RadioGroup1",
                                    "bright",
                                    {"standard", "bright", "extreme", "none"},
                                    "brightness of the prominences",
                                    "",
                                    "Controls",
                                    "1"};
const SettingDeclaration kDenoise{
    "--denoise", "CheckBoxGaussian", "true", {}, "3 x 3 Gaussian denoise of the prominences",
    "",          "Controls",         "1"};
const SettingDeclaration kBlend{
    "--blend", "", "true", {}, "soften the seam around the inserted disk (default: blend)", ""};
const SettingDeclaration kComposite{
    "--composite",
    "",
    "paste",
    {"paste", "seamless"},
    "paste the disk (and blend its seam), or join it to the prominences without a seam, from "
    "the source at full depth",
    ""};
const SettingDeclaration kFeather{"--feather",
                                  "",
                                  "12",
                                  {},
                                  "how far beyond the limb the seamless composite reaches the "
                                  "prominences' full gain, pixels (default 12)",
                                  "PX"};
const SettingDeclaration kLimbOffset{"--limb-offset",
                                     "",
                                     "0",
                                     {},
                                     "move the limb the seamless transition follows outward (> 0) "
                                     "or inward, pixels (default 0)",
                                     "PX"};
const SettingDeclaration kPalette{"--palette",
                                  "RadioGroupPalettes",
                                  "Bright",
                                  {"Bright", "Dark", "InvBG", "User1", "User2", "User3"},
                                  "the palette strip to colour with",
                                  "",
                                  "Controls",
                                  "0"};
const SettingDeclaration kSaveAs{"--format",
                                 "RadioGroupSavings",
                                 "jpg",
                                 {"jpg+png", "jpg", "png", "bmp"},
                                 "the kind of result files; tif at --depth 16 only",
                                 "",
                                 "Controls",
                                 "1"};
const SettingDeclaration kLucyRichardson{
    "--lr",
    "EditSharpenLR",
    "",
    {},
    "sharpen each frame first: Richardson-Lucy deconvolution with a Gaussian of SIGMA pixels "
    "(0 < SIGMA <= 20), ITERATIONS times (1..500) or, given SIGMA alone, as many times as the "
    "frame's noise allows (at most " +
        std::to_string(kLargestAutomaticIterations) + ", shown on the frame's line)",
    "SIGMA[:ITERATIONS]",
    "Sharpen",
    "2:50"};
const SettingDeclaration kUnsharpMasks{
    "--unsharp",
    "EditSharpenUnsharp",
    "",
    {},
    "sharpen each frame first with an unsharp mask (AMOUNT >= 0), weakened where the picture is "
    "fainter than THRESHOLD (0..1 of full scale); may be given again",
    "SIGMA:AMOUNT[:THRESHOLD]",
    "Sharpen",
    ""};
const SettingDeclaration kSharpen{"--no-sharpen",
                                  "CheckBoxSharpen",
                                  "false",
                                  {},
                                  "do not sharpen, whatever the window stored",
                                  "",
                                  "Sharpen",
                                  "0"};

std::vector<const SettingDeclaration*> storedSettings() {
    return {&kCameraDepth, &kBackground,     &kIntensity,    &kDenoise, &kPalette,
            &kSaveAs,      &kLucyRichardson, &kUnsharpMasks, &kSharpen};
}

}  // namespace pyrelume::settings
