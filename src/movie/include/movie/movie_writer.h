#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/bitmap32.h"
#include "image/color32.h"
#include "image/errors.h"

namespace pyrelume {

// MP4 holds H.264 and WebM holds VP9, both in 4:2:0 colour as every player expects; a GIF holds
// palette colours exactly.
enum class MovieFormat { Mp4, WebM, Gif };

// The format an output name asks for by its extension (.mp4, .webm, .gif, in any case); nothing
// for any other.
std::optional<MovieFormat> movieFormatOf(const std::filesystem::path& path);

// Why a movie cannot be written at `path`, or nothing when it can: an extension no format has,
// an encoder this FFmpeg build lacks, a folder that is missing, not a folder or not writable, a
// folder where the movie belongs. Meant to be asked before any frame is made, so that a night's
// work is not spent on frames that cannot be kept.
std::optional<std::string> movieProblem(const std::filesystem::path& path);

// The constant rate factor used when none is given: a 40-frame 1024 x 1024 movie of coloured
// full-disk frames stays within 1 MB as MP4 while each frame decodes to 38 dB PSNR or better.
// A GIF has no rate factor; it is 0 there.
int defaultQuality(MovieFormat format);

// The frame rates and movie sides a writer accepts.
inline constexpr double kMaxMovieFps = 120;
inline constexpr int kMaxMovieSide = 16384;

struct MovieSettings {
    double fps = 10;  // frames a second, above 0 and up to kMaxMovieFps; fractions are kept
    // The encoder's constant rate factor: lower keeps more detail in a larger file (1-51 for
    // H.264, 1-63 for VP9). 0 asks for defaultQuality; a GIF ignores it.
    int quality = 0;
    // A GIF's colours, at most 256, alpha ignored; empty: 256 greys from black to white. A pixel
    // of a colour the palette lacks is shown in its nearest colour.
    std::vector<Color32> palette = {};
};

// Why a movie of these settings cannot be made in that format (a frame rate, quality or palette
// beyond it), or nothing when it can: asked with movieProblem before any frame is made.
std::optional<std::string> movieSettingsProblem(MovieFormat format, const MovieSettings& settings);

// Why a movie cannot be made or written; the text names the file and the reason, the fault
// tells a full device apart.
class MovieError : public WriteError {
public:
    using WriteError::WriteError;
};

// Streams frames into a movie: nothing of a frame is kept once it is encoded, so memory does not
// grow with their number.
//
// The movie is written under a hidden temporary name beside `path` and moved into place by
// finish(): until then an existing file at `path` stays as it was. A writer destroyed
// unfinished (an error, Ctrl+C unwinding) removes the temporary, and a process ended by a signal
// has it removed with its other leftovers (image/leftovers.h), so no half-written movie is ever
// left under either name. What a SIGKILL leaves, the next writer of the same movie removes.
//
// H.264 needs even sides: an MP4 of an odd width or height repeats the last column or row, and
// decodes one pixel wider or taller than its frames. WebM and GIF keep the frames' size.
class MovieWriter {
public:
    // Throws MovieError for a path movieProblem() refuses, sides outside 1-kMaxMovieSide, a
    // frame rate outside its range, a quality outside the encoder's or a palette of more than 256.
    MovieWriter(const std::filesystem::path& path, int width, int height,
                const MovieSettings& settings);
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Encodes the next frame, which must be width x height. Throws MovieError for another size,
    // after finish(), or when the encoder or the disk fails; after a failure of the encoder or
    // the disk the writer takes no more frames and its movie is abandoned.
    void add(const Bitmap32& frame);

    // Writes what the encoder still holds and the file's index, and moves the movie into place.
    // Throws MovieError for a movie without frames or when writing fails; the temporary is then
    // removed with the writer and `path` keeps what it had.
    void finish();

    int framesWritten() const;

private:
    class Encoder;
    std::unique_ptr<Encoder> encoder_;
};

}  // namespace pyrelume
