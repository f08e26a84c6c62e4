/*
 * Feeds literal JSON replies to the functions that interpret the upload server's answers and
 * checks the decision each one reaches. Replies go through answer(), then through the intake or
 * attempt reader, and the typed result is handed to the rule under test. Most tests are tables in
 * which neighbouring cases differ in a key or a value type, so that the precedence of the rules
 * and the strictness about types show. The last test covers the arithmetic that splits a file into
 * chunks.
 */
#include "app/services/upload/upload_protocol.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace tavoni {
namespace {

// Malformed JSON parses to a null document and so becomes an empty map without an error. A typo in
// a case therefore reads as a reply with no fields, which may still satisfy a case that expects
// false or unknown.
QVariantMap answer(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).toVariant().toMap();
}

UploadIntakeAnswer intake(const char *json)
{
    return UploadIntakeAnswer::fromReply(answer(json));
}

UploadAttemptAnswer attempt(const char *json)
{
    return UploadAttemptAnswer::fromReply(answer(json));
}

TEST(UploadProtocol, committedTestLetsTheCommittedKeyDecideAloneAndOtherwiseNeedsATaskPastTheUpload)
{
    // If "transfer_committed" is present, its value settles the matter: the string "true" isn't a
    // boolean, so it counts as not committed even beside a queued task. If the key is absent, a
    // non-empty task id and a status past uploading are both needed. A null "status" still counts
    // as present and blocks the fallback to "task_status", and statuses match by exact case.
    const struct
    {
        const char *answer;
        bool committed;
    } cases[] = {
        { R"({"transfer_committed":false,"task_id":"t1","status":"queued"})", false },
        { R"({"task_id":"t1","status":"queued"})", true },
        { R"({"transfer_committed":true})", true },
        { R"({"transfer_committed":"true","task_id":"t1","status":"queued"})", false },
        { R"({"task_id":"t1","task_status":"processing"})", true },
        // "status" is read first when present, even when "task_status" would pass.
        { R"({"task_id":"t1","status":"uploading","task_status":"completed"})", false },
        { R"({"task_id":"t1","status":null,"task_status":"completed"})", false },
        { R"({"task_id":"","status":"completed"})", false },
        { R"({"status":"completed"})", false },
        { R"({"task_id":"t1","status":"Completed"})", false },
        { R"({"task_id":"t1","status":"archived"})", true },
    };
    for (const auto &c : cases)
        EXPECT_EQ(isTransferCommittedResponse(intake(c.answer).handoff), c.committed) << c.answer;
}

TEST(UploadProtocol, intakeAnswersAreReadForOwnLectureAndServerFinalisation)
{
    // The lecture is someone else's only when "duplicate" is a real boolean true; the string
    // "true" or a missing key leaves it ours. Server finalisation needs a boolean true and a
    // numeric contract version of at least 1: version 0, the string "1" and a flag given as the
    // number 1 all turn it off.
    const struct
    {
        const char *answer;
        bool ours;
        bool serverFinalizes;
    } cases[] = {
        { R"({"duplicate":true,"server_finalize_uploads":true,"upload_status_contract_version":1})", false, true },
        { R"({"duplicate":"true","server_finalize_uploads":true,"upload_status_contract_version":0})", true, false },
        { R"({"server_finalize_uploads":true,"upload_status_contract_version":"1"})", true, false },
        { R"({"server_finalize_uploads":1,"upload_status_contract_version":2})", true, false },
        { R"({})", true, false },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(intakeReturnedOurLecture(intake(c.answer)), c.ours) << c.answer;
        EXPECT_EQ(supportsServerFinalization(intake(c.answer)), c.serverFinalizes) << c.answer;
    }
}

TEST(UploadProtocol, onlyA404WithTheFolderCodeMeansTheFolderIsGone)
{
    using http::RequestFailure;
    // Builds the failure of a request that did get a reply, with the given status and body.
    const auto refused = [](int status, const char *body) {
        return RequestFailure(
            RequestFailure::Kind::BadResponse, QString(), http::Response { status, answer(body), {} });
    };
    EXPECT_TRUE(isFolderGoneRejection(refused(404, R"({"error":"FOLDER_NOT_FOUND"})")));
    EXPECT_FALSE(isFolderGoneRejection(refused(404, R"({"error":"NOT_FOUND"})")));
    EXPECT_FALSE(isFolderGoneRejection(refused(400, R"({"error":"FOLDER_NOT_FOUND"})")));
    // A connection error carries no response at all, so there is neither status nor code to read,
    // and the folder must not be taken for gone.
    EXPECT_FALSE(isFolderGoneRejection(RequestFailure(RequestFailure::Kind::ConnectionError, QString())));
}

TEST(UploadProtocol, attemptVerdictTakesTheFirstRuleThatMatches)
{
    using Kind = AttemptVerdictKind;
    // The order shows where two rules compete. A committed transfer beats "action_required", a
    // phase of "action_required" or "retry_wait" beats an ended attempt status, and a failed phase
    // beats a session that could otherwise be resumed. Resuming needs both an upload id and a
    // numeric generation: with the generation as "2", or with no id, the verdict is unknown rather
    // than a resume with half a session.
    const struct
    {
        const char *answer;
        Kind kind;
        // Separate from kind: an attempt that failed while its phase asks for action is
        // actionRequired with failed set, and a canceled attempt is ended without it.
        bool failed;
    } cases[] = {
        { R"({"transfer_committed":true,"finalization_phase":"action_required"})", Kind::committed, false },
        { R"({"finalization_phase":"action_required","attempt_status":"failed"})", Kind::actionRequired, true },
        { R"({"finalization_phase":"retry_wait","attempt_status":"canceled"})", Kind::finalizing, false },
        { R"({"finalization_phase":"pending"})", Kind::finalizing, false },
        { R"({"finalization_phase":"failed","attempt_status":"uploading","active_upload_id":"u","session_generation":1})",
            Kind::ended, true },
        { R"({"finalization_phase":"later","attempt_status":"queued"})", Kind::finalizing, false },
        { R"({"attempt_status":"uploading","active_upload_id":"up_1","session_generation":2})", Kind::resumable,
            false },
        { R"({"attempt_status":"session_ready","active_upload_id":"up_1","session_generation":"2"})", Kind::unknown,
            false },
        { R"({"attempt_status":"uploading","session_generation":2})", Kind::unknown, false },
        { R"({"attempt_status":"session_provisioning","active_upload_id":"","session_generation":2})", Kind::unknown,
            false },
        { R"({"attempt_status":"failed"})", Kind::ended, true },
        { R"({"attempt_status":"canceled"})", Kind::ended, false },
        { R"({"transfer_committed":false,"attempt_status":"done"})", Kind::unknown, false },
    };
    for (const auto &c : cases) {
        const AttemptVerdict verdict = readAttemptVerdict(attempt(c.answer));
        EXPECT_EQ(verdict.kind, c.kind) << c.answer;
        EXPECT_EQ(verdict.failed, c.failed) << c.answer;
    }
}

TEST(UploadProtocol, attemptVerdictFieldsAreReadWhateverTheKindAndWrongTypesCountAsAbsent)
{
    // The adjacent raw literals join into one JSON object. The attempt has ended, yet its session
    // and resume fields are still filled in, so callers must look at kind before acting on them.
    const AttemptVerdict full = readAttemptVerdict(attempt(R"({"attempt_status":"failed","task_id":"t1",)"
                                                           R"("task_status":"failed","active_upload_id":"up_1",)"
                                                           R"("session_generation":3.9,"failure":{"status_code":500},)"
                                                           R"("can_resume":true,"block_revision":7.2,)"
                                                           R"("next_poll_seconds":0.3})"));
    EXPECT_EQ(full.kind, AttemptVerdictKind::ended);
    EXPECT_EQ(full.taskId, QStringLiteral("t1"));
    EXPECT_EQ(full.taskStatus, QStringLiteral("failed"));
    EXPECT_EQ(full.activeUploadId, QStringLiteral("up_1"));
    // Whole-number fields drop the fraction, 3.9 to 3 here and 7.2 to 7 below, while the poll
    // delay keeps its 0.3.
    EXPECT_EQ(full.sessionGeneration, 3);
    ASSERT_TRUE(full.failure);
    EXPECT_EQ(full.failure->value(QStringLiteral("status_code")).toInt(), 500);
    EXPECT_TRUE(full.canResume);
    EXPECT_EQ(full.blockRevision, 7);
    EXPECT_EQ(full.nextPollSeconds, 0.3);

    // Each value here has a type the reader doesn't accept, and none is converted: "3" doesn't
    // become generation 3.
    const AttemptVerdict wrong = readAttemptVerdict(attempt(R"({"task_id":5,"session_generation":"3",)"
                                                            R"("failure":"boom","can_resume":"true",)"
                                                            R"("block_revision":null,"next_poll_seconds":"2"})"));
    EXPECT_EQ(wrong.taskId, std::nullopt);
    EXPECT_EQ(wrong.sessionGeneration, std::nullopt);
    EXPECT_EQ(wrong.failure, std::nullopt);
    // A plain flag has no absent state, so the string "true" ends as false, the answer that
    // doesn't start a resume.
    EXPECT_FALSE(wrong.canResume);
    EXPECT_EQ(wrong.blockRevision, std::nullopt);
    EXPECT_EQ(wrong.nextPollSeconds, std::nullopt);
}

TEST(UploadProtocol, committedResultFromAnAttemptCarriesTheTaskStatusAndTheFinalisedSession)
{
    // The session comes from the arguments, not the reply: "up_2" wins over the "old" id in the
    // JSON.
    const UploadOutcome committed = committedResponseFromAttempt(
        attempt(R"({"transfer_committed":true,"task_id":"t1","task_status":"queued","upload_id":"old"})"),
        QStringLiteral("up_2"), 4);
    EXPECT_EQ(committed,
        (UploadOutcome { .taskId = QStringLiteral("t1"),
            .status = QStringLiteral("queued"),
            .committed = true,
            .uploadId = QStringLiteral("up_2"),
            .sessionGeneration = 4 }));

    // Without a task status a stale "status" does not survive to fool the committed test.
    const UploadOutcome finalizing = committedResponseFromAttempt(
        attempt(R"({"task_id":"t1","status":"completed","attempt_status":"finalizing"})"), QStringLiteral("up_2"), 4);
    // Only "task_status" may fill the status; neither "status" nor "attempt_status" stands in for
    // it. Had "completed" been kept beside task t1, the outcome would count as committed.
    EXPECT_EQ(finalizing.status, std::nullopt);
    EXPECT_FALSE(finalizing.committed);
}

TEST(UploadProtocol, chunksAreFiveMebibytesAndTheLastHoldsTheRest)
{
    // A chunk is 5 * 1024 * 1024 = 5,242,880 bytes. For 12,000,000 bytes two full chunks cover
    // 10,485,760, and the third starts there with the remaining 1,514,240. An exact multiple gets
    // no empty extra chunk, while one byte more adds a chunk of length 1.
    const struct
    {
        qint64 fileSize;
        qint64 count;
        // The offset into the file, then the length in bytes.
        UploadChunkSpan last;
    } cases[] = {
        { 12'000'000, 3, { 10'485'760, 1'514'240 } },
        { 10'485'760, 2, { 5'242'880, 5'242'880 } },
        { 10'485'761, 3, { 10'485'760, 1 } },
        { 1, 1, { 0, 1 } },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(uploadChunkCount(c.fileSize), c.count) << c.fileSize;
        EXPECT_EQ(uploadChunkSpan(c.fileSize, c.count - 1), c.last) << c.fileSize;
        // Indexes start at 0, so the count itself is the first index past the end; its span is
        // empty rather than negative.
        EXPECT_EQ(uploadChunkSpan(c.fileSize, c.count).length, 0) << c.fileSize;
    }
    // An empty file has no chunks, so a loop over the count sends nothing.
    EXPECT_EQ(uploadChunkCount(0), 0);
    EXPECT_EQ(uploadChunkSpan(12'000'000, 0), (UploadChunkSpan { 0, 5'242'880 }));
}

} // namespace
} // namespace tavoni
