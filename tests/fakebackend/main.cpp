// The fake backend for local runs: listens on the loopback port of the default backend base URL until stopped, with
// the fake authentication service on the same port. The demo account's password comes from TAVONI_DEMO_PASSWORD or
// is made fresh at every start; the app itself holds none.
#include "tests/fakebackend/demo_library.h"
#include "tests/fakebackend/fake_account_routes.h"
#include "tests/fakebackend/fake_auth_service.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/fakebackend/fake_library_routes.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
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
    tavoni::fakebackend::FakeAuthOptions authOptions;
    authOptions.prefix = TAVONI_FAKEAUTH_PREFIX;
    if (const char *password = std::getenv("TAVONI_DEMO_PASSWORD"); password && *password)
        authOptions.demoPassword = password;
    tavoni::fakebackend::FakeAuthService auth(backend, authOptions);
    tavoni::fakebackend::FakeAccountRoutes account(backend, auth);
    tavoni::fakebackend::FakeLibraryRoutes library(backend, auth);
    tavoni::fakebackend::seedDemoLibrary(library, auth.demoUser().id);
    // The web host's sign-in hand-off page: passes the browser's answer on to the app's link.
    backend.on("GET", "/auth/desktop/", [](const tavoni::fakebackend::RecordedRequest &request) {
        tavoni::fakebackend::Reply reply;
        reply.status = 302;
        reply.contentType = "text/plain";
        reply.headers.push_back({ "Location", "com.tavoni.app://login-callback?" + request.query });
        return reply;
    });
    try {
        backend.start(TAVONI_FAKEBACKEND_PORT);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fakebackend: %s\n", e.what());
        return 1;
    }
    std::printf("fakebackend: listening on %s\n", backend.baseUrl().c_str());
    const tavoni::fakebackend::FakeAuthUser demo = auth.demoUser();
    std::printf("fakebackend: authentication at %s, demo account %s, password %s\n", auth.baseUrl().c_str(),
        demo.email.c_str(), demo.password.c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    backend.stop();
    return 0;
}
