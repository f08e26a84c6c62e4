#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tavoni {

/// One upload event as its recorder describes it. Every free-form value is reduced before it is stored: the names
/// to whitelisted tokens, the identifiers to their known forms; anything else becomes "redacted". Absent optional
/// values are left out of the stored event.
struct UploadDiagnosticEvent
{
    QString eventName;
    QString sourceKind;
    std::optional<QString> uploadPhase;
    std::optional<qint64> totalChunks;
    std::optional<bool> usedIndexedDbLease;
    std::optional<QString> result;
    std::optional<QString> mediaJobId;
    std::optional<QString> processingAttemptId;
    std::optional<QString> uploadId;
    std::optional<QString> taskId;
    std::optional<QString> requestId;
    std::optional<qint64> uploadedChunks;
};

/// One key of a stored event with its value.
struct DiagnosticField
{
    QString key;
    QJsonValue value;
};

/// A stored event's keys in the order they are written.
using DiagnosticFields = QList<DiagnosticField>;

/// What a stored event replaces a value with when it may not keep it.
inline const QString redactedValue = QStringLiteral("redacted");

/// The token of a free-form value: lower case, every run of characters outside a-z, 0-9, "_", ".", ":" and "-"
/// made one "_", runs of "_" collapsed, at most 64 characters.
QString safeDiagnosticToken(QStringView value);

/// The lists of tokens a stored event may keep.
enum class DiagnosticCategory { eventName, sourceKind, uploadPhase, result };
/// The token of `value` when `category` lists it, else "redacted".
QString safeDiagnosticCategory(QStringView value, DiagnosticCategory category);

/// The identifiers a stored event may keep, each only in the form this app and its server make it.
enum class DiagnosticIdentifier { mediaJobId, processingAttemptId, uploadId, taskId, requestId };
/// `value` unchanged when the whole of it has the identifier's form, else "redacted".
QString safeDiagnosticIdentifier(const QString &value, DiagnosticIdentifier kind);

/// The reduced event without its time and sequence, keys in stored order, optional keys only when given.
DiagnosticFields buildUploadDiagnosticEvent(const UploadDiagnosticEvent &event);

/// The fields as one compact JSON object, keys in the given order (Qt's own JSON writer sorts them).
QString encodeDiagnosticFields(const DiagnosticFields &fields);

} // namespace tavoni
