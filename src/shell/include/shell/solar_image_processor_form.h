#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "colour/palette.h"
#include "disk/auto_limb.h"
#include "disk/circle_fit.h"
#include "disk/ellipse_fit.h"
#include "disk/seamless.h"
#include "image/bitmap32.h"
#include "image/image16.h"
#include "image/image_format.h"
#include "image/point.h"
#include "image/result_facts.h"
#include "pipeline/capture_steps.h"
#include "pipeline/intake_steps.h"
#include "pipeline/limb_steps.h"
#include "pipeline/orientation_steps.h"
#include "pipeline/setting_declarations.h"
#include "sharpen/sharpen.h"
#include "shell/controls.h"
#include "shell/host.h"
#include "shell/program_folders.h"
#include "shell/settings_file.h"

namespace pyrelume {

// Everything the main window holds for the life of the process.
struct WindowState {
    Bitmap32 ImageHigh;  // the left image, "Source"
    Bitmap32 ImageLow;   // the right image, "Target"
    Bitmap32 HighLayerBitmap;
    Bitmap32 LowLayerBitmap;
    Bitmap32 HighLayerBitmapBKP;
    Bitmap32 HighLayerBitmapBKPOrig;
    Bitmap32 LowLayerBitmapBKP;
    Bitmap32 LowLayerBitmapBKPOrig;
    Bitmap32 Image321;     // the window's background
    Bitmap32 DebugImage;   // the viewer's picture
    Bitmap32 PlanetImage;  // the planet picture last loaded for pasting

    std::vector<Point> ClickPoints;
    std::int32_t ClickCount = 0;
    Point CircleCenter;
    std::int32_t CircleRadius = 0;
    bool CircleDrawn = false;
    std::int32_t WindowSurface = 0;
    Point DrawCenter;
    std::int32_t DrawRadius = 0;
    CircleFit LimbFit{};  // the fitted circle before rounding, for the seamless composite
    // The last automatic limb fit, for its quality, and the ellipses the frame was made round
    // along, in order: a decode of the source at full depth is rounded the same way.
    std::optional<AutoLimbFit> AutoLimb;
    std::vector<EllipseFit> RoundingSteps;
    // The right image at full depth: the last seamless composite, or with full-depth results
    // any composite, and its colourings. The left image at full depth once a full-depth
    // colouring asked for it.
    Image16 Composite16;
    Image16 Source16;
    // The source at full depth as the load sharpened it, kept only while sharpening is on, so
    // that work at full depth starts from the picture the views show without sharpening again.
    Image16 SharpenedSource;

    std::string SFX;
    std::string SIPFBKP;
    std::int32_t BGVal = 0;
    std::string LoadedImagePath;
    bool FlagLeft = true;  // the work target is the left image; else the right one
    bool FlagRight() const { return !FlagLeft; }
    bool FlagStretch = false;
    double KmPix = 0.0;
};

enum class MouseButton { Left, Right, Middle };

// The main window: its state and one handler per command. It talks to the
// desktop only through the controls model and the Host.
class SolarImageProcessorForm {
public:
    // folders place the settings file, palette strips and planet pictures. A headless job
    // may keep its settings elsewhere.
    SolarImageProcessorForm(Controls& controls, Host& host, ProgramFolders folders,
                            std::filesystem::path settingsPath = {});
    ~SolarImageProcessorForm();
    SolarImageProcessorForm(const SolarImageProcessorForm&) = delete;
    SolarImageProcessorForm& operator=(const SolarImageProcessorForm&) = delete;

    const WindowState& state() const { return state_; }
    // The window's background, drawn the first time it is asked for: a session without a
    // window never needs its 5 MB.
    const Bitmap32& background();
    Controls& controls() { return controls_; }

    // Where results are written instead of the folder "processed" beside the source: a batch
    // gathers one frame's results aside and shows them together once the frame succeeded.
    void setResultFolder(std::filesystem::path folder) { resultFolder_ = std::move(folder); }

    // A click on the control `name`; false when it has no click handler.
    bool click(std::string_view name);
    // The control `name` lost the focus; false when it has no lose-focus handler.
    bool leave(std::string_view name);
    // The check box `name` was ticked or unticked; false when it has no handler.
    bool toggled(std::string_view name);
    // A mouse-down at pixel (x, y) of the left or right view.
    void mouseDown(View view, MouseButton button, int x, int y, bool shift);

    void ButtonLoadSplitClick();
    void ButtonRestartClick();
    void LoadSecondImageAsLow();
    void ButtonJustSaveClick();
    void PanelOpenSaveClick();
    void PanelFitClick();
    void PanelLRClick();
    void EditValueExit(std::string_view editName);
    void PanelClearRightToBlackClick();
    void PanelCopyHLClick();
    void LoadProminenceImageAsLow();

    void ImageHighMouseDown(MouseButton button, int x, int y);
    void ButtonCopyHighToLowClick();
    void ButtonMoveClick();
    void ButtonCopyUndoClick();
    void ImageLowMouseDown(MouseButton button, int x, int y, bool shift);
    // Finds the limb without clicks and records the circle as three clicks would.
    void PanelAutoLimbClick();
    // Stretches every image along the limb's ellipse so the disk is round, then fits it again.
    void PanelRoundDiskClick();
    // Writes the Finish dialog's curves as curve files into the loaded picture's result folder
    // ("disk.curve", "prominences.curve"), for compose's --disk-curve @FILE and the like.
    void PanelSaveCurvesClick();
    // How the seamless composite joins disk and prominences (the window keeps the defaults).
    void setSeamlessOptions(const SeamlessOptions& options) { seamlessOptions_ = options; }
    // Writes the results of the disk and colouring commands at full depth, 16 bits a sample,
    // as PNG or TIFF, in place of the 8-bit views in the "Save as ..." formats; off (nothing)
    // in the window.
    void setFullDepthResults(std::optional<ImageFormat> format) { fullDepthFormat_ = format; }

    void SColorizationClick();
    void TColorizationClick();
    void SNegClzClick();
    void TNegClzClick();
    void ButtonGammaMoinsClick();
    void ButtonGammaplusClick();
    void ButtonStretchClick();
    void TBatchColorizationClick();

    // The settings file's name, beside the executable unless installed.
    static constexpr const char* kSettingsFileName = "pyrelume.ini";

private:
    void FormCreate();
    void FormDestroy();

    // Whether a split ran its course (also to a refusal or an error) or the person stopped
    // the sharpening before it, which leaves the images as they were.
    enum class SplitEnd { Ran, Cancelled };
    SplitEnd LoadTIFFImageAsTwoLayers(const std::string& fileName);
    SplitEnd LoadImageAsTwoLayers(const std::string& fileName);
    // FITS files are split as TIFF files are: their samples map the same way.
    SplitEnd loadAsTwoLayers(const std::string& fileName, ImageFormat format);
    // The decode of the load, sharpened first when the controls ask, with its progress shown
    // and the person free to stop the sharpening.
    StepResult<DecodedFrame> decodeForLoad(const std::string& fileName,
                                           const SharpenSettings& sharpening);
    // Sharpening before the split (form_sharpen.cpp). The settings of the sharpening
    // controls, nothing active when they are off. Throws SharpenValueError, which the load
    // reports before it reads the file, when they cannot be used.
    SharpenSettings readSharpening() const;
    // The right image of a load, worked out while the left one is being saved.
    struct RightAhead {
        Bitmap32 recombined;
        Bitmap32 denoised;  // empty when the denoise is off
    };
    std::optional<RightAhead> recombineAhead() const;
    void DecalageFFFF(std::optional<RightAhead> ahead = std::nullopt);
    void LimitEditValue(std::string_view editName);
    void SetupImages(int width, int height);
    void lockIntakeControls();

    // The left image as the limb is looked for on it: without marks or circle.
    const Bitmap32& unmarkedLeftImage() const;
    // The limb as fitted, for the composites.
    FittedLimb fittedLimb() const;
    void CalculateCircle();
    void recordCircle(const CircleFit& fit);
    void DrawCircleOnCanvas();
    void ButtonBlend1Click();
    void ApplyMovement(std::int32_t deltaX, std::int32_t deltaY);
    // The disk moved by offset joined to a fresh prominence view without a seam, from the
    // source at full depth, each side finished as `finish` says; it becomes the right image and
    // is saved under baseName.
    void insertSeamless(Point offset, const std::string& baseName, const FinishSettings& finish);
    // The composite's finish (form_finish.cpp): the settings of the Finish dialog's controls,
    // read as compose reads its options, or why one cannot be used.
    StepResult<FinishSettings> readFinishing() const;
    // The finish the composite takes and whether it composes seamlessly, or, refused to the
    // person, nothing.
    std::optional<std::pair<FinishSettings, bool>> compositeChoice();
    // Stores the Finish dialog's controls once one changed; false for any other control.
    bool finishSettingChanged(std::string_view name);
    Image16 decodeSourceAtFullDepth() const;
    // The prominence view at full depth as the load made it at 8 bits, or the right image
    // itself where no recombination made it.
    Image16 prominenceViewAtFullDepth(const Image16& source) const;
    // The paste of the insert (offset 0, blended when "Blend!" is ticked) or the move, at
    // full depth, into Composite16.
    void pasteAtFullDepth(Point offset, bool blend);
    // Saves the image of a view under baseName: its full-depth picture when full-depth
    // results are on and there is one.
    void saveViewResult(View view, const Bitmap32& image, const std::string& baseName);
    // With full-depth results on, colours the view's full-depth picture as the colouring
    // commands colour the 8-bit one.
    void colourAtFullDepth(View view, const std::vector<Color32>& palette, bool negative);
    // The full-depth picture of a view that saves write in place of its 8-bit one: with
    // full-depth results on, once there is one.
    const Image16* fullDepthResult(View view) const;
    // A colouring's result `coloured`, made from `grey`, saved as saveViewResult saves.
    void saveColouredResult(View view, const Bitmap32& grey, const Bitmap32& coloured,
                            const std::vector<Color32>& palette, PaletteDirection direction,
                            const std::string& baseName);
    void CheckBoxSeamlessClick();

    // Solar north up (form_north_up.cpp). The turn and crop of the saves, and what they tell.
    struct NorthUpSaving {
        OrientedView view;
        ResultFacts facts;
        std::optional<Annotation> annotation;  // when the results are to be annotated
    };
    bool northUpTicked() const;
    static bool isNorthUpEdit(std::string_view name);
    // How the capture time is found: as compose finds it, local times moved by the UTC offset,
    // never from the file's modification time.
    CaptureTimeSettings captureTimeSettings() const;
    // The loaded picture's capture time and the Sun's angles then, or why there is none.
    void showCaptureTime();
    // Why the saves cannot be turned, when they cannot: no disk, no capture time, a value of
    // the north-up controls that cannot be used.
    StepResult<NorthUpSaving> northUpSaving() const;
    // While North Up is ticked: saves `image` (its full-depth picture when there is one,
    // `colour`ed after the turn when given) turned solar north up and cropped about the disk,
    // or says why it cannot and saves nothing; true then. False while it is unticked.
    bool saveNorthUp(const Bitmap32& image, const Image16* fullDepth, const std::string& baseName,
                     const std::function<Bitmap32(Bitmap32)>& colour = {});
    void northUpSettingChanged(std::string_view name);
    // Writes the controls of the settings stored once changed that `wanted` picks, each once
    // it differs from its start or the file has its key already.
    void storeControlsOnceChanged(const std::function<bool(const ControlDesign&)>& wanted);
    // Both images back from their working backups, stretched again when a stretch is on.
    void restoreWorkingImages(bool rightToo);

    enum class Colouring { Colorize, Negative };
    void colourImage(View view, Colouring colouring);
    void adjustWorkTargetGamma(float gamma);
    Bitmap32& workTarget();
    View workTargetView() const;
    std::filesystem::path assetPath(const std::string& fileName) const;

    std::string readLastDir() const;
    void UpdateDefaultDirLabel();
    void readControlSettings();
    void storeLoadSettings(const std::string& folder);
    void SaveImageFileName(const Bitmap32& image, const std::string& loadedImagePath,
                           const std::string& baseName);
    // The saving SaveImageFileName does, with the settings it reads now, to be run later or
    // on another thread.
    std::function<void()> saveJob(const Bitmap32& image, const std::string& loadedImagePath,
                                  const std::string& baseName);

    void appendToCaption(std::string_view note);
    void setImage(View view, const Bitmap32& image);

    Controls& controls_;
    Host& host_;
    ProgramFolders folders_;
    SettingsFile settings_;
    WindowState state_;
    SeamlessOptions seamlessOptions_;
    std::optional<ImageFormat> fullDepthFormat_;
    std::filesystem::path resultFolder_;  // empty: "processed" beside the source
};

}  // namespace pyrelume
