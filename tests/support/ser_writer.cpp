/*
 * Writes SER video files whose header may deliberately disagree with their contents. The
 * constructor writes the header, each append adds one frame after it, and finish adds the
 * timestamps, goes back to fill in the frame count and closes the file. Append must therefore not
 * follow finish.
 */
#include "ser_writer.h"

#include <cstring>
#include <stdexcept>

namespace pyrelume::fixtures {

namespace {

// Shifting out the lowest byte first gives little-endian order on any host.
void putInt32(char* at, std::int32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
    }
}

void putInt64(char* at, std::int64_t value) {
    for (int i = 0; i < 8; ++i) {
        at[i] = static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i));
    }
}

}  // namespace

SerWriter::SerWriter(const std::filesystem::path& path, const SerLayout& layout)
    : path_(path), layout_(layout), out_(path, std::ios::binary | std::ios::trunc) {
    if (!out_) {
        throw std::runtime_error("cannot write " + path.string());
    }
    // Fields not set below stay zero, among them the frame count at byte 38, which is known only
    // at the end.
    char header[178] = {};
    std::memcpy(header, "LUCAM-RECORDER", 14);
    putInt32(header + 18, layout.colourId);
    putInt32(header + 22, layout.littleEndianFlag);
    putInt32(header + 26, layout.width);
    putInt32(header + 30, layout.height);
    putInt32(header + 34, layout.declaredDepth);
    std::memcpy(header + 42, "fixture", 7);
    putInt64(header + 170, layout.headerUtcTicks);
    out_.write(header, sizeof header);
}

void SerWriter::append(std::span<const std::uint16_t> samples) {
    std::vector<char> bytes;
    // One byte a sample keeps only the low 8 bits: 300 would be stored as 44.
    if (layout_.declaredDepth <= 8) {
        bytes.assign(samples.begin(), samples.end());
    } else {
        bytes.resize(samples.size() * 2);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const auto low = static_cast<char>(samples[i] & 0xff);
            const auto high = static_cast<char>(samples[i] >> 8);
            bytes[2 * i] = layout_.bigEndianSamples ? high : low;
            bytes[2 * i + 1] = layout_.bigEndianSamples ? low : high;
        }
    }
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ++frames_;
}

void SerWriter::finish(std::span<const std::int64_t> utcTicks, std::size_t cutLastFrameBytes) {
    for (const std::int64_t ticks : utcTicks) {
        char bytes[8];
        putInt64(bytes, ticks);
        out_.write(bytes, sizeof bytes);
    }
    char count[4];
    // A declared count wins over the real one, even when it is wrong.
    putInt32(count, layout_.declaredFrames.value_or(frames_));
    out_.seekp(38);
    out_.write(count, sizeof count);
    out_.close();
    // Stream errors persist, so this check also catches a failed write in the constructor or in
    // append.
    if (!out_) {
        throw std::runtime_error("cannot write " + path_.string());
    }
    // The cut is made after closing, when all bytes are in the file. It takes bytes from the
    // file's end, so a trailer would lose them instead of the frame.
    if (cutLastFrameBytes > 0) {
        std::filesystem::resize_file(path_, std::filesystem::file_size(path_) - cutLastFrameBytes);
    }
}

void writeSer(const std::filesystem::path& path, const SerLayout& layout,
              const std::vector<std::vector<std::uint16_t>>& frames,
              std::span<const std::int64_t> utcTicks) {
    SerWriter writer(path, layout);
    for (const auto& frame : frames) {
        writer.append(frame);
    }
    writer.finish(utcTicks);
}

}  // namespace pyrelume::fixtures
