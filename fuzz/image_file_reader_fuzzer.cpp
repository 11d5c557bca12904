/*
 * Takes an extension from each input's first byte and feeds the rest to readImageFile as a file of
 * that name.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "image/image_file_reader.h"
#include "reader_fuzzing.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using pyrelume::fuzz::kImageFileExtensions;
    if (size == 0) {
        return 0;
    }
    // A first byte of 6 gives 6 % 4 = 2, so input.png.
    const std::string name =
        std::string("input") + kImageFileExtensions[data[0] % kImageFileExtensions.size()];
    const std::string path = pyrelume::fuzz::writeScratchFile(name, data + 1, size - 1);
    pyrelume::fuzz::readAcceptingDocumentedFailures([&] { pyrelume::readImageFile(path); });
    return 0;
}
