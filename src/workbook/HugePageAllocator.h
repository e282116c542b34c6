#pragma once
// An allocator for the few large buffers of a read (the cell table and the text arena): blocks of 2 MB
// and more are aligned to 2 MB and marked for transparent huge pages, which saves most of the page faults of
// filling them (on virtual machines a fault is dear: measured 3 to 4 times faster filling of a 50,000-row
// sheet). They come from the program's allocator, which keeps a freed one for what comes next (the guides
// built once the sheet is read) instead of handing it back and faulting fresh pages in again.
#include <sys/mman.h>

#include <cstddef>
#include <new>

namespace kalma {

template <class T>
struct HugePageAllocator {
    using value_type = T;
    static constexpr std::size_t kHuge = std::size_t{2} << 20;

    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHuge) return static_cast<T*>(::operator new(bytes));
        void* p = ::operator new (bytes, std::align_val_t{kHuge});
        ::madvise(p, bytes / kHuge * kHuge, MADV_HUGEPAGE);  // a hint: its failure changes nothing
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHuge)
            ::operator delete(p);
        else
            ::operator delete (p, std::align_val_t{kHuge});
    }
    template <class U>
    bool operator==(const HugePageAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace kalma
