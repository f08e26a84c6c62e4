#pragma once

#include "tests/fakebackend/fake_account_routes.h"
#include "tests/fakebackend/fake_audio_files.h"
#include "tests/fakebackend/fake_auth_service.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/fakebackend/fake_book_routes.h"
#include "tests/fakebackend/fake_chat_routes.h"
#include "tests/fakebackend/fake_legal_pages.h"
#include "tests/fakebackend/fake_library_routes.h"
#include "tests/fakebackend/fake_processing.h"
#include "tests/fakebackend/fake_quiz_routes.h"
#include "tests/fakebackend/fake_upload_routes.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tavoni::fakebackend {

/// The loopback port of the app's default backend base URL: where `fakebackend` listens.
int appBackendPort();
/// The path of the app's authentication endpoint setting: where the authentication routes sit on that port.
std::string appAuthPrefix();

/// What a composition is made with; `fakebackend` reads these from its command line and environment.
struct FakeCompositionOptions
{
    /// Where the authentication routes sit; the app's own path unless set.
    std::string authPrefix = appAuthPrefix();
    /// The demo account's password; empty: one made fresh.
    std::string demoPassword;
    /// Document types every account owes consent to until it records them ("terms", "privacy", "youth").
    std::vector<std::string> owedConsents;
    /// Faults on the wire from the start.
    FaultScenario faults;
    /// How long the server takes over a lecture from its commit (or retry) to its end; zero leaves every lecture
    /// queued, as a server that never gets to it.
    std::chrono::milliseconds processingTime { 0 };
    /// The clock the processing goes by; the steady clock unless a test sets its own.
    std::function<std::chrono::milliseconds()> processingClock;
    /// Told on a server thread when the server finishes a lecture, completed or failed. It must not call into the
    /// composition.
    std::function<void(const FakeTask &task)> onProcessed;
};

/// The whole fake backend as `fakebackend` runs it: every route on one backend, the demo account with its library,
/// book, chats and notice, the demo audio, the legal pages, the stand-in video player, and the processing of what
/// it is sent, which takes `processingTime` (`fakebackend`: 8 s unless told). A test process makes one
/// to drive the real app against exactly what a local run shows, and asserts on what the server holds through the
/// parts below (`uploads.attempts(user)`, `library.tasks(user)`, `quizzes.setListJson(user, lecture)`,
/// `backend.requests()`); what it makes of a lecture, such as the section titles its notes show, is in
/// processed_lecture.h. Nothing listens until `backend.start(port)`; the app looks at `appBackendPort()`. Stops
/// listening before its parts go.
class FakeComposition
{
public:
    explicit FakeComposition(FakeCompositionOptions options = {});
    ~FakeComposition();
    FakeComposition(const FakeComposition &) = delete;
    FakeComposition &operator=(const FakeComposition &) = delete;

    FakeBackend backend;
    FakeAuthService auth;
    FakeAccountRoutes account;
    FakeLibraryRoutes library;
    FakeUploadRoutes uploads;
    FakeQuizRoutes quizzes;
    FakeBookRoutes books;
    FakeChatRoutes chats;
    FakeLegalPages legalPages;
    FakeAudioFiles audio;
    FakeProcessing processing;
};

} // namespace tavoni::fakebackend
