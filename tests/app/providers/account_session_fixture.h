#pragma once

// The sign-in state as a run has it when accounts come and go: the hosted client against the fake authentication
// service and the fake backend's account routes, the real local database and the preferences in files under a
// temporary data root, recording neighbours for every subsystem the account reaches, and hand-moved time. A
// "restart" drops everything but the credential store, the data root and the neighbours' journal.

#include "app/data/local_data_wipe_service.h"
#include "app/data/local_database.h"
#include "app/providers/auth_notifier.h"
#include "app/providers/device_wipe.h"
#include "app/services/api/api_client.h"
#include "app/services/api/api_service.h"
#include "app/services/auth/secure_local_storage.h"
#include "app/services/auth/secure_pkce_storage.h"
#include "app/services/library/account_file_cleanup.h"
#include "app/services/library/offline_edit_queue.h"
#include "app/services/library/study_check_queue_bridge.h"
#include "app/services/session/device_owner.h"
#include "app/services/session/session_account_boundary.h"
#include "app/services/session/session_owner_guard.h"
#include "app/services/session/sign_out_intent.h"
#include "app/services/study/edit_write_gate.h"
#include "app/shell/force_update_gate.h"
#include "app/startup/app_study_services.h"
#include "platform/auth/hosted_auth_client.h"
#include "platform/http/client.h"
#include "platform/log/log.h"
#include "platform/prefs/file_preferences.h"
#include "platform/state/container.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/doubles/manual_timers.h"
#include "tests/doubles/memory_secret_store.h"
#include "tests/fakebackend/fake_account_routes.h"
#include "tests/fakebackend/fake_auth_service.h"
#include "tests/support/event_loop.h"
#include "tests/support/recording_neighbours.h"

#include <QNetworkAccessManager>

#include <functional>
#include <memory>

namespace tavoni::test {

/// Preferences in a file that refuse to write the keys in `refused`.
class RefusingPreferences final : public prefs::Preferences
{
public:
    explicit RefusingPreferences(const QString &folder)
        : m_file(folder)
    {
    }
    QSet<QString> refused;

    std::optional<prefs::PrefValue> value(const QString &key) const override { return m_file.value(key); }
    bool setValue(const QString &key, const prefs::PrefValue &value) override
    {
        return !refused.contains(key) && m_file.setValue(key, value);
    }
    bool remove(const QString &key) override { return !refused.contains(key) && m_file.remove(key); }
    QStringList keys() const override { return m_file.keys(); }

private:
    prefs::FilePreferences m_file;
};

/// The device's links as a test sets them; a change is told to the listener.
class HandLinks final : public QueueConnectivity
{
public:
    bool isOffline() override { return offline; }
    void watchChanges(std::function<void()> onChange) override { listener = std::move(onChange); }
    void setOffline(bool value)
    {
        offline = value;
        if (listener)
            listener();
    }

    bool offline = false;
    std::function<void()> listener;
};

class AccountSessionTest : public LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        // The service stamps expiries with the real clock; the client reads them against this one.
        time.clock.setNow(time::SystemClock().now());
        backend.start();
        setAccountBoundary(&boundary);
        log::setSink([this](const QString &line) { logLines << line; });
        userB = service.addUser("b@example.com", "b-password-1");
    }

    void TearDown() override
    {
        neighbours.journal.hanging.clear();
        neighbours.journal.releaseHanging();
        service.release();
        stopApp();
        setAccountBoundary(nullptr);
        log::setSink({});
        SignOutIntent::clear();
        http::threadNetworkManager().clearConnectionCache();
        backend.stop();
        LocalDatabaseTest::TearDown();
    }

    /// Starts a run: the preferences and the database from the data root, the client over the credential store
    /// (restoring a stored session), then the sign-in state in a container with the neighbours.
    AuthNotifier &startApp()
    {
        prefsFile = std::make_unique<RefusingPreferences>(dataRoot());
        await(LocalDatabase::initialize(*prefsFile));
        auth::HostedAuthOptions options;
        options.authUrl = QUrl(QString::fromStdString(service.baseUrl()));
        options.sessionStorage = std::shared_ptr<SecureLocalStorage>(appSessionStorage(store, *prefsFile));
        options.verifierStorage = std::make_shared<SecurePkceStorage>(store);
        options.clock = &time.clock;
        options.timers = &time.timers;
        options.openUrl = [](const QUrl &) { return false; };
        client = std::make_unique<auth::HostedAuthClient>(std::move(options));
        await(client->initialize());
        clientSlot.set(client.get());
        api = std::make_unique<ApiService>(
            ApiClient::make({ QUrl(QString::fromStdString(backend.baseUrl())), gate, clientSlot, &ownerGuard }));
        if (realEditQueue) {
            editQueue = std::make_unique<OfflineEditQueue>(OfflineEditQueue::Dependencies {
                *prefsFile, editGate, links, [this](http::Request request) -> QCoro::Task<QVariant> {
                    const http::Response response = co_await api->client().send(request);
                    co_return response.body;
                } });
            neighbours.library.queue = editQueue.get();
        }
        if (realEditQueue && realStudy) {
            studyBridge
                = std::make_unique<StudyCheckQueueBridge>(StudyCheckQueueBridge::Dependencies { *editQueue, editGate,
                    [this](QString lectureId) -> QCoro::Task<StudyCheckValue> {
                        QCoro::Task<StudyCheckValue> reading = api->getStudyCheck(lectureId);
                        co_return co_await std::move(reading);
                    },
                    {} });
            study
                = std::make_unique<AppStudyServices>(AppStudyServices::Parts { *studyBridge, editGate, accountFiles });
        }
        const AuthServices services {
            .client = client.get(),
            .api = api.get(),
            .preferences = prefsFile.get(),
            .localData = &localData,
            .ownerGuard = &ownerGuard,
        };
        state::Overrides overrides = neighbours.overrides();
        if (study)
            overrides.with(studyServicesProvider,
                [this](state::Ref &) { return state::Service<StudyServices>::borrowing(study.get()); });
        overrides.with(authProvider, [services](state::Ref &ref) { return new AuthNotifier(ref, services); });
        container = std::make_unique<state::Container>(std::move(overrides));
        return *container->read(authProvider);
    }

    void stopApp()
    {
        drainEvents();
        container.reset();
        neighbours.library.queue = nullptr;
        study.reset();
        studyBridge.reset();
        editQueue.reset();
        api.reset();
        clientSlot.set(nullptr);
        client.reset();
        LocalDatabase::replaceForTests();
        prefsFile.reset();
        drainEvents();
    }

    /// Signs `email` in with the password and waits until the user is let in (or turned away).
    void signIn(const std::string &email, const std::string &password)
    {
        AuthNotifier &notifier = *container->read(authProvider);
        finish(notifier.loginWithEmail(QString::fromStdString(email), QString::fromStdString(password)));
        ASSERT_TRUE(waitFor([&] { return signedIn() || phase() == AuthPhase::unauthenticated; }));
        settle();
    }
    void signInA() { signIn(demo.email, demo.password); }
    void signInB() { signIn(userB.email, userB.password); }
    QString idA() const { return QString::fromStdString(demo.id); }
    QString idB() const { return QString::fromStdString(userB.id); }

    /// An account's records on the device: lectures and folders, and a recording with its media rows.
    void givenDeviceRecords(const QString &tag)
    {
        stored(lecture(tag + "-t1"));
        stored(folder(tag + "-f1"));
        stored(job(tag + "-media"));
        stored(asset(tag + "-a1", QStringLiteral("/data/audio_assets/%1/capture.aac").arg(tag)));
        stored(link(tag + "-a1", QString(MediaAssetLinkKind::job), tag + "-media"));
    }
    bool lectureRecordsRemain() const { return count<LectureEntity>() + count<FolderEntity>() > 0; }

    bool signedIn() const { return phase() == AuthPhase::authenticated || phase() == AuthPhase::needsConsent; }
    AuthNotifier &notifier() const { return *container->read(authProvider); }
    const AuthState &state() const { return notifier().state(); }
    AuthPhase phase() const { return state().phase; }
    std::optional<QString> owner() const { return readDeviceOwnerId(*prefsFile); }
    QStringList pendingWipes() const { return prefsFile->getStringList(pendingWipeKey).value_or(QStringList()); }
    QStringList journalOf(const QString &fragment) const { return neighbours.journal.entries.filter(fragment); }

    bool waitFor(const std::function<bool()> &done)
    {
        return spinUntil([&] {
            time.advance(time::Micros { 0 });
            return done();
        });
    }
    void settle()
    {
        for (int i = 0; i < 30; ++i) {
            drainEvents();
            time.advance(time::Micros { 0 });
        }
    }
    static void finish(async::Future<void> work)
    {
        await([](async::Future<void> done) -> QCoro::Task<void> { co_await done; }(std::move(work)));
    }

    // Made first and gone last: everything below reads time through it.
    async::ManualTime time;
    RecordingNeighbours neighbours;
    securestore::MemorySecretStore store;
    fakebackend::FakeBackend backend;
    fakebackend::FakeAuthService service { backend };
    fakebackend::FakeAccountRoutes accountRoutes { backend, service };
    const fakebackend::FakeAuthUser demo = service.demoUser();
    fakebackend::FakeAuthUser userB;
    ForceUpdateGate gate { nullptr };
    auth::AuthClientSlot clientSlot;
    SessionOwnerGuard ownerGuard;
    SessionAccountBoundary boundary { clientSlot, ownerGuard };

    /// Set before `startApp`: each run has a real offline edit queue over its preferences, sending through its
    /// backend client, behind the library's journal.
    bool realEditQueue = false;
    /// Set with `realEditQueue`: the study services are the run's own, over that queue and its gate.
    bool realStudy = false;
    HandLinks links;
    EditWriteGate editGate;
    AccountFileCleanup accountFiles;

    std::unique_ptr<RefusingPreferences> prefsFile;
    LocalDataWipeService localData;
    std::unique_ptr<auth::HostedAuthClient> client;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<OfflineEditQueue> editQueue;
    std::unique_ptr<StudyCheckQueueBridge> studyBridge;
    std::unique_ptr<AppStudyServices> study;
    std::unique_ptr<state::Container> container;
    QStringList logLines;
};

} // namespace tavoni::test
