#include <cstddef>
#include <cstdint>

#include "image/tiff_source.h"
#include "reader_fuzzing.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = pyrelume::fuzz::writeScratchFile("input.tif", data, size);
    pyrelume::fuzz::readAcceptingDocumentedFailures([&] { pyrelume::decodeTiff(path); });
    return 0;
}
