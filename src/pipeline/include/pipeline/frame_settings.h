#pragma once

#include <array>
#include <optional>
#include <string>

#include "colour/palette.h"
#include "colour/save_result.h"
#include "disk/circle_fit.h"
#include "disk/seamless.h"
#include "finish/tone_curve.h"
#include "image/image_format.h"
#include "image/point.h"
#include "intake/recombine.h"
#include "pipeline/capture_steps.h"
#include "pipeline/orientation_steps.h"
#include "sharpen/sharpen.h"

namespace pyrelume {

// How the disk joins the prominence view.
enum class CompositeKind { Paste, Seamless };

// Which views a frame's colouring colours.
enum class ColouredViews { None, Source, Target, Both };

// The load: how the frame's samples become the two views.
struct IntakeSettings {
    int cameraDepth = 14;  // bits a sample of the camera: 8, 10, 12, 14 or 16
    int background = 5;    // subtracted from the prominence view, 8-bit levels
    Intensity intensity = Intensity::Bright;
    bool denoise = true;
    SharpenSettings sharpening{};  // applied at full depth before the split
};

// How the limb is found: through three points, else automatically, the frame first made
// round along the limb's ellipse when asked.
struct LimbSettings {
    std::optional<std::array<Point, 3>> points;
    bool roundDisk = false;
    // The limb the frame's sequence of close-ups agreed on, where this frame shows it: used
    // instead of the frame's own fit (see sceneLimbsOf).
    std::optional<CircleFit> sequence;
};

struct CompositeSettings {
    CompositeKind kind = CompositeKind::Paste;
    bool blend = true;  // the paste's soft seam
    SeamlessOptions seamless{};
};

// The finish of the composite at full depth: each side evened out, its local contrast raised and
// its tones shaped before the two are joined. Any of it composes seamlessly.
struct FinishSettings {
    std::optional<ToneCurve> diskCurve;
    std::optional<ToneCurve> prominenceCurve;
    bool flatDisk = false;
    // The clip limits of the local contrast within the limb and beyond it; 1 or less: none.
    double diskContrast = 0;
    double prominenceContrast = 0;

    bool active() const {
        return diskCurve || prominenceCurve || flatDisk || diskContrast > 1 ||
               prominenceContrast > 1;
    }
};

struct ColourSettings {
    ColouredViews views = ColouredViews::None;
    bool negative = false;
    PaletteStrip palette = PaletteStrip::Bright;
};

struct OutputSettings {
    SaveFormat saveAs = SaveFormat::Jpg;  // the load's source view and every 8-bit result
    // The same in this format of the table instead, with 8-bit samples: a run that asks for a
    // format only full-depth results are otherwise written in (TIFF, FITS) gets every result
    // in it. Nothing: in saveAs, as the window saves.
    std::optional<ImageFormat> eightBitAs;
    // The composite and colour results at 16 bits a sample, in this format (PNG, TIFF or FITS);
    // nothing: as 8-bit views in saveAs.
    std::optional<ImageFormat> fullDepth;
    // The capture time, arrows to solar north and east and a scale bar drawn beside the disk of
    // each 8-bit composite and colouring, for a frame that tells its time.
    bool annotate = false;
    SampleKind fullDepthSamples = SampleKind::Integer;  // Float: FITS only
    std::string suffix = "-";                           // put after each result's name
    // Told by the results that tell their facts.
    Observation observation;
};

// Everything one frame's composition depends on.
struct FrameSettings {
    IntakeSettings intake;
    LimbSettings limb;
    CompositeSettings composite;
    FinishSettings finish;
    ColourSettings colour;
    OutputSettings output;
    CaptureTimeSettings capture;
    OrientationSettings orientation;
};

}  // namespace pyrelume
