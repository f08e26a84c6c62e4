/*
 * Pins down what survives when an upload diagnostic event is reduced for storage. The first test
 * checks the token normaliser by itself; the others build an event, reduce it with
 * buildUploadDiagnosticEvent, encode it with encodeDiagnosticFields and compare either one field
 * of the parsed JSON or the exact string. Text fields have to match a list of tokens and
 * identifier fields a known form; a given value that does neither is stored as the word
 * "redacted", whereas an optional field that was not given leaves no key at all.
 */
#include "app/services/upload/upload_diagnostic_redaction.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace tavoni {
namespace {

// Goes through the encoded text, so a lookup sees what a reader of the stored string would see.
// QJsonObject does not keep the order in which keys were written, so key order can only be checked
// on the string itself, as the last test does.
QJsonObject stored(const UploadDiagnosticEvent &event)
{
    return QJsonDocument::fromJson(encodeDiagnosticFields(buildUploadDiagnosticEvent(event)).toUtf8()).object();
}

// Both values are listed tokens and are stored unchanged, so a test that overwrites one field sees
// only that field's effect.
UploadDiagnosticEvent baseEvent()
{
    return { .eventName = QStringLiteral("upload_claimed"), .sourceKind = QStringLiteral("app") };
}

TEST(UploadDiagnosticRedactionTest, TokensAreLowerCaseRunsOfSafeCharactersAtMostSixtyFourLong)
{
    // A run of unsafe characters becomes one underscore and merges with underscores next to it: in
    // `__x___ /y` the three underscores, the space and the slash end up as a single `_`. Dash, dot
    // and colon are safe, so `--` stays doubled. A value may be unsafe at its start too: the two
    // Korean letters before `abc` give one leading underscore.
    const struct
    {
        QString value;
        QString token;
    } cases[] = {
        { QStringLiteral("Upload Claimed!"), QStringLiteral("upload_claimed_") },
        { QStringLiteral("a  \t--b.c:d"), QStringLiteral("a_--b.c:d") },
        { QStringLiteral("__x___ /y"), QStringLiteral("_x_y") },
        { QStringLiteral("녹음abc"), QStringLiteral("_abc") },
        { QString(70, u'a'), QString(64, u'a') },
        // Runs collapse before the cut, so the cut sees the collapsed token.
        { QString(63, u'a') + QStringLiteral("!!!!b"), QString(63, u'a') + u'_' },
        { QString(), QString() },
    };
    for (const auto &c : cases)
        EXPECT_EQ(safeDiagnosticToken(c.value), c.token) << c.value.toStdString();
}

TEST(UploadDiagnosticRedactionTest, EveryFieldKeepsOnlyListedTokensAndKnownIdentifierForms)
{
    using Setter = std::function<void(UploadDiagnosticEvent &, const QString &)>;
    // The setters bind one member each, so a table row can pair a JSON key with the field that
    // feeds it.
    const Setter eventName = [](UploadDiagnosticEvent &e, const QString &v) { e.eventName = v; };
    const Setter sourceKind = [](UploadDiagnosticEvent &e, const QString &v) { e.sourceKind = v; };
    const Setter uploadPhase = [](UploadDiagnosticEvent &e, const QString &v) { e.uploadPhase = v; };
    const Setter result = [](UploadDiagnosticEvent &e, const QString &v) { e.result = v; };
    const Setter mediaJobId = [](UploadDiagnosticEvent &e, const QString &v) { e.mediaJobId = v; };
    const Setter attemptId = [](UploadDiagnosticEvent &e, const QString &v) { e.processingAttemptId = v; };
    const Setter uploadId = [](UploadDiagnosticEvent &e, const QString &v) { e.uploadId = v; };
    const Setter taskId = [](UploadDiagnosticEvent &e, const QString &v) { e.taskId = v; };
    const Setter requestId = [](UploadDiagnosticEvent &e, const QString &v) { e.requestId = v; };
    const QString redacted = QStringLiteral("redacted");
    // Upper case on purpose: the rows below expect identifiers back exactly as given, whereas
    // listed tokens come back in lower case.
    const QString uuid = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");

    // Token fields are normalised and then looked up: `UPLOAD_Failed` becomes `upload_failed`,
    // which is listed, but `Upload Claimed!` becomes `upload_claimed_`, which is not. Identifiers
    // are matched as given and as a whole, so a leading `x ` or a trailing newline is enough to
    // redact them. Lengths count as well: `up_` takes twelve lower-case hex digits and refuses
    // thirteen, and a request id of eleven digits is refused where twelve pass.
    const struct
    {
        const char *key;
        // A reference, not a copy: the setters are locals declared before the table and therefore
        // outlive it.
        const Setter &set;
        QString given;
        QString kept;
    } cases[] = {
        { "event_name", eventName, QStringLiteral("upload_chunk_completed"), QStringLiteral("upload_chunk_completed") },
        { "event_name", eventName, QStringLiteral("UPLOAD_Failed"), QStringLiteral("upload_failed") },
        { "event_name", eventName, QStringLiteral("Upload Claimed!"), redacted },
        { "event_name", eventName, QStringLiteral("upload_attempt_response"), redacted },
        { "source_kind", sourceKind, QStringLiteral("appRecording"), QStringLiteral("apprecording") },
        { "source_kind", sourceKind, QStringLiteral("sharedFile"), QStringLiteral("sharedfile") },
        { "source_kind", sourceKind, QStringLiteral("legacyRecording"), redacted },
        { "upload_phase", uploadPhase, QStringLiteral("duplicateFound"), QStringLiteral("duplicatefound") },
        { "upload_phase", uploadPhase, QStringLiteral("paused"), redacted },
        { "result", result, QStringLiteral("transientFailed"), QStringLiteral("transientfailed") },
        { "result", result, QStringLiteral("handed_off"), QStringLiteral("handed_off") },
        { "result", result, QStringLiteral("inactive"), redacted },
        { "result", result, QStringLiteral("hidden"), redacted },
        { "result", result, QStringLiteral("/home/user/강의.m4a"), redacted },
        { "media_job_id", mediaJobId, QStringLiteral("media_1700000000000_7f3a"),
            QStringLiteral("media_1700000000000_7f3a") },
        { "media_job_id", mediaJobId, QStringLiteral("web_media_1700000000000_0"),
            QStringLiteral("web_media_1700000000000_0") },
        { "media_job_id", mediaJobId, QStringLiteral("recording_1700000000000"),
            QStringLiteral("recording_1700000000000") },
        { "media_job_id", mediaJobId, QStringLiteral("media_1700000000000_7F3A"), redacted },
        { "media_job_id", mediaJobId, QStringLiteral("media_170000000_7f3a"), redacted },
        { "media_job_id", mediaJobId, QStringLiteral("media_1700000000000_7f3a\n"), redacted },
        { "media_job_id", mediaJobId, QStringLiteral("x media_1700000000000_7f3a"), redacted },
        { "processing_attempt_id", attemptId, QStringLiteral("pa_media_1700000000000_7f3a_1700000000001_1b"),
            QStringLiteral("pa_media_1700000000000_7f3a_1700000000001_1b") },
        { "processing_attempt_id", attemptId, QStringLiteral("pa_recording_1700000000000_ff"),
            QStringLiteral("pa_recording_1700000000000_ff") },
        { "processing_attempt_id", attemptId, QStringLiteral("pa_media_1700000000000_7f3a"), redacted },
        { "processing_attempt_id", attemptId, QStringLiteral("media_1700000000000_7f3a"), redacted },
        { "upload_id", uploadId, QStringLiteral("up_0123456789ab"), QStringLiteral("up_0123456789ab") },
        { "upload_id", uploadId, QStringLiteral("up_0123456789AB"), redacted },
        { "upload_id", uploadId, QStringLiteral("up_0123456789abc"), redacted },
        { "upload_id", uploadId, QStringLiteral("up_0123456789ab\n"), redacted },
        { "task_id", taskId, uuid, uuid },
        { "task_id", taskId, uuid.toLower(), uuid.toLower() },
        { "task_id", taskId, QStringLiteral("task-42"), redacted },
        { "request_id", requestId, QStringLiteral("0123456789aB"), QStringLiteral("0123456789aB") },
        { "request_id", requestId, uuid, uuid },
        { "request_id", requestId, QStringLiteral("0123456789a"), redacted },
        { "request_id", requestId, QStringLiteral("req 0123456789ab"), redacted },
    };
    // A fresh event per row keeps a value set by one row from showing up in the next.
    for (const auto &c : cases) {
        UploadDiagnosticEvent event = baseEvent();
        c.set(event, c.given);
        // A missing key reads as an empty string, and no row expects an empty string, so a field
        // that was dropped instead of redacted fails here.
        EXPECT_EQ(stored(event).value(QLatin1String(c.key)).toString(), c.kept)
            << c.key << " <- " << c.given.toStdString();
    }
}

TEST(UploadDiagnosticRedactionTest, StoredEventKeepsKeyOrderAndOnlyTheGivenOptionalValues)
{
    // The false lease flag must appear in the output, because false is a given value and not an
    // absent one. The path in processingAttemptId has to keep its key and its place while its
    // content turns into "redacted". Designated initialisers have to follow the declaration order
    // of the members, so a new member goes in at its declared position.
    const UploadDiagnosticEvent full {
        .eventName = QStringLiteral("upload_chunk_completed"),
        .sourceKind = QStringLiteral("pickedFile"),
        .uploadPhase = QStringLiteral("uploading"),
        .totalChunks = 12,
        .usedIndexedDbLease = false,
        .result = QStringLiteral("completed"),
        .mediaJobId = QStringLiteral("media_1700000000000_7f3a"),
        .processingAttemptId = QStringLiteral("/tmp/x"),
        .uploadId = QStringLiteral("up_0123456789ab"),
        .taskId = QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301"),
        .requestId = QStringLiteral("0123456789ab"),
        .uploadedChunks = 7,
    };
    // Compares raw text, since parsing it first would hide a change in key order or in how numbers
    // and booleans are written.
    EXPECT_EQ(encodeDiagnosticFields(buildUploadDiagnosticEvent(full)),
        QStringLiteral("{\"event_name\":\"upload_chunk_completed\",\"source_kind\":\"pickedfile\","
                       "\"upload_phase\":\"uploading\",\"total_chunks\":12,\"used_indexeddb_lease\":false,"
                       "\"result\":\"completed\",\"media_job_id\":\"media_1700000000000_7f3a\","
                       "\"processing_attempt_id\":\"redacted\",\"upload_id\":\"up_0123456789ab\","
                       "\"task_id\":\"3f2504e0-4f89-11d3-9a0c-0305e82c3301\",\"request_id\":\"0123456789ab\","
                       "\"uploaded_chunks\":7}"));

    // Fields that were not given are left out altogether, neither null nor empty.
    EXPECT_EQ(encodeDiagnosticFields(buildUploadDiagnosticEvent(baseEvent())),
        QStringLiteral("{\"event_name\":\"upload_claimed\",\"source_kind\":\"app\"}"));
}

} // namespace
} // namespace tavoni
