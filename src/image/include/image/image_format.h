#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace pyrelume {

// The kinds of image file the program reads or writes, told by the file's name alone.
enum class ImageFormat { Tiff, Png, Fits, Jpeg, Bmp, Unknown };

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
