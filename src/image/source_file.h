#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace pyrelume {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens a source image for reading and fills `head` with its first bytes, so each decoder
// can tell "missing", "empty" and "some other format" apart in plain words before its
// library sees the file. Returns the handle positioned after `head`. Throws DecodeError
// when the file cannot be opened or is empty, or `notThisFormat` when it is shorter than
// `head`.
FileHandle openSourceFile(const std::string& path, std::span<std::uint8_t> head,
                          const char* notThisFormat);

}  // namespace pyrelume
