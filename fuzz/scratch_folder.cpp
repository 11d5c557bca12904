/*
 * Puts fuzz inputs into files for readers that take a path. The first call of scratchFolder makes
 * a folder named after the process id, so processes running side by side keep apart, and later
 * calls reuse it. writeScratchFile overwrites a name used before, so a path holds its bytes only
 * until the next write under that name.
 */
#include "scratch_folder.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace pyrelume::fuzz {
namespace {

class ScratchFolder {
public:
    ScratchFolder() {
        const std::filesystem::path shm = "/dev/shm";
        const std::filesystem::path base =
            std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
        path_ = base / ("pyrelume-fuzz-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        // Comes after the folder is made, as canonical fails on a missing path.
        path_ = std::filesystem::canonical(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace

const std::filesystem::path& scratchFolder() {
    static const ScratchFolder folder;
    return folder.path();
}

std::string writeScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path path = scratchFolder() / name;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Flushing shows a failed write before a reader opens the file.
    if (!file.flush()) {
        throw std::runtime_error("cannot write the fuzz input to " + path.string());
    }
    return path.string();
}

}  // namespace pyrelume::fuzz
