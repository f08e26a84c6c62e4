/*
 * Assembles a media upload coordinator from the app's services and puts fakes only at the edges:
 * the audio store, the recorder, the extraction host and the HTTP server. A test writes a file and
 * its ledger row with one of the inbox helpers, drives the coordinator, then reads the outcome
 * back from the ledger, the recorded requests, the diagnostic events or the calls the audio store
 * remembered. The members depend on one another in declaration order, so a new one belongs after
 * what it is built from. SetUp has to activate the account scope before jobs of that owner are
 * run.
 */
#pragma once

#include "app/core/list_parse_ledger.h"
#include "app/core/recording_hold.h"
#include "app/data/media_asset_entity.h"
#include "app/data/media_asset_link_entity.h"
#include "app/services/api/shell_api_adapters.h"
#include "app/services/audio/audio_storage.h"
#include "app/services/recording/native_recording_service.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/audio_extract_service.h"
#include "app/services/upload/media_import.h"
#include "app/services/upload/media_upload_coordinator.h"
#include "app/services/upload/media_upload_job_transitions.h"
#include "app/services/upload/pending_recording_service.h"
#include "app/services/upload/recording_jobs.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_capabilities.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/services/upload/upload_folders.h"
#include "app/services/upload/upload_quiesce.h"
#include "app/services/upload/upload_transfer.h"
#include "platform/async/delay.h"
#include "platform/async/scaled_timers.h"
#include "platform/channels/method_channel.h"
#include "platform/ids/random_source.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/app/services/upload/upload_ledger_fixture.h"
#include "tests/fakebackend/fake_upload_routes.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_recorder.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

namespace tavoni::test {

/// Completes when `work` does; for awaiting a future in a test.
inline QCoro::Task<void> ended(async::Future<void> work)
{
    co_await work;
}

// The native recorder service takes a hold by reference, so a test has to supply one; these tests
// have no use for its effect, and the call is dropped.
class NoHold final : public RecordingHold
{
public:
    void holdWhileRecording(const QString &, bool) override { }
};

/// The lecture audio store as the coordinator sees it: keeps what it is given (or refuses, or never answers) and
/// remembers each call.
class KeepingAudioStorage final : public AudioStorage
{
public:
    QCoro::Task<void> clearUserData(std::optional<QString>, QSet<QString>) override { co_return; }
    QCoro::Task<void> purgeLecture(QString) override { co_return; }
    QCoro::Task<QSet<QString>> protectedPaths() override { co_return QSet<QString>(); }
    QCoro::Task<QString> fileForSave(QString, QString) override { co_return QString(); }
    QCoro::Task<std::optional<QString>> resolve(QString) override { co_return std::nullopt; }
    QCoro::Task<std::int64_t> deleteAudio(QString) override { co_return 0; }
    QCoro::Task<bool> save(QString sourcePath, QString serverTaskId) override
    {
        // Noted before the answer is decided, so a save that is refused or left waiting appears in
        // the list too. A call for `/in/a.m4a` and task `t1` reads `/in/a.m4a>t1`.
        saved.append(sourcePath + u'>' + serverTaskId);
        // The size is taken during the call because the source may be gone by the time the test
        // looks. A missing file measures 0, which keeps it apart from the -1 of a store that was
        // not asked.
        keptBytes = QFileInfo(sourcePath).size();
        // While a promise is set, the save stays suspended until the test completes it, and the
        // promise's value is the answer; `keeps` is not consulted then.
        if (hold) {
            const async::Future<bool> answer = hold->future();
            co_return co_await answer;
        }
        co_return keeps;
    }

    bool keeps = true;
    std::optional<async::Promise<bool>> hold;
    QStringList saved;
    qint64 keptBytes = -1;
};

/// The upload runner over the real local database, its ledger, the real transfer against the fake upload server on
/// loopback (time fifty times as fast), the app's fake recorder and a fake extraction host.
class UploadRunnerTest : public UploadLedgerTest
{
public:
    void SetUp() override
    {
        UploadLedgerTest::SetUp();
        scope.activate(owner);
        // The server asks to be polled again after one second, which passes in about 20 ms at
        // fifty times the speed.
        routes.setScenario({ .nextPollSeconds = 1 });
        // The host writes 40,000 bytes to the very path it was asked for and answers that same
        // path. Both halves matter, since the transfer rejects an extraction whose answer names
        // another file.
        extractionHost.setMethodCallHandler([](const channels::MethodCall &call, channels::MethodResult result) {
            const QString output = call.arguments[u"outputPath"].toString().value_or(QString());
            QFile file(output);
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(40'000, 'v'));
            file.close();
            result.success(output);
        });
    }

    void TearDown() override
    {
        extractionHost.setMethodCallHandler({});
        UploadLedgerTest::TearDown();
    }

    /// A waiting job of the signed-in owner whose file (of `size` bytes, unlike any other file of the test) lies
    /// in the app's inbox.
    MediaUploadJobEntity givenInboxJob(const QString &mediaJobId, qint64 size = 200'000,
        const std::function<void(MediaUploadJobEntity &)> &change = {})
    {
        // The appended id makes the bytes differ between jobs of equal size, so that the server
        // does not take one for a duplicate of another. It also adds to the length: 200,000 with
        // the id `job_1` gives a file of 200,005 bytes.
        return givenInboxJobOf(mediaJobId, QByteArray(size, 'a') + mediaJobId.toUtf8(), change);
    }

    MediaUploadJobEntity givenInboxJobOf(const QString &mediaJobId, const QByteArray &bytes,
        const std::function<void(MediaUploadJobEntity &)> &change = {})
    {
        const QString path = folders.inboxDir() + u'/' + mediaJobId + QStringLiteral(".m4a");
        QFile file(path);
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns a job.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        return givenJob(mediaJobId, [&](MediaUploadJobEntity &job) {
            job.ownerUserId = owner;
            job.sourceKind = QStringLiteral("pickedFile");
            job.localPath = path;
            job.originalFilename = mediaJobId + QStringLiteral(".m4a");
            // Read back from the disk, so the file has to be written and closed before the row is
            // made.
            job.fileSizeBytes = QFileInfo(path).size();
            // Applied last, so a test can override each of the defaults set above, the owner and
            // the path included.
            if (change)
                change(job);
        });
    }

    QStringList eventNames()
    {
        QStringList names;
        for (const QJsonObject &event : test::await(diagnostics.readRecentEventsForTest()))
            names.append(event.value(QStringLiteral("event_name")).toString());
        return names;
    }

    int requestsTo(const char *method, const std::string &pathStart) const
    {
        int count = 0;
        // `rfind` with position 0 can match only at the start, which makes this a prefix test:
        // `/api/v1/upload/` counts the intake, the chunks and the polls alike, as far as the
        // method fits.
        for (const fakebackend::RecordedRequest &r : signedIn.backend.requests())
            count += r.method == method && r.path.rfind(pathStart, 0) == 0;
        return count;
    }

    test::SignedInLibrary signedIn;
    fakebackend::FakeUploadRoutes routes { signedIn.backend, signedIn.service, signedIn.library };
    async::ScaledTime time { 50.0 };
    const QString owner = QString::fromStdString(signedIn.user);

    ids::SystemRandomSource random;
    UploadAccountScope scope;
    AudioAssetStore assets { clock, random, dataRoot() };
    UploadFolders folders { assets };
    MediaUploadJobTransitions transitions { clock, random, assets };
    UploadDiagnosticService diagnostics { preferences, scope, clock, [] {} };
    RecordingJobs recordingJobs { clock, random, assets };
    MediaImport importer { clock, random, scope, folders, diagnostics };

    // Two ends of one connection: the app's services call on `app()`, while the fake recorder and
    // the extraction handler answer on `host()`.
    channels::MessengerPair channels;
    test::FakeRecorder recorder { channels.host() };
    NoHold hold;
    ListParseLedger parseLedger;
    NativeRecordingService recorderService { &channels.app(), hold, parseLedger };
    channels::MethodChannel extractionHost { channels.host(), QStringLiteral("com.tavoni.app/audio_extract") };
    AudioExtractService extract { &channels.app() };
    /// The length every file is measured at; a test may measure for real.
    UploadService::DurationProbe probe = [](QString) -> QCoro::Task<std::optional<double>> { co_return 600.0; };
    // The lambda looks `probe` up at the time of each measurement, so a test may replace the
    // member after the fixture was built and the transfer uses the new one.
    UploadService transfer { *signedIn.api, scope, folders, &extract,
        [this](QString path) { return probe(std::move(path)); } };
    ApiCapabilities capabilitiesApi { *signedIn.api };
    UploadCapabilities capabilities { capabilitiesApi };
    KeepingAudioStorage audio;
    PendingRecordingService pendingRecordings { assets, folders, scope, clock };

    int remoteCleanupPasses = 0;
    QList<MediaUploadCancelSnapshot> orphanCleanups;
    // Declared last because its dependencies are the members above: they are constructed before it
    // and outlive it on destruction.
    MediaUploadCoordinator coordinator { { .clock = clock,
        .random = random,
        .scope = scope,
        .capabilities = capabilities,
        .transitions = transitions,
        .transfer = transfer,
        .diagnostics = diagnostics,
        .audio = audio,
        .folders = folders,
        .recorder = recorderService,
        .assets = assets,
        .pendingRecordings = pendingRecordings,
        .neighbours = {
            .scheduleRemoteCleanup = [this](const QString &) { ++remoteCleanupPasses; },
            .cleanupRemoteSession = [this](MediaUploadCancelSnapshot snapshot) -> QCoro::Task<void> {
                // Only the snapshot is remembered and no request goes out, so a test can check
                // what would have been cleaned up.
                orphanCleanups.append(snapshot);
                co_return;
            },
            .discardFailedUpload = {},
            .reconcileServerAttempts = {},
            .forgetOwner = {},
        } } };
};

} // namespace tavoni::test
