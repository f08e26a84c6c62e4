/*
 * Sends real files through the upload transfer to the fake server and checks both sides: what the
 * caller gets, and which requests arrived. A test builds a file and a request, and `send` empties
 * the server's log, awaits the transfer, turns a thrown error into a one-line decision and copies
 * the log into an Outcome. Faults, scenarios and replaced routes stay on the server until they are
 * changed, so table tests set or clear them for each case. File contents and attempt ids are
 * numbered per test, because the server recognises bytes it has already made a task of.
 */
#include "app/core/format_error.h"
#include "app/core/retry_jitter.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/audio_extract_service.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_failure_classifier.h"
#include "app/services/upload/upload_failure_decision.h"
#include "app/services/upload/upload_folders.h"
#include "app/services/upload/upload_transfer.h"
#include "platform/async/scaled_timers.h"
#include "platform/channels/method_channel.h"
#include "platform/ids/random_source.h"
#include "platform/time/clock.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/fakebackend/fake_upload_routes.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <set>
#include <string>
#include <variant>

namespace tavoni {
namespace {

using fakebackend::Fault;
using fakebackend::FaultScenario;
using fakebackend::RecordedRequest;
using fakebackend::Reply;

// 5 MiB, or 5,242,880 bytes, the same `chunk_size` that the scripted intake answer below
// announces.
constexpr qint64 chunkBytes = 5 * 1024 * 1024;
// Route patterns in the form the fault scenarios take. The server's log holds the concrete paths,
// which is why the Outcome filters by prefix instead.
constexpr char chunkRoute[] = "/api/v1/upload/:uploadId/:chunkIndex";
constexpr char attemptRoute[] = "/api/v1/upload/attempts/:attemptId";

/// A decision as one line, so that a table can name what it expects.
std::string describe(const UploadFailureDecision &decision)
{
    return std::visit(
        [](const auto &d) -> std::string {
            using D = std::decay_t<decltype(d)>;
            // A decision type without a branch here reads as `ignored`, so a new one needs its own
            // line before a table can tell it apart.
            if constexpr (std::is_same_v<D, TransientDecision>)
                return "transient: " + d.message.toStdString();
            else if constexpr (std::is_same_v<D, TransientWithRetryAfterDecision>)
                return "retry after " + std::to_string(d.retryAfter.count()) + " s";
            else if constexpr (std::is_same_v<D, RestartSessionDecision>)
                return "restart: " + d.message.toStdString();
            else if constexpr (std::is_same_v<D, ActionRequiredDecision>)
                return "user: " + storedText(d.reason).toStdString() + ": " + d.failureMessage.toStdString();
            else
                return "ignored";
        },
        decision);
}

/// What one transfer ended with, and what the server saw of it.
struct Outcome
{
    std::optional<UploadOutcome> answer;
    std::string decision; // empty on success
    std::vector<RecordedRequest> requests;

    // Matches the start of the path, in the order the server saw the requests.
    std::vector<RecordedRequest> to(const char *method, const std::string &pathStart) const
    {
        std::vector<RecordedRequest> seen;
        for (const RecordedRequest &r : requests)
            if (r.method == method && r.path.rfind(pathStart, 0) == 0)
                seen.push_back(r);
        return seen;
    }
    // Counts PUT requests, not distinct chunks: a chunk that was sent three times appears three
    // times.
    std::vector<RecordedRequest> chunks() const
    {
        std::vector<RecordedRequest> seen;
        for (const RecordedRequest &r : to("PUT", "/api/v1/upload/"))
            seen.push_back(r);
        return seen;
    }
};

// Repeats made by the network layer keep their request id, while a retry by the transfer gets a
// new one, so the size of this set separates the two. Requests without the header share one empty
// entry.
std::set<std::string> requestIdsOf(const std::vector<RecordedRequest> &requests)
{
    std::set<std::string> ids;
    for (const RecordedRequest &r : requests)
        ids.insert(r.header("X-Request-ID").value_or(""));
    return ids;
}

// The demo account signed in against the fake upload server on loopback, with time running fifty times as fast so
// that the transfer's pauses, polls and time-outs pass in a blink; jitter fixed at none.
class UploadTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without jitter the pauses are the same in each run. The hook is process-wide, so
        // TearDown resets it for the tests that follow.
        setJitterRandom([] { return 0.0; });
        scope.activate(QString::fromStdString(signedIn.user));
        // A failed ASSERT leaves SetUp at once, and the test body is then not run.
        ASSERT_TRUE(folder.isValid());
        routes.setScenario({ .nextPollSeconds = 1 });
    }

    void TearDown() override { setJitterRandom({}); }

    QString write(const QString &name, qint64 size, char fill = 'a')
    {
        // QFile creates no folders, so a name with a subfolder needs that folder to exist already.
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray block(1024 * 1024, fill);
        // Writes 1 MiB at a time and cuts the last block to what is left: 1,024 bytes take one
        // short write, 6 MiB take six full ones.
        for (qint64 left = size; left > 0; left -= block.size())
            file.write(block.constData(), std::min<qint64>(left, block.size()));
        return path;
    }

    /// A file of two chunks, the second short, whose bytes no earlier file of the test had: the server takes a
    /// file it already made a task of as a duplicate.
    QString freshLecture()
    {
        ++m_files;
        // The running number is also the fill byte, so contents first repeat at the 257th file of
        // a test. The 6 MiB split into one full chunk and one of 1 MiB.
        return write(QStringLiteral("lecture_%1.m4a").arg(m_files), chunkBytes + 1024 * 1024, char(m_files));
    }

    UploadFileRequest requestFor(const QString &path)
    {
        UploadFileRequest request;
        request.filePath = path;
        // A new attempt id for each request; the first of a test is `pa_1`, the id the scripted
        // intake answers below carry.
        request.processingAttemptId = QStringLiteral("pa_%1").arg(++m_attempts);
        // Appends to the fixture's list, which `send` does not empty, so a test with several
        // transfers finds all their stages in it.
        request.onServerResponse = [this](const QString &stage, const QString &requestId, const QString &) {
            responses.push_back((stage + u' ' + requestId).toStdString());
        };
        return request;
    }

    Outcome send(UploadFileRequest request)
    {
        // Emptied just before the transfer, so sign-in and earlier cases do not count among its
        // requests.
        signedIn.backend.clearLog();
        Outcome outcome;
        try {
            outcome.answer = test::await(service.uploadFile(std::move(request)));
        } catch (const std::exception &error) {
            // The error goes through the app's own classifier, so the tables compare the decision
            // the app would take and not the exception's type.
            outcome.decision = describe(classifyUploadFailure(error));
        }
        // Copied after success and failure alike, since the failing cases are judged by their
        // requests as well.
        outcome.requests = signedIn.backend.requests();
        return outcome;
    }

    // The server and the signed-in API come first because the routes and the service below refer
    // to them.
    test::SignedInLibrary signedIn;
    fakebackend::FakeUploadRoutes routes { signedIn.backend, signedIn.service, signedIn.library };
    async::ScaledTime time { 50.0 };
    UploadAccountScope scope;
    channels::MessengerPair channels;
    AudioExtractService extract { &channels.app() };
    /// The documents folder of the app.
    QTemporaryDir folder;
    time::SystemClock clock;
    ids::SystemRandomSource random;
    AudioAssetStore assets { clock, random, folder.path() };
    UploadFolders folders { assets };
    // The length probe answers 600 s for whatever file it is given, so the test files need not be
    // playable audio.
    UploadService service { *signedIn.api, scope, folders, &extract,
        [](QString) -> QCoro::Task<std::optional<double>> { co_return 600.0; } };
    std::vector<std::string> responses;

private:
    int m_attempts = 0;
    int m_files = 0;
};

TEST_F(UploadTransferTest, aFileIsTakenInSentInChunksAndWaitedForUntilTheServerMadeItsTask)
{
    std::vector<UploadProgress> progress;
    UploadFileRequest request = requestFor(freshLecture());
    request.title = QStringLiteral("3주차 강의");
    request.onProgress = [&progress](const UploadProgress &p) { progress.push_back(p); };
    const Outcome outcome = send(request);

    ASSERT_TRUE(outcome.answer) << outcome.decision;
    const UploadOutcome &answer = *outcome.answer;
    EXPECT_FALSE(answer.taskId.value_or(QString()).isEmpty());
    EXPECT_TRUE(answer.committed);
    EXPECT_EQ(answer.sessionGeneration, 1);
    EXPECT_EQ(answer.localAudioPath, std::nullopt);

    const std::vector<fakebackend::FakeUploadAttempt> attempts = routes.attempts(signedIn.user);
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].phase, "committed");
    // Both halves of the 6 MiB file arrived, numbered from 0.
    EXPECT_EQ(attempts[0].receivedChunks, (std::vector<int> { 0, 1 }));
    EXPECT_EQ(outcome.chunks().size(), 2u);
    EXPECT_EQ(outcome.chunks()[0].bodySize, std::uint64_t(chunkBytes));

    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().phase, UploadPhase::done);
    double fraction = 0;
    for (const UploadProgress &p : progress) {
        // Extraction steps and notices about missing chunks are left out of the comparison; among
        // the remaining steps the fraction may stand still but not fall.
        if (p.extractionProgress || p.presentationMissingChunks)
            continue;
        EXPECT_GE(p.fraction, fraction) << "progress went back";
        fraction = p.fraction;
    }
    // Every answered request is reported with its stage, the intake first.
    ASSERT_GE(responses.size(), 4u);
    // The part after the space is a request id that differs from run to run, so only the stage and
    // its space are compared.
    EXPECT_EQ(responses[0].substr(0, 5), "init ");
    EXPECT_EQ(responses[1].substr(0, 7), "status ");
}

// What the transfer makes of each fault the server can show, endpoint by endpoint: the requests the server saw and
// the decision taken (none when the file still arrived).
TEST_F(UploadTransferTest, eachFaultOfTheServerEndsInItsDecisionAfterTheRequestsItAllows)
{
    using Faults = std::function<FaultScenario()>;
    // Taken from the app's own decisions, so the table follows a change of their wording by
    // itself.
    const std::string connection = describe(uploadDecisions::connection());
    const std::string chunks = describe(uploadDecisions::chunks());
    const std::string session = describe(uploadDecisions::session());
    struct Case
    {
        const char *name;
        Faults faults;
        std::string decision;
        // Counts the requests the server logged, repeats by the network layer included.
        int intakes;
        int chunkRequests;
        int distinctChunkIds;
    };
    // Returns a recipe and not a scenario, so each case starts with a fresh one whose request
    // counts begin at 1. The lambda copies its arguments because they are gone by the time the
    // recipe is used.
    const auto at = [](const char *method, const char *route, std::vector<int> numbers, Fault fault) -> Faults {
        return [=] { return FaultScenario().at(method, route, numbers, fault); };
    };
    // The two chunk counts are read together. With 503 on the first two PUTs, two chunks take four
    // requests under four ids, as the transfer itself sent again. With the first PUT applied and
    // then dropped, they take three requests under two ids, as the network layer repeated it
    // unchanged. A failure that ends the transfer on the first PUT leaves one request and one id,
    // so the second chunk was not started.
    const Case cases[] = {
        // The network layer sends a request once more by itself when the server closes before answering, so
        // the transfer sees a dropped intake only when both sends are dropped; the two carry one request id.
        { "intake dropped", at("POST", "/api/v1/upload/init", { 1, 2 }, Fault::drop()), connection, 2, 0, 0 },
        { "intake 503", at("POST", "/api/v1/upload/init", { 1 }, Fault::serverError(503)), connection, 1, 0, 0 },
        { "intake 429 with a hint", at("POST", "/api/v1/upload/init", { 1 }, Fault::tooManyRequests(20)),
            "retry after 20 s", 1, 0, 0 },
        { "intake needs consent",
            at("POST", "/api/v1/upload/init", { 1 }, Fault::withStatus(403, "AI_CONSENT_REQUIRED")),
            describe(uploadDecisions::consentRequired()), 1, 0, 0 },
        { "intake answers no JSON", at("POST", "/api/v1/upload/init", { 1 }, Fault::badBody()), connection, 1, 0, 0 },
        { "status fails throughout: every chunk is sent",
            [] { return FaultScenario().always("GET", "/api/v1/upload/:uploadId/status", Fault::serverError(503)); },
            "", 1, 2, 2 },
        { "503, 503, 200 is one chunk", at("PUT", chunkRoute, { 1, 2 }, Fault::serverError(503)), "", 1, 4, 4 },
        { "a chunk applied then dropped counts as sent", at("PUT", chunkRoute, { 1 }, Fault::dropAfter()), "", 1, 3,
            2 },
        { "503 asking for 21 s is not tried again", at("PUT", chunkRoute, { 1 }, Fault::serverError(503, 21)),
            connection, 1, 1, 1 },
        { "a damaged chunk three times",
            at("PUT", chunkRoute, { 1, 2, 3 }, Fault::withStatus(422, "CHUNK_INTEGRITY_ERROR")), chunks, 1, 3, 3 },
        { "a chunk conflict is not tried again", at("PUT", chunkRoute, { 1 }, Fault::withStatus(409, "CHUNK_CONFLICT")),
            chunks, 1, 1, 1 },
        { "the session is gone", at("PUT", chunkRoute, { 1 }, Fault::withStatus(404, "NOT_FOUND")), session, 1, 1, 1 },
        { "a chunk refused as bad", at("PUT", chunkRoute, { 1 }, Fault::withStatus(400, "BAD_REQUEST")),
            describe(uploadDecisions::fileInvalid(
                QStringLiteral("이 파일은 정리할 수 없어요. 형식·크기·길이를 확인해주세요."))),
            1, 1, 1 },
        { "429 on a chunk is not tried again", at("PUT", chunkRoute, { 1 }, Fault::tooManyRequests(30)),
            "retry after 30 s", 1, 1, 1 },
        { "polls dropped and failing are waited out",
            [] {
                // The first three reads of the attempt all go wrong, and the file still counts as
                // sent: by then the chunks are with the server, and the wait simply reads again.
                return FaultScenario()
                    .at("GET", attemptRoute, { 1, 2 }, Fault::drop())
                    .at("GET", attemptRoute, { 3 }, Fault::serverError(502));
            },
            "", 1, 2, 2 },
        { "the attempt is gone while it is read", at("GET", attemptRoute, { 1 }, Fault::withStatus(404, "NOT_FOUND")),
            session, 1, 2, 2 },
        { "a poll answers no JSON", at("GET", attemptRoute, { 1 }, Fault::badBody()), connection, 1, 2, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        signedIn.backend.setFaults(c.faults());
        const Outcome outcome = send(requestFor(freshLecture()));
        // Cleared before the checks, so the faults of one case cannot reach the next.
        signedIn.backend.clearFaults();

        EXPECT_EQ(outcome.decision, c.decision);
        // A transfer ends with an answer or with a decision, not with both; an empty decision in
        // the table therefore demands an answer.
        EXPECT_EQ(outcome.answer.has_value(), c.decision.empty());
        const std::vector<RecordedRequest> intakes = outcome.to("POST", "/api/v1/upload/init");
        EXPECT_EQ(int(intakes.size()), c.intakes);
        EXPECT_EQ(int(outcome.chunks().size()), c.chunkRequests);
        EXPECT_EQ(int(requestIdsOf(outcome.chunks()).size()), c.distinctChunkIds);
        if (c.decision.empty()) {
            EXPECT_FALSE(outcome.answer->taskId.value_or(QString()).isEmpty());
        }
    }
}

TEST_F(UploadTransferTest, theServersOwnStopsEndTheTransferWithTheirDecision)
{
    struct Case
    {
        const char *name;
        fakebackend::UploadScenario scenario;
        std::string decision;
        int chunkRequests;
    };
    // The chunk counts show where each stop falls. The first two cases are settled by the intake,
    // before a chunk is sent; the consent stop comes after both chunks have gone up.
    const Case cases[] = {
        { "taken at once", { .commitAtOnce = true }, "", 0 },
        { "finalisation the app cannot follow", { .finalizationUnsupported = true },
            "user: none: 서버가 현재 앱의 업로드 방식을 지원하지 않아요. 잠시 후 다시 시도해 주세요.", 0 },
        { "stopped for the processing consent", { .consentBlocks = 1 }, describe(uploadDecisions::consentRequired()),
            2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fakebackend::UploadScenario scenario = c.scenario;
        // The case's scenario replaces the one from SetUp as a whole, so the short poll hint has
        // to be set again.
        scenario.nextPollSeconds = 1;
        routes.setScenario(scenario);
        const Outcome outcome = send(requestFor(freshLecture()));
        EXPECT_EQ(outcome.decision, c.decision);
        EXPECT_EQ(int(outcome.chunks().size()), c.chunkRequests);
    }
}

// A sign-out or an account change between chunks is filed under its own reason, never as the user's cancel.
TEST_F(UploadTransferTest, aStopBetweenChunksIsFiledUnderTheReasonItsTokenCarries)
{
    struct Case
    {
        QString given;
        QString filed;
    };
    const Case cases[] = {
        { QStringLiteral("계정 종료"), QStringLiteral("계정 종료") },
        { QStringLiteral("계정이 바뀌어 업로드 세션 무효"), QStringLiteral("계정이 바뀌어 업로드 세션 무효") },
        { QStringLiteral("이미 무효화된 업로드 실행"), QStringLiteral("이미 무효화된 업로드 실행") },
        { QString(), QStringLiteral("사용자 취소") },
    };
    for (const Case &c : cases) {
        const async::CancelToken cancel;
        UploadFileRequest request = requestFor(freshLecture());
        request.cancel = cancel;
        // Cancels when the first of two chunks is reported as sent, which places the stop between
        // the chunks. The token is captured by copy and still stops the transfer, as copies share
        // their state.
        request.onProgress = [cancel, given = c.given](const UploadProgress &progress) {
            if (progress.uploadedChunks == 1)
                cancel.cancel(given);
        };
        // Done by hand here because `send` would reduce the error to a decision, and this test
        // needs the failure's kind and message.
        signedIn.backend.clearLog();
        try {
            test::await(service.uploadFile(std::move(request)));
            ADD_FAILURE() << "not stopped: " << c.filed.toStdString();
        } catch (const http::RequestFailure &failure) {
            EXPECT_EQ(failure.kind(), http::RequestFailure::Kind::Cancelled);
            EXPECT_EQ(failure.message(), c.filed);
        }
        // Filled with the log alone, to use its chunk filter; the single PUT shows the second
        // chunk was not sent.
        Outcome seen;
        seen.requests = signedIn.backend.requests();
        EXPECT_EQ(seen.chunks().size(), 1u) << c.filed.toStdString();
    }
}

TEST_F(UploadTransferTest, anIntakeAnswerWhoseChunkCountDoesNotFitTheFileSendsNoChunk)
{
    // Replaces the fake's own intake answer. The 6 MiB file needs two chunks of 5,242,880 bytes,
    // but the answer claims five, so the transfer has to refuse the session before the first PUT.
    signedIn.backend.on("POST", "/api/v1/upload/init",
        Reply::json(200,
            R"({"upload_id":"up_1","total_chunks":5,"chunk_size":5242880,"session_generation":1,)"
            R"("processing_attempt_id":"pa_1","server_finalize_uploads":true,"upload_status_contract_version":1})"));
    UploadFileRequest request = requestFor(freshLecture());
    signedIn.backend.clearLog();
    EXPECT_THROW(test::await(service.uploadFile(request)), FormatError);
    const Outcome outcome { std::nullopt, "", signedIn.backend.requests() };
    EXPECT_TRUE(outcome.chunks().empty());
}

TEST_F(UploadTransferTest, aServersLocalAudioPathNeverReachesTheCallerOfATransferThatExtractedNothing)
{
    // This intake answer already names a task, so the transfer ends there with `task_9`. The path
    // it carries lies on the server and must not be passed on as a local file.
    signedIn.backend.on("POST", "/api/v1/upload/init",
        Reply::json(200,
            R"({"duplicate":false,"status":"queued","task_id":"task_9","local_audio_path":"/home/user/.ssh/id_rsa",)"
            R"("processing_attempt_id":"pa_1","upload_contract_version":2})"));
    const Outcome outcome = send(requestFor(freshLecture()));
    ASSERT_TRUE(outcome.answer) << outcome.decision;
    EXPECT_EQ(outcome.answer->taskId, QStringLiteral("task_9"));
    EXPECT_EQ(outcome.answer->localAudioPath, std::nullopt);
}

// A video is sent as the sound the host extracts into the inbox's extraction folder under the job's id, where the
// start-up repair can tell whose it is. What an earlier run of the job left there gives way; the user's file that
// the old naming beside the video would have picked stays, and nothing of a failed extraction is left.
TEST_F(UploadTransferTest, aVideosSoundIsExtractedUnderItsJobsIdAndLeftOnlyWhenItWentUp)
{
    enum class HostAnswer { writesAndAnswersItsPath, fails, answersAnotherFile };
    struct Case
    {
        const char *name;
        HostAnswer host;
        bool sent;
    };
    const Case cases[] = {
        { "extracted", HostAnswer::writesAndAnswersItsPath, true },
        { "extraction failed", HostAnswer::fails, false },
        { "the host names another file", HostAnswer::answersAnotherFile, false },
    };
    const QString inbox = folders.inboxDir();
    const QString video = write(QStringLiteral("media_inbox/media_1_a.mp4"), 1024);
    const QString usersOwn = inbox + QStringLiteral("/media_1_a_audio.m4a");
    const QString target = inbox + QStringLiteral("/.extract/media_1_a.m4a");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are written again for each case, because the case before may have removed or
        // replaced the extraction target.
        for (const QString &path : { usersOwn, target }) {
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(path == target ? "cut off before its clean-up" : "the user's own recording");
        }
        QStringList asked;
        channels::MethodChannel host(channels.host(), QStringLiteral("com.tavoni.app/audio_extract"));
        host.setMethodCallHandler([&](const channels::MethodCall &call, channels::MethodResult result) {
            const QString output = call.arguments[u"outputPath"].toString().value_or(QString());
            // Marks the path if something still lies there when the host is asked. The comparison
            // below then fails, which proves that the leftover is removed before the extraction
            // and not after it.
            asked << output + (QFileInfo::exists(output) ? QStringLiteral(" (taken)") : QString());
            switch (c.host) {
            case HostAnswer::writesAndAnswersItsPath: {
                QFile file(output);
                file.open(QIODevice::WriteOnly);
                // Ten bytes over a full chunk, so the sound goes up in two chunks, while the
                // 1,024-byte video itself would need only one.
                file.write(QByteArray(chunkBytes + 10, 's'));
                file.close();
                result.success(output);
                return;
            }
            case HostAnswer::fails:
                // A successful reply without a path is how this host reports that it extracted
                // nothing.
                result.success(channels::EncodableValue());
                return;
            case HostAnswer::answersAnotherFile:
                // The file named here exists, so checking for existence would not be enough: the
                // answer has to be the path that was asked for. The user's file must also survive
                // the clean-up that follows.
                result.success(usersOwn);
                return;
            }
        });
        UploadFileRequest request = requestFor(video);
        request.mediaJobId = QStringLiteral("media_1_a");
        const Outcome outcome = send(request);
        // The handler refers to variables of this round of the loop, so it is removed before they
        // go out of scope.
        host.setMethodCallHandler({});

        EXPECT_EQ(asked, QStringList { target }) << "asked once, for a free name";
        QFile kept(usersOwn);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("the user's own recording"));
        EXPECT_EQ(outcome.answer.has_value(), c.sent) << outcome.decision;
        if (c.sent) {
            // After a successful upload the extracted file stays on the disk and is handed to the
            // caller as the local audio.
            EXPECT_EQ(outcome.answer->localAudioPath, target);
            EXPECT_EQ(outcome.chunks().size(), 2u);
            EXPECT_EQ(QFileInfo(target).size(), chunkBytes + 10);
        } else {
            EXPECT_FALSE(QFileInfo::exists(target)) << "the output was left behind";
        }
    }
}

// Without the job it belongs to, no repair could ever tell whose an extraction is: none is made.
TEST_F(UploadTransferTest, aVideoSentForNoJobIsNotExtracted)
{
    int asked = 0;
    channels::MethodChannel host(channels.host(), QStringLiteral("com.tavoni.app/audio_extract"));
    host.setMethodCallHandler([&](const channels::MethodCall &, channels::MethodResult result) {
        ++asked;
        result.success(channels::EncodableValue());
    });
    // `requestFor` sets no media job id, and that is the only thing missing: the host is there and
    // would count a call.
    const Outcome outcome = send(requestFor(write(QStringLiteral("talk.mp4"), 1024)));
    host.setMethodCallHandler({});

    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(outcome.answer);
    // The transfer ends with the same kind of message as a video without usable sound, and the
    // video itself is not sent in its place.
    EXPECT_EQ(outcome.decision,
        "user: fileInvalid: 동영상에서 소리를 추출하지 못했어요. 오디오 트랙이 있는 MP4·MOV 파일인지 확인해주세요.");
}

} // namespace
} // namespace tavoni
