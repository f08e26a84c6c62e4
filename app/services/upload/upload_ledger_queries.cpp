/*
 * Answers questions about the upload job ledger from the local database and writes nothing to it.
 * The queries get their collection from `jobs` and give an empty answer when there is no database;
 * `watchChanges` alone goes to the database directly. Queries made for an account also treat an
 * empty account id as owning nothing. `getVisibleForOwner` feeds `unsentRecordings`, from which
 * both recording counts are taken, so a change to the visibility rule changes those counts too.
 */
#include "app/services/upload/upload_ledger_queries.h"

#include "app/data/local_database.h"
#include "app/services/installed_service.h"
#include "app/services/upload/media_upload_job_rules.h"
#include "platform/db/database.h"
#include "platform/db/query.h"

#include <algorithm>

namespace tavoni {

namespace {

using Job = MediaUploadJobEntity;

std::optional<db::Collection<Job>> jobs()
{
    // `tryInstance` may give null; callers then see no collection and return their empty answer.
    if (db::Database *database = LocalDatabase::tryInstance())
        return database->collection<Job>();
    return std::nullopt;
}

db::Condition<Job> ownedBy(const QString &ownerUserId)
{
    return db::eq(&Job::ownerUserId, ownerUserId);
}

/// Deletion states whose jobs still hold on to their file: not being deleted, waiting for the user's deletion to
/// go through, or waiting for the server session to be cleaned up.
QStringList fileKeepingDeletionStates()
{
    return { MediaJobDeletionState::none, MediaJobDeletionState::deleteRequested,
        MediaJobDeletionState::remoteCleanupPending };
}

} // namespace

std::optional<MediaUploadJobEntity> UploadLedgerQueries::getByMediaJobId(const QString &mediaJobId) const
{
    const std::optional<db::Collection<Job>> collection = jobs();
    if (!collection)
        return std::nullopt;
    return collection->query().where(MediaUploadJobQueries::mediaJobIdEqualTo(mediaJobId)).findFirst();
}

std::optional<MediaUploadJobEntity> UploadLedgerQueries::getByServerTaskId(const QString &serverTaskId) const
{
    const std::optional<db::Collection<Job>> collection = jobs();
    // An empty id is turned away before the query, so it cannot match a job whose stored task id
    // is an empty text.
    if (!collection || serverTaskId.isEmpty())
        return std::nullopt;
    return collection->query().where(MediaUploadJobQueries::serverTaskIdEqualTo(serverTaskId)).findFirst();
}

QList<MediaUploadJobEntity> UploadLedgerQueries::getVisibleForOwner(const std::optional<QString> &ownerUserId) const
{
    const std::optional<db::Collection<Job>> collection = jobs();
    if (!collection || !ownerUserId || ownerUserId->isEmpty())
        return {};
    QList<Job> visible;
    // The database narrows by owner and sorts by creation time; the deletion test runs afterwards
    // on each loaded job, and skipping jobs there keeps the order.
    for (Job &job : collection->query().where(ownedBy(*ownerUserId)).sortBy(&Job::createdAt).findAll()) {
        if (isVisibleForOwner(job, *ownerUserId))
            visible.append(std::move(job));
    }
    return visible;
}

bool UploadLedgerQueries::isVisibleForOwner(const MediaUploadJobEntity &job, const QString &ownerUserId)
{
    // The empty owner is refused explicitly, because a job stored with an empty account id would
    // otherwise match it.
    return !ownerUserId.isEmpty() && !hasLocalDeletionIntent(job) && job.ownerUserId == ownerUserId;
}

// The id is taken by value so that the coroutine holds its own copy and does not depend on the
// caller's string.
QCoro::Task<bool> UploadLedgerQueries::hasActiveUploadWork(QString ownerUserId)
{
    const std::optional<db::Collection<Job>> collection = jobs();
    if (!collection || ownerUserId.isEmpty())
        co_return false;
    // A job waiting for its clean-up counts whatever its upload state says, even when it waits for the user.
    const db::Condition<Job> cleaningUp = MediaUploadJobQueries::deletionStateAnyOf(
        { MediaJobDeletionState::remoteCleanupPending, MediaJobDeletionState::deleteRequested });
    const db::Condition<Job> uploading = MediaUploadJobQueries::deletionStateEqualTo(MediaJobDeletionState::none)
        && MediaUploadJobQueries::uploadStateAnyOf(activeUploadStateNames());
    // The parentheses matter: `&&` binds tighter than `||`, so without them the uploads of other
    // accounts would count as well. A completed job in `remoteCleanupPending` counts through the
    // first half, while a job with deletion state `none` counts only when its upload state is
    // among the active ones.
    co_return collection->query().where(ownedBy(ownerUserId) && (cleaningUp || uploading)).count() > 0;
}

bool UploadLedgerQueries::hasHandoffAwaitingSighting(const std::optional<QString> &ownerUserId) const
{
    const std::optional<db::Collection<Job>> collection = jobs();
    if (!collection || !ownerUserId || ownerUserId->isEmpty())
        return false;
    // A job the server has never listed has no sighting time: that missing value is exactly what is asked for.
    const std::vector<Job> handedOff
        = collection->query()
              .where(ownedBy(*ownerUserId)
                  && MediaUploadJobQueries::uploadStateEqualTo(storedText(MediaJobUploadState::Completed))
                  && db::isNull(&Job::serverSightedAt))
              .findAll();
    return std::any_of(handedOff.begin(), handedOff.end(), [&](const Job &job) {
        // `value_or` folds a missing task id and an empty one into the same case; a completed job
        // with either does not count as awaiting a sighting.
        return isVisibleForOwner(job, *ownerUserId) && !job.serverTaskId.value_or(QString()).isEmpty();
    });
}

QSet<QString> UploadLedgerQueries::activeLocalPaths() const
{
    // There is no owner condition here: the paths of all accounts are gathered, so a file stays
    // listed whichever account its job belongs to. Jobs sharing a path give one entry.
    const std::optional<db::Collection<Job>> collection = jobs();
    if (!collection)
        return {};
    QSet<QString> paths;
    for (const QString &path : collection->query()
                                   .where(MediaUploadJobQueries::deletionStateAnyOf(fileKeepingDeletionStates()))
                                   .project(&Job::localPath)) {
        if (!path.isEmpty())
            paths.insert(path);
    }
    return paths;
}

db::ChangeWatcher &UploadLedgerQueries::watchChanges() const
{
    // A reference cannot stand for "none", so unlike the queries above this has no empty answer,
    // and the database must exist before the call.
    return *LocalDatabase::instance().collection<Job>().watch();
}

QHash<QString, MediaUploadJobEntity> UploadLedgerQueries::unsentRecordings(
    const std::optional<QString> &ownerUserId) const
{
    QHash<QString, Job> unsent;
    for (const Job &job : getVisibleForOwner(ownerUserId)) {
        const MediaJobSourceKind kind = readSourceKind(job.sourceKind.value());
        const bool recording = kind == MediaJobSourceKind::AppRecording || kind == MediaJobSourceKind::WebRecording;
        // Any upload state other than `Completed` counts as unsent, including one that waits for
        // the user. A recording whose local file is marked missing is left out whatever its upload
        // state.
        if (recording && job.uploadState.value() != storedText(MediaJobUploadState::Completed)
            && job.localState.value() != MediaJobLocalState::missing)
            unsent.insert(job.mediaJobId.value(), job);
    }
    return unsent;
}

int UploadLedgerQueries::countUnsentRecordings(const std::optional<QString> &ownerUserId) const
{
    // Recordings the platform knows of outside the ledger would join the set here; this platform reports none.
    return int(unsentRecordings(ownerUserId).size());
}

int UploadLedgerQueries::countUnsentRecordingsAwaitingUser(const std::optional<QString> &ownerUserId) const
{
    const QHash<QString, Job> unsent = unsentRecordings(ownerUserId);
    // Counts within the same set as `countUnsentRecordings`: with three unsent recordings of which
    // one is in `ActionRequired`, that method gives 3 and this one 1.
    return int(std::count_if(unsent.cbegin(), unsent.cend(),
        [](const Job &job) { return job.uploadState.value() == storedText(MediaJobUploadState::ActionRequired); }));
}

const state::ServiceProvider<UploadLedgerQueries> uploadLedgerQueriesProvider { QStringLiteral("uploadLedgerQueries"),
    state::Lifetime::KeepAlive, requireInstalled<UploadLedgerQueries>("the upload ledger queries") };

} // namespace tavoni
