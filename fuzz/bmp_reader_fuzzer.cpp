/*
 * Feeds each fuzz input to decodeBmp as a file, counting decode and size errors as normal answers.
 */
#include <cstddef>
#include <cstdint>

#include "image/bmp_reader.h"
#include "reader_fuzzing.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = pyrelume::fuzz::writeScratchFile("input.bmp", data, size);
    pyrelume::fuzz::readAcceptingDocumentedFailures([&] { pyrelume::decodeBmp(path); });
    return 0;
}
