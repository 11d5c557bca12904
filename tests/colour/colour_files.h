/*
 * Declares a byte-for-byte file writer that throws std::runtime_error on failure.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace pyrelume::fixtures {

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace pyrelume::fixtures
