#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "image/bitmap32.h"
#include "image/image16.h"
#include "image/image_format.h"
#include "image/result_facts.h"

namespace pyrelume {

// The kinds of file an 8-bit result is saved as: one or two files.
enum class SaveFormat { JpgAndPng, Jpg, Png, Bmp };

// How a full-depth result stores its samples: as integers of 16 bits (8 for an 8-bit source),
// or as 32-bit floats from 0 to 1.
enum class SampleKind { Integer, Float };

// The folder "processed" beside the source file, where every result goes.
std::filesystem::path resultFolder(const std::string& loadedImagePath);
// The same for every source of `sourceFolder`.
std::filesystem::path resultFolderIn(const std::filesystem::path& sourceFolder);

// Writes `image` into `folder`, or when it is empty into the result folder, as baseName + suffix +
// extension, in `format`: JPEG then PNG, JPEG, PNG or BMP. The folder is made when missing. Each
// file appears complete under its name or not at all. Throws "Unsupported format" without a
// format (after the folder is made), and a WriteError when a file
// cannot be written; a suffix that would lead out of the folder is refused before anything is made.
// A PNG tells the facts (image/png_writer.h); a JPEG and a BMP keep none.
void saveResult(const Bitmap32& image, const std::string& loadedImagePath,
                const std::string& baseName, const std::string& suffix,
                std::optional<SaveFormat> format, const std::filesystem::path& folder = {},
                const ResultFacts& facts = {});

// The same for a picture at full depth, in a format of the table that writes such samples (PNG,
// TIFF or FITS; float samples FITS only), telling the facts; any other format throws
// std::invalid_argument after the folder is made.
void saveResult16(const Image16& image, const std::string& loadedImagePath,
                  const std::string& baseName, const std::string& suffix, ImageFormat format,
                  const std::filesystem::path& folder = {}, const ResultFacts& facts = {},
                  SampleKind samples = SampleKind::Integer);

}  // namespace pyrelume
