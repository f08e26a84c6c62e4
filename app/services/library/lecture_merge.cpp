/*
 * Converts between stored rows and server records and decides which side wins when both describe
 * the same lecture. For a known id, mergeWithLocal starts from the stored row, lets the record
 * overwrite the list properties, and takes the progress fields as one block chosen by
 * LectureProgressMerge through acceptsProgress. Separate rules pick the rows a complete list
 * proves gone, hide archived lectures and decide when to ask the server again. Nothing here reads
 * the database or the clock; callers pass in rows and times.
 */
#include "app/services/library/lecture_merge.h"

#include "app/models/sample_lecture_id.h"

namespace tavoni {

namespace {

using namespace std::chrono_literals;

// Beyond this age the stored list is due even without force.
constexpr auto kMaxAge = 300s;
// Lower bound for forced checks, so a quick run of them does not reach the server each time.
constexpr auto kForcedMinAge = 5s;

// Keeps the stored value when the record carries none, so a field missing from the list does not
// erase what is already known.
template<typename T, typename U> void takeWhenSet(std::optional<T> &stored, const std::optional<U> &incoming)
{
    if (incoming)
        stored = incoming;
}

} // namespace

// Copies field by field, so a property added to both types must be added here too, or the lists
// and the progress comparison will not see it.
Lecture lectureFromRow(const LectureEntity &row)
{
    Lecture lecture;
    lecture.id = row.serverId.value();
    lecture.title = row.title.value();
    lecture.folderId = row.folderId;
    lecture.createdAt = row.createdAt.value();
    lecture.lastAccessedAt = row.lastAccessedAt;
    lecture.durationSeconds = row.durationSeconds;
    lecture.status = row.status.value();
    lecture.progress = row.uploadProgress;
    lecture.processProgress = row.processProgress;
    lecture.tags = row.tags;
    lecture.completedAt = row.completedAt;
    lecture.resultDownloaded = row.resultDownloaded;
    lecture.processingAttemptId = row.processingAttemptId;
    lecture.sourceType = row.sourceType;
    lecture.sourceUrl = row.sourceUrl;
    lecture.sourceEmbeddable = row.sourceEmbeddable;
    lecture.delayNotifiedAt = row.delayNotifiedAt;
    lecture.progressEpoch = row.progressEpoch;
    lecture.lastProgressAt = row.lastProgressAt;
    lecture.failureMessage = row.failureMessage;
    lecture.failureAction = row.failureAction;
    lecture.origin = LectureCardOrigin::server;
    lecture.notesUpdatedAt = row.notesUpdatedAt;
    lecture.sectionsUpdatedAt = row.sectionsUpdatedAt;
    lecture.pageCount = row.pageCount;
    lecture.chaptersUpdatedAt = row.chaptersUpdatedAt;
    lecture.listGist = row.listGist;
    lecture.isRecording = row.isRecording;
    lecture.openedAt = row.openedAt;
    lecture.listFieldsKnown = row.listFieldsKnown;
    return lecture;
}

// The database id is left at its default, which is how the batch write tells a row to insert from
// one to update. lastAccessedAt is not copied either, although lectureFromRow reads it.
LectureEntity newRowFromLecture(const Lecture &lecture)
{
    LectureEntity row;
    row.serverId = lecture.id;
    row.title = lecture.title;
    row.folderId = lecture.folderId;
    row.createdAt = lecture.createdAt;
    row.durationSeconds = lecture.durationSeconds;
    row.status = lecture.status;
    row.uploadProgress = lecture.progress;
    row.processProgress = lecture.processProgress;
    row.tags = lecture.tags;
    row.completedAt = lecture.completedAt;
    row.resultDownloaded = lecture.resultDownloaded;
    row.processingAttemptId = lecture.processingAttemptId;
    row.sourceType = lecture.sourceType;
    row.sourceUrl = lecture.sourceUrl;
    row.sourceEmbeddable = lecture.sourceEmbeddable;
    row.delayNotifiedAt = lecture.delayNotifiedAt;
    row.progressEpoch = lecture.progressEpoch;
    row.lastProgressAt = lecture.lastProgressAt;
    row.failureMessage = lecture.failureMessage;
    row.failureAction = lecture.failureAction;
    row.notesUpdatedAt = lecture.notesUpdatedAt;
    row.sectionsUpdatedAt = lecture.sectionsUpdatedAt;
    row.pageCount = lecture.pageCount;
    row.chaptersUpdatedAt = lecture.chaptersUpdatedAt;
    row.listGist = lecture.listGist;
    row.isRecording = lecture.isRecording;
    row.openedAt = lecture.openedAt;
    row.listFieldsKnown = lecture.listFieldsKnown;
    return row;
}

bool acceptsProgress(qint64 currentEpoch, std::optional<time::Instant> currentAt, qint64 incomingEpoch,
    std::optional<time::Instant> incomingAt)
{
    // The epoch decides before any time is looked at: against a stored epoch of 3, an incoming 4
    // is accepted even undated, and an incoming 2 is refused however late its time.
    if (incomingEpoch != currentEpoch)
        return incomingEpoch > currentEpoch;
    // Same epoch from here on. An undated snapshot cannot be shown to be newer, so it loses to a
    // dated one.
    if (!incomingAt)
        return !currentAt;
    // Phrased as "not earlier" so that equal times accept the incoming snapshot: stored 10:00
    // gives way to 10:00 and 10:01, but not to 09:59.
    return !currentAt || !(*incomingAt < *currentAt);
}

// The side is settled in the initialiser list and every other field is then read from it, so a
// status is never paired with the failure message or time of another snapshot.
LectureProgressMerge::LectureProgressMerge(const Lecture &incoming, const Lecture &stored)
    : acceptsIncoming(
        acceptsProgress(stored.progressEpoch, stored.lastProgressAt, incoming.progressEpoch, incoming.lastProgressAt))
{
    const Lecture &from = acceptsIncoming ? incoming : stored;
    status = from.status;
    processProgress = from.processProgress;
    delayNotifiedAt = from.delayNotifiedAt;
    failureMessage = from.failureMessage;
    failureAction = from.failureAction;
    progressEpoch = from.progressEpoch;
    lastProgressAt = from.lastProgressAt;
}

std::vector<LectureEntity> mergeWithLocal(
    const QList<Lecture> &parsed, const QHash<QString, LectureEntity> &storedByServerId)
{
    std::vector<LectureEntity> rows;
    rows.reserve(parsed.size());
    for (const Lecture &lecture : parsed) {
        const auto found = storedByServerId.constFind(lecture.id);
        if (found == storedByServerId.constEnd()) {
            rows.push_back(newRowFromLecture(lecture));
            continue;
        }
        // Starting from the stored row keeps its database id, so the later write updates it in
        // place, and keeps what is not assigned below, such as resultDownloaded and
        // lastAccessedAt.
        LectureEntity row = *found;
        const LectureProgressMerge progress(lecture, lectureFromRow(row));
        // These follow the record as it stands, so an optional one the server left empty is
        // emptied in the row too.
        row.title = lecture.title;
        row.folderId = lecture.folderId;
        row.createdAt = lecture.createdAt;
        row.durationSeconds = lecture.durationSeconds;
        row.uploadProgress = lecture.progress;
        row.tags = lecture.tags;
        row.completedAt = lecture.completedAt;
        row.sourceType = lecture.sourceType;
        row.sourceUrl = lecture.sourceUrl;
        row.sourceEmbeddable = lecture.sourceEmbeddable;
        // From here to openedAt an absent value means "not told", not "cleared", so the stored one
        // survives.
        takeWhenSet(row.processingAttemptId, lecture.processingAttemptId);
        takeWhenSet(row.notesUpdatedAt, lecture.notesUpdatedAt);
        takeWhenSet(row.sectionsUpdatedAt, lecture.sectionsUpdatedAt);
        takeWhenSet(row.pageCount, lecture.pageCount);
        takeWhenSet(row.chaptersUpdatedAt, lecture.chaptersUpdatedAt);
        takeWhenSet(row.openedAt, lecture.openedAt);
        // A record without known list fields leaves the stored gist and recording flag alone, and
        // the known flag is never taken back to false here.
        if (lecture.listFieldsKnown) {
            row.listGist = lecture.listGist;
            row.isRecording = lecture.isRecording;
            row.listFieldsKnown = true;
        }
        // Written as a block whichever side won; when the stored snapshot won, these lines put
        // back the values the row already had.
        row.status = progress.status;
        row.processProgress = progress.processProgress;
        row.delayNotifiedAt = progress.delayNotifiedAt;
        row.failureMessage = progress.failureMessage;
        row.failureAction = progress.failureAction;
        row.progressEpoch = progress.progressEpoch;
        row.lastProgressAt = progress.lastProgressAt;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<LectureEntity> staleTerminalRows(const std::vector<LectureEntity> &stored, const QSet<QString> &fetchedIds)
{
    std::vector<LectureEntity> stale;
    for (const LectureEntity &row : stored) {
        // A row in another status that is missing from the list is not reported, so it stays
        // stored.
        const bool terminal = row.status == QStringLiteral("failed") || row.status == QStringLiteral("canceled");
        if (terminal && !row.localDeletedAt && !isSampleLectureId(row.serverId) && !fetchedIds.contains(row.serverId))
            stale.push_back(row);
    }
    return stale;
}

QList<Lecture> excludeArchived(const QList<Lecture> &lectures)
{
    QList<Lecture> kept;
    for (const Lecture &lecture : lectures) {
        if (lecture.status != QLatin1String("archived"))
            kept.append(lecture);
    }
    return kept;
}

// An age of exactly 300 s is not yet due without force, while a forced check is due from exactly 5
// s: at 4 s both answer false, at 5 s just the forced one answers true.
bool shouldRefreshFromServer(
    bool force, std::optional<std::chrono::microseconds> lastRefreshAt, std::chrono::microseconds now)
{
    // Without a recorded refresh there is no age to compare, so the list is due whatever force
    // says.
    if (!lastRefreshAt)
        return true;
    const auto age = now - *lastRefreshAt;
    return age > kMaxAge || (force && age >= kForcedMinAge);
}

bool isInFlightStatus(const QString &status)
{
    static const QSet<QString> inFlight { QStringLiteral("created"), QStringLiteral("uploading"),
        QStringLiteral("finalizing"), QStringLiteral("queued"), QStringLiteral("assigned"),
        QStringLiteral("processing"), QStringLiteral("importing"), QStringLiteral("preparing") };
    return inFlight.contains(status);
}

} // namespace tavoni
