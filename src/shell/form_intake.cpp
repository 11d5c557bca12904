/*
 * Loads a picture and makes the two working images from it. ButtonLoadSplitClick picks the file
 * and hands it to loadAsTwoLayers, which decodes it, splits it into a high layer for the left view
 * and a low one for the right, and saves the left image. Unless the intensity choice is none,
 * DecalageFFFF then puts the recombined picture on the right. Along the way the backups in state_
 * are filled, on which later undo and restore steps depend, so the order of the assignments
 * matters. LoadProminenceImageAsLow replaces the low layer afterwards with a second file.
 */
#include <algorithm>
#include <cctype>
#include <ctime>
#include <future>
#include <new>
#include <optional>
#include <utility>

#include "image/fits_source.h"
#include "image/image_format.h"
#include "image/png_source.h"
#include "intake/bit_depth.h"
#include "intake/denoise.h"
#include "intake/recombine.h"
#include "intake/split.h"
#include "pipeline/intake_steps.h"
#include "pipeline/number_text.h"
#include "sharpen/parallel_rows.h"
#include "shell/edit_text.h"
#include "shell/solar_image_processor_form.h"
#include "shell/window_items.h"

// The load command: choosing a file, decoding it, the two-layer split and the recombination.

namespace pyrelume {
namespace {

// Labels and patterns alternate between the bars, with semicolons between the patterns of one
// label; a new format needs both parts.
constexpr std::string_view kLoadFilter =
    "PNG Files (*.png)|*.png|TIFF Files (*.tif;*.tiff)|*.tif;*.tiff|"
    "FITS Files (*.fit;*.fits)|*.fit;*.fits|All Files (*.*)|*.*";
constexpr std::string_view kProminenceFilter =
    "PNG Files (*.png)|*.png|FITS Files (*.fit;*.fits)|*.fit;*.fits|All Files (*.*)|*.*";
constexpr std::string_view kThreePointsMessage =
    "Now either colorize Source image first or directly left click on 3 successive points (as "
    "far away from each other, see Pyrelume Internet page), with great care, very precisely on "
    "the Sun limb in left image ! Right click to Undo / Reset green points.";

std::string toLower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct, where std::localtime would share one static
    // buffer between threads.
    localtime_r(&now, &local);
    return local;
}

}  // namespace

void SolarImageProcessorForm::LoadSecondImageAsLow() {
    if (controls_.text("CameraBit") == "8") {
        controls_.setEnabled("LoadProms", true);
    }
}

void SolarImageProcessorForm::ButtonLoadSplitClick() {
    const std::optional<std::string> chosen = host_.chooseFile(
        {.initialDir = readLastDir(), .filter = std::string(kLoadFilter), .filterIndex = 1});
    // With no choice at all the load goes on with the path already in LoadedImagePath; a choice
    // that is present but empty is refused.
    if (chosen) {
        if (chosen->empty()) {
            host_.refuse("No selection!");
            return;
        }
        state_.LoadedImagePath = *chosen;
        storeLoadSettings(std::filesystem::path(*chosen).parent_path().string());
    }
    // Progress notes are appended to the window caption from here on, and this copy is what puts
    // it back afterwards.
    state_.SIPFBKP = controls_.windowCaption();

    // A reference into state_, passed on through the whole load, so LoadedImagePath must not
    // change until this method ends.
    const std::string& fileName = state_.LoadedImagePath;
    const ImageFormat format = frameFormatOf(fileName);
    if (format == ImageFormat::Unknown) {
        host_.refuse("Aborted ... " + toLower(extensionOf(fileName)));
        // Nothing has been decoded yet, so another file may still be loaded.
        controls_.setEnabled("ButtonLoadImage", true);
        return;
    }

    try {
        // Ran also covers a refused camera depth and an empty picture; Cancelled alone skips the
        // steps after the load.
        SplitEnd end = SplitEnd::Ran;
        if (format == ImageFormat::Tiff) {
            appendToCaption("         Preprocessing large TIFF images will take a few seconds!");
            end = LoadTIFFImageAsTwoLayers(fileName);
        } else if (format == ImageFormat::Fits) {
            appendToCaption("         Preprocessing large FITS images will take a few seconds!");
            end = loadAsTwoLayers(fileName, ImageFormat::Fits);
        } else {
            appendToCaption("          Preprocessing large PNG images will take a few seconds!");
            end = LoadImageAsTwoLayers(fileName);
        }
        // Stopped by the person: nothing was loaded, and the window is as before the load but
        // for the load itself, which the decoding used up ("Start!" leads to the next try).
        if (end == SplitEnd::Cancelled) {
            controls_.setWindowCaption(state_.SIPFBKP);
            return;
        }
        // Measured on the right image as the load left it, so it has to come after the split and
        // any recombination.
        const int actualBitDepth = detectImageBitDepth(state_.ImageLow);
        controls_.setText("PanelShowDynamic",
                          "Camera Dynamic: " + std::to_string(actualBitDepth) + "-bit");
        lockIntakeControls();
        showCaptureTime();
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is caught ahead of its base std::exception, which would otherwise take it
        // and lose this wording.
        host_.refuse("Error when loading image! " + fileName + " - Out of memory");
    } catch (const std::exception& error) {
        host_.refuse("Error when loading image! " + fileName + " - " + error.what());
    }
    // Reached after a failed load too, but not after a cancelled one or an unknown format.
    appendToCaption("   Processing : " + fileName);
    controls_.setText("EditSuffix", timeStampSuffix(localNow()));
}

SolarImageProcessorForm::SplitEnd SolarImageProcessorForm::LoadTIFFImageAsTwoLayers(
    const std::string& fileName) {
    return loadAsTwoLayers(fileName, ImageFormat::Tiff);
}

// Takes each known format that is neither TIFF nor FITS. The format passed on does not choose the
// decoder; it only settles whether loadAsTwoLayers puts the caption back early.
SolarImageProcessorForm::SplitEnd SolarImageProcessorForm::LoadImageAsTwoLayers(
    const std::string& fileName) {
    return loadAsTwoLayers(fileName, ImageFormat::Png);
}

StepResult<DecodedFrame> SolarImageProcessorForm::decodeForLoad(const std::string& fileName,
                                                                const SharpenSettings& sharpening) {
    // Without sharpening the decoding gets no progress callback, so the person has no way to stop
    // it here.
    if (!sharpening.active()) {
        return decodeFrame(fileName, sharpening, defaultJobs());
    }
    // The sharpened picture is made aside and taken only once whole, so stopping it anywhere
    // leaves nothing half done.
    ReportedWork work(host_, "Sharpening " + std::filesystem::path(fileName).filename().string(),
                      true);
    // The callback holds `work` by reference, which therefore has to outlive the call; the answer
    // of goOn goes back to decodeFrame after each report.
    return decodeFrame(fileName, sharpening, defaultJobs(), [&work](const SharpenPasses& passes) {
        return work.goOn(passes.done, passes.total);
    });
}

SolarImageProcessorForm::SplitEnd SolarImageProcessorForm::loadAsTwoLayers(
    const std::string& fileName, ImageFormat format) {
    // Clicks, circle and shift belong to the previous picture and are cleared before the new one
    // is read.
    state_.ClickCount = 0;
    state_.CircleDrawn = false;
    controls_.setText("EditXMove", "0");
    controls_.setText("EditYMove", "0");

    // Text that is not a number counts as 16, while a number that is not an accepted depth, such
    // as 9, is refused below.
    const int cameraDepth = parseEditInteger(controls_.text("CameraBit")).value_or(16);
    if (!isAcceptedCameraDepth(cameraDepth)) {
        host_.refuse("Invalid value for Camera Dynamic. Use only 8, 10, 12, 14 or 16.");
        // Without a load behind it the window could neither load again nor restart;
        // "Start!" lets the user begin anew with a corrected value.
        controls_.setEnabled("StartClick", true);
        return SplitEnd::Ran;
    }
    const SharpenSettings sharpening = readSharpening();

    // Once decoding has begun, this process has used up its one load, whatever the outcome.
    struct LoadLock {
        Controls& controls;
        // Being a destructor, this runs however the block is left: cancelled, empty picture, an
        // exception from the decoding or the save, or the normal end.
        ~LoadLock() {
            controls.setEnabled("ButtonLoadImage", false);
            controls.setEnabled("StartClick", true);
        }
    };
    // Declared outside the block so that it outlives the lock: the buttons are already switched
    // when DecalageFFFF shows its message.
    std::optional<RightAhead> rightAhead;
    {
        const LoadLock lock{controls_};
        StepResult<DecodedFrame> outcome = decodeForLoad(fileName, sharpening);
        // Cancelling is sorted out first, because valueOrThrow turns a failure into an exception,
        // which ButtonLoadSplitClick would report as a loading error.
        if (!outcome && outcome.failure().kind == FailureKind::Cancelled) {
            return SplitEnd::Cancelled;
        }
        DecodedFrame frame = std::move(outcome).valueOrThrow();
        state_.SharpenedSource = std::move(frame.sharpened);
        Bitmap32 decoded = std::move(frame.picture);
        SetupImages(decoded.width(), decoded.height());
        if (decoded.empty()) {
            host_.refuse("Empty image !");
            return SplitEnd::Ran;
        }
        Layers layers = splitLayers(std::move(decoded), cameraDepth);
        decoded.clear();
        // Choosing no intensity means DecalageFFFF is skipped below, so the right image stays the
        // plain low layer until a prominence picture replaces it.
        if (cameraDepth == 8) {
            controls_.setItemIndex("RadioGroup1", kNoneIntensityItem);
            controls_.setEnabled("LoadProms", true);
        }
        state_.HighLayerBitmap = std::move(layers.high);
        state_.LowLayerBitmap = std::move(layers.low);
        // For TIFF and FITS the progress note is taken down here; for PNG it stays until
        // DecalageFFFF restores the caption.
        if (format != ImageFormat::Png) {
            controls_.setWindowCaption(state_.SIPFBKP);
            host_.pause(500);
        }
        if (cameraDepth == 16) {
            host_.showMessage("Dynamic is 16 bit ... No corrections !");
        }
        setImage(View::Right, state_.LowLayerBitmap);
        // The backup for a load without recombination; DecalageFFFF overwrites it with the
        // recombined picture otherwise.
        state_.LowLayerBitmapBKP = state_.LowLayerBitmap;
        setImage(View::Left, state_.HighLayerBitmap);
        // The left image is encoded and written on a second core while this one works out the
        // right image ahead of its turn; a small picture is not worth starting a thread for and
        // is saved in turn. The save's outcome is taken first: a failed save still ends the load
        // before anything of the right image shows.
        constexpr std::size_t kPixelsWorthASecondCore = 512 * 512;
        // A picture of 1024 by 1024 has 1048576 pixels, over the 262144 of the limit, and is saved
        // on its own thread; one of 600 by 400 has 240000 and is saved inside get() on this
        // thread. ImageHigh must not be altered before get() returns, and recombineAhead keeps to
        // that by only reading it.
        std::future<void> saving = std::async(
            state_.ImageHigh.pixelCount() >= kPixelsWorthASecondCore ? std::launch::async
                                                                     : std::launch::deferred,
            saveJob(state_.ImageHigh, state_.LoadedImagePath, "Image-8BitHigh"));
        rightAhead = recombineAhead();
        saving.get();
        // Two copies with different uses: the first is the working backup that copying and moving
        // restore and a right click may replace, the second serves ButtonCopyUndoClick.
        state_.HighLayerBitmapBKP = state_.HighLayerBitmap;
        state_.HighLayerBitmapBKPOrig = state_.HighLayerBitmap;
    }
    if (controls_.itemIndex("RadioGroup1") != kNoneIntensityItem) {
        DecalageFFFF(std::move(rightAhead));
    }
    return SplitEnd::Ran;
}

// Works out what DecalageFFFF will need without touching state_, so a failed save can still drop
// it. An empty result means either that no recombination is wanted or that memory ran out.
std::optional<SolarImageProcessorForm::RightAhead> SolarImageProcessorForm::recombineAhead() const {
    if (controls_.itemIndex("RadioGroup1") == kNoneIntensityItem) {
        return std::nullopt;
    }
    try {
        // Starts as a copy of the low layer, since recombineLayers writes its result over the
        // bitmap it is given.
        RightAhead ahead{state_.ImageLow, {}};
        recombineLayers(state_.ImageHigh, ahead.recombined,
                        intensityOfItem(controls_.itemIndex("RadioGroup1")),
                        parseEditInteger(controls_.text("BG")).value_or(0));
        if (controls_.checked("CheckBoxGaussian")) {
            // Both versions are kept, because DecalageFFFF stores the unfiltered one as a backup
            // before it shows the filtered one.
            ahead.denoised = ahead.recombined;
            applyGaussianFilter(ahead.denoised);
        }
        return ahead;
    } catch (const std::bad_alloc&) {
        return std::nullopt;  // DecalageFFFF meets the shortage in its own turn
    }
}

// Puts the recombined picture on the right, from the work done ahead or, lacking that, by doing
// the same steps now. Both ways read the same controls, which must not change between
// recombineAhead and this call: `denoised` is filled only if the Gaussian box was ticked then.
void SolarImageProcessorForm::DecalageFFFF(std::optional<RightAhead> ahead) {
    state_.HighLayerBitmapBKP = state_.ImageHigh;
    state_.BGVal = parseEditInteger(controls_.text("BG")).value_or(0);
    if (ahead) {
        state_.ImageLow = std::move(ahead->recombined);
    } else {
        recombineLayers(state_.ImageHigh, state_.ImageLow,
                        intensityOfItem(controls_.itemIndex("RadioGroup1")), state_.BGVal);
    }
    host_.repaint(View::Right);
    // Taken before the filter, while LowLayerBitmapBKPOrig below is taken after it: a move starts
    // from the unfiltered picture, an undo goes back to the filtered one.
    state_.LowLayerBitmapBKP = state_.ImageLow;
    if (controls_.checked("CheckBoxGaussian")) {
        // Still true although `recombined` was moved out above: moving a member does not empty the
        // optional.
        if (ahead) {
            state_.ImageLow = std::move(ahead->denoised);
        } else {
            applyGaussianFilter(state_.ImageLow);
        }
        host_.repaint(View::Right);
    }
    state_.LowLayerBitmapBKPOrig = state_.ImageLow;
    controls_.setWindowCaption(state_.SIPFBKP);
    host_.showMessage(std::string(kThreePointsMessage));
}

void SolarImageProcessorForm::lockIntakeControls() {
    for (const char* name :
         {"ButtonLoadImage", "CameraBit", "BG", "RadioGroup1", "CheckBoxGaussian",
          "CheckBoxSharpen", "EditSharpenLR", "EditSharpenUnsharp"}) {
        controls_.setEnabled(name, false);
    }
}

// Decodes into a local bitmap and checks it before state_ is touched, so a refusal at any step
// leaves the low layer and the right image as they were.
void SolarImageProcessorForm::LoadProminenceImageAsLow() {
    const std::optional<std::string> chosen = host_.chooseFile(
        {.initialDir = readLastDir(), .filter = std::string(kProminenceFilter), .filterIndex = 1});
    if (!chosen) {
        return;
    }
    if (chosen->empty()) {
        host_.refuse("No selection!");
        return;
    }
    Bitmap32 prominences;
    try {
        // Only the FITS extensions are looked for; a file with any other extension goes to the PNG
        // decoder, which then has to accept or reject it.
        prominences = imageFormatOf(*chosen, {".fit", ".fits"}) == ImageFormat::Fits
                          ? decodeFits(*chosen)
                          : decodePng(*chosen, PngGrayGamma::Skip);
    } catch (const std::exception&) {
        host_.refuse("Error when loading second image!");
        return;
    }
    // The second picture replaces a layer, so a first load must have made one.
    if (state_.LowLayerBitmap.empty()) {
        host_.refuse("Error when loading second image!");
        return;
    }
    // Different sizes are only reported; the picture is taken all the same.
    if (prominences.width() != state_.LowLayerBitmap.width() ||
        prominences.height() != state_.LowLayerBitmap.height()) {
        host_.showMessage("Attention : sizes are different !");
    }
    state_.LowLayerBitmap = std::move(prominences);
    // The backup follows the new layer, so that a later move starts from the prominences and not
    // from the old low layer.
    state_.LowLayerBitmapBKP = state_.LowLayerBitmap;
    setImage(View::Right, state_.LowLayerBitmap);
    lockIntakeControls();
}

void SolarImageProcessorForm::SetupImages(int width, int height) {
    host_.setupViews(width, height);
}

}  // namespace pyrelume
