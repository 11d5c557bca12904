/*
 * Makes a uniquely named folder on construction and removes it with its contents on destruction,
 * keeping it noted as a leftover in between so that an interrupted run can clear it.
 */
#include "cli/scratch_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "image/leftovers.h"

namespace pyrelume {
namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(const fs::path& parent, const std::string& prefix) {
    // mkdtemp replaces the six X in place, so after success this string is the folder's real path.
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    int error = 0;
    const std::optional<fs::path> made = makeNoted([&]() -> std::optional<fs::path> {
        const bool madeIt = mkdtemp(pattern.data()) != nullptr;
        // Copied at once, since later calls may change errno before the message is built.
        error = errno;
        return madeIt ? std::optional<fs::path>(pattern) : std::nullopt;
    });
    if (!made) {
        throw std::runtime_error("Cannot make a folder in " + parent.string() + ": " +
                                 std::strerror(error));
    }
    path_ = *made;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The overload with an error code, because a destructor must not throw.
    fs::remove_all(path_, ignored);
    forgetNoted(path_);
}

}  // namespace pyrelume
