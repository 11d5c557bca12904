#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

namespace pyrelume {

// Asks the allocator to keep the memory of freed pictures for the next ones instead of handing
// it back to the system at once: every frame of a night allocates the same few large pictures,
// and on virtual machines the page faults of fresh memory took a third of a frame's time. A
// process calls it once, before its first picture.
void reuseFreedPictureMemory();

// Memory for the samples of a picture. Blocks of a few MiB and more are mapped on their own
// in huge pages where the system offers them: a 4096 x 4096 frame's pictures then take a few
// hundred page faults instead of some hundred thousand, which on a virtual machine cost more
// than the work on the pixels (the load of a frame and its 8-bit results ran three times
// faster, its full-depth results half as fast again). Smaller blocks come from the heap.
// The bytes of a new block are undefined. Throws std::bad_alloc.
void* allocatePictureBytes(std::size_t bytes);
// Gives back a block of allocatePictureBytes(bytes).
void freePictureBytes(void* block, std::size_t bytes) noexcept;

// For standard containers of samples.
template <typename T>
struct PictureAllocator {
    using value_type = T;

    PictureAllocator() = default;
    template <typename U>
    PictureAllocator(const PictureAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        return static_cast<T*>(allocatePictureBytes(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept {
        freePictureBytes(block, count * sizeof(T));
    }

    friend bool operator==(const PictureAllocator&, const PictureAllocator&) = default;
};

struct PictureBytesFree {
    std::size_t bytes = 0;
    void operator()(void* block) const noexcept { freePictureBytes(block, bytes); }
};

// An array of samples in picture memory, as std::make_unique_for_overwrite makes one: its
// values are left for the caller to write.
template <typename T>
using PictureArray = std::unique_ptr<T[], PictureBytesFree>;

template <typename T>
PictureArray<T> makePictureArray(std::size_t count) {
    static_assert(std::is_trivially_default_constructible_v<T> &&
                  std::is_trivially_destructible_v<T>);
    PictureAllocator<T> allocator;
    return PictureArray<T>(allocator.allocate(count), PictureBytesFree{count * sizeof(T)});
}

}  // namespace pyrelume
