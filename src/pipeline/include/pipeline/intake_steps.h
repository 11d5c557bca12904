#pragma once

#include <optional>
#include <string>
#include <vector>

#include "image/bitmap32.h"
#include "image/image16.h"
#include "image/image_format.h"
#include "pipeline/frame_settings.h"
#include "pipeline/step_result.h"

// The load of a frame: decoding it (sharpened first when asked) and splitting it into the two
// 8-bit views.

namespace pyrelume {

// A source as the views are split from: the 8-bit picture the format's own decoder makes of
// it, and when it was sharpened, the sharpened picture at full depth that the 8-bit one was
// reduced from (empty otherwise) with the iteration counts the deconvolution chose.
struct DecodedFrame {
    Bitmap32 picture;
    Image16 sharpened;
    std::vector<int> chosenIterations;
};

// The format of a file the load takes: .png, .tif, .fit and .fits, in any case; Unknown for
// any other name.
ImageFormat frameFormatOf(const std::string& path);
bool isLoadableFrame(const std::string& path);

// A JPEG given as a frame: lossy and 8 bits a sample, it has lost the faint levels the
// prominence view brings up and the limb's fine edge. The LossyFrame failure that says so, in
// the same words for every command that reads frames; nothing for any other file name.
std::optional<StepFailure> jpegFrameRefusal(const std::string& path);

// Decodes a TIFF, PNG or FITS frame, sharpened at full depth on `jobs` threads first when
// `sharpening` is active, telling `progress` of each pass of the sharpening. LossyFrame for a
// JPEG, Unreadable (with the decoder's reason), OutOfMemory, or Cancelled when `progress`
// answered not to go on.
StepResult<DecodedFrame> decodeFrame(const std::string& path, const SharpenSettings& sharpening,
                                     int jobs, const SharpenProgress& progress = {});

// The two 8-bit views of a decoded frame.
struct FrameViews {
    Bitmap32 source;  // the high layer: the well-exposed disk
    Bitmap32 target;  // the prominence view, or the low layer where nothing recombines it
    // Whether the target was recombined: not for an 8-bit camera or the None intensity.
    bool recombined = false;
};

// The intensity a load really uses: an 8-bit camera has no bits below the top eight to bring
// up, so it never recombines.
Intensity effectiveIntensity(const IntakeSettings& settings);

// Splits the picture into its layers and makes the prominence view from them (denoised when
// asked). EmptyImage for a picture without pixels.
StepResult<FrameViews> splitViews(Bitmap32 picture, const IntakeSettings& settings);

// The prominence view of the layers: the recombination of `source`, written over `canvas` (the
// low layer, of the source's size), denoised when asked.
Bitmap32 prominenceView(const Bitmap32& source, Bitmap32 canvas, const IntakeSettings& settings);

}  // namespace pyrelume
