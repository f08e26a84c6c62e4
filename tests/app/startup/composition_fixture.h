/*
 * Wires one complete set of the app's subsystem installers for a test, over in-memory preferences
 * and the system clock and random source. The parts receive each other through their member
 * initializers, so declaration order is also construction order and must follow those
 * dependencies. installs() gathers the overrides of all the subsystems, and run() builds the
 * container from them. The callbacks handed to the parts capture this, so a composition must stay
 * at the address where it was built.
 */
#pragma once

#include "app/data/local_data_wipe_service.h"
#include "app/services/api/api_service.h"
#include "app/startup/account_install.h"
#include "app/startup/book_install.h"
#include "app/startup/chat_install.h"
#include "app/startup/library_install.h"
#include "app/startup/navigation_install.h"
#include "app/startup/onboarding_install.h"
#include "app/startup/playback_install.h"
#include "app/startup/quiz_install.h"
#include "app/startup/recording_install.h"
#include "app/startup/telemetry_install.h"
#include "app/startup/upload_install.h"
#include "platform/auth/auth_client.h"
#include "platform/ids/random_source.h"
#include "platform/state/container.h"
#include "platform/time/clock.h"
#include "tests/doubles/memory_preferences.h"

#include <memory>

namespace tavoni::test {

/// The long-lived parts of one composition as the composition root makes them, and the container of its run.
struct Composition
{
    CompositionBasics basics()
    {
        // The container is looked up at each call, because the member initializers take basics()
        // before run() has made one.
        return { preferences, clock, random, [this] { return container.get(); } };
    }

    /// What the composition root installs besides the session: every subsystem, once.
    state::Overrides installs()
    {
        state::Overrides overrides;
        installRecordingServices(overrides, nullptr);
        uploads.install(overrides);
        playback.install(overrides);
        library.install(overrides);
        chat.install(overrides);
        quizzes.install(overrides);
        books.install(overrides);
        installNavigationServices(overrides);
        installOnboardingServices(overrides, preferences);
        telemetry.install(overrides);
        account.install(overrides);
        return overrides;
    }

    void run() { container = std::make_unique<state::Container>(installs()); }

    prefs::MemoryPreferences preferences;
    time::SystemClock clock;
    ids::SystemRandomSource random;
    auth::AuthClientSlot authClient;
    LocalDataWipeService localData;
    ChatInstall chat { localData, [this] { return container.get(); } };
    // The queue belongs to library, which is constructed later and itself takes the quizzes'
    // services. A callback breaks that circle, but it must not be called until library exists.
    QuizInstall quizzes { basics(), [this]() -> SyncQueueSnapshot & { return library.queueSnapshot(); } };
    BookInstall books { basics(), localData };
    LibraryInstall library { basics(), { chat.services(), quizzes.services() } };
    UploadInstall uploads { basics(), nullptr, authClient };
    PlaybackInstall playback { basics(),
        { .originals = uploads.audioOriginals(),
            .accountFiles = library.accountFiles(),
            .usageReports = []() -> QCoro::Task<ApiService *> { co_return nullptr; } } };
    TelemetryInstall telemetry { basics(), { uploads.diagnostics(), [] { return nullptr; } } };
    AccountInstall account { basics(), [] { return std::optional<QString>(); } };
    // Declared last and so destroyed first, while the parts whose objects it serves are still
    // alive.
    std::unique_ptr<state::Container> container;
};

} // namespace tavoni::test
