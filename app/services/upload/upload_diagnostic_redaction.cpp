/*
 * Reduces an upload event to values that may be stored and writes them as JSON.
 * buildUploadDiagnosticEvent turns the event into an ordered list of fields: names are made into
 * tokens and looked up in fixed lists, identifiers are matched against fixed patterns, and what
 * fails its test is replaced by "redacted". Numbers and the one flag pass through unchanged.
 * encodeDiagnosticFields then turns such a list into text without changing its order. The
 * functions share no state beyond the lists and patterns, which are built on first use.
 */
#include "app/services/upload/upload_diagnostic_redaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

namespace tavoni {

namespace {

constexpr qsizetype maxTokenLength = 64;

// Entries must be written as safeDiagnosticToken returns them, lower case and without double
// underscores, or they can never match. An event name or result that a caller introduces has to be
// added here too; until then it is stored as "redacted".
const QSet<QString> &listFor(DiagnosticCategory category)
{
    static const QSet<QString> eventNames { QStringLiteral("app_lifecycle"), QStringLiteral("web_file_imported"),
        QStringLiteral("web_picked_upload_started"), QStringLiteral("web_recording_upload_started"),
        QStringLiteral("foreground_service_start"), QStringLiteral("upload_claimed"), QStringLiteral("upload_resumed"),
        QStringLiteral("upload_cancelled"), QStringLiteral("upload_cancel_observed"),
        QStringLiteral("upload_cancel_cleanup"), QStringLiteral("upload_action_required"),
        QStringLiteral("upload_execution_stale"), QStringLiteral("upload_session_initialized"),
        QStringLiteral("upload_init_response"), QStringLiteral("upload_status_response"),
        QStringLiteral("upload_chunk_response"), QStringLiteral("upload_complete_response"),
        QStringLiteral("upload_audio_extraction"), QStringLiteral("upload_phase_changed"),
        QStringLiteral("upload_chunk_completed"), QStringLiteral("upload_duplicate_found"),
        QStringLiteral("upload_completed"), QStringLiteral("upload_failed"), QStringLiteral("import_copy_failed"),
        QStringLiteral("upload_legacy_path_taken") };
    static const QSet<QString> sourceKinds { QStringLiteral("app"), QStringLiteral("apprecording"),
        QStringLiteral("pickedfile"), QStringLiteral("sharedfile"), QStringLiteral("webrecording"),
        QStringLiteral("webpickedfile"), QStringLiteral("recording"), QStringLiteral("file") };
    static const QSet<QString> uploadPhases { QStringLiteral("initializing"), QStringLiteral("uploading"),
        QStringLiteral("completing"), QStringLiteral("done"), QStringLiteral("error"),
        QStringLiteral("duplicatefound") };
    static const QSet<QString> results { QStringLiteral("ready"), QStringLiteral("duplicate"),
        QStringLiteral("validation_error"), QStringLiteral("transient_error"), QStringLiteral("completed"),
        QStringLiteral("resumed"), QStringLiteral("paused"), QStringLiteral("detached"), QStringLiteral("waiting"),
        QStringLiteral("preparing"), QStringLiteral("initializing"), QStringLiteral("uploading"),
        QStringLiteral("finalizing"), QStringLiteral("transientfailed"), QStringLiteral("actionrequired"),
        QStringLiteral("started"), QStringLiteral("alreadyrunning"), QStringLiteral("unsupported"),
        QStringLiteral("denied"), QStringLiteral("failed"), QStringLiteral("remote_cleanup"),
        QStringLiteral("local_only"), QStringLiteral("stored"), QStringLiteral("stale_execution"),
        QStringLiteral("processing_attempt_missing"), QStringLiteral("decision_required"),
        QStringLiteral("handoff_not_confirmed"), QStringLiteral("handed_off"), QStringLiteral("action_required"),
        QStringLiteral("cancelled"), QStringLiteral("session_conflict"), QStringLiteral("transient"),
        QStringLiteral("file_missing"), QStringLiteral("file_invalid"), QStringLiteral("already_handed_off"),
        QStringLiteral("retry_scheduled"), QStringLiteral("source_missing"), QStringLiteral("size_mismatch"),
        QStringLiteral("io_error"), QStringLiteral("unknown"), QStringLiteral("legacy_no_media_job"),
        QStringLiteral("legacy_web_direct") };
    switch (category) {
    case DiagnosticCategory::eventName:
        return eventNames;
    case DiagnosticCategory::sourceKind:
        return sourceKinds;
    case DiagnosticCategory::uploadPhase:
        return uploadPhases;
    case DiagnosticCategory::result:
        break;
    }
    return results;
}

// The forms are matched against the whole value: anchoredPattern ends at the very end, where "$" would also
// accept a value followed by a line break.
QRegularExpression anchored(const QString &pattern)
{
    // The wrapper also groups the pattern, so alternatives at its top level are all held by both
    // anchors.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

const QRegularExpression &patternFor(DiagnosticIdentifier kind)
{
    // Fits media_1234567890_0a, web_media_1234567890_0a and recording_1234567890, the last without
    // a hex part. The outer group is needed because the pattern is embedded below: without it
    // "pa_" would belong to the first alternative alone.
    static const QString mediaJob
        = QStringLiteral("(?:(?:web_)?media_[0-9]{10,17}_[0-9a-f]{1,16}|recording_[0-9]{10,17})");
    static const QString uuid
        = QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
    static const QRegularExpression mediaJobId = anchored(mediaJob);
    // A media job id between "pa_" and a required hex part, with an optional run of digits before
    // that part. So pa_recording_1234567890_0a fits and pa_recording_1234567890 does not.
    static const QRegularExpression processingAttemptId
        = anchored(QStringLiteral("pa_") + mediaJob + QStringLiteral("(?:_[0-9]{10,17})?_[0-9a-f]{1,16}"));
    static const QRegularExpression uploadId = anchored(QStringLiteral("up_[0-9a-f]{12}"));
    static const QRegularExpression taskId = anchored(uuid);
    static const QRegularExpression requestId
        = anchored(QStringLiteral("(?:[0-9a-fA-F]{12}|") + uuid + QStringLiteral(")"));
    switch (kind) {
    case DiagnosticIdentifier::mediaJobId:
        return mediaJobId;
    case DiagnosticIdentifier::processingAttemptId:
        return processingAttemptId;
    case DiagnosticIdentifier::uploadId:
        return uploadId;
    case DiagnosticIdentifier::taskId:
        return taskId;
    case DiagnosticIdentifier::requestId:
        break;
    }
    return requestId;
}

// ASCII only, and upper case is missing because the caller lowers the text first. A Hangul letter,
// for one, is turned into "_".
bool isTokenCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'.' || c == u':' || c == u'-';
}

} // namespace

// Given "Upload  Failed!!" the result is "upload_failed_": the two blanks share one "_", so do the
// two marks, and the trailing one is not trimmed. Empty text gives an empty token.
QString safeDiagnosticToken(QStringView value)
{
    const QString lower = value.toString().toLower();
    QString token;
    token.reserve(lower.size());
    for (const QChar c : lower) {
        const QChar kept = isTokenCharacter(c) ? c : QChar(u'_');
        // Underscores already in the text collapse the same way, as the test looks at the kept
        // character and not at the source one.
        if (kept == u'_' && token.endsWith(u'_'))
            continue;
        token.append(kept);
    }
    // Cut after collapsing, so the limit counts only characters that are kept.
    return token.left(maxTokenLength);
}

// Returns the token, not the text it was given, so "DuplicateFound" is kept as "duplicatefound".
// Empty text is in none of the lists and becomes "redacted".
QString safeDiagnosticCategory(QStringView value, DiagnosticCategory category)
{
    const QString token = safeDiagnosticToken(value);
    return listFor(category).contains(token) ? token : redactedValue;
}

// Nothing is trimmed or lowered first: up_0123456789ab passes as it is, while UP_0123456789AB, or
// the first id with a blank after it, is redacted.
QString safeDiagnosticIdentifier(const QString &value, DiagnosticIdentifier kind)
{
    return patternFor(kind).match(value).hasMatch() ? value : redactedValue;
}

DiagnosticFields buildUploadDiagnosticEvent(const UploadDiagnosticEvent &event)
{
    DiagnosticFields fields {
        { QStringLiteral("event_name"), safeDiagnosticCategory(event.eventName, DiagnosticCategory::eventName) },
        { QStringLiteral("source_kind"), safeDiagnosticCategory(event.sourceKind, DiagnosticCategory::sourceKind) },
    };
    // An absent value adds no key, while a present but unlisted one adds the key with "redacted",
    // so a reader can tell the two apart.
    const auto category = [&fields](const char *key, const std::optional<QString> &value, DiagnosticCategory kind) {
        if (value)
            fields.append({ QLatin1String(key), safeDiagnosticCategory(*value, kind) });
    };
    const auto identifier = [&fields](const char *key, const std::optional<QString> &value, DiagnosticIdentifier kind) {
        if (value)
            fields.append({ QLatin1String(key), safeDiagnosticIdentifier(*value, kind) });
    };
    const auto count = [&fields](const char *key, const std::optional<qint64> &value) {
        if (value)
            fields.append({ QLatin1String(key), QJsonValue(*value) });
    };

    // The order of these calls is the key order of the stored event, so moving one changes the
    // written text.
    category("upload_phase", event.uploadPhase, DiagnosticCategory::uploadPhase);
    count("total_chunks", event.totalChunks);
    if (event.usedIndexedDbLease)
        fields.append({ QStringLiteral("used_indexeddb_lease"), *event.usedIndexedDbLease });
    category("result", event.result, DiagnosticCategory::result);
    identifier("media_job_id", event.mediaJobId, DiagnosticIdentifier::mediaJobId);
    identifier("processing_attempt_id", event.processingAttemptId, DiagnosticIdentifier::processingAttemptId);
    identifier("upload_id", event.uploadId, DiagnosticIdentifier::uploadId);
    identifier("task_id", event.taskId, DiagnosticIdentifier::taskId);
    identifier("request_id", event.requestId, DiagnosticIdentifier::requestId);
    count("uploaded_chunks", event.uploadedChunks);
    return fields;
}

QString encodeDiagnosticFields(const DiagnosticFields &fields)
{
    // Each key and value is written by Qt's JSON writer as the one item of an array, whose brackets are then cut
    // off; that keeps its escaping and number forms while the object keeps its order.
    const auto item = [](const QJsonValue &value) {
        // A QJsonDocument holds an array or an object, not a bare value, hence the array. For the
        // key result the writer gives ["result"], 10 bytes, and mid(1, 8) leaves the quoted word.
        const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(array.mid(1, array.size() - 2));
    };
    QStringList members;
    members.reserve(fields.size());
    for (const DiagnosticField &field : fields)
        members.append(item(field.key) + u':' + item(field.value));
    // An empty list gives {}.
    return u'{' + members.join(u',') + u'}';
}

} // namespace tavoni
