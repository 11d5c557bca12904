#pragma once

#include <array>
#include <filesystem>

namespace pyrelume::fuzz {

// The files every session script finds in its working folder, so that scripts can load,
// colour and save real pictures: small synthetic suns of each source kind, a prominence
// image and a folder for batch colorization with one file of every kind it reads.
inline constexpr std::array<const char*, 5> kSessionImages = {"sun16.tif", "sun8.tif", "sun16.png",
                                                              "prominence.png", "sun16.fits"};
inline constexpr const char* kSessionBatchFolder = "batch";

void writeSessionFixtures(const std::filesystem::path& folder);

}  // namespace pyrelume::fuzz
