#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pyrelume::fixtures {

// Deflate is written with the horizontal predictor, as most programs write deflated frames.
enum class TiffCompression { None, Lzw, Deflate };

// Writes a gray TIFF in strips of libtiff's default size for tests and benchmarks that need a
// source file: samples are row by row, top row first, 8 or 16 bits each.
void writeGrayTiff(const std::filesystem::path& path, int width, int height, int bitsPerSample,
                   const std::vector<std::uint16_t>& samples,
                   TiffCompression compression = TiffCompression::None);

// Gives the TIFF at `path` a DateTime tag, as a capture program writes it.
void setTiffDateTime(const std::filesystem::path& path, const std::string& dateTime);

// The same as an 8- or 16-bit gray PNG, with a gAMA chunk when gama is not 0.
void writeGrayPng(const std::filesystem::path& path, int width, int height, int bitsPerSample,
                  const std::vector<std::uint16_t>& samples, std::uint32_t gama = 0);

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void writeText(const std::filesystem::path& path, const std::string& text);
// The whole file; empty when there is none.
std::string readText(const std::filesystem::path& path);

// A TIFF libtiff would not write, for forged headers: little-endian, one directory of
// single-valued tags, followed by `data` that the tag named offsetTag points at.
struct TiffTag {
    std::uint16_t tag;
    std::uint16_t type;  // 3 SHORT or 4 LONG
    std::uint32_t value;
};
std::vector<std::uint8_t> handMadeTiff(std::vector<TiffTag> tags, std::uint16_t offsetTag,
                                       const std::vector<std::uint8_t>& data);

// A fresh, empty folder under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace pyrelume::fixtures
