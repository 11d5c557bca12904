#include <cstddef>
#include <cstdint>

#include "image/png_source.h"
#include "reader_fuzzing.h"
#include "scratch_folder.h"

// Each input is read as a source image (gray through the gamma table, alpha dropped) and as
// a prominence image (gray straight, alpha kept), so both paths of the gray and alpha
// mapping see every file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using pyrelume::PngAlpha;
    using pyrelume::PngGrayGamma;
    const std::string path = pyrelume::fuzz::writeScratchFile("input.png", data, size);
    pyrelume::fuzz::readAcceptingDocumentedFailures(
        [&] { pyrelume::decodePng(path, PngGrayGamma::Apply, PngAlpha::Opaque); });
    pyrelume::fuzz::readAcceptingDocumentedFailures(
        [&] { pyrelume::decodePng(path, PngGrayGamma::Skip, PngAlpha::Keep); });
    return 0;
}
