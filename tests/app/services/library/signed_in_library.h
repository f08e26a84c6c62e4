#pragma once

#include "tests/fakebackend/fake_library_routes.h"
#include "tests/support/signed_in_backend.h"

#include <string>

namespace tavoni::test {

/// The demo account signed in against a fake backend on 127.0.0.1 that serves the library, and the app's backend
/// service over it: what every test of the lecture library talks to.
class SignedInLibrary : public SignedInBackend
{
public:
    SignedInLibrary() { signIn(); }
    ~SignedInLibrary() { shutDown(); }

    SignedInLibrary(const SignedInLibrary &) = delete;
    SignedInLibrary &operator=(const SignedInLibrary &) = delete;

    fakebackend::FakeLibraryRoutes library { backend, service };
    const std::string user = demoUserId;
};

} // namespace tavoni::test
