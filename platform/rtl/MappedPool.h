#pragma once

#include <cstddef>
#include <memory_resource>
#include <string_view>

// Pages mapped from the kernel for each request and unmapped when given back, never taken
// from the C library's heap.
class TPageResource : public std::pmr::memory_resource {
public:
    // Bytes mapped now.
    size_t MappedBytes() const { return mapped_; }

private:
    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* piece, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override
    {
        return this == &other;
    }

    size_t mapped_ = 0;
};

namespace mapped_pool_detail {
// Made before the pool that draws on it.
struct TPages {
    TPageResource pages;
};
}  // namespace mapped_pool_detail

// Memory for a large working set that is built up in many pieces and let go of as a whole
// (a day's generation). Its blocks are mapped pages of their own: pieces of it can neither push
// the heap's top up nor be left among the heap's long-lived blocks, where freed they would stay
// resident for as long as a neighbour lives. Pieces are not given back one by one; Release
// hands every block back at once, and whatever was made in the pool must be gone by then.
class TMappedPool : private mapped_pool_detail::TPages, public std::pmr::monotonic_buffer_resource {
public:
    explicit TMappedPool(size_t firstBlockBytes = size_t{1} << 20)
        : monotonic_buffer_resource(firstBlockBytes, &pages)
    {}
    TMappedPool(const TMappedPool&) = delete;
    TMappedPool& operator=(const TMappedPool&) = delete;

    void Release() { release(); }
    // A copy of the text in the pool.
    std::string_view Keep(std::string_view text);
    // Bytes mapped for the pool now.
    size_t MappedBytes() const { return pages.MappedBytes(); }
};

// Lets go of a container made in a pool, its own memory with it (clearing keeps the memory,
// which the pool's Release would take from under it).
template <typename Container>
void DropPooled(Container& container)
{
    Container(container.get_allocator()).swap(container);
}
