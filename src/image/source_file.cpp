#include "source_file.h"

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

}  // namespace pyrelume
