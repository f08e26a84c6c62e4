/*
 * Pins down how an upload failure becomes a decision: retry later, restart the session, wait for
 * the user or ignore. Small helpers build request failures as exception pointers, and tables of
 * cases pass them to classifyUploadFailure and compare the whole decision, including the sentence
 * shown to the user. Because many cases carry two conflicting signals, the tables also fix the
 * order in which retry advice, error codes, statuses and paths are consulted. Further tests cover
 * the result filed in diagnostics and the answers of processing attempts, which take their own
 * route through UploadAttemptAnswer.
 */
#include "app/core/app_exception.h"
#include "app/core/format_error.h"
#include "app/core/request_error_mapping.h"
#include "app/services/upload/upload_cancellation.h"
#include "app/services/upload/upload_failure_classifier.h"
#include "app/services/upload/upload_failure_readers.h"
#include "platform/channels/method_call_error.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace tavoni {

// Readable decisions in failure messages.
inline void PrintTo(const UploadFailureDecision &decision, std::ostream *out)
{
    // GoogleTest finds PrintTo by argument-dependent lookup, which searches tavoni but not the
    // unnamed namespace inside it, so this function has to stay outside that one. The final else
    // prints whatever has no branch of its own, so a new decision type needs one to appear under
    // its own name.
    std::visit(
        [out](const auto &d) {
            using D = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<D, TransientDecision>)
                *out << "Transient(" << d.message.toStdString() << ")";
            else if constexpr (std::is_same_v<D, TransientWithRetryAfterDecision>)
                *out << "TransientWithRetryAfter(" << d.retryAfter.count() << " s, " << d.message.toStdString() << ")";
            else if constexpr (std::is_same_v<D, RestartSessionDecision>)
                *out << "RestartSession(" << d.message.toStdString() << ", counted " << d.countAsFailure << ")";
            else if constexpr (std::is_same_v<D, ActionRequiredDecision>)
                *out << "ActionRequired(" << storedText(d.reason).toStdString() << ", "
                     << d.failureMessage.toStdString() << ")";
            else
                *out << "IgnoreCancelled";
        },
        decision);
}

namespace {

using Kind = http::RequestFailure::Kind;
using std::chrono::seconds;
using namespace uploadDecisions;

// The default path of the helpers. It names an existing session, so a 404 on it means a lost
// session and not an unknown intake.
const char *const kChunkPath = "/api/v1/upload/up_1/3";
const QString kGeneric = QStringLiteral("이 파일은 정리할 수 없어요. 형식·크기·길이를 확인해주세요.");
// A rate limit is explained with kBusy while the wait is under 3600 s and with kLimited from 3600
// s on. kWait goes with the server's "wait" action instead.
const QString kBusy = QStringLiteral("요청이 많아 잠시 기다렸다 자동으로 이어갈게요.");
const QString kLimited = QStringLiteral("요청 제한이 풀리면 자동으로 다시 올릴게요.");
const QString kWait = QStringLiteral("잠시 기다렸다 자동으로 이어갈게요.");

// Returns the failure by value so that callers can wrap it. An empty json string gives an invalid
// body, whereas "{}" gives an empty map; both occur in the tables.
http::RequestFailure answered(int status, const char *json, const char *path = kChunkPath, http::Headers headers = {})
{
    const QVariant body = *json ? QJsonDocument::fromJson(json).toVariant() : QVariant();
    http::RequestFailure failure(
        Kind::BadResponse, QStringLiteral("HTTP %1").arg(status), http::Response { status, body, std::move(headers) });
    failure.setRequest("PUT", QString::fromUtf8(path));
    return failure;
}

std::exception_ptr httpError(int status, const char *json = "", const char *path = kChunkPath)
{
    return std::make_exception_ptr(answered(status, json, path));
}

// The body is an empty object without a hint, so the wait can only come from the header.
std::exception_ptr withRetryAfterHeader(int status, const char *value)
{
    return std::make_exception_ptr(answered(status, "{}", kChunkPath, http::Headers { { "Retry-After", value } }));
}

std::exception_ptr unanswered(Kind kind, const QString &message = QStringLiteral("no answer"))
{
    http::RequestFailure failure(kind, message);
    failure.setRequest("PUT", QString::fromUtf8(kChunkPath));
    return std::make_exception_ptr(failure);
}

std::exception_ptr asApplicationFailure(const http::RequestFailure &failure)
{
    // Throwing and catching at once lets std::current_exception capture the object under the type
    // it is thrown as. std::make_exception_ptr on the dereferenced result would copy it by its
    // static type instead.
    try {
        toAppException(failure)->raise();
    } catch (...) {
        return std::current_exception();
    }
    // Reached only if raise() returns. The classifier reads an empty pointer as a connection
    // problem, so the case that expects an ignored cancellation would then fail visibly.
    return {};
}

TransientWithRetryAfterDecision rateLimited(seconds wait, const QString &message)
{
    return { wait, message };
}

struct ClassifierCase
{
    const char *name;
    std::exception_ptr error;
    UploadFailureDecision expected;
    // Last and defaulted, so that a row has to mention it only when the upload is a recording.
    bool isRecording = false;
};

// EXPECT_EQ lets the remaining cases run after a mismatch, and the case name tells which row it
// was.
void expectClassified(const std::vector<ClassifierCase> &cases)
{
    for (const ClassifierCase &c : cases)
        EXPECT_EQ(classifyUploadFailure(c.error, c.isRecording), c.expected) << c.name;
}

TEST(UploadFailureClassifier, failuresOutsideTheServersAnswerAreDecidedBeforeAnyBodyIsRead)
{
    // An UploadAttemptFailure already holds a decision, which comes back unchanged. A 403 is
    // refused for good only with the consent code, which wins even against "reinitialize" in the
    // same body; any other 403 may pass. A channel error waits for the user only with
    // UPLOAD_DISK_FULL. Whatever isn't recognised, down to a thrown int or an empty pointer, ends
    // as a connection problem and is retried.
    expectClassified({
        { "a failed processing attempt keeps its decision", std::make_exception_ptr(UploadAttemptFailure(chunks())),
            chunks() },
        { "a cancelled request is ignored", std::make_exception_ptr(cancelledUploadRequest(UploadCancelReason::user)),
            IgnoreCancelledDecision {} },
        { "a cancelled request made an application failure is ignored too",
            asApplicationFailure(cancelledUploadRequest(UploadCancelReason::accountSwitch)),
            IgnoreCancelledDecision {} },
        { "a local check names the file's fault",
            std::make_exception_ptr(UploadValidationException(QStringLiteral("지원하지 않는 형식이에요."))),
            fileInvalid(QStringLiteral("지원하지 않는 형식이에요.")) },
        { "missing consent outranks the server's advice",
            httpError(403, R"({"error":"AI_CONSENT_REQUIRED","retry_action":"reinitialize"})"), consentRequired() },
        { "another refusal with 403 may pass", httpError(403, R"({"error":"FORBIDDEN"})"), connection() },
        { "a full disk waits for space",
            std::make_exception_ptr(channels::MethodCallError({ QStringLiteral("UPLOAD_DISK_FULL"), {}, {} })),
            storageRequired() },
        { "another channel error may pass",
            std::make_exception_ptr(channels::MethodCallError({ QStringLiteral("channel_closed"), {}, {} })),
            connection() },
        { "a malformed answer", std::make_exception_ptr(FormatError(QStringLiteral("no upload_id"))), connection() },
        { "a plain runtime error", std::make_exception_ptr(std::runtime_error("disk read")), connection() },
        { "something that is not even an exception", std::make_exception_ptr(42), connection() },
        { "no error at all", std::exception_ptr(), connection() },
    });
}

TEST(UploadFailureClassifier, theServersRetryActionOutranksStatusAndCode)
{
    // The action is read from the top level first and then from details, so "resume" above beats
    // "reinitialize" below. "none" settles the matter only with the category permanent or
    // action_required; otherwise the status decides, and 503 gives a connection problem. A value
    // that isn't text is passed over, which leaves the 422 to refuse the file. For the size limit,
    // 524288000 / 1048576 = 500, hence 500MB in the sentence.
    expectClassified({
        { "reinitialize before a refused file", httpError(422, R"({"details":{"retry_action":"reinitialize"}})"),
            sessionRestart() },
        { "reselect on any status", httpError(409, R"({"retry_action":"reselect"})"), fileInvalid(kGeneric) },
        { "reselect names the size limit",
            httpError(500, R"({"error":"FILE_TOO_LARGE","details":{"retry_action":"reselect","max_size":524288000}})"),
            fileInvalid(QStringLiteral("파일이 너무 커요. 500MB까지 올릴 수 있어요.")) },
        { "none that is permanent", httpError(500, R"({"retry_action":"none","category":"permanent"})"),
            fileInvalid(kGeneric) },
        { "none that waits for the user",
            httpError(503, R"({"details":{"retry_action":"none","category":"action_required"}})"),
            fileInvalid(kGeneric) },
        { "none of another category falls through", httpError(503, R"({"retry_action":"none","category":"later"})"),
            connection() },
        { "resume before the chunk code",
            httpError(409, R"({"error":"CHUNK_INTEGRITY_ERROR","details":{"retry_action":"resume"}})"), connection() },
        { "wait with the server's delay", httpError(503, R"({"retry_action":"wait","retry_after_seconds":30})"),
            rateLimited(seconds(30), kWait) },
        { "wait without a delay waits a minute", httpError(503, R"({"retry_action":"wait"})"),
            rateLimited(seconds(60), kWait) },
        { "an action that is not text is no action", httpError(422, R"({"retry_action":1})"), fileInvalid(kGeneric) },
        { "a top-level action outranks the one in details",
            httpError(409, R"({"retry_action":"resume","details":{"retry_action":"reinitialize"}})"), connection() },
    });
}

TEST(UploadFailureClassifier, codesAndStatusesDecideInTheirOrder)
{
    // Chunk codes are looked at before the status, so a 400 or 401 that carries one still repairs
    // the chunks. The stale-session code works the other way: it needs a 409, and with a 400 the
    // file is refused. A 404 depends on the path, and the intake is recognised by its ending, so a
    // prefix before /api doesn't turn it into a lost session. Conflicts without a known code,
    // server faults and unanswered requests are all left to a retry.
    expectClassified({
        { "a stale session", httpError(409, R"({"error":"STALE_UPLOAD_SESSION"})"), sessionRestart() },
        { "an idempotency conflict", httpError(409, R"({"error":"IDEMPOTENCY_CONFLICT"})"), sessionRestart() },
        { "a stale-session code counts only with 409", httpError(400, R"({"error":"STALE_UPLOAD_SESSION"})"),
            fileInvalid(kGeneric) },
        { "a chunk that failed its check", httpError(409, R"({"error":"CHUNK_INTEGRITY_ERROR"})"), chunks() },
        { "chunk codes outrank a refused file", httpError(400, R"({"error":"CHUNK_CONFLICT"})"), chunks() },
        { "chunk codes outrank a login", httpError(401, R"({"error":"UPLOAD_INTEGRITY_MISMATCH"})"), chunks() },
        { "a login", httpError(401), loginRequired() },
        { "a bad request", httpError(400, R"({"error":"BAD"})"), fileInvalid(kGeneric) },
        { "too large for the server", httpError(413), fileInvalid(kGeneric) },
        { "unprocessable", httpError(422, R"({"message":"서버의 말"})"), fileInvalid(kGeneric) },
        { "an intake the server does not know starts over, counted", httpError(404, "{}", "/api/v1/upload/init"),
            intakeRestart() },
        { "the intake path behind a base URL's prefix", httpError(404, "{}", "/backend/api/v1/upload/init"),
            intakeRestart() },
        { "a chunk's session the server lost", httpError(404, "{}", kChunkPath), session() },
        { "a status read of a lost session", httpError(404, "{}", "/api/v1/upload/up_1/status"), session() },
        { "a lost attempt", httpError(404, "{}", "/api/v1/upload/attempts/pa_1"), session() },
        { "a conflict without a code", httpError(409), connection() },
        { "a finalisation still running", httpError(409, R"({"error":"UPLOAD_FINALIZATION_IN_PROGRESS"})"),
            connection() },
        { "a server fault", httpError(502, R"({"error":"BAD_GATEWAY"})"), connection() },
        { "an account gone", httpError(410, R"({"error":"ACCOUNT_GONE"})"), connection() },
        { "a page instead of an object", httpError(500, R"(["not","an","object"])"), connection() },
        { "keys of the wrong type", httpError(409, R"({"error":5,"details":"resume"})"), connection() },
        { "a time-out without an answer", unanswered(Kind::ReceiveTimeout), connection() },
        { "no connection", unanswered(Kind::ConnectionError), connection() },
    });
}

TEST(UploadFailureClassifier, aRateLimitWaitsForTheServersClampedHintAndSaysHowLong)
{
    // The hint is held between 5 and 86400 s, and 60 s stands in when there is none: 2 becomes 5,
    // 90 stays 90 and 1e9 becomes 86400. The sentence follows the wait, so 3599 still says busy
    // and 3600 already speaks of a limit.
    expectClassified({
        { "a hint below the floor", httpError(429, R"({"retry_after_seconds":2})"), rateLimited(seconds(5), kBusy) },
        { "no hint waits a minute", httpError(429, "{}"), rateLimited(seconds(60), kBusy) },
        { "a hint in details", httpError(429, R"({"details":{"retry_after_seconds":90}})"),
            rateLimited(seconds(90), kBusy) },
        { "a hint in the header", withRetryAfterHeader(429, "120"), rateLimited(seconds(120), kBusy) },
        { "just under an hour", httpError(429, R"({"retry_after_seconds":3599})"), rateLimited(seconds(3599), kBusy) },
        { "an hour", httpError(429, R"({"retry_after_seconds":3600})"), rateLimited(seconds(3600), kLimited) },
        { "two hours", httpError(429, R"({"retry_after_seconds":7200})"), rateLimited(seconds(7200), kLimited) },
        { "far beyond a day", httpError(429, R"({"retry_after_seconds":1e9})"), rateLimited(seconds(86400), kLimited) },
    });
}

TEST(UploadFailureClassifier, aRefusedFileGetsTheSentenceThatFitsItsCode)
{
    // Used for two rows that differ only in isRecording: a recording gets the app's own sentence,
    // an imported file the server's message.
    const char *tooShort = R"({"error":"FILE_TOO_SHORT","message":"30초 이상이어야 해요"})";
    // A max_size in details hides the one at the top even when it is unusable. With 0 or "big" in
    // details, the valid 2147483648 beside it is not used and the sentence names no limit. Alone
    // at the top, the same number gives 2147483648 / 1073741824 = 2, so 2GB. FILE_TOO_LONG keeps
    // the server's message for recordings too, and an empty message falls back to the generic
    // sentence.
    expectClassified({
        { "the limit from details", httpError(413, R"({"error":"FILE_TOO_LARGE","details":{"max_size":524288000}})"),
            fileInvalid(QStringLiteral("파일이 너무 커요. 500MB까지 올릴 수 있어요.")) },
        { "the limit from the top", httpError(413, R"({"error":"FILE_TOO_LARGE","max_size":2147483648})"),
            fileInvalid(QStringLiteral("파일이 너무 커요. 2GB까지 올릴 수 있어요.")) },
        { "a limit of 0",
            httpError(413, R"({"error":"FILE_TOO_LARGE","details":{"max_size":0},"max_size":2147483648})"),
            fileInvalid(QStringLiteral("파일이 너무 커서 올릴 수 없어요. 더 작은 파일로 올려주세요.")) },
        { "a limit that is not a number",
            httpError(413, R"({"error":"FILE_TOO_LARGE","details":{"max_size":"big"},"max_size":2147483648})"),
            fileInvalid(QStringLiteral("파일이 너무 커서 올릴 수 없어요. 더 작은 파일로 올려주세요.")) },
        { "a recording too short", httpError(422, tooShort),
            fileInvalid(QStringLiteral("녹음이 30초보다 짧아 정리할 수 없어요. 「취소」를 눌러 지워 주세요.")), true },
        { "an imported file too short gets the server's words", httpError(422, tooShort),
            fileInvalid(QStringLiteral("30초 이상이어야 해요")) },
        { "too long, even for a recording", httpError(422, R"({"error":"FILE_TOO_LONG","message":"너무 길어요"})"),
            fileInvalid(QStringLiteral("너무 길어요")), true },
        { "too long without words", httpError(422, R"({"error":"FILE_TOO_LONG","message":""})"),
            fileInvalid(kGeneric) },
    });
}

TEST(UploadFailureClassifier, onlyTheAppsOwnAndWebRecordingsAreClassifiedAsRecordings)
{
    // LegacyRecording counts as an ordinary file in spite of its name, so it gets the server's
    // words when it is too short.
    const struct
    {
        MediaJobSourceKind source;
        bool recording;
    } cases[] = {
        { MediaJobSourceKind::AppRecording, true },
        { MediaJobSourceKind::WebRecording, true },
        { MediaJobSourceKind::LegacyRecording, false },
        { MediaJobSourceKind::PickedFile, false },
        { MediaJobSourceKind::SharedFile, false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(isRecordingSource(c.source), c.recording) << storedText(c.source).toStdString();
}

TEST(UploadFailureClassifier, theSizeLimitIsWrittenInWholeMegabytesOrInGigabytesWithOneDecimal)
{
    // The unit is chosen from the bytes before rounding. One byte under a GiB is therefore still
    // written in megabytes, where 1023.999999 rounds up to 1024MB, while exactly one GiB becomes
    // 1GB. Gigabytes show a decimal only when it isn't zero: 1.5GB, but 2GB.
    constexpr double MiB = 1024.0 * 1024.0;
    constexpr double GiB = MiB * 1024.0;
    const struct
    {
        double bytes;
        const char *limit;
    } cases[] = {
        { 500 * MiB, "500MB" },
        { 2.5 * MiB, "3MB" }, // halves away from zero
        { 1.4 * MiB, "1MB" },
        { GiB - 1, "1024MB" },
        { GiB, "1GB" },
        { 1.5 * GiB, "1.5GB" },
        { 2 * GiB, "2GB" },
        { 1.3 * GiB, "1.3GB" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(fileTooLargeMessage(c.bytes),
            QStringLiteral("파일이 너무 커요. ") + QLatin1String(c.limit) + QStringLiteral("까지 올릴 수 있어요."))
            << c.limit;
}

TEST(UploadFailureClassifier, diagnosticsFileEachFailureByWhatBecomesOfIt)
{
    // The filed result is not simply the decision under another name. A 409 without a code is
    // classified as a connection problem but filed as a session conflict, and a finalisation still
    // running is filed as a scheduled retry. The server's advice still comes before the status, so
    // a 422 with "resume" is transient although a bare 422 waits for the user.
    const struct
    {
        const char *name;
        std::exception_ptr error;
        QLatin1String result;
    } cases[] = {
        { "a local check", std::make_exception_ptr(UploadValidationException(QStringLiteral("x"))),
            UploadFailureResult::actionRequired },
        { "a full disk",
            std::make_exception_ptr(channels::MethodCallError({ QStringLiteral("UPLOAD_DISK_FULL"), {}, {} })),
            UploadFailureResult::actionRequired },
        { "a malformed answer", std::make_exception_ptr(FormatError(QStringLiteral("x"))),
            UploadFailureResult::transient },
        { "a failed attempt", std::make_exception_ptr(UploadAttemptFailure(serverProblem())),
            UploadFailureResult::transient },
        { "a cancellation", std::make_exception_ptr(cancelledUploadRequest(UploadCancelReason::accountEnded)),
            UploadFailureResult::cancelled },
        { "the server says resume", httpError(422, R"({"retry_action":"resume"})"), UploadFailureResult::transient },
        { "a bad request", httpError(400), UploadFailureResult::actionRequired },
        { "a login", httpError(401), UploadFailureResult::actionRequired },
        { "too large", httpError(413), UploadFailureResult::actionRequired },
        { "unprocessable", httpError(422), UploadFailureResult::actionRequired },
        { "a finalisation still running", httpError(409, R"({"error":"UPLOAD_FINALIZATION_IN_PROGRESS"})"),
            UploadFailureResult::retryScheduled },
        { "a stale session", httpError(409, R"({"error":"STALE_UPLOAD_SESSION"})"),
            UploadFailureResult::sessionConflict },
        { "a conflict without a code", httpError(409), UploadFailureResult::sessionConflict },
        { "a rate limit", httpError(429), UploadFailureResult::transient },
        { "a time-out", unanswered(Kind::ReceiveTimeout), UploadFailureResult::transient },
    };
    for (const auto &c : cases)
        EXPECT_EQ(diagnosticFailureResult(c.error), QString(c.result)) << c.name;
}

TEST(UploadFailureClassifier, aCancelledUploadCarriesItsReasonAndThePathOfTheStep)
{
    // A cancellation travels as a RequestFailure of its own kind and without a response. The path
    // expected below is the one it carries when the caller gives only a reason.
    const http::RequestFailure failure = cancelledUploadRequest(UploadCancelReason::accountSwitch);
    EXPECT_EQ(failure.kind(), Kind::Cancelled);
    EXPECT_EQ(failure.message(), QStringLiteral("계정 전환"));
    EXPECT_EQ(failure.path(), QStringLiteral("/api/v1/upload"));
    EXPECT_FALSE(failure.hasResponse());
}

// Goes through fromReply, as a server reply would, so the tables also cover how fields that are
// missing or of the wrong type are read.
UploadAttemptAnswer attemptAnswer(const char *json)
{
    return UploadAttemptAnswer::fromReply(QJsonDocument::fromJson(json).object().toVariantMap());
}

TEST(UploadFailureClassifier, aFailedProcessingAttemptWaitsForTheUserUnlessItsFailureAlreadyDoes)
{
    // The words here differ from the app's sentence for short recordings, so the row below shows
    // which of the two was chosen.
    const char *tooShort = R"({"failure":{"status_code":422,"error":"FILE_TOO_SHORT","message":"짧아요"},
        "finalization_phase":"failed"})";
    // A failure object with a status is classified like an HTTP answer, with 401.9 cut down to
    // 401. If that gives only a passing problem, "failed" in the phase or the attempt status turns
    // it into serverProblem(), while "retry_wait" leaves it a connection problem. Without a
    // status, "reselect" in the object can still refuse the file, but the code FILE_TOO_LONG on
    // its own can't. An answer with neither a usable failure nor a known file code ends as a
    // server problem, even when it is empty.
    const struct
    {
        const char *name;
        const char *answer;
        bool isRecording;
        UploadFailureDecision expected;
    } cases[] = {
        { "a refused file with the server's words",
            R"({"failure":{"status_code":422,"error":"FILE_TOO_LONG","message":"너무 길어요"},
                "finalization_phase":"failed"})",
            false, fileInvalid(QStringLiteral("너무 길어요")) },
        { "the status is truncated", R"({"failure":{"status_code":401.9},"attempt_status":"failed"})", false,
            loginRequired() },
        { "a recording too short", tooShort, true,
            fileInvalid(QStringLiteral("녹음이 30초보다 짧아 정리할 수 없어요. 「취소」를 눌러 지워 주세요.")) },
        { "a server fault of a failed attempt", R"({"failure":{"status_code":503},"finalization_phase":"failed"})",
            false, serverProblem() },
        { "a server fault of an attempt still running",
            R"({"failure":{"status_code":503},"finalization_phase":"retry_wait"})", false, connection() },
        { "a file code without a failure object", R"({"failure_code":"file_unreadable"})", false,
            fileInvalid(QStringLiteral("파일을 확인한 뒤 다시 올려주세요.")) },
        { "a file code with the server's words",
            R"({"failure_code":"video_audio_failed","failure_message":"소리가 없어요","attempt_status":"failed"})",
            false, fileInvalid(QStringLiteral("소리가 없어요")) },
        { "a failure without a status is read as it is",
            R"({"failure":{"error":"FILE_TOO_LONG","retry_action":"reselect","message":"길어요"},
                "finalization_phase":"failed"})",
            true, fileInvalid(QStringLiteral("길어요")) },
        { "a status that is text counts as none",
            R"({"failure":{"status_code":"422","error":"FILE_TOO_LONG"},"attempt_status":"failed"})", false,
            serverProblem() },
        { "nothing known of the failure", R"({"attempt_status":"failed"})", false, serverProblem() },
        { "nothing at all", R"({})", false, serverProblem() },
    };
    // Takes the parsed answer, not an exception, so the recording flag is passed here directly.
    for (const auto &c : cases)
        EXPECT_EQ(classifyAttemptFailure(attemptAnswer(c.answer), c.isRecording), c.expected) << c.name;
}

TEST(UploadFailureClassifier, aRecoveredAttemptIsARejectionOnlyWhenItWaitsForTheUser)
{
    // No recording flag is passed, so FILE_TOO_SHORT keeps the server's words. A failure that may
    // pass doesn't end the search: with a 503 beside audio_too_short, the file code still makes it
    // a rejection. A failure_message that isn't text gives the standard sentence for file codes,
    // and an unknown code counts as none.
    const struct
    {
        const char *name;
        const char *answer;
        // nullopt means the answer is no rejection, as for a 503 alone; it doesn't say that the
        // attempt succeeded.
        std::optional<ActionRequiredDecision> expected;
    } cases[] = {
        { "missing consent", R"({"failure":{"status_code":403,"error":"AI_CONSENT_REQUIRED"}})", consentRequired() },
        { "read as an imported file, never as a recording",
            R"({"failure":{"status_code":422,"error":"FILE_TOO_SHORT","message":"짧아요"}})",
            fileInvalid(QStringLiteral("짧아요")) },
        { "a passing failure falls to the file code",
            R"({"failure":{"status_code":503},"failure_code":"audio_too_short","failure_message":"짧은 소리"})",
            fileInvalid(QStringLiteral("짧은 소리")) },
        { "a message that is not text", R"({"failure_code":"file_too_large","failure_message":5})",
            fileInvalid(QStringLiteral("파일을 확인한 뒤 다시 올려주세요.")) },
        { "a passing failure alone", R"({"failure":{"status_code":503}})", std::nullopt },
        { "an unknown file code", R"({"failure_code":"disk_on_fire"})", std::nullopt },
        { "a failure that is not an object", R"({"failure":"broken","failure_code":"unknown"})", std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(recoveredUploadRejection(attemptAnswer(c.answer)), c.expected) << c.name;
}

} // namespace
} // namespace tavoni
