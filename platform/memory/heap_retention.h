#pragma once

namespace tavoni::memory {

/// Keeps freed heap memory for reuse instead of handing it back to the system at once. The lecture list is rebuilt
/// as blocks of several megabytes on every burst of changes; returning them and faulting them in again costs more
/// than the rebuild itself. Call once at the start of the process, before threads start.
void retainFreedHeap();

/// Hands the free heap back to the system now, the blocks kept for reuse included. For the moments after the user
/// left something large (a screen), when nothing is about to be rebuilt.
void releaseFreedHeap();

} // namespace tavoni::memory
