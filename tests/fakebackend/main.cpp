// The fake backend for local runs: listens on the loopback port of the default backend base URL until stopped.
#include "tests/fakebackend/fake_backend.h"

#include <csignal>
#include <cstdio>
#include <exception>

int main()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before the server threads start, so they inherit the mask and only sigwait below sees the signal.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    tavoni::fakebackend::FakeBackend backend;
    try {
        backend.start(TAVONI_FAKEBACKEND_PORT);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fakebackend: %s\n", e.what());
        return 1;
    }
    std::printf("fakebackend: listening on %s\n", backend.baseUrl().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    backend.stop();
    return 0;
}
