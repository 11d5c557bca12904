#pragma once

#include <filesystem>
#include <string>

namespace pyrelume {

// A folder of its own under `parent`, named prefix + six random characters, removed with
// everything in it when it goes; a leftover (image/leftovers.h) while it lives.
class ScratchFolder {
public:
    // Throws std::runtime_error naming the parent when the folder cannot be made.
    ScratchFolder(const std::filesystem::path& parent, const std::string& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace pyrelume
