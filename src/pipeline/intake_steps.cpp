/*
 * Turns a frame's file into the pictures the later steps work on. decodeFrame settles the format
 * first, then reads the file either straight into a picture or, when sharpening is active, through
 * 16-bit samples that are sharpened and reduced to 8 bits. splitViews takes such a picture and
 * parts it into a high and a low layer, which prominenceView recombines unless the effective
 * intensity is None. Failures come back as StepResult values, exceptions being turned into them by
 * attemptStep.
 */
#include "pipeline/intake_steps.h"

#include <algorithm>
#include <array>
#include <optional>

#include "image/image_format.h"
#include "image/png_source.h"
#include "image/source16.h"
#include "intake/denoise.h"
#include "intake/split.h"

namespace pyrelume {
namespace {

// The 8-bit picture the format's own decoder makes of a 16-bit sample: a TIFF (and a FITS,
// which maps as a TIFF) scales it down, a PNG takes its high byte through the table of the
// file's gamma.
std::uint8_t eightBitsOf(std::uint16_t sample, const std::array<std::uint8_t, 256>* pngTable) {
    // The two ways differ for the same sample: 32768 scales to 32768 * 255 / 65535 = 127, while
    // its high byte picks entry 128 of the table. The product stays below 2^32 even for 65535.
    return pngTable != nullptr ? (*pngTable)[sample >> 8]
                               : static_cast<std::uint8_t>(sample * 255u / 65535u);
}

Bitmap32 reduceAsDecoded(const Image16& sharpened, const std::string& path, ImageFormat format) {
    // Only a PNG has a table, and its gamma is read from the file at `path`, so the file must
    // still be there after the sharpening.
    const std::optional<std::array<std::uint8_t, 256>> table =
        format == ImageFormat::Png ? std::optional(pngGammaTable(pngGama(path))) : std::nullopt;
    const std::array<std::uint8_t, 256>* pngTable = table ? &*table : nullptr;
    const int width = sharpened.width();
    if (sharpened.channels() == 1) {
        Bitmap32 picture = Bitmap32::gray(width, sharpened.height(), 255);
        for (int y = 0; y < sharpened.height(); ++y) {
            std::transform(sharpened.row(y), sharpened.row(y) + width, picture.grayRow(y),
                           [pngTable](std::uint16_t v) { return eightBitsOf(v, pngTable); });
        }
        return picture;
    }
    Bitmap32 picture(width, sharpened.height());
    const std::span<const std::uint16_t> samples = sharpened.samples();
    std::span<Color32> pixels = picture.pixels();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Three samples a pixel, side by side: pixel 2 starts at sample 6. An image that is not of
        // one channel must therefore have three.
        const std::uint16_t* pixel = &samples[i * 3];
        pixels[i] = color32(255, eightBitsOf(pixel[0], pngTable), eightBitsOf(pixel[1], pngTable),
                            eightBitsOf(pixel[2], pngTable));
    }
    return picture;
}

}  // namespace

ImageFormat frameFormatOf(const std::string& path) {
    return imageFormatOf(path, {".png", ".tif", ".fit", ".fits"});
}

bool isLoadableFrame(const std::string& path) {
    return frameFormatOf(path) != ImageFormat::Unknown;
}

// Nothing means only that the file is no JPEG, not that it can be read as a frame.
std::optional<StepFailure> jpegFrameRefusal(const std::string& path) {
    if (imageFormatOf(path) != ImageFormat::Jpeg) {
        return std::nullopt;
    }
    return StepFailure{FailureKind::LossyFrame,
                       "JPEG frames are not read (lossy, 8 bits a sample); TIFF, PNG and FITS "
                       "frames are"};
}

StepResult<DecodedFrame> decodeFrame(const std::string& path, const SharpenSettings& sharpening,
                                     int jobs, const SharpenProgress& progress) {
    const ImageFormat format = frameFormatOf(path);
    if (format == ImageFormat::Unknown) {
        return jpegFrameRefusal(path).value_or(
            StepFailure{FailureKind::Unreadable, "not a TIFF, PNG or FITS file"});
    }
    return attemptStep(FailureKind::Unreadable, [&] {
        // Without sharpening the format's own reader makes the picture, and the other two members
        // stay empty.
        if (!sharpening.active()) {
            return DecodedFrame{imageFormatEntry(format).readFrame(path), {}, {}};
        }
        SharpenedImage sharpened;
        try {
            sharpened = sharpenImage(decodeSource16(path), sharpening, jobs, progress);
        } catch (const SharpenCancelled& cancelled) {
            // attemptStep keeps the kind a StepError carries, so a stop the person asked for is
            // reported as Cancelled and not as Unreadable.
            throw StepError({FailureKind::Cancelled, cancelled.what()});
        }
        // Must come before the return, which moves the sharpened image away.
        Bitmap32 picture = reduceAsDecoded(sharpened.image, path, format);
        return DecodedFrame{std::move(picture), std::move(sharpened.image),
                            std::move(sharpened.chosenIterations)};
    });
}

// A camera depth of 8 overrides whatever intensity was chosen.
Intensity effectiveIntensity(const IntakeSettings& settings) {
    return settings.cameraDepth == 8 ? Intensity::None : settings.intensity;
}

// The canvas is taken over and becomes the view, while the source is only read. The intensity is
// used as set, without effectiveIntensity, so a caller has to rule out None first, as splitViews
// does. Denoising works on the recombined picture.
Bitmap32 prominenceView(const Bitmap32& source, Bitmap32 canvas, const IntakeSettings& settings) {
    Bitmap32 view = std::move(canvas);
    recombineLayers(source, view, settings.intensity, settings.background);
    if (settings.denoise) {
        applyGaussianFilter(view);
    }
    return view;
}

StepResult<FrameViews> splitViews(Bitmap32 picture, const IntakeSettings& settings) {
    if (picture.empty()) {
        return StepFailure{FailureKind::EmptyImage, "Empty image !"};
    }
    if (!isAcceptedCameraDepth(settings.cameraDepth)) {
        return StepFailure{FailureKind::BadSetting,
                           "Invalid value for Camera Dynamic. Use only 8, 10, 12, 14 or 16."};
    }
    return attemptStep(FailureKind::Unreadable, [&] {
        Layers layers = splitLayers(std::move(picture), settings.cameraDepth);
        if (effectiveIntensity(settings) == Intensity::None) {
            return FrameViews{std::move(layers.high), std::move(layers.low), false};
        }
        // Reads the high layer before the next statement moves it out, and uses up the low one as
        // its canvas.
        Bitmap32 view = prominenceView(layers.high, std::move(layers.low), settings);
        return FrameViews{std::move(layers.high), std::move(view), true};
    });
}

}  // namespace pyrelume
