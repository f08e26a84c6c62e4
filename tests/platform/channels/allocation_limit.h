#pragma once

#include <cstddef>

namespace tavoni::test {

/// While alive, counts every byte this process asks operator new for and refuses (std::bad_alloc) any single request
/// larger than `largest`, as a machine without that much memory would. One at a time; the test executable that uses
/// it links allocation_limit.cpp, which replaces the global operator new.
class AllocationLimit
{
public:
    explicit AllocationLimit(std::size_t largest);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit &) = delete;
    AllocationLimit &operator=(const AllocationLimit &) = delete;

    /// False when the replacement is not in force because a memory checker (valgrind) replaced operator new itself.
    bool inForce() const { return m_inForce; }
    /// Bytes asked for since this object was made, refused requests included.
    std::size_t requestedBytes() const;

private:
    bool m_inForce = false;
};

} // namespace tavoni::test
