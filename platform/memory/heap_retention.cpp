#include "platform/memory/heap_retention.h"

#include <malloc.h>

namespace tavoni::memory {

void retainFreedHeap()
{
    // Blocks below 32 MiB come from the heap rather than from their own mappings, and up to 64 MiB of free heap
    // stays with the process; glibc's own adaptive thresholds hand the list's blocks back after every rebuild.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

void releaseFreedHeap()
{
    malloc_trim(0);
}

} // namespace tavoni::memory
