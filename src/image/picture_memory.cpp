#include "image/picture_memory.h"

#include <cstdlib>  // defines __GLIBC__ where glibc is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pyrelume {

void reuseFreedPictureMemory() {
#if defined(__GLIBC__)
    // Blocks under 64 MiB (a 4096 x 4096 16-bit gray picture is 32 MiB) come from the heap and
    // are reused; larger ones are still mapped and unmapped alone. At most 128 MiB of freed heap
    // is kept, which bounds what the process holds beyond its live pictures.
    constexpr int kMiB = 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, 64 * kMiB);
    mallopt(M_TRIM_THRESHOLD, 128 * kMiB);
#endif
}

}  // namespace pyrelume
