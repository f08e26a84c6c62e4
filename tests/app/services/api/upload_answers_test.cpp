/*
 * Checks how the JSON replies of the upload endpoints turn into typed answer structs. A reply text
 * goes through `reply` into a variant map, the answer's `fromReply` reads that map, and the result
 * is compared with a struct written out by hand. The tables set well-typed values beside wrongly
 * typed ones and an empty object, which pins down where a value is dropped, where it falls back
 * and where it is converted.
 */
#include "app/services/api/upload_answers.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace tavoni {
namespace {

// Parses a literal into the map form that `fromReply` takes. The check is not fatal because the
// function returns a value: a literal that is not a JSON object fails the test with its text, then
// goes on as an empty map.
QVariantMap reply(const char *json)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json));
    EXPECT_TRUE(document.isObject()) << json;
    return document.toVariant().toMap();
}

// Pins two rules that are easy to break. The handoff status comes from "status" when that key is
// there, so "queued" wins over "processing", and "task_status" counts once "status" is missing
// altogether. Numbers must be whole for a count: `total_chunks` 2.0 becomes 2, while 2.5 leaves
// the field unset.
TEST(UploadAnswersTest, intakeAnswerTakesEachKeyOfItsTypeAndCountsAnyOtherTypeAsAbsent)
{
    // Fields that a designated initializer leaves out keep the struct's defaults, so the short
    // expectations also assert that the unnamed fields were not filled. In the handoff, a
    // `transfer_committed` of the wrong type reads as false, whereas a missing one stays
    // `std::nullopt`.
    const struct
    {
        const char *name;
        const char *reply;
        UploadIntakeAnswer expected;
    } cases[] = {
        { "every key of its type",
            R"({"_request_id":"rid","duplicate":true,"message":"m","existing_task_id":"t0","task_id":"t1",)"
            R"("status":"queued","task_status":"processing","transfer_committed":false,"upload_id":"up",)"
            R"("session_generation":3,"total_chunks":2.0,"processing_attempt_id":"pa",)"
            R"("server_finalize_uploads":true,"upload_status_contract_version":1.5})",
            { .requestId = QStringLiteral("rid"),
                .duplicate = true,
                .message = QStringLiteral("m"),
                .existingTaskId = QStringLiteral("t0"),
                .handoff = { false, QStringLiteral("t1"), QStringLiteral("queued") },
                .status = QStringLiteral("queued"),
                .uploadId = QStringLiteral("up"),
                .sessionGeneration = 3,
                .totalChunks = 2,
                .processingAttemptId = QStringLiteral("pa"),
                .serverFinalizeUploads = true,
                .statusContractVersion = 1.5 } },
        // A "status" of the wrong type is still the status the committed test reads: "task_status" stays unread.
        { "every key of another type",
            R"({"_request_id":5,"duplicate":"true","message":5,"existing_task_id":null,"task_id":7,"status":null,)"
            R"("task_status":"completed","transfer_committed":"true","upload_id":12,"session_generation":"3",)"
            R"("total_chunks":2.5,"processing_attempt_id":false,"server_finalize_uploads":1,)"
            R"("upload_status_contract_version":"2"})",
            { .handoff = { false, std::nullopt, std::nullopt } } },
        { "no keys", "{}", {} },
        { "a task status without a status", R"({"task_id":"t1","task_status":"completed"})",
            { .handoff = { std::nullopt, QStringLiteral("t1"), QStringLiteral("completed") } } },
    };
    // The row's name is added to a failure, since the loop would otherwise not show which reply
    // went wrong.
    for (const auto &c : cases)
        EXPECT_EQ(UploadIntakeAnswer::fromReply(reply(c.reply)), c.expected) << c.name;
}

TEST(UploadAnswersTest, attemptAnswerTakesEachKeyOfItsTypeAndCountsAnyOtherTypeAsAbsent)
{
    const struct
    {
        const char *name;
        const char *reply;
        UploadAttemptAnswer expected;
    } cases[] = {
        { "every key of its type",
            R"({"_request_id":"rid","transfer_committed":true,"task_id":"t1","task_status":"queued",)"
            R"("status":"completed","finalization_phase":"running","attempt_status":"finalizing",)"
            R"("active_upload_id":"up","session_generation":3.9,"block_revision":7,)"
            R"("failure":{"status_code":422,"error":"FILE_TOO_LONG"},"failure_code":"audio_too_long",)"
            R"("failure_message":"너무 길어요","can_resume":true,"next_poll_seconds":0.3})",
            { .requestId = QStringLiteral("rid"),
                .handoff = { true, QStringLiteral("t1"), QStringLiteral("queued") },
                .finalizationPhase = QStringLiteral("running"),
                .attemptStatus = QStringLiteral("finalizing"),
                .activeUploadId = QStringLiteral("up"),
                .sessionGeneration = 3,
                .blockRevision = 7,
                .failure = QVariantMap { { QStringLiteral("status_code"), qint64(422) },
                    { QStringLiteral("error"), QStringLiteral("FILE_TOO_LONG") } },
                .failureCode = QStringLiteral("audio_too_long"),
                .failureMessage = QStringLiteral("너무 길어요"),
                .canResume = true,
                .nextPollSeconds = 0.3 } },
        { "every key of another type",
            R"({"transfer_committed":1,"task_id":5,"task_status":null,"finalization_phase":["failed"],)"
            R"("attempt_status":{},"active_upload_id":2,"session_generation":"3","block_revision":null,)"
            R"("failure":"boom","failure_code":404,"failure_message":false,"can_resume":"true",)"
            R"("next_poll_seconds":"2"})",
            { .handoff = { false, std::nullopt, std::nullopt } } },
        { "no keys", "{}", {} },
    };
    for (const auto &c : cases)
        EXPECT_EQ(UploadAttemptAnswer::fromReply(reply(c.reply)), c.expected) << c.name;
}

// Covers the smaller answers, where a wrong type ends in the same value as a missing key.
TEST(UploadAnswersTest, statusResumeAndAcknowledgementAnswersReadOnlyWhatHasItsType)
{
    // Chunk entries are judged one by one, so a bad entry does not spoil the list: 0, 2.0 and 4
    // are kept as 0, 2 and 4, while "3", 1.5 and null drop out. A text in place of the array gives
    // an empty list.
    const struct
    {
        const char *reply;
        QList<qint64> missing;
    } statuses[] = {
        { R"({"missing_chunks":[0,2.0,"3",1.5,null,4]})", { 0, 2, 4 } },
        { R"({"missing_chunks":"0,1"})", {} },
        { R"({"missing_chunks":[]})", {} },
        { "{}", {} },
    };
    for (const auto &c : statuses)
        EXPECT_EQ(UploadStatusAnswer::fromReply(reply(c.reply)).missingChunks, c.missing) << c.reply;

    // Acceptance needs the JSON value true; the text "true" and the number 1 are both read as a
    // refusal.
    const struct
    {
        const char *reply;
        bool accepted;
    } resumes[] = {
        { R"({"accepted":true})", true },
        { R"({"accepted":"true"})", false },
        { R"({"accepted":1})", false },
        { "{}", false },
    };
    for (const auto &c : resumes)
        EXPECT_EQ(UploadResumeAnswer::fromReply(reply(c.reply)).accepted, c.accepted) << c.reply;

    EXPECT_EQ(UploadAcknowledgement::fromReply(reply(R"({"_request_id":"rid"})")).requestId, QStringLiteral("rid"));
    // The number 12 must not be turned into the text "12".
    EXPECT_EQ(UploadAcknowledgement::fromReply(reply(R"({"_request_id":12})")).requestId, QString());
}

} // namespace
} // namespace tavoni
