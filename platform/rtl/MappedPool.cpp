/*
 * Backs the pool with anonymous page mappings: its blocks come from do_allocate and go back
 * through do_deallocate, both rounding sizes alike, while Keep carves text copies out of those
 * blocks.
 */
#include "platform/rtl/MappedPool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <new>

namespace {

size_t PageBytes()
{
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

size_t WholePages(size_t bytes)
{
    // With 4096-byte pages, 5000 bytes give (5000 + 4095) / 4096 = 2 pages, so 8192 bytes.
    return (bytes + PageBytes() - 1) / PageBytes() * PageBytes();
}

}  // namespace

void* TPageResource::do_allocate(size_t bytes, size_t alignment)
{
    // Mappings start on a page, which no piece of the pool asks to exceed.
    if (alignment > PageBytes())
        throw std::bad_alloc();
    void* data = ::mmap(nullptr, WholePages(bytes), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        throw std::bad_alloc();
    mapped_ += WholePages(bytes);
    return data;
}

void TPageResource::do_deallocate(void* piece, size_t bytes, size_t)
{
    ::munmap(piece, WholePages(bytes));
    // Balances do_allocate only when the caller passes the size it asked for.
    mapped_ -= WholePages(bytes);
}

std::string_view TMappedPool::Keep(std::string_view text)
{
    if (text.empty())
        return {};
    char* copy = static_cast<char*>(allocate(text.size(), 1));
    std::memcpy(copy, text.data(), text.size());
    return {copy, text.size()};
}
