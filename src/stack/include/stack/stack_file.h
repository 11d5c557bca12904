#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "image/image_format.h"
#include "stack/stack.h"

namespace pyrelume {

// The name of a video's stack: "Stacked-<name>.tif", or, when the middle of its frames is known,
// "Stacked-20240805T094034Z-<name>.tif", whose stamp is the first the capture time is read
// from, so that a PNG's or a TIFF's moment is the stack's middle rather than the video's start.
std::filesystem::path stackedName(const std::filesystem::path& video,
                                  const std::optional<StackTime>& middle, ImageFormat format);

// Writes the stack at 16 bits in a format that writes full depth, telling its moment (FITS
// DATE-OBS, TIFF DateTime), and beside it, as ".<file name>.stack", the record of what went
// into it: "frames: 250 of 1000", "points: 412", "failed shifts: 31 of 103000", "middle: <ISO>",
// and the settings line given.
void writeStacked(const std::filesystem::path& path, const StackedVideo& stacked, int frames,
                  ImageFormat format, const std::string& settingsLine);

// Where writeStacked puts its record.
std::filesystem::path stackRecordOf(const std::filesystem::path& path);

}  // namespace pyrelume
