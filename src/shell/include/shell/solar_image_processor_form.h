#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disk/circle_fit.h"
#include "image/bitmap32.h"
#include "image/point.h"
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

    std::string SFX;
    std::string SIPFBKP;
    std::int32_t BGVal = 0;
    std::string LoadedImagePath;
    bool FlagLeft = true;
    bool FlagRight = false;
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
    Controls& controls() { return controls_; }

    // Where results are written instead of the folder "processed" beside the source: a batch
    // gathers one frame's results aside and shows them together once the frame succeeded.
    void setResultFolder(std::filesystem::path folder) { resultFolder_ = std::move(folder); }

    // A click on the control `name`; false when it has no click handler.
    bool click(std::string_view name);
    // The control `name` lost the focus; false when it has no lose-focus handler.
    bool leave(std::string_view name);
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
    // FITS files are split as TIFF files are: their samples map the same way.
    enum class SourceFormat { Tiff, Png, Fits };

    void FormCreate();
    void FormDestroy();

    void LoadTIFFImageAsTwoLayers(const std::string& fileName);
    void LoadImageAsTwoLayers(const std::string& fileName);
    void loadAsTwoLayers(const std::string& fileName, SourceFormat format);
    static Bitmap32 decodeSource(const std::string& fileName, SourceFormat format);
    // Sharpening before the split (form_sharpen.cpp). The settings of the sharpening
    // controls, nothing active when they are off. Throws SharpenValueError, which the load
    // reports before it reads the file, when they cannot be used.
    SharpenSettings readSharpening() const;
    // decodeSource, unchanged when nothing is to be sharpened; otherwise the file decoded at
    // full depth, sharpened, and reduced to 8 bits as decodeSource would have.
    static Bitmap32 decodeSharpened(const std::string& fileName, SourceFormat format,
                                    const SharpenSettings& settings);
    void readSharpenSettings();
    void storeSharpenSettings();
    // The right image of a load, worked out while the left one is being saved.
    struct RightAhead {
        Bitmap32 recombined;
        Bitmap32 denoised;  // empty when the denoise is off
    };
    std::optional<RightAhead> recombineAhead() const;
    void DecalageFFFF(std::optional<RightAhead> ahead = std::nullopt);
    void UpdateGradient();
    void LimitEditValue(std::string_view editName);
    void SetupImages(int width, int height);
    void lockIntakeControls();

    Point GetImageCoordinates(int x, int y) const { return {x, y}; }
    void CalculateCircle();
    void recordCircle(const CircleFit& fit);
    void DrawCircleOnCanvas();
    void ButtonBlend1Click();
    void ApplyMovement(std::int32_t deltaX, std::int32_t deltaY);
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
    std::filesystem::path resultFolder_;  // empty: "processed" beside the source
};

}  // namespace pyrelume
