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
// when the file cannot be opened, is no regular file (a FIFO, a device, a socket or a folder,
// which are never opened; a link to a file is followed) or is empty, or `notThisFormat` when
// it is shorter than `head`.
FileHandle openSourceFile(const std::string& path, std::span<std::uint8_t> head,
                          const char* notThisFormat);

// The size of an open file in bytes.
std::uint64_t fileSizeOf(std::FILE* file);

// The most a deflate stream can expand: 1032 to 1, with a little room for the headers.
inline constexpr std::uint64_t kDeflateMaxExpansion = 1040;

// Refuses, before anything is allocated for the pixels, an image that needs `neededBytes` of
// decoded data when the file holds `storedBytes` of it and its compression expands data at
// most `maxExpansion` times (1 for uncompressed data): a tiny file that claims a huge image
// then costs nothing. Throws DecodeError.
void checkDataCanFill(std::uint64_t neededBytes, std::uint64_t storedBytes,
                      std::uint64_t maxExpansion);

}  // namespace pyrelume
