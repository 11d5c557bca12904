#include "image/picture_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>  // defines __GLIBC__ where glibc is the C library
#include <fstream>
#include <new>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pyrelume {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below two huge pages a block would be mapped mostly in small pages anyway.
constexpr std::size_t kMappedFrom = 2 * kHugePage;

// Asked once, before the first block: without huge pages the heap, which keeps freed pictures
// for the next ones, serves every block, and a block is mapped or not by its size alone.
bool hugePagesOffered() {
    static const bool offered = [] {
        std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
        std::string modes;
        return std::getline(setting, modes) && modes.find("[never]") == std::string::npos;
    }();
    return offered;
}

std::size_t mappedLength(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// Under the address sanitizer every block comes from its heap, which watches each block's ends.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapWatched = true;
#else
constexpr bool kHeapWatched = false;
#endif

bool isMapped(std::size_t bytes) {
    return !kHeapWatched && bytes >= kMappedFrom && hugePagesOffered();
}

// A mapping of `length` bytes that starts on a huge page boundary, so that all of it can be
// backed by huge pages.
void* mapInHugePages(std::size_t length) {
    const std::size_t reserved = length + kHugePage;
    void* const start =
        ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto at = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t aligned = (at + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > at) {
        ::munmap(start, aligned - at);
    }
    if (const std::uintptr_t end = aligned + length; end < at + reserved) {
        ::munmap(reinterpret_cast<void*>(end), at + reserved - end);
    }
    auto* block = reinterpret_cast<void*>(aligned);
    // Only advice: refused, the block is still good memory in small pages.
    ::madvise(block, length, MADV_HUGEPAGE);
    return block;
}

}  // namespace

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

void* allocatePictureBytes(std::size_t bytes) {
    return isMapped(bytes) ? mapInHugePages(mappedLength(bytes)) : ::operator new(bytes);
}

void freePictureBytes(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) {
        return;
    }
    if (isMapped(bytes)) {
        ::munmap(block, mappedLength(bytes));
    } else {
        ::operator delete(block);
    }
}

}  // namespace pyrelume
