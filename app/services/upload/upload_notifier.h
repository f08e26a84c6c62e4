#pragma once

#include "app/services/upload/upload_transfer.h"
#include "platform/async/cancel_token.h"
#include "platform/state/provider.h"

#include <qcoro/qcorotask.h>

#include <QMetaType>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace tavoni {

class AudioStorage;
class UploadCoordinatorHooks;
class UploadDiagnosticService;
class UploadFolders;

/// Where the in-memory upload of an older recording stands: an immutable value. Texts from the server (a 400 or 429
/// message) end up in `message`; they are data, shown as plain text and never as markup.
struct UploadState
{
    Q_GADGET
    Q_PROPERTY(QString phase READ phaseName)
    Q_PROPERTY(double progress MEMBER progress)
    Q_PROPERTY(qint64 uploadedChunks MEMBER uploadedChunks)
    Q_PROPERTY(qint64 totalChunks MEMBER totalChunks)
    Q_PROPERTY(QString message READ messageOrEmpty)
    Q_PROPERTY(QString taskId READ taskIdOrEmpty)
    Q_PROPERTY(QString existingTaskId READ existingTaskIdOrEmpty)

public:
    UploadPhase phase = UploadPhase::initializing;
    /// Share of the file sent, 0 to 1.
    double progress = 0;
    qint64 uploadedChunks = 0;
    qint64 totalChunks = 0;
    /// The Korean error text.
    std::optional<QString> message;
    /// The server task of a finished or failing upload.
    std::optional<QString> taskId;
    /// The task a duplicate matched.
    std::optional<QString> existingTaskId;

    /// The same task ids with new progress values and no message.
    UploadState copyWith(UploadPhase phase, double progress, qint64 uploadedChunks, qint64 totalChunks) const;

    QString phaseName() const;
    QString messageOrEmpty() const { return message.value_or(QString()); }
    QString taskIdOrEmpty() const { return taskId.value_or(QString()); }
    QString existingTaskIdOrEmpty() const { return existingTaskId.value_or(QString()); }

    friend bool operator==(const UploadState &, const UploadState &) = default;
};

/// The Korean text the upload screen shows for a failed in-memory upload.
QString formatUploadError(const std::exception &error);

/// What the notifier works with; everything must outlive it.
struct UploadNotifierParts
{
    UploadCoordinatorHooks &coordinator;
    /// Sends one file and answers how it ended (the transfer's `uploadFile`).
    std::function<QCoro::Task<UploadOutcome>(UploadFileRequest)> transfer;
    AudioStorage &audio;
    UploadFolders &folders;
    UploadDiagnosticService &diagnostics;
    /// The user id of the authentication client's current session; none without a session.
    std::function<std::optional<QString>()> sessionUserId;
    /// Forgets an older recording once it was uploaded (its sidecar goes; the file is not touched).
    std::function<void(const QString &localId)> removePendingRecording;
};

/// The upload the dashboard watches. A file with an upload job only wakes the upload coordinator, which works from
/// the ledger; an older recording without a job is sent here, in memory, and its progress, result or error text
/// becomes the state (none while nothing is shown). At most one such upload runs at a time; every run has a number,
/// and a run whose number is no longer the newest never touches the state. UI thread only.
class UploadNotifier final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasState READ hasState NOTIFY stateChanged)
    Q_PROPERTY(tavoni::UploadState state READ stateOrEmpty NOTIFY stateChanged)

public:
    explicit UploadNotifier(UploadNotifierParts parts, QObject *parent = nullptr);
    ~UploadNotifier() override;

    const std::optional<UploadState> &state() const { return m_state; }
    bool hasState() const { return m_state.has_value(); }
    UploadState stateOrEmpty() const { return m_state.value_or(UploadState {}); }

    /// With a media job id: clears the state and wakes the coordinator for the session's user, completing when that
    /// wake does. Without one: sends the older recording `file` itself and completes when that upload ended; a call
    /// while such an upload runs is dropped.
    QCoro::Task<void> startUpload(QString file, std::optional<QString> title, std::optional<QString> mediaJobId,
        bool isRecording = false, std::optional<QString> pendingRecordingLocalId = std::nullopt);
    /// Stops the running in-memory upload, whose later reports and answer are then dropped, forgets what was
    /// started and clears the state.
    void cancel();
    /// The user settled the upload of `mediaJobId`: unless another job is remembered, forget what was started and,
    /// while no in-memory upload runs, clear the state.
    void releaseLocalUploadMemory(const QString &mediaJobId);

Q_SIGNALS:
    void stateChanged();

private:
    /// What the latest `startUpload` was for.
    struct Source
    {
        std::optional<QString> pendingRecordingLocalId;
        std::optional<QString> mediaJobId;
    };

    bool hasActiveUpload() const;
    void setState(std::optional<UploadState> state);
    QCoro::Task<void> performUploadFromFile(QString file, bool isRecording, std::optional<QString> title);
    QCoro::Task<void> handleUploadResult(
        UploadOutcome outcome, QString file, bool isRecording, int run, std::optional<QString> pendingRecordingLocalId);
    void handleUploadError(const std::exception_ptr &error);
    bool isCurrent(int run) const { return run == m_runCounter; }

    UploadNotifierParts m_parts;
    std::optional<UploadState> m_state;
    std::optional<async::CancelToken> m_cancel;
    int m_runCounter = 0;
    Source m_source;
};

/// The run's one upload notifier; the composition root makes it.
extern const state::Provider<UploadNotifier> uploadProvider;

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::UploadState)
