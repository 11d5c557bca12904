#pragma once

#include <filesystem>
#include <string>

namespace pyrelume {

// A folder of its own under `parent`, named prefix + the process id + "-" + six random
// characters, removed with everything in it when it goes; a leftover (image/leftovers.h) while it
// lives. Making one first removes the folders of that prefix left by processes that have ended.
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

// Removes the folders under `parent` named by ScratchFolder with `prefix` whose process has
// ended; those of a run still going stay.
void removeFoldersOfEndedRuns(const std::filesystem::path& parent, const std::string& prefix);

}  // namespace pyrelume
