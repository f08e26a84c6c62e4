#pragma once

#include <sys/types.h>

namespace tavoni::test {

/// While alive, the process creates files with a umask of 0 and every chmod leaves the mode as it is, so the mode a
/// file ends up with is the mode it was created with: a file made readable by others and narrowed afterwards shows
/// up as readable. The executable that uses this links tavoni_test_creation_mode, which replaces the chmod calls.
class CreationModeProbe
{
public:
    CreationModeProbe();
    ~CreationModeProbe();
    CreationModeProbe(const CreationModeProbe &) = delete;
    CreationModeProbe &operator=(const CreationModeProbe &) = delete;

private:
    mode_t m_umask;
};

} // namespace tavoni::test
