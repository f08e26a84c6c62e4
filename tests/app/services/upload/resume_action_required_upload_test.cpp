/*
 * Resumes an upload that stopped during finalisation until the user consents to AI processing,
 * with a fake backend in the server's place. The resume first checks the local job, then reads the
 * attempt from the server, and the answer decides between three ways: ask the server to go on
 * finalising, put the job back to waiting, or leave it for the user. A conflict or a not-found on
 * the resume request leads to a second read, which then decides. Cases share one job id and one
 * request log, so forgetJob has to run between them.
 */
#include "tests/app/services/upload/attempt_recovery_fixture.h"

#include <QJsonDocument>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using fakebackend::Reply;
using E = MediaUploadJobEntity;

const QString kJob = QStringLiteral("media_1");
// The resume request must send back three values from this answer: block revision 5, the active
// upload id and session generation 1.
constexpr char kConsentStop[]
    = R"({"attempt_status":"finalizing","finalization_phase":"action_required",)"
      R"("failure":{"status_code":403,"error":"AI_CONSENT_REQUIRED"},"can_resume":true,"block_revision":5,)"
      R"("active_upload_id":"up_media_1","session_generation":1})";

class ResumeActionRequiredUploadTest : public test::AttemptRecoveryTest
{
protected:
    /// The job stopped for the AI-processing consent while the server finalised it.
    E givenConsentStop(const std::function<void(E &)> &change = {})
    {
        return givenRecoveringJob(kJob, [&](E &job) {
            job.uploadState = QStringLiteral("actionRequired");
            job.actionRequiredReason = QStringLiteral("aiConsentRequired");
            job.lastError = QStringLiteral("AI 처리 동의가 필요해요");
            // Runs last so that a case can override the fields set above. The check is needed
            // because calling an empty std::function throws.
            if (change)
                change(job);
        });
    }

    // True means that the job goes on, as finalizing or waiting; false means that it was left
    // where it stood.
    bool resume(const QString &ownerUserId = QStringLiteral("u1"))
    {
        return test::await(
            recovery.resumeActionRequiredUpload(MediaJobActionRequiredReason::AiConsentRequired, kJob, ownerUserId));
    }

    std::vector<fakebackend::RecordedRequest> resumesSent() const
    {
        return backend.requestsTo("POST", attemptPath(kJob) + "/resume-finalization");
    }

    // Removes the row and empties the request log, so the next case can store media_1 again and
    // count its requests from zero.
    void forgetJob()
    {
        const E job = row(kJob);
        LocalDatabase::instance().writeTxn(
            [&](db::WriteTxn &txn) { LocalDatabase::instance().collection<E>().remove(txn, job.id); });
        backend.clearLog();
    }
};

TEST_F(ResumeActionRequiredUploadTest, afterConsentTheStoppedFinalisationIsResumedOnceAndARefusalIsReadAgain)
{
    const struct
    {
        const char *name;
        Reply resumeAnswer;
        // The attempt as read after the resume was refused; no value means that no second read may
        // happen. After the 409 it says finalizing, so the resume counts as done. After the 404 it
        // still shows the consent stop, so the job stays with the user. The 500 is not followed by
        // a read.
        std::optional<std::string> secondRead;
        bool resumed;
        const char *uploadState;
    } cases[] = {
        { "accepted", Reply::json(200, R"({"accepted":true})"), std::nullopt, true, "finalizing" },
        { "not accepted", Reply::json(200, R"({"accepted":false})"), std::nullopt, false, "actionRequired" },
        { "409, the server finalises by now", Reply::json(409, R"({"error":"CONFLICT"})"),
            R"({"attempt_status":"finalizing","active_upload_id":"up_media_1","session_generation":1})", true,
            "finalizing" },
        { "404, still waiting for the consent", Reply::json(404, R"({"error":"NOT_FOUND"})"), kConsentStop, false,
            "actionRequired" },
        { "a server fault", Reply::json(500, R"({"error":"SERVER_ERROR"})"), std::nullopt, false, "actionRequired" },
    };
    for (const auto &c : cases) {
        givenConsentStop();
        std::vector<Reply> reads { Reply::json(200, kConsentStop) };
        if (c.secondRead)
            reads.push_back(Reply::json(200, *c.secondRead));
        backend.onSequence("GET", attemptPath(kJob), reads);
        backend.on("POST", attemptPath(kJob) + "/resume-finalization", c.resumeAnswer);

        EXPECT_EQ(resume(), c.resumed) << c.name;

        const std::vector<fakebackend::RecordedRequest> sent = resumesSent();
        // ASSERT rather than EXPECT, because sent[0] below would be out of bounds if no request
        // had gone out.
        ASSERT_EQ(sent.size(), 1u) << c.name;
        const QVariantMap body = QJsonDocument::fromJson(QByteArray::fromStdString(sent[0].body)).toVariant().toMap();
        EXPECT_EQ(body.value(QStringLiteral("block_revision")).toInt(), 5) << c.name;
        EXPECT_EQ(body.value(QStringLiteral("upload_id")).toString(), QStringLiteral("up_media_1")) << c.name;
        EXPECT_EQ(body.value(QStringLiteral("session_generation")).toInt(), 1) << c.name;
        EXPECT_EQ(backend.requestsTo("GET", attemptPath(kJob)).size(), c.secondRead ? 2u : 1u) << c.name;
        const E after = row(kJob);
        EXPECT_EQ(after.uploadState.value(), QString::fromLatin1(c.uploadState)) << c.name;
        EXPECT_EQ(after.actionRequiredReason.value(),
            c.resumed ? QStringLiteral("none") : QStringLiteral("aiConsentRequired"))
            << c.name;
        // Resuming continues the same processing attempt, whatever the answer was.
        EXPECT_EQ(after.processingAttemptId, attemptIdOf(kJob)) << c.name;
        forgetJob();
    }
}

// An attempt that is gone, cancelled or not resumable is replaced by a new one and the job waits
// to run again. That needs the local file: without it a 404 leaves the job with the user. An open
// session goes back to waiting under the old attempt, and a committed transfer moves on to
// finalizing. Without a block revision, or with an unreadable answer, nothing changes.
TEST_F(ResumeActionRequiredUploadTest, theAttemptAsTheServerHoldsItDecidesWhetherTheJobRunsAgain)
{
    const struct
    {
        const char *name;
        Reply attempt;
        bool fileThere;
        bool resumed;
        const char *uploadState;
        bool newAttempt;
    } cases[] = {
        { "the attempt is gone", Reply::json(404, R"({"error":"NOT_FOUND"})"), true, true, "waiting", true },
        { "the attempt and the file are gone", Reply::json(404, R"({"error":"NOT_FOUND"})"), false, false,
            "actionRequired", false },
        { "committed meanwhile", Reply::json(200, R"({"transfer_committed":true,"task_id":"task_1"})"), true, true,
            "finalizing", false },
        { "the session is open",
            Reply::json(200,
                R"({"attempt_status":"uploading","active_upload_id":"up_2",)"
                R"("session_generation":2})"),
            true, true, "waiting", false },
        { "cancelled on the server", Reply::json(200, R"({"attempt_status":"canceled"})"), true, true, "waiting",
            true },
        { "cannot be resumed",
            Reply::json(200,
                R"({"finalization_phase":"action_required","can_resume":false,)"
                R"("failure":{"status_code":403,"error":"AI_CONSENT_REQUIRED"}})"),
            true, true, "waiting", true },
        { "no block revision",
            Reply::json(200,
                R"({"finalization_phase":"action_required","can_resume":true,)"
                R"("active_upload_id":"up_media_1","session_generation":1,)"
                R"("failure":{"status_code":403,"error":"AI_CONSENT_REQUIRED"}})"),
            true, false, "actionRequired", false },
        { "an answer it cannot read", Reply::json(200, "{}"), true, false, "actionRequired", false },
    };
    for (const auto &c : cases) {
        givenConsentStop([&](E &job) {
            // The loss of the file is told through the local state; nothing on disk is touched.
            if (!c.fileThere)
                job.localState = QStringLiteral("missing");
        });
        backend.on("GET", attemptPath(kJob), c.attempt);

        EXPECT_EQ(resume(), c.resumed) << c.name;

        const E after = row(kJob);
        EXPECT_EQ(after.uploadState.value(), QString::fromLatin1(c.uploadState)) << c.name;
        // An attempt id that was merely cleared does not count as new: it must be present and
        // differ from the old one.
        EXPECT_EQ(after.processingAttemptId && *after.processingAttemptId != attemptIdOf(kJob), c.newAttempt) << c.name;
        // No case here may send the resume request, not even those in which the server reports
        // action_required.
        EXPECT_TRUE(resumesSent().empty()) << c.name;
        forgetJob();
    }
}

TEST_F(ResumeActionRequiredUploadTest, aJobThatMayNotResumeAnswersFalseWithoutAnyRequest)
{
    const struct
    {
        const char *name;
        std::function<void(E &)> change;
        QString caller;
    } cases[] = {
        { "a run holds it",
            [this](E &job) {
                job.leaseOwner = QStringLiteral("coordinator_1");
                // The lease runs for another 60 s on the fixture clock, so it is still valid when
                // the resume is tried.
                job.leaseExpiresAt = clock.now() + 60s;
            },
            QStringLiteral("u1") },
        { "another owner's", [](E &job) { job.ownerUserId = QStringLiteral("u2"); }, QStringLiteral("u1") },
        { "asked for by an inactive account", {}, QStringLiteral("u2") },
        { "another reason", [](E &job) { job.actionRequiredReason = QStringLiteral("fileInvalid"); },
            QStringLiteral("u1") },
        { "being deleted", [](E &job) { job.deletionState = QStringLiteral("deleteRequested"); },
            QStringLiteral("u1") },
        { "not waiting for the user", [](E &job) { job.uploadState = QStringLiteral("transientFailed"); },
            QStringLiteral("u1") },
    };
    // The server would offer a resumable stop, so a refusal below can come from the local checks
    // alone.
    backend.on("GET", attemptPath(kJob), Reply::json(200, kConsentStop));
    for (const auto &c : cases) {
        const E before = givenConsentStop(c.change);

        EXPECT_FALSE(resume(c.caller)) << c.name;

        EXPECT_TRUE(backend.requests().empty()) << c.name;
        EXPECT_EQ(fieldsOf(row(kJob)), fieldsOf(before)) << c.name;
        forgetJob();
    }
}

TEST_F(ResumeActionRequiredUploadTest, aJobWithoutASessionStartsAgainAsANewProcessingAttemptWithoutAsking)
{
    // Without an upload id there is no session to ask about, so the job goes straight back to
    // waiting. The attempt id is cleared here, while the cases above that start over already hold
    // a new one, and the wish to reprocess survives.
    givenConsentStop([](E &job) {
        job.serverUploadId.reset();
        job.forceReprocess = true;
    });

    EXPECT_TRUE(resume());

    const E after = row(kJob);
    EXPECT_EQ(after.uploadState.value(), QStringLiteral("waiting"));
    EXPECT_FALSE(after.processingAttemptId) << "the run makes a new attempt";
    EXPECT_TRUE(after.forceReprocess);
    EXPECT_TRUE(backend.requests().empty());
}

} // namespace
} // namespace tavoni
