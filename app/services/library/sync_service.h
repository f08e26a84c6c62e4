#pragma once

#include "app/services/api/sync_records.h"
#include "app/services/library/library_services.h"
#include "app/services/library/queued_edit.h"
#include "app/services/library/sync_progress.h"
#include "platform/async/future.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tavoni {

class ApiService;
class LectureRepository;
class ListParseLedger;
class QuizServices;
class StudyServices;
struct AccountStamp;
struct QuizServerListMark;

namespace db {
class Database;
class WriteTxn;
} // namespace db

namespace prefs {
class Preferences;
}

/// The offline edit queue as the first download reads it: edits the user made that the server has not seen yet
/// must survive the server's copy.
class SyncQueueSnapshot
{
public:
    virtual ~SyncQueueSnapshot() = default;
    /// One reading of every queued edit, of every account, in queue order; empty when the queue cannot be read.
    virtual QCoro::Task<QList<QueuedEdit>> pendingEdits() = 0;
};

/// Where the first download lays the server's study checks over the stored ones.
class SyncStudyCheckWriter
{
public:
    virtual ~SyncStudyCheckWriter() = default;
    /// Inside the page's open write transaction: stores `value` only when it supersedes the stored study check of
    /// the lecture; true when written.
    virtual bool applyServerSnapshotInOpenTxn(
        db::Database &database, db::WriteTxn &txn, const QString &lectureId, const StudyCheckValue &value)
        = 0;
};

/// The first download of an account's whole library on this device, page by page behind the server's cursor, each
/// page in one write transaction. It only inserts what is missing: a lecture, folder or result already stored is
/// never overwritten (later freshness is the list refresh's and the result cache's). An interrupted download
/// resumes at the page that did not finish; an account change between any two steps ends it quietly. Also keeps
/// when a lecture was last opened and which lectures were played lately. UI thread only.
class SyncService final : public QObject
{
public:
    struct Dependencies
    {
        prefs::Preferences &preferences;
        ApiService &api;
        LectureRepository &lectures;
        ListParseLedger &ledger;
        QuizServices &quizzes;
        StudyServices &study;
        SyncQueueSnapshot &queue;
        SyncStudyCheckWriter &studyChecks;
    };

    static const QString kDoneKeyPrefix;
    static const QString kCursorKeyPrefix;
    static const QString kRecentAudioIdsKey;
    static const QString kLegacyDoneKey;
    static const QString kLegacyCursorKey;
    /// From this many lectures on, the account counts as a heavy user in the device-session report.
    static constexpr int kPowerUserLectures = 500;

    explicit SyncService(Dependencies dependencies, QObject *parent = nullptr);

    /// Downloads the library of `userId` unless that finished on this device before. A call while a run for the
    /// same user is under way joins it: two runs would insert the same lectures. A failure reaches the caller and
    /// the progress; the next call resumes at the page that failed.
    QCoro::Task<void> runIfNeeded(QString userId);
    SyncProgressNotifier &progress() { return m_progress; }
    /// Stamps the stored lecture as opened now; nothing without an open database or a stored row.
    QCoro::Task<void> markAccessed(QString lectureId);
    /// The lectures the server last named as played in the past 60 days.
    QCoro::Task<QStringList> readRecent60dAudioIds();
    /// Forgets every account's download state (sign-out), so each starts over at its next sign-in.
    QCoro::Task<void> clearSyncState();

private:
    QCoro::Task<void> run(QString userId);
    QCoro::Task<void> download(QString userId, AccountStamp stamp);
    /// False when the account changed before the page was written.
    QCoro::Task<bool> writePage(
        InitialSyncPage page, QString userId, AccountStamp stamp, qint64 toggleSequence, QuizServerListMark mark);
    void migrateLegacyKeys(const QString &userId);
    void stopForAccountBoundary();

    Dependencies m_deps;
    SyncProgressNotifier m_progress;
    QHash<QString, async::Future<void>> m_running;
};

/// The run's initial sync; the composition root installs it (reading it from a container without it throws).
extern const state::ServiceProvider<SyncService> syncServiceProvider;

} // namespace tavoni
