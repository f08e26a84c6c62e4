#pragma once

#include "app/core/account_boundary.h"
#include "app/core/app_version.h"
#include "app/data/media_asset_link_entity.h"
#include "app/services/api/api_client.h"
#include "app/services/api/api_service.h"
#include "app/services/audio/audio_storage.h"
#include "app/services/session/sign_out_intent.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/audio_extract_service.h"
#include "app/services/upload/media_upload_job_recovery_transitions.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_attempt_recovery.h"
#include "app/services/upload/upload_capabilities.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/services/upload/upload_folders.h"
#include "app/services/upload/upload_recovery_callbacks.h"
#include "app/shell/force_update_gate.h"
#include "platform/channels/method_channel.h"
#include "platform/ids/random_source.h"
#include "tests/app/services/upload/upload_ledger_fixture.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/doubles/manual_timers.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <string>
#include <vector>

namespace tavoni::test {

/// The server's contract of attempt recovery, probed without the network.
class RecoveringServerCapabilities final : public CapabilitiesApi
{
public:
    QCoro::Task<Capabilities> getCapabilities() override
    {
        // Answers at once with contract version 2, so no request for capabilities reaches the
        // backend.
        co_return Capabilities { {}, UploadContract { .version = 2 } };
    }
};

/// A lecture audio store that keeps (or refuses) what it is given and notes whether the file was there.
class KeepingAudioStorage final : public AudioStorage
{
public:
    // Holds the content as it was at the time of the save, so a test can still compare it when the
    // source file is gone.
    struct Save
    {
        QString path;
        QString taskId;
        QByteArray bytes;
    };

    // The rest of the interface gives empty answers and touches no file; save is the one call with
    // a memory.
    QCoro::Task<void> clearUserData(std::optional<QString>, QSet<QString>) override { co_return; }
    QCoro::Task<void> purgeLecture(QString) override { co_return; }
    QCoro::Task<QSet<QString>> protectedPaths() override { co_return QSet<QString>(); }
    QCoro::Task<QString> fileForSave(QString, QString) override { co_return QString(); }
    QCoro::Task<std::optional<QString>> resolve(QString) override { co_return std::nullopt; }
    QCoro::Task<std::int64_t> deleteAudio(QString) override { co_return 0; }
    QCoro::Task<bool> save(QString localPath, QString serverTaskId) override
    {
        QFile file(localPath);
        // The call is noted whether or not it is kept. Empty bytes mean that the file could not be
        // opened, or that it was empty.
        saves.push_back({ localPath, serverTaskId, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray() });
        co_return keeps;
    }

    // Set to false to have save refuse; the call still lands in saves.
    bool keeps = true;
    std::vector<Save> saves;
};

/// The attempt recovery over the real ledger in a fresh data root, asking a scripted backend for the attempts of
/// "u1", which is signed in and the active upload account. The host's audio extraction writes a small file where
/// it is asked to, unless told to fail.
class AttemptRecoveryTest : public UploadLedgerTest
{
protected:
    // The base opens the ledger first. The same owner is then set in the boundary, the session and
    // the upload scope, since the recovery is to find that user signed in and active.
    void SetUp() override
    {
        UploadLedgerTest::SetUp();
        setAccountBoundary(&boundary);
        boundary.setAccountId(owner);
        auth.setSession(makeSession(owner, QStringLiteral("t1")));
        clientSlot.set(&auth);
        AppVersion::initialize([] { return PackageInfo { QStringLiteral("1.4.2"), QStringLiteral("142") }; });
        // Static state, which an earlier test in the same process may have left set.
        SignOutIntent::clear();
        scope.activate(owner);
        extractionHost.setMethodCallHandler([this](const channels::MethodCall &call, channels::MethodResult result) {
            extractionCalls.push_back(call);
            if (extractionFails) {
                // The failing host answers with a success that carries no path, not with a channel
                // error.
                result.success();
                return;
            }
            const QString output = call.arguments[u"outputPath"].toString().value_or(QString());
            if (QFileInfo::exists(output)) { // the host never writes over a file
                result.success();
                return;
            }
            // Written before the reply, so the file is there when the extractor hears its path.
            writeFile(output, QByteArray("m4a sound"));
            result.success(output);
        });
    }

    // Undoes SetUp while the members still exist: the handler captures this fixture, and the slot
    // and the boundary hold pointers to its members.
    void TearDown() override
    {
        extractionHost.setMethodCallHandler({});
        clientSlot.set(nullptr);
        setAccountBoundary(nullptr);
        // The network manager belongs to the thread and outlives the fixture, so its kept
        // connections to this backend are dropped before the backend stops.
        http::threadNetworkManager().clearConnectionCache();
        backend.stop();
        UploadLedgerTest::TearDown();
    }

    // Makes the parent folders first. WriteOnly also truncates, so an existing file is replaced.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    /// A file of the inbox, made with some bytes.
    QString inboxFile(const QString &name)
    {
        const QString path = folders.inboxDir() + QLatin1Char('/') + name;
        writeFile(path, QByteArray("source bytes"));
        return path;
    }

    // Stored in the row and used in the scripted path, so both must come from here: job j1 gives
    // pa_j1 and the path /api/v1/upload/attempts/pa_j1.
    static QString attemptIdOf(const QString &mediaJobId) { return QStringLiteral("pa_") + mediaJobId; }
    static std::string attemptPath(const QString &mediaJobId)
    {
        return "/api/v1/upload/attempts/" + attemptIdOf(mediaJobId).toStdString();
    }

    /// A job of "u1" whose run failed after its session opened, with its file in the inbox.
    MediaUploadJobEntity givenRecoveringJob(
        const QString &mediaJobId, const std::function<void(MediaUploadJobEntity &)> &change = {})
    {
        const QString path = inboxFile(mediaJobId + QStringLiteral(".m4a"));
        return givenJob(mediaJobId, [&](MediaUploadJobEntity &job) {
            job.uploadState = QStringLiteral("transientFailed");
            job.processingAttemptId = attemptIdOf(mediaJobId);
            job.serverUploadId = QStringLiteral("up_") + mediaJobId;
            job.sessionGeneration = 1;
            // The file was made above, so the row points at one that exists unless a test changes
            // that.
            job.localPath = path;
            // Runs last, so a test can override the fields set above. The check is needed because
            // calling an empty std::function throws.
            if (change)
                change(job);
        });
    }

    // Scripts the reply to the read of this job's attempt. Call it before runPass, which asks for
    // it.
    void answerAttempt(const QString &mediaJobId, int status, const std::string &json)
    {
        backend.on("GET", attemptPath(mediaJobId), fakebackend::Reply::json(status, json));
    }

    // Counts the requests the backend has seen, so a test can also show that a pass did not ask at
    // all.
    std::size_t readsOf(const QString &mediaJobId) const
    {
        return backend.requestsTo("GET", attemptPath(mediaJobId)).size();
    }

    // Waits until the recovery requested for the owner has finished, so results can be checked
    // right after.
    void runPass() { await(recovery.request(owner)); }

    /// The stored diagnostics as "event:result", oldest first.
    QStringList diagnosticTrail()
    {
        QStringList trail;
        for (const QJsonObject &event : await(diagnostics.readRecentEventsForTest()))
            trail.append(event.value(QStringLiteral("event_name")).toString() + QLatin1Char(':')
                + event.value(QStringLiteral("result")).toString());
        return trail;
    }

    const QString owner = QStringLiteral("u1");

    fakebackend::FakeBackend backend;
    // Starting the backend is a member initializer, so it already listens when api below takes its
    // base URL. Keep this order.
    const int port = backend.start();
    async::ManualTime time;
    ManualAccountBoundary boundary;
    FakeAuthClient auth;
    ForceUpdateGate gate { nullptr };
    // Empty until SetUp puts the signed-in client in, and emptied again in TearDown.
    auth::AuthClientSlot clientSlot;
    ApiService api { ApiClient::make({ QUrl(QString::fromStdString(backend.baseUrl())), gate, clientSlot }) };
    RecoveringServerCapabilities capabilitiesApi;
    UploadCapabilities capabilities { capabilitiesApi };

    ids::SystemRandomSource random;
    UploadAccountScope scope;
    AudioAssetStore assets { clock, random, dataRoot() };
    UploadFolders folders { assets };
    MediaUploadJobRecoveryTransitions transitions { clock, random, scope, assets };
    // The last argument is a callback that does nothing here. The clock and preferences come from
    // the base fixture, as does dataRoot() above.
    UploadDiagnosticService diagnostics { preferences, scope, clock, [] {} };

    // Two ends of one in-process connection: the extractor calls on the app end, and the handler
    // set in SetUp answers on the host end.
    channels::MessengerPair messengers;
    channels::MethodChannel extractionHost { messengers.host(), QStringLiteral("com.tavoni.app/audio_extract") };
    std::vector<channels::MethodCall> extractionCalls;
    bool extractionFails = false;
    AudioExtractService extractor { &messengers.app() };
    KeepingAudioStorage storage;
    QStringList removedPendingRecordings;
    // Wires the recovery to the real folders, extractor and diagnostics. Removing a pending
    // recording is merely noted by job id, so nothing is deleted by it.
    UploadRecoveryCallbacks callbacks { { .folders = folders,
        .extractor = extractor,
        .storage = storage,
        .diagnostics = diagnostics,
        .removePendingRecording
        = [this](const QString &mediaJobId) { removedPendingRecordings.append(mediaJobId); } } };
    // Declared last, so it is built when all it refers to exists and is destroyed before any of
    // it.
    UploadAttemptRecovery recovery {
        { .scope = scope, .transitions = transitions, .api = api, .capabilities = capabilities, .clock = clock },
        callbacks.bound()
    };
};

} // namespace tavoni::test
