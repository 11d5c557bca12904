#include "source_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "image/errors.h"

namespace pyrelume {

FileHandle openSourceFile(const std::string& path, std::span<std::uint8_t> head,
                          const char* notThisFormat) {
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        throw DecodeError("cannot open file " + path + ": " + std::string(std::strerror(errno)));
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
