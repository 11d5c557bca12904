#include "sharpen/large_pages.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace pyrelume {
namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kSmallestLargeBlock = std::size_t{4} << 20;

std::size_t roundedUp(std::size_t bytes) {
    return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

}  // namespace

void* allocateLarge(std::size_t bytes) {
    if (bytes < kSmallestLargeBlock) {
        return ::operator new(bytes);
    }
    void* block = std::aligned_alloc(kLargePage, roundedUp(bytes));
    if (block == nullptr) {
        throw std::bad_alloc();
    }
#ifdef MADV_HUGEPAGE
    // Advice only: where the kernel has no large pages the block works as any other.
    madvise(block, roundedUp(bytes), MADV_HUGEPAGE);
#endif
    return block;
}

void releaseLarge(void* block, std::size_t bytes) {
    if (bytes < kSmallestLargeBlock) {
        ::operator delete(block);
    } else {
        std::free(block);
    }
}

}  // namespace pyrelume
