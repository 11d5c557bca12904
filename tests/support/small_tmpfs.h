#pragma once

#include <sys/mount.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "fixture_files.h"

namespace pyrelume::fixtures {

// A memory file system of `bytes` mounted on a fresh folder, to see what writers leave
// behind when the disk fills up. Mounting needs root, as in CI; elsewhere mounted() is
// false and the caller skips.
class SmallTmpfs {
public:
    explicit SmallTmpfs(std::size_t bytes)
        : mounted_(::mount("tmpfs", folder_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                           ("size=" + std::to_string(bytes)).c_str()) == 0) {}
    ~SmallTmpfs() {
        if (mounted_) {
            ::umount2(folder_.path().c_str(), MNT_DETACH);
        }
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }

private:
    TempFolder folder_;  // outlives the mount
    bool mounted_;
};

}  // namespace pyrelume::fixtures
