#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "image/bitmap32.h"
#include "image/point.h"
#include "shell/controls.h"
#include "shell/host.h"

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

// The main window: its state and one handler per command. It talks to the
// desktop only through the controls model and the Host.
class SolarImageProcessorForm {
public:
    // homeDir is the folder of the executable: settings, palette strips and
    // planet pictures live there.
    SolarImageProcessorForm(Controls& controls, Host& host, std::filesystem::path homeDir);
    ~SolarImageProcessorForm();
    SolarImageProcessorForm(const SolarImageProcessorForm&) = delete;
    SolarImageProcessorForm& operator=(const SolarImageProcessorForm&) = delete;

    const WindowState& state() const { return state_; }
    Controls& controls() { return controls_; }

    // A click on the control `name`; false when it has no click handler.
    bool click(std::string_view name);
    // The control `name` lost the focus; false when it has no lose-focus handler.
    bool leave(std::string_view name);

    void ButtonLoadSplitClick();
    void ButtonRestartClick();
    void LoadSecondImageAsLow();

private:
    enum class SourceFormat { Tiff, Png };

    void FormCreate();
    void FormDestroy();

    void LoadTIFFImageAsTwoLayers(const std::string& fileName);
    void LoadImageAsTwoLayers(const std::string& fileName);
    void loadAsTwoLayers(const std::string& fileName, SourceFormat format);
    void DecalageFFFF();
    void SetupImages(int width, int height);

    // Seams for the settings file and the saving of results, which come later.
    std::string readLastDir() const;
    void storeLoadSettings(const std::string& folder);
    void SaveImageFileName(const Bitmap32& image, const std::string& loadedImagePath,
                           const std::string& baseName);

    void appendToCaption(std::string_view note);
    void setImage(View view, const Bitmap32& image);

    Controls& controls_;
    Host& host_;
    std::filesystem::path homeDir_;
    WindowState state_;
};

}  // namespace pyrelume
