/*
 * Writes bytes to a file unchanged, replacing what it held.
 */
#include "colour_files.h"

#include <fstream>
#include <stdexcept>

namespace pyrelume::fixtures {

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Also catches a failed open, since writing to an unopened stream sets its error state.
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace pyrelume::fixtures
