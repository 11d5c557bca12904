#include "source_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "image/errors.h"

namespace pyrelume {
namespace {

// What a path names when it is no file of bytes. A FIFO or a device read as a picture could
// keep the reader waiting for ever, or never end, so none of them is opened.
const char* notAFile(mode_t mode) {
    if (S_ISREG(mode)) {
        return nullptr;
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO (named pipe)";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return S_ISDIR(mode) ? "a folder" : "no regular file";
}

void refuseUnlessAFile(const std::string& path, mode_t mode) {
    if (const char* what = notAFile(mode)) {
        throw DecodeError("cannot open file " + path + ": it is " + what + ", not a file");
    }
}

}  // namespace

FileHandle openSourceFile(const std::string& path, std::span<std::uint8_t> head,
                          const char* notThisFormat) {
    // A missing file is left to the open, which names its reason.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        refuseUnlessAFile(path, status.st_mode);
    }
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        throw DecodeError("cannot open file " + path + ": " + std::string(std::strerror(errno)));
    }
    // What was opened is what was looked at, even if the name changed hands in between.
    if (::fstat(::fileno(file.get()), &status) == 0) {
        refuseUnlessAFile(path, status.st_mode);
    }
    const std::size_t got = std::fread(head.data(), 1, head.size(), file.get());
    if (std::ferror(file.get())) {
        throw DecodeError("cannot read file: " + std::string(std::strerror(errno)));
    }
    if (got == 0) {
        throw DecodeError("file is empty");
    }
    if (got < head.size()) {
        throw DecodeError(notThisFormat);
    }
    return file;
}

std::uint64_t fileSizeOf(std::FILE* file) {
    struct stat status {};
    if (::fstat(::fileno(file), &status) != 0) {
        throw DecodeError("cannot read file: " + std::string(std::strerror(errno)));
    }
    return static_cast<std::uint64_t>(status.st_size);
}

void checkDataCanFill(std::uint64_t neededBytes, std::uint64_t storedBytes,
                      std::uint64_t maxExpansion) {
    // Divided rather than multiplied, so that no claim overflows.
    const std::uint64_t leastStored = neededBytes / maxExpansion;
    if (storedBytes < leastStored) {
        throw DecodeError("the file holds too little data for the image it claims: " +
                          std::to_string(storedBytes) + " bytes for " +
                          std::to_string(neededBytes) + " bytes of pixels");
    }
}

}  // namespace pyrelume
