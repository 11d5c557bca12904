#pragma once

#include <filesystem>
#include <string>

#include "image/bitmap32.h"
#include "image/image16.h"
#include "image/image_format.h"

namespace pyrelume {

// The folder "processed" beside the source file, where every result goes.
std::filesystem::path resultFolder(const std::string& loadedImagePath);

// Writes `image` into `folder`, or when it is empty into the result folder, as baseName + suffix +
// extension, in the formats of the "Save as ..." item: 0 JPEG then PNG, 1 JPEG, 2 PNG, 3 BMP. The
// folder is made when missing. Each file appears complete under its name or not at all. Throws
// "Unsupported format" for any other item (after the folder is made), and a WriteError when a file
// cannot be written; a suffix that would lead out of the folder is refused before anything is made.
void saveResult(const Bitmap32& image, const std::string& loadedImagePath,
                const std::string& baseName, const std::string& suffix, int formatItem,
                const std::filesystem::path& folder = {});

// The same for a picture at full depth, as a 16-bit PNG or TIFF (format Png or Tiff; any other
// throws std::invalid_argument after the folder is made).
void saveResult16(const Image16& image, const std::string& loadedImagePath,
                  const std::string& baseName, const std::string& suffix, ImageFormat format,
                  const std::filesystem::path& folder = {});

}  // namespace pyrelume
