/*
 * Encodes a 16-bit picture as TIFF or PNG wholly in memory, then hands the bytes to
 * writeFileAtomically, so a failed encode leaves the target path untouched.
 */
#include "image/writer16.h"

#include <stdexcept>

#include "image/atomic_file.h"
#include "image/errors.h"
#include "image/png_writer.h"
#include "image/tiff_writer.h"

namespace pyrelume {
namespace {

template <typename Encode>
void writeEncoded(const std::filesystem::path& path, const Image16& image, Encode&& encode) {
    std::vector<std::uint8_t> bytes;
    // Two handlers, since std::invalid_argument is not a std::runtime_error; other exceptions,
    // such as std::bad_alloc, pass through unwrapped.
    try {
        bytes = encode(image);
    } catch (const std::invalid_argument& error) {
        throw WriteError("Cannot create file " + path.string() + ": " + error.what());
    } catch (const std::runtime_error& error) {
        throw WriteError("Cannot create file " + path.string() + ": " + error.what());
    }
    // Outside the try, so what this throws reaches the caller as it is.
    writeFileAtomically(path.string(), bytes);
}

}  // namespace

void writeTiff16(const std::filesystem::path& path, const Image16& image,
                 const ResultFacts& facts) {
    writeEncoded(path, image, [&](const Image16& picture) { return encodeTiff16(picture, facts); });
}

void writePng16(const std::filesystem::path& path, const Image16& image, const ResultFacts& facts) {
    writeEncoded(path, image, [&](const Image16& picture) { return encodePng16(picture, facts); });
}

}  // namespace pyrelume
