#pragma once

#include <optional>
#include <string>
#include <vector>

#include "image/color32.h"
#include "image/image_format.h"
#include "pipeline/animation.h"
#include "pipeline/frame_settings.h"

// The choices every front end of a night offers alike, and the rules that join them, so that
// `compose` and the window's night make the same results from the same choices.

namespace pyrelume {

// The formats of the results: the save-as words, then the formats only full-depth results are
// written as (TIFF, FITS).
const std::vector<std::string>& resultFormatWords();
inline constexpr int kPngFormatItem = static_cast<int>(SaveFormat::Png);
bool isSaveAsItem(int item);
// The samples of full-depth results of `depth` bits: 32 are floats.
SampleKind samplesOfDepth(int depth);
// The format of full-depth results of such samples the item names; nothing for one that writes
// none (jpg, jpg+png and bmp; every one but fits for floats).
std::optional<ImageFormat> fullDepthFormatOfItem(int item, SampleKind samples);
// What full-depth results are written as when no format is chosen: PNG, or the first format of
// floats.
int defaultFullDepthItem(SampleKind samples);
// The names of the formats that write such samples: "png, tif or fits".
std::string namesOfFormatsWriting(SampleKind samples);
// Sets where the results go in which format: `item` of resultFormatWords (nothing: the default
// save-as format) at `depth` bits a sample. A format of full-depth results only is no save-as
// format: the 8-bit results are then written in it too, with 8-bit samples.
void setResultFormat(OutputSettings& output, std::optional<int> item, int depth);

// The words of the views a night colours, in the order of ColouredViews.
const std::vector<std::string>& colouredViewsWords();

// Full-disk frames of a movie must all be one size: cropped about their disk at the size asked,
// else at this one.
inline constexpr int kMovieFrameSize = 1024;
// Makes the frames fit a movie of them: close-ups when it places them on the picture, else all
// of one size. True when it chose the size itself.
bool fitFramesToMovie(FrameSettings& frame, const AnimationSettings& movie);

// What a record of a frame's results must say: the settings line of the run, and the palette
// strip's colours when the run colours, so that a strip drawn anew makes results that are no
// longer fresh.
std::string nightRecordKey(const std::string& settingsLine, const FrameSettings& frame,
                           const std::vector<Color32>& palette);

}  // namespace pyrelume
