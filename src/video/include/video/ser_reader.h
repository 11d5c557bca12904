#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/image16.h"

// SER videos, as solar and planetary capture programs write them: a 178-byte header, the frames
// one after another, and an optional trailer of one UTC timestamp a frame. Videos run to tens of
// gigabytes, so a reader keeps only the header and the timestamps and reads each frame when
// asked, from any thread.

namespace pyrelume {

using VideoTime = std::chrono::sys_time<std::chrono::milliseconds>;

// How a frame's samples are laid out, as the header's ColorID says.
enum class SerColour { Mono, BayerRggb, BayerGrbg, BayerGbrg, BayerBggr, Rgb, Bgr };

// Why a file cannot be read as a SER video.
enum class SerFault {
    CannotOpen,     // missing, unreadable, or a folder
    NotSer,         // shorter than a header, or no "LUCAM-RECORDER" at its start
    BadSize,        // a width or height of 0, negative or beyond what the program takes
    UnknownColour,  // a ColorID this reader does not know (CMY Bayer patterns among them)
    BadDepth,       // a PixelDepthPerPlane outside 1..16
    NoFrames,       // not one whole frame after the header
    ReadFailed,     // the file ended or failed while a frame was read
};

class SerError : public std::runtime_error {
public:
    SerError(SerFault fault, const std::string& text) : std::runtime_error(text), fault_(fault) {}
    SerFault fault() const { return fault_; }

private:
    SerFault fault_;
};

// What the reader found against the header and read as it really is. Each is worth a line to
// the person, none stops the video being read.
enum class SerQuirk {
    ByteOrderAgainstFlag,  // 16-bit samples in the other byte order than the LittleEndian flag says
    DepthAgainstHeader,    // the samples use other bits than PixelDepthPerPlane declares
    FrameCountFromSize,  // FrameCount 0, or more frames than the file holds: counted from its size
    LastFrameCut,        // a last frame cut short, left out
    TimestampsMissing,   // no trailer of timestamps (or one of impossible times)
    TimestampsShort,     // a trailer with fewer timestamps than frames: the first ones kept
    TimestampsOutOfOrder,  // timestamps that go back in time somewhere
};

// A line for each quirk: "the last frame is cut short and left out".
std::string describeQuirk(SerQuirk quirk);

struct SerLayout {
    int width = 0;
    int height = 0;
    SerColour colour = SerColour::Mono;
    int declaredDepth = 0;  // PixelDepthPerPlane as written
    int bitsUsed = 0;       // the depth the samples really have, 1..16
    bool littleEndian = true;
    int frameCount = 0;  // whole frames the file holds and the reader gives
    std::uint64_t frameBytes = 0;
    std::string observer;
    std::string instrument;
    std::string telescope;

    int planes() const { return colour == SerColour::Rgb || colour == SerColour::Bgr ? 3 : 1; }
    int bytesPerSample() const { return declaredDepth > 8 ? 2 : 1; }
    bool bayer() const { return colour != SerColour::Mono && planes() == 1; }
    // Channels of the frames readFrame gives: 1 for mono, 3 for Bayer and colour.
    int channels() const { return colour == SerColour::Mono ? 1 : 3; }
};

class SerReader {
public:
    // Reads the header and the trailer, and looks at a few frames to learn their real byte order
    // and depth. Throws SerError.
    explicit SerReader(const std::filesystem::path& path);
    ~SerReader();
    SerReader(const SerReader&) = delete;
    SerReader& operator=(const SerReader&) = delete;

    const SerLayout& layout() const { return layout_; }
    int frameCount() const { return layout_.frameCount; }
    const std::vector<SerQuirk>& quirks() const { return quirks_; }

    // The frame's UTC time from the trailer, when it holds one for it.
    std::optional<VideoTime> frameTime(int index) const;
    // The header's DateTime_UTC, when it is set and a possible time.
    std::optional<VideoTime> headerTime() const { return headerTime_; }

    // Frame `index` (0-based) at full depth: samples scaled from bitsUsed to 16 bits (sourceBits
    // says how many were real), Bayer frames debayered, BGR turned RGB. May be called from
    // several threads at once. Throws SerError (ReadFailed) when the file fails under it.
    Image16 readFrame(int index) const;

    // The frame's raw samples as stored, in host order and not scaled: width x height x planes.
    std::vector<std::uint16_t> readRawFrame(int index) const;

private:
    int descriptor_ = -1;
    SerLayout layout_;
    std::vector<SerQuirk> quirks_;
    std::vector<std::optional<VideoTime>> times_;
    std::optional<VideoTime> headerTime_;
    std::vector<std::uint16_t> toSixteenBits_;  // each stored value's, unless already 16 bits
};

inline constexpr std::size_t kSerHeaderBytes = 178;

// The SER timestamp (100 ns ticks since 0001-01-01 UTC) of a moment, and back; nothing for a
// tick count outside the years 1900 to 2200, which no capture can have.
std::int64_t serTicksOf(VideoTime time);
std::optional<VideoTime> timeOfSerTicks(std::int64_t ticks);

}  // namespace pyrelume
