#include <cstddef>
#include <cstdint>

#include "image/tiff_source.h"
#include "reader_fuzzing.h"
#include "scratch_folder.h"

// Each input is read as the 8-bit view and at full depth, so both stores see every strip
// the program inflates itself.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = pyrelume::fuzz::writeScratchFile("input.tif", data, size);
    pyrelume::fuzz::readAcceptingDocumentedFailures([&] { pyrelume::decodeTiff(path); });
    pyrelume::fuzz::readAcceptingDocumentedFailures([&] { pyrelume::decodeTiff16(path); });
    return 0;
}
