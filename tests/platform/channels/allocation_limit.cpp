/*
 * Replaces the global allocation functions with ones over malloc and free that, while a flag is
 * set, add up the sizes asked for and refuse any above a ceiling. The constructor sets the ceiling
 * before the flag, then probes the replacement. The destructor clears the flag alone.
 */
#include "tests/platform/channels/allocation_limit.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> limited = false;
std::atomic<std::size_t> largestAllowed = 0;
std::atomic<std::size_t> requested = 0;

} // namespace

// The other forms (arrays, nothrow) reach these through the standard library's own definitions.
void *operator new(std::size_t size)
{
    if (limited.load(std::memory_order_relaxed)) {
        requested.fetch_add(size, std::memory_order_relaxed);
        if (size > largestAllowed.load(std::memory_order_relaxed))
            throw std::bad_alloc();
    }
    // malloc(0) may return null, which would be taken for a failure.
    if (void *memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace tavoni::test {

AllocationLimit::AllocationLimit(std::size_t largest)
{
    largestAllowed = largest;
    limited = true;
    try {
        ::operator delete(::operator new(largest + 1));
    } catch (const std::bad_alloc &) {
        m_inForce = true;
    }
    // The probe was counted too, so the total starts again here.
    requested = 0;
}

AllocationLimit::~AllocationLimit()
{
    limited = false;
}

std::size_t AllocationLimit::requestedBytes() const
{
    return requested.load(std::memory_order_relaxed);
}

} // namespace tavoni::test
