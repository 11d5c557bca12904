#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace pyrelume {

// Memory for whole planes. A 4096 x 4096 plane is 64 MiB; touched page by page it costs
// tens of thousands of page faults, which on a virtual machine take longer than a
// deconvolution iteration. Blocks of 4 MiB and more are therefore aligned to, and offered
// to the kernel as, 2 MiB pages.
void* allocateLarge(std::size_t bytes);
void releaseLarge(void* block, std::size_t bytes);

template <typename T>
struct LargePageAllocator {
    using value_type = T;
    LargePageAllocator() = default;
    template <typename U>
    LargePageAllocator(const LargePageAllocator<U>&) {}

    T* allocate(std::size_t count) { return static_cast<T*>(allocateLarge(count * sizeof(T))); }
    void deallocate(T* block, std::size_t count) { releaseLarge(block, count * sizeof(T)); }

    // Elements made without a value are left unset (see Plane).
    template <typename U>
    void construct(U* element) {
        ::new (static_cast<void*>(element)) U;
    }
    template <typename U, typename... Arguments>
    void construct(U* element, Arguments&&... arguments) {
        ::new (static_cast<void*>(element)) U(std::forward<Arguments>(arguments)...);
    }

    template <typename U>
    bool operator==(const LargePageAllocator<U>&) const {
        return true;
    }
};

}  // namespace pyrelume
