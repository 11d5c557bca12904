#pragma once

#include <array>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "image/bitmap32.h"
#include "image/image16.h"
#include "image/result_facts.h"

namespace pyrelume {

// The kinds of image file the program reads or writes, told by the file's name alone.
enum class ImageFormat { Tiff, Png, Fits, Jpeg, Bmp, Unknown };

// One kind of image file: its names, and what the program reads and writes of it. Loading,
// saving, compose and sharpen all look their format up here.
struct ImageFormatEntry {
    ImageFormat format;
    std::string_view name;                       // as an option spells it: "tif"
    std::array<std::string_view, 2> extensions;  // lower case, dot included; the first is written
    // A frame's 8-bit picture, its samples at full depth, a result at full depth (8 bits a
    // sample when the image's source had 8) and one of float samples from 0 to 1, each result
    // telling its facts; nullptr where the program does not.
    Bitmap32 (*readFrame)(const std::string& path);
    Image16 (*readFullDepth)(const std::string& path);
    void (*writeFullDepth)(const std::filesystem::path& path, const Image16& image,
                           const ResultFacts& facts);
    void (*writeFloat)(const std::filesystem::path& path, const Image16& image,
                       const ResultFacts& facts);
};

// The known formats, Unknown left out.
std::span<const ImageFormatEntry> imageFormats();

// The entry of a format; Unknown's reads and writes nothing.
const ImageFormatEntry& imageFormatEntry(ImageFormat format);

// From the name's extension, in any case: .tif .tiff, .png, .fit .fits, .jpg .jpeg, .bmp.
// Each command decides which of these it takes (the load command, for one, still refuses
// ".tiff" and ".jpg").
ImageFormat imageFormatOf(std::string_view path);

// The same, for a command that takes only some spellings: Unknown unless the name ends in one of
// `endings` (lower case, dot included), in any case.
ImageFormat imageFormatOf(std::string_view path, std::initializer_list<std::string_view> endings);

// The extension of the file name, dot included, as written ("" when there is none).
std::string extensionOf(std::string_view path);

}  // namespace pyrelume
