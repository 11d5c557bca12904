#pragma once

#include <filesystem>
#include <string>

namespace pyrelume {

// A folder of its own under `parent`, named prefix + six random characters, removed with
// everything in it when it goes. Each one is known to the process while it lives, so that an
// interrupted run can remove them all (removeEveryScratchFolder).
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

// Removes every scratch folder alive and keeps any more from being made or removed: for a
// process about to end on a signal. Returns once the folders are gone; the process must not
// go on working after it.
void removeEveryScratchFolder();

}  // namespace pyrelume
