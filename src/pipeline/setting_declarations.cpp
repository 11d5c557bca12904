#include "pipeline/setting_declarations.h"

#include "sharpen/sharpen_text.h"

namespace pyrelume::settings {

const SettingDeclaration kCameraDepth{.option = "--camera-bit",
                                      .storedKey = "CameraBit",
                                      .defaultValue = "14",
                                      .help = "camera dynamic",
                                      .typeName = "8|10|12|14|16",
                                      .windowDefault = "14",
                                      .numbers = {8, 10, 12, 14, 16}};
const SettingDeclaration kBackground{.option = "--bg",
                                     .storedKey = "BG",
                                     .defaultValue = "5",
                                     .help = "background level subtracted from the prominences",
                                     .typeName = "0..255",
                                     .windowDefault = "5",
                                     .range = NumberRange{0, 255, true}};
const SettingDeclaration kIntensity{.option = "--intensity",
                                    .storedKey = "RadioGroup1",
                                    .defaultValue = "bright",
                                    .words = {"standard", "bright", "extreme", "none"},
                                    .help = "brightness of the prominences",
                                    .windowDefault = "1"};
const SettingDeclaration kDenoise{.option = "--denoise",
                                  .storedKey = "CheckBoxGaussian",
                                  .defaultValue = "true",
                                  .help = "3 x 3 Gaussian denoise of the prominences",
                                  .windowDefault = "1"};
const SettingDeclaration kBlend{
    .option = "--blend",
    .defaultValue = "true",
    .help = "soften the seam around the inserted disk (default: blend)"};
const SettingDeclaration kComposite{
    .option = "--composite",
    .storedKey = "CheckBoxSeamless",
    .defaultValue = "paste",
    .words = {"paste", "seamless"},
    .help =
        "paste the disk (and blend its seam), or join it to the prominences without a seam, "
        "from the source at full depth",
    .windowDefault = "0"};
const SettingDeclaration kFeather{.option = "--feather",
                                  .defaultValue = "12",
                                  .help =
                                      "how far beyond the limb the seamless composite reaches "
                                      "the prominences' full gain, 0 to 500 pixels (default 12)",
                                  .typeName = "PX",
                                  .range = NumberRange{0, 500}};
const SettingDeclaration kLimbOffset{.option = "--limb-offset",
                                     .defaultValue = "0",
                                     .help =
                                         "move the limb the seamless transition follows "
                                         "outward (> 0) or inward, -200 to 200 pixels "
                                         "(default 0)",
                                     .typeName = "PX",
                                     .range = NumberRange{-200, 200}};
const SettingDeclaration kPalette{.option = "--palette",
                                  .storedKey = "RadioGroupPalettes",
                                  .defaultValue = "Bright",
                                  .words = {"Bright", "Dark", "InvBG", "User1", "User2", "User3"},
                                  .help = "the palette strip to colour with",
                                  .windowDefault = "0"};
const SettingDeclaration kSaveAs{.option = "--format",
                                 .storedKey = "RadioGroupSavings",
                                 .defaultValue = "jpg",
                                 .words = {"jpg+png", "jpg", "png", "bmp"},
                                 .help =
                                     "the kind of result files; tif at --depth 16 only, fits "
                                     "at --depth 16 or 32",
                                 .windowDefault = "1"};
const SettingDeclaration kLucyRichardson{
    .option = "--lr",
    .storedKey = "EditSharpenLR",
    .help =
        "sharpen each frame first: Richardson-Lucy deconvolution with a Gaussian of SIGMA "
        "pixels (0 < SIGMA <= 20), ITERATIONS times (1..500) or, given SIGMA alone, as many "
        "times as the frame's noise allows (at most " +
        std::to_string(kLargestAutomaticIterations) + ", shown on the frame's line)",
    .typeName = "SIGMA[:ITERATIONS]",
    .storedSection = "Sharpen",
    .windowDefault = "2:50"};
const SettingDeclaration kUnsharpMasks{
    .option = "--unsharp",
    .storedKey = "EditSharpenUnsharp",
    .help =
        "sharpen each frame first with an unsharp mask (AMOUNT >= 0), weakened where the "
        "picture is fainter than THRESHOLD (0..1 of full scale); may be given again",
    .typeName = "SIGMA:AMOUNT[:THRESHOLD]",
    .storedSection = "Sharpen"};
const SettingDeclaration kSharpen{.option = "--no-sharpen",
                                  .storedKey = "CheckBoxSharpen",
                                  .defaultValue = "false",
                                  .help = "do not sharpen, whatever the window stored",
                                  .storedSection = "Sharpen",
                                  .windowDefault = "0"};

const SettingDeclaration kCaptureTime{
    .option = "--time",
    .help =
        "when the frames were taken, for those whose FITS header, name and TIFF DateTime "
        "tell nothing: YYYY-MM-DDThh:mm[:ss], local unless it ends in Z or an offset",
    .typeName = "TIME"};
const SettingDeclaration kUtcOffset{
    .option = "--utc-offset",
    .storedKey = "EditUtcOffset",
    .defaultValue = "0",
    .help =
        "hours the capture computer's clock was ahead of UTC, for times that name no zone "
        "(+2 for CEST, -5 for EST; default: the window's, else 0)",
    .typeName = "HOURS",
    .windowDefault = "0",
    .range = NumberRange{-14, 14}};
const SettingDeclaration kTimeFromModified{
    .option = "--time-from-mtime",
    .defaultValue = "false",
    .help =
        "take a frame's modification time when nothing else tells when it was taken "
        "(copying a file often renews it)"};

const SettingDeclaration kNorthUp{
    .option = "--north-up",
    .storedKey = "CheckBoxNorthUp",
    .defaultValue = "false",
    .help =
        "turn each composite and colouring about its disk's centre so that solar north is up, "
        "from the frame's capture time and --camera-angle; a frame that tells no time is "
        "not composed. With camera angle 0 the camera's up is celestial north and the picture "
        "is not mirrored (east to the left); solar north then lies P degrees "
        "counter-clockwise from the top",
    .windowDefault = "0"};
const SettingDeclaration kCameraAngle{
    .option = "--camera-angle",
    .storedKey = "EditCameraAngle",
    .defaultValue = "0",
    .help =
        "the angle from celestial north to the camera's up, towards east, in degrees "
        "(default: the window's, else 0)",
    .typeName = "DEG",
    .windowDefault = "0",
    .range = NumberRange{-360, 360}};
const SettingDeclaration kFlip{.option = "--flip",
                               .storedKey = "EditFlip",
                               .defaultValue = "none",
                               .words = {"none", "h", "v", "hv"},
                               .help =
                                   "mirror each result left-right (h), top-bottom (v) or both "
                                   "before turning it, for diagonals and mirrors",
                               .windowDefault = "none"};
const SettingDeclaration kCrop{
    .option = "--crop",
    .defaultValue = "1.3",
    .help =
        "a square of 2 x RADII disk radii around the disk's centre, the sky beyond the frame's "
        "edge filled with its level (1.05 to 10; --north-up and --flip crop at 1.3 when it is "
        "left out)",
    .typeName = "RADII",
    .range = NumberRange{1.05, 10}};
const SettingDeclaration kSize{
    .option = "--size",
    .help =
        "the crop's side in pixels after resampling, so every frame's disk has the same "
        "radius, PX / (2 x RADII) (64 to 16384; default: the crop at the frame's own scale)",
    .typeName = "PX",
    .range = NumberRange{64, 16384, true}};

const SettingDeclaration kAnnotate{
    .option = "--annotate",
    .storedKey = "CheckBoxAnnotate",
    .defaultValue = "false",
    .help =
        "draw the capture time (UTC), arrows to solar north and east and a scale bar in km "
        "beside the disk of each composite and colouring, never over the disk; a frame that "
        "tells no time is left as it is",
    .windowDefault = "0"};
const SettingDeclaration kAnimate{
    .option = "--animate",
    .help =
        "make the frames, in the order they were taken (by name when one tells no time), into "
        "a movie: .mp4 (H.264), .webm (VP9) or .gif (the palette strip's colours); a table of "
        "each frame's time, disk, turn and shift goes beside it as .csv. Full-disk frames are "
        "cropped alike (--crop 1.3, --size 1024 when left out)",
    .typeName = "MOVIE"};
const SettingDeclaration kFps{.option = "--fps",
                              .defaultValue = "10",
                              .help = "the movie's frames a second (default 10)",
                              .typeName = "N",
                              .range = NumberRange{0.1, 120}};
const SettingDeclaration kQuality{
    .option = "--quality",
    .help =
        "the movie encoder's constant rate factor, lower keeps more and is larger (H.264 1-51, "
        "default 22; VP9 1-63, default 32); a GIF loses nothing and takes none",
    .typeName = "CRF",
    .range = NumberRange{0, 63, true}};
const SettingDeclaration kBounce{
    .option = "--bounce", .defaultValue = "false", .help = "play the movie forward then back"};
const SettingDeclaration kAlign{
    .option = "--align",
    .defaultValue = "disk",
    .words = {"disk", "image"},
    .help =
        "place the movie's frames on the fitted disk (full-disk frames), or on the picture "
        "itself against the first frame, to a tenth of a pixel (close-ups showing an arc of "
        "the limb, whose circle is then fitted to the arc; a frame without a limb keeps its "
        "other results)"};
// Stored in [Controls] by hand: the window has no control for them.
const SettingDeclaration kInstrument{
    .option = "--instrument",
    .storedKey = "Instrument",
    .help = "the telescope and camera, told by results that tell their facts (FITS INSTRUME)",
    .typeName = "TEXT"};
const SettingDeclaration kObserver{
    .option = "--observer",
    .storedKey = "Observer",
    .help = "who took the frames, told by results that tell their facts (FITS OBSERVER)",
    .typeName = "TEXT"};
const SettingDeclaration kSite{
    .option = "--site",
    .storedKey = "Site",
    .help = "where the frames were taken, told by results that tell their facts (FITS OBSERVAT)",
    .typeName = "TEXT"};

std::vector<const SettingDeclaration*> storedSettings() {
    return {&kCameraDepth, &kBackground,  &kIntensity,      &kDenoise,      &kComposite,
            &kPalette,     &kSaveAs,      &kLucyRichardson, &kUnsharpMasks, &kSharpen,
            &kNorthUp,     &kCameraAngle, &kFlip,           &kUtcOffset,    &kAnnotate};
}

}  // namespace pyrelume::settings
