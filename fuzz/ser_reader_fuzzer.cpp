#include <cstddef>
#include <cstdint>

#include "reader_fuzzing.h"
#include "scratch_folder.h"
#include "video/ser_reader.h"

// Each input is opened as a video, and its first frames and their times read, so the header's
// checks, the search for the byte order and depth, the trailer and the debayering all see it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = pyrelume::fuzz::writeScratchFile("input.ser", data, size);
    pyrelume::fuzz::readAcceptingDocumentedFailures([&] {
        try {
            const pyrelume::SerReader reader(path);
            for (int i = 0; i < std::min(reader.frameCount(), 3); ++i) {
                reader.readFrame(i);
                reader.frameTime(i);
            }
        } catch (const pyrelume::SerError&) {
        }
    });
    return 0;
}
