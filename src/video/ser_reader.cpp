/*
 * Opens a SER video, checks its header and hands out single frames on request as raw samples or as
 * finished 16-bit pictures. The constructor does the learning: it validates the fields, settles
 * the frame count, reads the timestamps, and samples three frames to decide byte order and depth,
 * noting disagreements as quirks. Its results stay fixed afterwards, among them a table that
 * scales stored values to 16 bits. readFrame builds on readRawFrame, applies that table and then
 * debayers or reorders the colours. File reads go through readAt, which names its own offset, so
 * threads sharing the descriptor do not disturb one another.
 */
#include "video/ser_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "image/bitmap32.h"
#include "image/errors.h"
#include "video/debayer.h"

namespace pyrelume {

namespace {

// Compared without its terminating zero, so 14 characters must match.
constexpr char kFileId[] = "LUCAM-RECORDER";
// 100 ns ticks from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kTicksToUnixEpoch = 621355968000000000LL;
constexpr std::int64_t kTicksPerMillisecond = 10000;

// Puts a little-endian number together byte by byte, which works whatever the host's own order and
// the address's alignment. The shifts are done unsigned, since the top byte may reach the sign
// bit.
std::int32_t int32At(const std::uint8_t* bytes) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
        static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
}

// Starts at the last byte because it is the most significant one; each round moves what is
// gathered up by eight bits.
std::int64_t int64At(const std::uint8_t* bytes) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    return static_cast<std::int64_t>(value);
}

// Text of a fixed-length field, which may fill its field with no zero byte at the end. The copy
// into a string supplies the terminator, so strlen cannot run into the next field. What follows
// the first zero is dropped, then the trailing spaces; a blank field gives an empty string.
std::string textAt(const std::uint8_t* bytes, std::size_t length) {
    std::string text(reinterpret_cast<const char*>(bytes), length);
    text.resize(std::strlen(text.c_str()));
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// Ids not listed give nothing, which the constructor turns into UnknownColour.
std::optional<SerColour> colourOf(std::int32_t id) {
    switch (id) {
        case 0:
            return SerColour::Mono;
        case 8:
            return SerColour::BayerRggb;
        case 9:
            return SerColour::BayerGrbg;
        case 10:
            return SerColour::BayerGbrg;
        case 11:
            return SerColour::BayerBggr;
        case 100:
            return SerColour::Rgb;
        case 101:
            return SerColour::Bgr;
        default:
            return std::nullopt;
    }
}

// Reads exactly `size` bytes at `offset`; false when the file ends first or fails.
bool readAt(int descriptor, std::uint8_t* into, std::size_t size, std::uint64_t offset) {
    // pread may deliver less than asked, so the loop goes on from where it stopped until
    // everything is there.
    while (size > 0) {
        const ssize_t got = pread(descriptor, into, size, static_cast<off_t>(offset));
        // A signal that arrived before any byte was read is no failure; the same read is tried
        // again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the end of the file, negative a real error; both leave the buffer only partly
        // filled.
        if (got <= 0) {
            return false;
        }
        into += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

// How much the samples jump from each to the next along the rows, read in either byte order:
// the true order gives a picture, the other one turns the noise of the low byte into the high.
struct OrderEvidence {
    // Sums of absolute differences, in doubles because they grow over whole frames. Only their
    // comparison matters, not their size.
    double littleJumps = 0;
    double bigJumps = 0;
    std::uint16_t littleMax = 0;
    std::uint16_t bigMax = 0;
    std::uint16_t littleBits = 0;  // every value ORed
    std::uint16_t bigBits = 0;
};

// Adds one frame's 16-bit samples to the evidence, so calls for several frames build one total.
// For the stored bytes 00 10 01 10, little-endian reading gives 4096 and 4097, a jump of 1, while
// big-endian reading gives 16 and 272, a jump of 256; little-endian wins.
void gatherEvidence(const std::vector<std::uint8_t>& bytes, int rowSamples, OrderEvidence& e) {
    const std::size_t samples = bytes.size() / 2;
    for (std::size_t i = 0; i < samples; ++i) {
        const auto little = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        const auto big = static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
        e.littleMax = std::max(e.littleMax, little);
        e.bigMax = std::max(e.bigMax, big);
        e.littleBits |= little;
        e.bigBits |= big;
        // A row's first sample has no left neighbour: the sample before it in memory lies at the
        // far end of the row above, and that jump says nothing about byte order.
        if (i % static_cast<std::size_t>(rowSamples) != 0) {
            const auto prevLittle =
                static_cast<std::uint16_t>(bytes[2 * i - 2] | bytes[2 * i - 1] << 8);
            const auto prevBig =
                static_cast<std::uint16_t>(bytes[2 * i - 2] << 8 | bytes[2 * i - 1]);
            e.littleJumps += std::abs(little - prevLittle);
            e.bigJumps += std::abs(big - prevBig);
        }
    }
}

// The depth of samples whose largest is `largest`: its bit length, rounded up to an even count
// as cameras give them, at least 8.
int depthOfLargest(unsigned largest) {
    // 3000 needs 12 bits and stays 12; 5000 needs 13 and becomes 14; 200 and even 0 give 8.
    const int length = std::bit_width(largest);
    return std::clamp(length + (length & 1), 8, 16);
}

}  // namespace

std::string describeQuirk(SerQuirk quirk) {
    switch (quirk) {
        case SerQuirk::ByteOrderAgainstFlag:
            return "its samples are in the other byte order than the header's LittleEndian flag "
                   "says; "
                   "read as they are";
        case SerQuirk::DepthAgainstHeader:
            return "its samples have another depth than the header's PixelDepthPerPlane; read at "
                   "the "
                   "depth they have";
        case SerQuirk::FrameCountFromSize:
            return "the header's frame count does not match the file; the frames are counted from "
                   "its "
                   "size";
        case SerQuirk::LastFrameCut:
            return "the last frame is cut short and left out";
        case SerQuirk::TimestampsMissing:
            return "it has no timestamps of its frames";
        case SerQuirk::TimestampsShort:
            return "its timestamps are fewer than its frames; the frames beyond have no time";
        case SerQuirk::TimestampsOutOfOrder:
            return "its timestamps are not in order";
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

std::int64_t serTicksOf(VideoTime time) {
    // Moments before 1970 have a negative count and simply land below the epoch's ticks.
    return time.time_since_epoch().count() * kTicksPerMillisecond + kTicksToUnixEpoch;
}

std::optional<VideoTime> timeOfSerTicks(std::int64_t ticks) {
    // 1900-01-01 and 2200-01-01 in ticks.
    constexpr std::int64_t kEarliest = 599266080000000000LL;
    constexpr std::int64_t kLatest = 693937152000000000LL;
    // Header and trailer values come here unchecked. Testing the range first also keeps the
    // subtraction below from overflowing, and makes a field of 0 count as no time at all.
    if (ticks < kEarliest || ticks > kLatest) {
        return std::nullopt;
    }
    // The division drops what is finer than a millisecond: 19999 ticks after the epoch become 1
    // ms.
    return VideoTime(std::chrono::milliseconds((ticks - kTicksToUnixEpoch) / kTicksPerMillisecond));
}

// The steps depend on one another: colour, size and depth give the bytes of a frame, these give
// the frame count, the count tells where the trailer starts, and only then can sample frames be
// read.
SerReader::SerReader(const std::filesystem::path& path) {
    const std::string name = path.string();
    std::error_code error;
    // Opening a folder for reading succeeds on POSIX systems, so it has to be told apart
    // beforehand. An error of this look itself is ignored, as open then reports the reason.
    if (std::filesystem::is_directory(path, error)) {
        throw SerError(SerFault::CannotOpen, name + " is a folder");
    }
    descriptor_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor_ < 0) {
        throw SerError(SerFault::CannotOpen, "cannot open " + name + ": " + std::strerror(errno));
    }
    // The destructor does not run for an object whose constructor throws, so from here on each
    // failure must pass through the catch below, which closes the descriptor.
    try {
        struct stat status {};
        // Only a regular file has a size from which frames can be counted.
        if (fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) {
            throw SerError(SerFault::CannotOpen, name + " is no file");
        }
        const auto fileSize = static_cast<std::uint64_t>(status.st_size);
        std::uint8_t header[kSerHeaderBytes];
        // Passing this check also guarantees that the body size computed later, file size less
        // header, does not wrap below zero.
        if (fileSize < kSerHeaderBytes || !readAt(descriptor_, header, kSerHeaderBytes, 0)) {
            throw SerError(SerFault::NotSer, name + " is too short for a SER video");
        }
        if (std::memcmp(header, kFileId, sizeof kFileId - 1) != 0) {
            throw SerError(SerFault::NotSer,
                           name + " is no SER video: it does not begin with " + kFileId);
        }
        const std::optional<SerColour> colour = colourOf(int32At(header + 18));
        if (!colour) {
            throw SerError(SerFault::UnknownColour, name + ": its colour id " +
                                                        std::to_string(int32At(header + 18)) +
                                                        " is none this program reads");
        }
        layout_.colour = *colour;
        layout_.width = int32At(header + 26);
        layout_.height = int32At(header + 30);
        // Sizes that are not positive are thrown as the same error that the catch handles for
        // checkImageSize, so both end in one BadSize message.
        try {
            if (layout_.width <= 0 || layout_.height <= 0) {
                throw ImageSizeError("no pixels");
            }
            checkImageSize(layout_.width, layout_.height);
        } catch (const ImageSizeError&) {
            throw SerError(SerFault::BadSize, name + ": its frames of " +
                                                  std::to_string(layout_.width) + " x " +
                                                  std::to_string(layout_.height) +
                                                  " pixels are no size this program takes");
        }
        // Has to be checked before bytesPerSample and the shifts by this depth further down are
        // relied on.
        layout_.declaredDepth = int32At(header + 34);
        if (layout_.declaredDepth < 1 || layout_.declaredDepth > 16) {
            throw SerError(SerFault::BadDepth,
                           name + ": its depth of " + std::to_string(layout_.declaredDepth) +
                               " bits a sample is none a camera gives (1 to 16)");
        }
        layout_.observer = textAt(header + 42, 40);
        layout_.instrument = textAt(header + 82, 40);
        layout_.telescope = textAt(header + 122, 40);
        // Stays empty when the field is unset or outside the range of possible times; that is no
        // fault and no quirk.
        headerTime_ = timeOfSerTicks(int64At(header + 170));

        // Widened to 64 bits before multiplying. 1936 x 1096 mono at 12 bits takes two bytes a
        // sample, so 4243712 bytes. It cannot be 0 after the checks above, so dividing by it is
        // defined.
        layout_.frameBytes = static_cast<std::uint64_t>(layout_.width) *
                             static_cast<std::uint64_t>(layout_.height) *
                             static_cast<std::uint64_t>(layout_.planes()) *
                             static_cast<std::uint64_t>(layout_.bytesPerSample());
        const std::uint64_t body = fileSize - kSerHeaderBytes;
        const std::uint64_t whole = body / layout_.frameBytes;
        const std::int32_t declared = int32At(header + 38);
        // A negative count is treated like 0, as not declared.
        std::uint64_t count = static_cast<std::uint64_t>(std::max(declared, 0));
        // A declared count lower than what would fit is kept without a quirk, because a long
        // trailer can itself be as large as several small frames.
        if (count == 0 || count > whole) {
            quirks_.push_back(SerQuirk::FrameCountFromSize);
            count = whole;
            const std::uint64_t rest = body - whole * layout_.frameBytes;
            // Leftover bytes that come to exactly eight a frame are a full trailer: after 10 whole
            // frames, 80 bytes are timestamps, while 70 or 90 are taken as a cut frame.
            if (rest != 0 && rest != 8 * whole) {
                quirks_.push_back(SerQuirk::LastFrameCut);
            }
        }
        if (count == 0) {
            throw SerError(SerFault::NoFrames, name + " holds not one whole frame");
        }
        layout_.frameCount = static_cast<int>(std::min<std::uint64_t>(count, INT32_MAX));

        // The trailer: one time a frame, right after the last one.
        const std::uint64_t trailerStart = kSerHeaderBytes + count * layout_.frameBytes;
        // The count never exceeds the whole frames, so the trailer starts at or before the file's
        // end. Incomplete stamps are dropped by the division: 44 bytes after 10 frames give 5.
        const std::uint64_t stamps = std::min<std::uint64_t>(count, (fileSize - trailerStart) / 8);
        // One slot for each frame, empty until a time is found, so that frames beyond a short
        // trailer simply have none.
        times_.assign(static_cast<std::size_t>(layout_.frameCount), std::nullopt);
        if (stamps > 0) {
            std::vector<std::uint8_t> trailer(static_cast<std::size_t>(stamps) * 8);
            if (!readAt(descriptor_, trailer.data(), trailer.size(), trailerStart)) {
                throw SerError(SerFault::ReadFailed, name + ": its timestamps cannot be read");
            }
            bool anyTime = false;
            bool ordered = true;
            std::optional<VideoTime> last;
            // Impossible times leave their slot empty and are passed over when judging the order.
            // Equal neighbours count as ordered.
            for (std::size_t i = 0; i < stamps; ++i) {
                times_[i] = timeOfSerTicks(int64At(trailer.data() + 8 * i));
                if (times_[i]) {
                    anyTime = true;
                    ordered = ordered && (!last || *times_[i] >= *last);
                    last = times_[i];
                }
            }
            // A trailer without one possible time counts as missing, and then it is not also
            // reported as short or out of order.
            if (!anyTime) {
                quirks_.push_back(SerQuirk::TimestampsMissing);
            } else {
                if (stamps < count) {
                    quirks_.push_back(SerQuirk::TimestampsShort);
                }
                if (!ordered) {
                    quirks_.push_back(SerQuirk::TimestampsOutOfOrder);
                }
            }
        } else {
            quirks_.push_back(SerQuirk::TimestampsMissing);
        }

        // The byte order and the depth, from the first, middle and last frames.
        layout_.littleEndian = true;
        layout_.bitsUsed = layout_.declaredDepth;
        OrderEvidence evidence;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(layout_.frameBytes));
        // A video of one or two frames reads the same frame more than once. That is harmless to
        // the verdict, as it adds to both byte orders' sums alike and leaves the maxima as they
        // are.
        for (const int index : {0, layout_.frameCount / 2, layout_.frameCount - 1}) {
            if (!readAt(descriptor_, bytes.data(), bytes.size(),
                        kSerHeaderBytes + static_cast<std::uint64_t>(index) * layout_.frameBytes)) {
                throw SerError(SerFault::ReadFailed,
                               name + ": frame " + std::to_string(index + 1) + " cannot be read");
            }
            if (layout_.bytesPerSample() == 2) {
                gatherEvidence(bytes, layout_.width * layout_.planes(), evidence);
            } else {
                // Single bytes have no order, so only the largest value is kept, in the field that
                // the depth decision starts from.
                evidence.littleMax = std::max<std::uint16_t>(
                    evidence.littleMax, *std::max_element(bytes.begin(), bytes.end()));
            }
        }
        unsigned largest = evidence.littleMax;
        if (layout_.bytesPerSample() == 2) {
            // The flag's own meaning is 1 for little-endian; a tie (a flat video) keeps to the
            // order almost every capture program writes.
            layout_.littleEndian = evidence.littleJumps <= evidence.bigJumps;
            // Any nonzero flag counts as little-endian. The samples decide, and the flag only
            // decides whether a quirk is noted.
            if (layout_.littleEndian != (int32At(header + 22) != 0)) {
                quirks_.push_back(SerQuirk::ByteOrderAgainstFlag);
            }
            largest = layout_.littleEndian ? evidence.littleMax : evidence.bigMax;
            const int found = depthOfLargest(largest);
            // A depth below 16 is only ever raised, when a value does not fit it: declared 12 with
            // a largest value of 5000 becomes 14. A low maximum proves nothing, as the picture may
            // just be dark.
            if (layout_.declaredDepth < 16 && largest >= (1u << layout_.declaredDepth)) {
                layout_.bitsUsed = found;
            } else if (layout_.declaredDepth == 16 && found < 16 && largest > 0) {
                layout_.bitsUsed = found;
            }
        } else if (layout_.declaredDepth < 8 && largest >= (1u << layout_.declaredDepth)) {
            layout_.bitsUsed = 8;
        }
        if (layout_.bitsUsed != layout_.declaredDepth) {
            quirks_.push_back(SerQuirk::DepthAgainstHeader);
        }
        // To 16 bits: the largest value of the depth becomes 65535, larger ones stay there.
        const std::uint32_t top = (1u << layout_.bitsUsed) - 1;
        // Samples that already use 16 bits need no table, and readFrame takes an empty one to mean
        // that.
        if (top != 65535) {
            // Covers every 16-bit value, so the lookup needs no range check. Only three frames
            // were sampled, so others may hold values above the top.
            toSixteenBits_.resize(65536);
            for (std::uint32_t value = 0; value < 65536; ++value) {
                // Adding half the divisor rounds to the nearest. With 12 bits the top is 4095, and
                // 2048 becomes 32776. The largest top here is 32767, whose product still fits into
                // 32 unsigned bits.
                toSixteenBits_[value] =
                    static_cast<std::uint16_t>((std::min(value, top) * 65535u + top / 2) / top);
            }
        }
    } catch (...) {
        ::close(descriptor_);
        throw;
    }
}

SerReader::~SerReader() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

std::optional<VideoTime> SerReader::frameTime(int index) const {
    // An index outside the video gives nothing, just like a frame without a time, whereas reading
    // such a frame throws.
    if (index < 0 || index >= static_cast<int>(times_.size())) {
        return std::nullopt;
    }
    return times_[static_cast<std::size_t>(index)];
}

// Changes no member and keeps its buffers local, which is what lets several threads call it
// together.
std::vector<std::uint16_t> SerReader::readRawFrame(int index) const {
    // Indexes count from 0, the messages from 1.
    if (index < 0 || index >= layout_.frameCount) {
        throw SerError(SerFault::ReadFailed, "no frame " + std::to_string(index + 1) + " of " +
                                                 std::to_string(layout_.frameCount));
    }
    const auto samples = static_cast<std::size_t>(layout_.frameBytes) /
                         static_cast<std::size_t>(layout_.bytesPerSample());
    std::vector<std::uint16_t> raw(samples);
    const std::uint64_t offset =
        kSerHeaderBytes + static_cast<std::uint64_t>(index) * layout_.frameBytes;
    // Two-byte samples are read straight into the result and put into host order in place.
    if (layout_.bytesPerSample() == 2) {
        if (!readAt(descriptor_, reinterpret_cast<std::uint8_t*>(raw.data()),
                    static_cast<std::size_t>(layout_.frameBytes), offset)) {
            throw SerError(SerFault::ReadFailed,
                           "frame " + std::to_string(index + 1) + " cannot be read");
        }
        // Swaps only when file and host differ: 0x1234 becomes 0x3412. The cast drops the bits
        // that the shift pushed above 16.
        if (layout_.littleEndian != (std::endian::native == std::endian::little)) {
            for (std::uint16_t& value : raw) {
                value = static_cast<std::uint16_t>(value << 8 | value >> 8);
            }
        }
    } else {
        // Single bytes need a buffer of their own before each is widened to a 16-bit value.
        std::vector<std::uint8_t> bytes(samples);
        if (!readAt(descriptor_, bytes.data(), bytes.size(), offset)) {
            throw SerError(SerFault::ReadFailed,
                           "frame " + std::to_string(index + 1) + " cannot be read");
        }
        std::copy(bytes.begin(), bytes.end(), raw.begin());
    }
    return raw;
}

Image16 SerReader::readFrame(int index) const {
    std::vector<std::uint16_t> raw = readRawFrame(index);
    // Scaled before debayering, so the interpolation works on the full 16-bit range.
    if (!toSixteenBits_.empty()) {
        for (std::uint16_t& value : raw) {
            value = toSixteenBits_[value];
        }
    }
    Image16 frame;
    switch (layout_.colour) {
        case SerColour::BayerRggb:
            frame = debayer(raw, layout_.width, layout_.height, BayerPattern::Rggb);
            break;
        case SerColour::BayerGrbg:
            frame = debayer(raw, layout_.width, layout_.height, BayerPattern::Grbg);
            break;
        case SerColour::BayerGbrg:
            frame = debayer(raw, layout_.width, layout_.height, BayerPattern::Gbrg);
            break;
        case SerColour::BayerBggr:
            frame = debayer(raw, layout_.width, layout_.height, BayerPattern::Bggr);
            break;
        case SerColour::Mono:
        case SerColour::Rgb:
        case SerColour::Bgr: {
            frame = Image16(layout_.width, layout_.height, layout_.planes());
            std::copy(raw.begin(), raw.end(), frame.samples().begin());
            if (layout_.colour == SerColour::Bgr) {
                // The samples lie pixel by pixel in threes, so swapping the first and third of
                // each turns BGR into RGB and leaves green alone.
                const std::span<std::uint16_t> samples = frame.samples();
                for (std::size_t i = 0; i + 2 < samples.size(); i += 3) {
                    std::swap(samples[i], samples[i + 2]);
                }
            }
            break;
        }
    }
    // Marked as either 8 or 16: a 12-bit video counts as 16, a 6-bit one as 8.
    frame.setSourceBits(layout_.bitsUsed <= 8 ? 8 : 16);
    return frame;
}

}  // namespace pyrelume
