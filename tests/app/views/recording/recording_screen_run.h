/*
 * Builds a complete object graph that a QML recording screen can be loaded into, without a real
 * recorder or sign-in. The constructor sets up the data root, database, QML types and router. The
 * services are plain members, lent to a state container that the engine serves to QML. A caller
 * creates the view of the router's top page in the engine, then moves `time` forward and processes
 * events to make a recording progress. Because the environment variable and the local database are
 * process-wide, only one run should be alive at a time.
 */
#pragma once

// One run serving the recording screen, for its UI test and its preview: the real recorder client against the fake
// recorder on a hand-moved clock, the real asset store and jobs over a local database in a temporary data root,
// consent already given and "u1" signed in.

#include "app/core/list_parse_ledger.h"
#include "app/core/recording_hold.h"
#include "app/data/collection_schemas.h"
#include "app/data/local_database.h"
#include "app/navigation/app_routes.h"
#include "app/services/consent/ai_consent_choice.h"
#include "app/services/recording/native_recording_service.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/recording_jobs.h"
#include "app/services/upload/upload_folders.h"
#include "app/views/root/logout_flow.h"
#include "platform/channels/messenger.h"
#include "platform/db/database.h"
#include "platform/ids/random_source.h"
#include "platform/paths/private_files.h"
#include "platform/router/router.h"
#include "platform/state/container.h"
#include "platform/state/overrides.h"
#include "platform/state/provider_handle.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/fake_recorder.h"
#include "tests/support/route_name_page.h"

#include <QQmlEngine>
#include <QTemporaryDir>

// Qt's QML module tooling generates this function at global scope. Declared inside the namespace
// below, it would name a different function and fail to link.
extern void qml_register_types_Tavoni_App();

namespace tavoni::test {

class ScreenHold final : public RecordingHold
{
public:
    void holdWhileRecording(const QString &, bool) override { }
};

class GivenConsent final : public AiConsentChoice
{
public:
    QCoro::Task<bool> hasAiConsent() override { co_return true; }
    QCoro::Task<void> setAiConsent() override { co_return; }
    QCoro::Task<void> declineAiConsent() override { co_return; }
};

// The id must stay equal to the `ownerUserId` in endedSnapshot, which describes a session of this
// same user. Both logout paths finish at once and leave the user signed in.
class SignedIn final : public SessionExit
{
public:
    std::optional<QString> signedInUserId() const override { return QStringLiteral("u1"); }
    QCoro::Task<void> logout() override { co_return; }
    QCoro::Task<void> finalizeAccountDeletion() override { co_return; }
};

// The provider's factory captures the bare pointer, so the service must outlive the container.
// Callers spell out `T` because deduction would conflict where the member is a subclass, as with
// `GivenConsent` for `AiConsentChoice`.
template<class T> void lendTo(state::Overrides &overrides, const state::ServiceProvider<T> &provider, T *service)
{
    overrides.with(provider, [service](state::Ref &) { return state::Service<T>::borrowing(service); });
}

/// What the host pushes when the session `assetId` of "u1" ended in `state`, newer than anything it sent before.
inline channels::EncodableValue endedSnapshot(
    const QString &assetId, const QString &state, std::int64_t durationMs = 2000)
{
    channels::EncodableMap map;
    map[channels::EncodableValue("sessionId")] = channels::EncodableValue(assetId);
    map[channels::EncodableValue("assetId")] = channels::EncodableValue(assetId);
    map[channels::EncodableValue("ownerUserId")] = channels::EncodableValue("u1");
    map[channels::EncodableValue("state")] = channels::EncodableValue(state);
    // The number is fixed, so a second ended snapshot for the same session would not be newer than
    // the first.
    map[channels::EncodableValue("revision")] = channels::EncodableValue(std::int64_t(1000));
    map[channels::EncodableValue("durationMs")] = channels::EncodableValue(durationMs);
    return channels::EncodableValue(map);
}

class RecordingScreenRun
{
public:
    RecordingScreenRun()
    {
        qputenv("TAVONI_DATA_DIR", root().toUtf8());
        paths::ensureDir(root());
        LocalDatabase::replaceForTests(db::Database::open(root(), LocalDatabase::name, allCollectionSchemas()));
        // A function-local static runs its initializer once per process, so several runs built one
        // after another register the types a single time.
        static const bool registered = [] {
            qml_register_types_Tavoni_App();
            return true;
        }();
        Q_UNUSED(registered);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        state::ProviderHandle::serve(engine, container);
        router::RouterConfig config;
        config.routes = {
            { QStringLiteral("/dashboard"), QStringLiteral("dashboard"), routeNamePage() },
            { QStringLiteral("/recording"), QStringLiteral("recording"),
                appViewUrl(QStringLiteral("views/recording/RecordingScreen.qml")) },
        };
        config.initialLocation = QStringLiteral("/dashboard");
        config.homeLocation = QStringLiteral("/dashboard");
        router = std::make_unique<router::Router>(config);
        // Pushed on top of the dashboard, so `top()` is the recording page and popping it has
        // somewhere to return to.
        router->pushPage(QStringLiteral("/recording"));
    }
    ~RecordingScreenRun()
    {
        // Drops the router while the engine, the services and this run's database are all still in
        // place. The members go only after this body, with `dir` last, so the files outlive
        // everything that uses them.
        router.reset();
        LocalDatabase::replaceForTests();
        qunsetenv("TAVONI_DATA_DIR");
    }

    QString root() const { return dir.filePath(QStringLiteral("documents")); }

    // Runs from the initializer of `container`, so it may touch only members declared above that
    // one.
    state::Overrides overrides()
    {
        state::Overrides overrides;
        lendTo<NativeRecordingService>(overrides, nativeRecordingServiceProvider, &service);
        lendTo<AudioAssetStore>(overrides, audioAssetStoreProvider, &store);
        lendTo<RecordingJobs>(overrides, recordingJobsProvider, &jobs);
        lendTo<MediaUploadJobDeletions>(overrides, mediaUploadJobDeletionsProvider, &deletions);
        lendTo<AiConsentChoice>(overrides, aiConsentChoiceProvider, &consent);
        lendTo<SessionExit>(overrides, sessionExitProvider, &session);
        return overrides;
    }

    // Declared first because `root()` reads it while `store` is being initialized.
    QTemporaryDir dir;
    async::ManualTime time;
    channels::MessengerPair pair;
    FakeRecorder recorder { pair.host(), &time.timers, &time.clock };
    ScreenHold hold;
    ListParseLedger parseLedger;
    NativeRecordingService service { &pair.app(), hold, parseLedger };
    ids::SystemRandomSource random;
    AudioAssetStore store { time.clock, random, root() };
    RecordingJobs jobs { time.clock, random, store };
    UploadFolders folders { store };
    MediaUploadJobDeletions deletions { time.clock, store, folders };
    GivenConsent consent;
    SignedIn session;
    /// Declared before the engine, so the singletons the engine holds outlive it.
    state::Container container { overrides() };
    QQmlEngine engine;
    std::unique_ptr<router::Router> router;
};

} // namespace tavoni::test
