#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <vector>

namespace pyrelume::fixtures {

// How a SER video is written, pitfalls included: what its header says, and how the samples
// and the trailer really are.
struct SerLayout {
    int width = 64;
    int height = 64;
    int colourId = 0;          // 0 mono, 8..11 Bayer RGGB GRBG GBRG BGGR, 100 RGB, 101 BGR
    int declaredDepth = 16;    // PixelDepthPerPlane; 1..8 writes one byte a sample, else two
    int littleEndianFlag = 1;  // as written in the header
    bool bigEndianSamples = false;
    // The header's FrameCount; nothing writes the count of frames appended.
    std::optional<std::int32_t> declaredFrames = {};
    std::int64_t headerUtcTicks = 0;
};

// Writes a SER video frame by frame, so that a video of any length takes the memory of one frame.
class SerWriter {
public:
    SerWriter(const std::filesystem::path& path, const SerLayout& layout);
    // One frame of width x height x planes samples, as stored (not scaled).
    void append(std::span<const std::uint16_t> samples);
    // Appends the trailer's timestamps (any count, in any order) and writes the header's count.
    // Cutting `cutLastFrameBytes` bytes off the end of the last frame (then written without a
    // trailer) leaves a frame cut short.
    void finish(std::span<const std::int64_t> utcTicks = {}, std::size_t cutLastFrameBytes = 0);

private:
    std::filesystem::path path_;
    SerLayout layout_;
    std::ofstream out_;
    std::int32_t frames_ = 0;
};

// A whole video in one call.
void writeSer(const std::filesystem::path& path, const SerLayout& layout,
              const std::vector<std::vector<std::uint16_t>>& frames,
              std::span<const std::int64_t> utcTicks = {});

}  // namespace pyrelume::fixtures
