// Preloaded into `mirelo` by the process tests: once the instance lock file is removed, the process lingers for
// TAVONI_TEST_LINGER_MS before it goes on, as a process slow to end would. Whatever it still holds then, it holds
// while the next start already owns the lock.

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

extern "C" __attribute__((visibility("default"))) int unlink(const char *path)
{
    using Unlink = int (*)(const char *);
    static const auto real = reinterpret_cast<Unlink>(::dlsym(RTLD_NEXT, "unlink"));
    const int result = real(path);

    static constexpr char kLockName[] = "/instance.lock";
    const size_t length = std::strlen(path);
    const size_t nameLength = sizeof kLockName - 1;
    const char *linger = std::getenv("TAVONI_TEST_LINGER_MS");
    if (result == 0 && linger && length >= nameLength && std::strcmp(path + length - nameLength, kLockName) == 0)
        ::usleep(useconds_t(std::atoi(linger)) * 1000);
    return result;
}
