#pragma once

#include "app/data/media_upload_job_entity.h"
#include "app/services/upload/upload_services.h"
#include "platform/state/service.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tavoni {

namespace db {
class ChangeWatcher;
}

/// The questions the rest of the app asks of the stored upload jobs: which jobs to show as lecture cards, whether
/// an account has upload work left, whether a finished upload still waits for the server's list, which files no
/// sweep may delete and how many recordings are not sent yet. Reads only, outside any transaction; while the local
/// database is not open each answers its empty result (none, empty, false or 0).
class UploadLedgerQueries final : public UploadWorkQuery
{
public:
    /// The job with this id, or none.
    std::optional<MediaUploadJobEntity> getByMediaJobId(const QString &mediaJobId) const;
    /// The first job (in storage order) whose server task has this id; none for an empty id.
    std::optional<MediaUploadJobEntity> getByServerTaskId(const QString &serverTaskId) const;
    /// The owner's jobs that `isVisibleForOwner` shows, oldest `createdAt` first; empty for none or an empty id.
    QList<MediaUploadJobEntity> getVisibleForOwner(const std::optional<QString> &ownerUserId) const;
    /// True when the job belongs to this non-empty owner and nobody asked to delete it locally.
    static bool isVisibleForOwner(const MediaUploadJobEntity &job, const QString &ownerUserId);
    /// False for an empty id; true when one of the owner's jobs waits for remote clean-up or deletion, or is not
    /// being deleted and still has upload work to do (whatever else it waits for, such as the user).
    QCoro::Task<bool> hasActiveUploadWork(QString ownerUserId) override;
    /// False for none or an empty id; true when a visible job of the owner finished uploading to a server task
    /// that the server's lecture list has not shown yet.
    bool hasHandoffAwaitingSighting(const std::optional<QString> &ownerUserId) const;
    /// The non-empty file paths of every owner's jobs that still need their file or are being cleaned up; sweeps
    /// never delete these.
    QSet<QString> activeLocalPaths() const;
    /// Tells after every committed change of the jobs; throws db::NotOpen while the database is not open.
    db::ChangeWatcher &watchChanges() const;
    /// How many of the owner's visible recordings (made in this app or on the web) are not uploaded yet and still
    /// have their file, counted once per job; 0 for none or an empty id.
    int countUnsentRecordings(const std::optional<QString> &ownerUserId) const;
    /// How many of those wait for the user ("actionRequired") and never upload by themselves.
    int countUnsentRecordingsAwaitingUser(const std::optional<QString> &ownerUserId) const;

private:
    /// The owner's visible recording jobs not uploaded yet that still have their file, one per job id.
    QHash<QString, MediaUploadJobEntity> unsentRecordings(const std::optional<QString> &ownerUserId) const;
};

/// The run's upload ledger queries; the composition root installs them (reading them from a container without
/// them throws).
extern const state::ServiceProvider<UploadLedgerQueries> uploadLedgerQueriesProvider;

} // namespace tavoni
