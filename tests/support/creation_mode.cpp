/*
 * Puts its own chmod, fchmod and fchmodat in front of the C library's and turns them into
 * successful no-ops while a probe object lives. The probe's constructor and destructor switch one
 * process-wide flag together with the umask, so the effect reaches every thread.
 */
#include "tests/support/creation_mode.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>

namespace {

std::atomic<bool> probing = false;

template<typename F> F next(const char *name)
{
    // RTLD_NEXT finds the definition that follows this one in search order; a default lookup could
    // return the wrapper itself and recurse without end.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

// Defined in the executable, these come before the C library for every caller in the process, Qt included.

extern "C" int chmod(const char *path, mode_t mode) noexcept
{
    static const auto real = next<int (*)(const char *, mode_t)>("chmod");
    return probing ? 0 : real(path, mode);
}

extern "C" int fchmod(int fd, mode_t mode) noexcept
{
    static const auto real = next<int (*)(int, mode_t)>("fchmod");
    return probing ? 0 : real(fd, mode);
}

extern "C" int fchmodat(int folder, const char *path, mode_t mode, int flags) noexcept
{
    static const auto real = next<int (*)(int, const char *, mode_t, int)>("fchmodat");
    return probing ? 0 : real(folder, path, mode, flags);
}

namespace tavoni::test {

CreationModeProbe::CreationModeProbe()
    : m_umask(::umask(0))
{
    probing = true;
}

CreationModeProbe::~CreationModeProbe()
{
    probing = false;
    ::umask(m_umask);
}

} // namespace tavoni::test
