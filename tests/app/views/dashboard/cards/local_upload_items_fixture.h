/*
 * Runs the dashboard's local upload item flows in tests, with scripted people, pickers and dialogs
 * around a real upload ledger. Members that need no server are built with the fixture; SetUp then
 * starts the fake library, builds the services that call it, puts everything into a provider
 * container and creates the flows on top. A test seeds a job or an older recording, turns it into
 * a card, taps it, and reads the outcome from the ledger, the journal, the asked dialogs and the
 * shown messages. TearDown takes the parts down in reverse, because the container and the flows
 * hold bare pointers into the fixture.
 */
#pragma once

#include "app/core/list_parse_ledger.h"
#include "app/providers/current_lecture_id.h"
#include "app/providers/folder_list_provider.h"
#include "app/providers/lecture_list_provider.h"
#include "app/services/api/api_service.h"
#include "app/services/api/shell_api_adapters.h"
#include "app/services/audio/audio_storage.h"
#include "app/services/book/book_services.h"
#include "app/services/consent/ai_consent_choice.h"
#include "app/services/consent/consent_service.h"
#include "app/services/library/folder_repository.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_file_replacement.h"
#include "app/services/upload/media_import.h"
#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/media_upload_job_recovery_transitions.h"
#include "app/services/upload/pending_recording_service.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_attempt_recovery.h"
#include "app/services/upload/upload_capabilities.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/services/upload/upload_discard_flow.h"
#include "app/services/upload/upload_folders.h"
#include "app/services/upload/upload_ledger_queries.h"
#include "app/services/upload/upload_notifier.h"
#include "app/shell/snack_bar_host.h"
#include "app/views/dashboard/cards/local_upload_item_flows.h"
#include "app/views/dashboard/cards/upload_sign_in.h"
#include "app/views/root/logout_flow.h"
#include "platform/async/timers.h"
#include "platform/ids/random_source.h"
#include "platform/router/router.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/app/services/upload/upload_ledger_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_neighbours.h"
#include "tests/support/scripted_file_picker.h"
#include "tests/support/scripted_screen_dialogs.h"
#include "tests/support/served_container.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <stdexcept>

namespace tavoni::test {

/// Who is signed in, as the flows read it.
class SignedInUser final : public SessionExit
{
public:
    // Setting this to nullopt makes the flows see nobody signed in. The active upload owner is
    // held apart in `scope`, so it stays "u1" until a test changes that too.
    std::optional<QString> user = QStringLiteral("u1");
    std::optional<QString> signedInUserId() const override { return user; }
    // Leaves `user` as it is: a test that needs a signed-out state after a logout has to reset the
    // field itself.
    QCoro::Task<void> logout() override { co_return; }
    QCoro::Task<void> finalizeAccountDeletion() override { co_return; }
};

/// The session refresh before an upload, answering as told.
class ScriptedUploadSignIn final : public UploadSignIn
{
public:
    // Independent of `refreshes`, so a signed-in user whose session cannot be refreshed is
    // signedIn = true with refreshes = false.
    bool signedIn = true;
    bool refreshes = true;
    int refreshCalls = 0;
    bool isSignedIn() const override { return signedIn; }
    QCoro::Task<bool> refreshSessionForUpload() override
    {
        // Counted before the answer, so a refused refresh shows up in the count as well.
        ++refreshCalls;
        co_return refreshes;
    }
};

/// The consent answers; remembers a kept consent, whether given at a gate or confirmed by the recovery.
class RecordedConsent final : public AiConsentChoice, public ConsentService
{
public:
    // Consent is given as soon as this is above 0. It is a count and not a flag, so a flow that
    // keeps the consent twice shows as 2.
    int kept = 0;
    QCoro::Task<bool> hasAiConsent() override { co_return kept > 0; }
    QCoro::Task<void> setAiConsent() override
    {
        ++kept;
        co_return;
    }
    // Does not touch `kept`: declining after a consent was kept still leaves hasAiConsent()
    // answering true.
    QCoro::Task<void> declineAiConsent() override { co_return; }
    void clearLocal() override { }
    QCoro::Task<void> syncFromServer() override { co_return; }
    QCoro::Task<bool> confirmAiConsent(AccountStamp) override
    {
        ++kept;
        co_return true;
    }
};

/// Book picks that answer the queued PDF; counts the picks.
class ScriptedPdfPicks final : public BookServices
{
public:
    // Stays queued after a pick, so a second pick answers the same PDF until the test changes it.
    // Without a value the pick ends with no PDF.
    std::optional<PickedPdf> next;
    int picks = 0;
    QCoro::Task<void> evictBook(QString) override { co_return; }
    QCoro::Task<void> purge(QString) override { co_return; }
    QCoro::Task<std::optional<PickedPdf>> pickPdfForImport(QObject *) override
    {
        ++picks;
        // The promise gets a temporary to move from, which leaves `next` intact for a later pick.
        co_return std::optional<PickedPdf>(next);
    }
    QCoro::Task<std::optional<BookUploadChoice>> showBookUploadSheet(
        QObject *, std::int64_t, QString, QString, int) override
    {
        // Answers as a sheet closed without a choice.
        co_return std::nullopt;
    }
};

/// The dashboard's local upload item flows over the real upload ledger, deletions, file replacement, pending
/// recordings, discard flow and attempt recovery in a fresh data root, with the real lecture sync, repository and
/// folders against the fake library on 127.0.0.1. The upload coordinator and the ledger repair journal their calls
/// ("Upload.wake(u1)", "Upload.reconcileStartup(u1)": a list refresh); the upload notifier is real, and the sending
/// of a recording without a job is recorded and refused. "u1" is signed in and the active upload owner. Questions
/// come from a script; messages land on the run's snack bars.
class LocalUploadItemsTest : public UploadLedgerTest
{
protected:
    void SetUp() override
    {
        // The base comes first here and last in TearDown, so that what it prepares outlives
        // everything built in between.
        UploadLedgerTest::SetUp();
        // The same "u1" is written out in SignedInUser, in the notifier's sessionUserId, in the
        // sidecar of an older recording and in the journal checks below; changing the account
        // means changing them together.
        scope.activate(QStringLiteral("u1"));
        // Comes before the capability calls, the attempt recovery and the repositories, which are
        // each built from its `api`.
        server = std::make_unique<SignedInLibrary>();
        capabilityCalls = std::make_unique<ApiCapabilities>(*server->api);
        capabilities = std::make_unique<UploadCapabilities>(*capabilityCalls);
        recovery = std::make_unique<UploadAttemptRecovery>(
            UploadAttemptRecovery::Parts { scope, transitions, *server->api, *capabilities, clock },
            UploadAttemptRecoveryCallbacks {});
        // Serves the folder repository alone. The container makes a second LectureRepository of
        // its own in overrides(); the two share the server's api and `parseLedger`.
        folderLectures = std::make_unique<LectureRepository>(*server->api, parseLedger);
        folderRepository = std::make_unique<FolderRepository>(*server->api, parseLedger, *folderLectures);
        // overrides() takes recovery.get() and folderRepository.get() at this moment, so both must
        // be built by now; otherwise the container would be lent null pointers.
        run = std::make_unique<ServedContainer>(overrides());
        dialogs = std::make_unique<ScriptedScreenDialogs>(run->screen);
        // A bar that is hidden also reports a change, so the message is taken only while the bar
        // is visible. With the screen as context object, the connection ends when the screen is
        // destroyed.
        QObject::connect(host(), &SnackBarHost::barChanged, run->screen, [this] {
            if (host()->visible())
                shown.append(host()->message());
        });
        router::RouterConfig config;
        config.routes = { { QStringLiteral("/dashboard"), QStringLiteral("dashboard"), {} },
            { QStringLiteral("/detail/:lectureId"), QStringLiteral("detail"), {} } };
        config.initialLocation = QStringLiteral("/dashboard");
        config.homeLocation = QStringLiteral("/dashboard");
        router = std::make_unique<router::Router>(config);
        // The flows keep to the container of `run` by pointer, which is why TearDown resets them
        // before it.
        flows = std::make_unique<LocalUploadItemFlows>(&run->container);
    }

    void TearDown() override
    {
        // The notifier does not wait for its diagnostic events; they must be written before the store goes.
        await(diagnostics.readRecentEventsForTest());
        // Needs the container, since host() reads from it, so it must stay ahead of run.reset().
        // The bar is hidden by then, and `shown` gains nothing.
        host()->hideCurrent();
        // From here on the reverse of SetUp. The container has to go before `recovery` and
        // `folderRepository`, which it merely borrows, and the server after everything that was
        // built from its api.
        flows.reset();
        router.reset();
        dialogs.reset();
        run.reset();
        folderRepository.reset();
        folderLectures.reset();
        recovery.reset();
        capabilities.reset();
        capabilityCalls.reset();
        server.reset();
        UploadLedgerTest::TearDown();
    }

    // Two kinds of entries: lent objects remain the fixture's, while the lecture repository, the
    // lecture list and the upload notifier are created by a factory for the container, and the
    // fixture keeps no pointer to them.
    state::Overrides overrides()
    {
        state::Overrides overrides;
        // The cast is needed because lend() deduces T from the provider and from the pointer; with
        // a SignedInUser pointer the two deductions would disagree and the call would not compile.
        lend(overrides, sessionExitProvider, static_cast<SessionExit *>(&signedIn));
        lend(overrides, uploadSignInProvider, static_cast<UploadSignIn *>(&session));
        // The same object stands behind the consent service below, so a consent kept through
        // either interface is seen by the other and lands in one count.
        lend(overrides, aiConsentChoiceProvider, static_cast<AiConsentChoice *>(&consent));
        lend(overrides, consentServiceProvider, static_cast<ConsentService *>(&consent));
        lend(overrides, bookServicesProvider, static_cast<BookServices *>(&books));
        lend(overrides, uploadLedgerQueriesProvider, &queries);
        lend(overrides, mediaUploadJobRecoveryTransitionsProvider, &transitions);
        lend(overrides, mediaUploadJobDeletionsProvider, &deletions);
        lend(overrides, uploadDiscardFlowProvider, &discardFlow);
        lend(overrides, mediaFileReplacementProvider, &replacement);
        lend(overrides, pendingRecordingServiceProvider, &pendingRecordings);
        lend(overrides, uploadAttemptRecoveryProvider, recovery.get());
        // One object takes three roles and writes to one journal. That common order is what
        // wokenBeforeRefresh() compares.
        lend(overrides, uploadCoordinatorProvider, static_cast<UploadCoordinatorHooks *>(&uploads));
        lend(overrides, uploadServicesProvider, static_cast<UploadServices *>(&uploads));
        lend(overrides, uploadLedgerRepairProvider, static_cast<UploadLedgerRepair *>(&uploads));
        lend(overrides, folderRepositoryProvider, folderRepository.get());
        overrides
            .with(lectureRepositoryProvider,
                [this](state::Ref &) { return new LectureRepository(*server->api, parseLedger); })
            .with(lectureListProvider,
                [this](state::Ref &) {
                    // Each load calls listedCards(), which reads `listed` at that time, so a test
                    // can fill the list after SetUp.
                    return new LectureListNotifier(
                        {}, async::timers(), [this] { return listedCards(); }, [] { return nothing(); });
                })
            .with(uploadProvider, [this](state::Ref &) {
                // The session user is fixed to "u1" here and does not follow `signedIn.user`;
                // clearing that field signs the user out for the flows but not for the notifier.
                return new UploadNotifier({ .coordinator = uploads,
                    .transfer = [this](UploadFileRequest request) { return send(std::move(request)); },
                    .audio = audio,
                    .folders = folders,
                    .diagnostics = diagnostics,
                    .sessionUserId = [] { return std::optional<QString>(QStringLiteral("u1")); },
                    .removePendingRecording = [](const QString &) {} });
            });
        return overrides;
    }

    template<class T>
    static void lend(state::Overrides &overrides, const state::ServiceProvider<T> &provider, T *object)
    {
        // The factory captures the bare pointer, so the lent object must outlive the container.
        overrides.with(provider, [object](state::Ref &) { return state::Service<T>::borrowing(object); });
    }

    static QCoro::Task<void> nothing() { co_return; }
    // A copy: the task's promise moves from what it is given.
    QCoro::Task<QList<Lecture>> listedCards() { co_return QList<Lecture>(listed); }

    QCoro::Task<UploadOutcome> send(UploadFileRequest request)
    {
        // Recorded before the throw, so `sentFiles` shows the attempt even though sending is
        // refused.
        sentFiles.push_back(request);
        throw std::runtime_error("sending is not part of these tests");
        // Never reached, but a co_return is what makes this function a coroutine. Without it the
        // exception would leave at the call itself and not reach the caller through the awaited
        // task.
        co_return UploadOutcome();
    }

    // Made anew for each tap from pointers to fixture members, so it is valid between SetUp and
    // TearDown.
    DashboardScope scopeOf()
    {
        DashboardScope dashboard;
        dashboard.lifetime = run->screen;
        dashboard.router = router.get();
        dashboard.dialogs = dialogs.get();
        dashboard.files = &files;
        return dashboard;
    }

    SnackBarHost *host() { return run->container.read(snackBarHostProvider); }

    /// A job of "u1" waiting for the user for `reason`, with its file in the inbox.
    MediaUploadJobEntity givenWaitingJob(const QString &mediaJobId, const QString &reason,
        const std::function<void(MediaUploadJobEntity &)> &change = {})
    {
        // For the id "job1" this is "job1.m4a" in the inbox, a five-byte file that is really on
        // disk, so flows that look for the file find it.
        const QString file = folders.inboxDir() + u'/' + mediaJobId + QStringLiteral(".m4a");
        writeBytes(file, "audio");
        // `change` runs after the defaults are filled in and can therefore override each of them,
        // such as the title, or add a page count. The file stays in the inbox even if `change`
        // points localPath elsewhere.
        return givenJob(mediaJobId, [&](MediaUploadJobEntity &job) {
            job.localPath = file;
            job.uploadState = QStringLiteral("actionRequired");
            job.actionRequiredReason = reason;
            job.title = QStringLiteral("경제학 3주차");
            if (change)
                change(job);
        });
    }

    /// A recording of the older store in the recordings folder, with its sidecar.
    PendingRecordingEntity givenPendingRecording(const QString &localId)
    {
        PendingRecordingEntity recording;
        recording.localId = localId;
        recording.filePath = folders.recordingsDir() + u'/' + localId + QStringLiteral(".m4a");
        recording.startedAt = time::Instant::fromSeconds(1741300000);
        recording.createdAt = recording.startedAt;
        recording.durationSeconds = 600;
        recording.title = QStringLiteral("오래된 녹음");
        recording.source = QStringLiteral("app");
        writeBytes(recording.filePath, "audio");
        // The owner is added to the serialized form by hand: the sidecar on disk names "u1", while
        // the returned entity stays as filled in above.
        QJsonObject json = QJsonDocument::fromJson(recording.toJson()).object();
        json.insert(QStringLiteral("ownerUserId"), QStringLiteral("u1"));
        writeBytes(recording.sidecarPath(), QJsonDocument(json).toJson());
        return recording;
    }

    /// The card the list shows for a job or a recording of the older store.
    static Lecture cardOf(const QString &localId, const QString &title, const QString &localPath, qint64 seconds = 600)
    {
        Lecture card;
        // The prefix marks a local card: the local id "r1" becomes "pending:r1".
        card.id = QStringLiteral("pending:") + localId;
        card.title = title;
        card.localPath = localPath;
        card.durationSeconds = seconds;
        card.status = QStringLiteral("pending_recording");
        card.isPendingRecording = true;
        card.origin = LectureCardOrigin::local;
        return card;
    }
    Lecture cardOf(const MediaUploadJobEntity &job, qint64 seconds = 600) const
    {
        // The id and the path must be set, as value() is called on them; a missing title turns
        // into an empty one.
        Lecture card = cardOf(job.mediaJobId.value(), job.title.value_or(QString()), job.localPath.value(), seconds);
        // Carrying a page count is what makes a job's card a PDF card here.
        if (job.pageCount)
            card.sourceType = QStringLiteral("pdf");
        return card;
    }

    // Returns when the flow has finished, so a test can check results right away. Answers to its
    // questions must be scripted before the tap.
    void tap(const Lecture &card) { await(flows->openPendingRecording(card, scopeOf())); }

    /// The journal entries of `operation` ("Upload.wake").
    QStringList journalOf(const QString &operation) const
    {
        QStringList found;
        for (const QString &entry : journal.entries) {
            // The bracket belongs to the match: "Upload.wake" finds "Upload.wake(u1)" but not an
            // entry such as "Upload.wakeLater(u1)".
            if (entry.startsWith(operation + u'('))
                found.append(entry);
        }
        return found;
    }
    // Read from the ledger repair, which a list refresh reaches; an entry for whichever user
    // counts, while woken() insists on "u1".
    bool refreshed() const { return !journalOf(QStringLiteral("Upload.reconcileStartup")).isEmpty(); }
    bool woken() const { return journal.entries.contains(QStringLiteral("Upload.wake(u1)")); }
    /// Woken before any list refresh reached the ledger repair, which wakes the uploads by itself afterwards.
    bool wokenBeforeRefresh() const
    {
        const qsizetype wake = journal.entries.indexOf(QStringLiteral("Upload.wake(u1)"));
        const qsizetype repair = journal.entries.indexOf(QStringLiteral("Upload.reconcileStartup(u1)"));
        // indexOf gives the first position, or -1 if there is none. Wake at 0 and repair at 1 is
        // true, repair at 0 and wake at 1 is false, a wake without a repair is true, and no wake
        // at all is false.
        return wake >= 0 && (repair < 0 || wake < repair);
    }

    QList<AskedDialog::Kind> askedKinds() const
    {
        QList<AskedDialog::Kind> kinds;
        for (const AskedDialog &asked : dialogs->asked())
            kinds.append(asked.kind);
        return kinds;
    }

    // Members are initialized in the order they are declared, and many take earlier ones:
    // `folders` needs `assets`, `importer` needs `folders` and `diagnostics`, `replacement` needs
    // `importer`. Moving one up would hand over an object that is not built yet.
    ids::SystemRandomSource random;
    UploadAccountScope scope;
    AudioAssetStore assets { clock, random, dataRoot() };
    UploadFolders folders { assets };
    UploadDiagnosticService diagnostics { preferences, scope, clock, [] {} };
    MediaImport importer { clock, random, scope, folders, diagnostics };
    MediaFileReplacement replacement { clock, scope, folders, assets, importer };
    MediaUploadJobRecoveryTransitions transitions { clock, random, scope, assets };
    MediaUploadJobDeletions deletions { clock, assets, folders };
    UploadLedgerQueries queries;
    PendingRecordingService pendingRecordings { assets, folders, scope, clock };
    QStringList discarded;
    // Replaces the step that carries out a discard: the id is noted in `discarded`, the job goes
    // through the real deletions, and the answer is Discarded each time.
    UploadDiscardFlow discardFlow { transitions, [this](QString mediaJobId) -> QCoro::Task<UploadDiscardOutcome> {
                                       discarded.append(mediaJobId);
                                       deletions.discard(mediaJobId);
                                       co_return UploadDiscardOutcome::Discarded;
                                   } };
    // Shared by the uploads and the audio storage, so entries of both stand in one order.
    NeighbourJournal journal;
    RecordingUploads uploads { journal };
    RecordingAudioStorage audio { journal };
    SignedInUser signedIn;
    ScriptedUploadSignIn session;
    RecordedConsent consent;
    ScriptedPdfPicks books;
    ScriptedFilePicker files;
    ListParseLedger parseLedger;
    QList<Lecture> listed;
    std::vector<UploadFileRequest> sentFiles;
    QStringList shown;

    // Held by pointer because they can be built only in SetUp, after the base is ready. They are
    // declared in the order of building, which makes plain destruction run in reverse as well.
    std::unique_ptr<SignedInLibrary> server;
    std::unique_ptr<ApiCapabilities> capabilityCalls;
    std::unique_ptr<UploadCapabilities> capabilities;
    std::unique_ptr<UploadAttemptRecovery> recovery;
    std::unique_ptr<LectureRepository> folderLectures;
    std::unique_ptr<FolderRepository> folderRepository;
    std::unique_ptr<ServedContainer> run;
    std::unique_ptr<ScriptedScreenDialogs> dialogs;
    std::unique_ptr<router::Router> router;
    std::unique_ptr<LocalUploadItemFlows> flows;
};

} // namespace tavoni::test
