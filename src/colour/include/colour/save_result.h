#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "image/bitmap32.h"
#include "image/image16.h"
#include "image/image_format.h"

namespace pyrelume {

// The kinds of file an 8-bit result is saved as: one or two files.
enum class SaveFormat { JpgAndPng, Jpg, Png, Bmp };

// The folder "processed" beside the source file, where every result goes.
std::filesystem::path resultFolder(const std::string& loadedImagePath);
// The same for every source of `sourceFolder`.
std::filesystem::path resultFolderIn(const std::filesystem::path& sourceFolder);

// Writes `image` into `folder`, or when it is empty into the result folder, as baseName + suffix +
// extension, in `format`: JPEG then PNG, JPEG, PNG or BMP. The folder is made when missing. Each
// file appears complete under its name or not at all. Throws "Unsupported format" without a
// format (after the folder is made), and a WriteError when a file
// cannot be written; a suffix that would lead out of the folder is refused before anything is made.
void saveResult(const Bitmap32& image, const std::string& loadedImagePath,
                const std::string& baseName, const std::string& suffix,
                std::optional<SaveFormat> format, const std::filesystem::path& folder = {});

// The same for a picture at full depth, as a 16-bit PNG or TIFF (format Png or Tiff; any other
// throws std::invalid_argument after the folder is made).
void saveResult16(const Image16& image, const std::string& loadedImagePath,
                  const std::string& baseName, const std::string& suffix, ImageFormat format,
                  const std::filesystem::path& folder = {});

}  // namespace pyrelume
