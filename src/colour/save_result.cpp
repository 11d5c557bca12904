/*
 * Saves finished pictures, 8-bit or full depth, beside their source or in a given folder. Both
 * save functions first get a path without extension from one helper, which checks the request and
 * makes the folder; only then do they pick an encoder or writer by format. The 8-bit path encodes
 * in memory and hands the bytes to the atomic writer, while the full-depth path calls a writer
 * from the format table.
 */
#include "colour/save_result.h"

#include <stdexcept>
#include <vector>

#include "image/atomic_file.h"
#include "image/bmp_writer.h"
#include "image/errors.h"
#include "image/image_format.h"
#include "image/jpeg_writer.h"
#include "image/png_writer.h"

namespace pyrelume {
namespace {

constexpr int kJpegQuality = 95;

void writeResult(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    writeFileAtomically(path.string(), bytes);
}

// The result's path without its extension, in `folder` or else the result folder, which is
// made; refuses an empty image and a suffix that would lead out of the folder before anything
// is made.
std::filesystem::path resultStem(bool empty, const std::string& loadedImagePath,
                                 const std::string& baseName, const std::string& suffix,
                                 const std::filesystem::path& folder) {
    if (loadedImagePath.empty() || empty) {
        throw std::runtime_error("There is no image to save: load an image first.");
    }
    const std::filesystem::path into = folder.empty() ? resultFolder(loadedImagePath) : folder;
    const std::filesystem::path stem = into / (baseName + suffix);
    // A slash would make the suffix name another folder, and a NUL would cut the name short where
    // it is passed on as a C string. The check stands before create_directory so that a refused
    // suffix leaves no folder behind.
    if (suffix.find('/') != std::string::npos || suffix.find('\0') != std::string::npos ||
        suffix == "." || suffix == "..") {
        throw WriteError("Cannot create file " + stem.string() +
                         ": the suffix must not hold a path separator or be \".\" or \"..\"");
    }
    std::error_code ignored;
    // Makes one level only, so the parent must exist. A folder already there is no error, and a
    // real failure is left to show when the file is written.
    std::filesystem::create_directory(into, ignored);
    return stem;
}

}  // namespace

std::filesystem::path resultFolder(const std::string& loadedImagePath) {
    // A bare file name has an empty parent path, so its results go to "processed" under the
    // current directory.
    return resultFolderIn(std::filesystem::path(loadedImagePath).parent_path());
}

std::filesystem::path resultFolderIn(const std::filesystem::path& sourceFolder) {
    return sourceFolder / "processed";
}

void saveResult(const Bitmap32& image, const std::string& loadedImagePath,
                const std::string& baseName, const std::string& suffix,
                std::optional<SaveFormat> format, const std::filesystem::path& folder,
                const ResultFacts& facts) {
    const std::filesystem::path stem =
        resultStem(image.empty(), loadedImagePath, baseName, suffix, folder);
    const auto withExtension = [&](const char* extension) {
        // Appends to the text instead of replacing an extension, so a stem such as "sun.1" becomes
        // "sun.1.jpg" and keeps its ".1".
        return std::filesystem::path(stem.string() + extension);
    };
    if (!format) {
        throw std::runtime_error("Unsupported format");
    }
    switch (*format) {
        // The two cases share the JPEG step. When both files are wanted and the PNG fails, the
        // JPEG already written stays.
        case SaveFormat::JpgAndPng:
        case SaveFormat::Jpg:
            writeResult(withExtension(".jpg"), encodeJpeg(image, kJpegQuality));
            if (*format == SaveFormat::JpgAndPng) {
                writeResult(withExtension(".png"), encodePng(image, PngChannels::Rgb, facts));
            }
            break;
        case SaveFormat::Png:
            writeResult(withExtension(".png"), encodePng(image, PngChannels::Rgb, facts));
            break;
        case SaveFormat::Bmp:
            writeResult(withExtension(".bmp"), encodeBmp(image));
            break;
    }
}

void saveResult16(const Image16& image, const std::string& loadedImagePath,
                  const std::string& baseName, const std::string& suffix, ImageFormat format,
                  const std::filesystem::path& folder, const ResultFacts& facts,
                  SampleKind samples) {
    const std::filesystem::path stem =
        resultStem(image.empty(), loadedImagePath, baseName, suffix, folder);
    const ImageFormatEntry& entry = imageFormatEntry(format);
    // An empty writer in the table entry means the format cannot hold such samples; it must be
    // tested before the call below.
    const auto write = samples == SampleKind::Float ? entry.writeFloat : entry.writeFullDepth;
    if (!write) {
        throw std::invalid_argument(samples == SampleKind::Float
                                        ? "float results are written as FITS only"
                                        : "16-bit results are written as PNG, TIFF or FITS only");
    }
    write(stem.string() + std::string(entry.extensions.front()), image, facts);
}

}  // namespace pyrelume
