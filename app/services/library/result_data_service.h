#pragma once

#include "app/core/account_boundary.h"
#include "app/data/lecture_result_entity.h"
#include "app/models/notes/core_box.h"
#include "app/models/notes/lecture_notes.h"
#include "app/models/notes/major.h"
#include "app/models/script_segment.h"
#include "app/services/library/lecture_repository.h"
#include "platform/async/future.h"
#include "platform/state/service.h"
#include "platform/time/instant.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace tavoni {

class ApiService;
class ListParseLedger;
class SampleLectureInstaller;

/// Whether `a` is strictly after `b`; false when either is none.
bool stampIsNewer(std::optional<time::Instant> a, std::optional<time::Instant> b);

/// The read side of a finished lecture's AI result: makes sure a complete, fresh row is cached (one fetch per
/// lecture shared by every caller meanwhile, never joined across an account boundary), then parses its parts
/// leniently. A stored copy that cannot be read or loses items in parsing is healed by one refetch, at most once
/// per lecture in 30 seconds. A one-row memory copy spares the database while the tabs of one lecture load their
/// parts one after another. UI thread only; the local database must be open.
class ResultDataService final : public LectureResultFetcher
{
public:
    ResultDataService(
        LectureRepository &repository, ApiService &api, ListParseLedger &ledger, SampleLectureInstaller &sample);

    /// Fails with std::invalid_argument ("Invalid taskId format") for an id that is neither a UUID nor the sample's.
    QCoro::Task<void> ensureResultCached(QString lectureId) override;
    QCoro::Task<ListStampRefetchOutcome> refreshIfListStampNewer(QString lectureId) override;

    QCoro::Task<std::optional<LectureNotes>> loadNotes(QString lectureId);
    QCoro::Task<std::optional<QList<ScriptSegment>>> loadScript(QString lectureId);
    QCoro::Task<std::optional<QList<Major>>> loadMajors(QString lectureId);
    /// Never fails: an empty list when loading failed (and `boxesLoadFailed` says so).
    QCoro::Task<std::optional<QList<CoreBox>>> loadBoxes(QString lectureId);
    /// Never fails: empty when there are none or anything went wrong.
    QCoro::Task<QStringList> loadSuggestedQuestions(QString lectureId);

    bool boxesLoadFailed(const QString &lectureId) const { return m_boxesLoadFailed.contains(lectureId); }
    /// Opened from an incomplete stored row after a failed fetch, until a later fetch succeeds.
    bool isScriptAwaitingDownload(const QString &lectureId) const
    {
        return m_scriptAwaitingDownload.contains(lectureId);
    }

    /// Deletes the cached row; a fetch of it still in flight stores nothing when it arrives.
    void clearCache(const QString &lectureId);
    /// Fetches the result and stores it; false when the answer came too late to be stored.
    QCoro::Task<bool> fetchAndSave(QString lectureId);

    static bool isValidTaskId(const QString &lectureId);

private:
    struct Registered
    {
        async::Future<void> fetch;
        std::optional<AccountStamp> account;
    };

    std::optional<async::Future<void>> joinableFetch(const QString &lectureId) const;
    void registerFetch(const QString &lectureId, const async::Future<void> &fetch);
    QCoro::Task<void> ensureRun(QString lectureId);
    QCoro::Task<void> installSampleResult();
    bool notesNewerOnList(const QString &lectureId, const LectureResultEntity &row) const;
    QCoro::Task<std::optional<LectureResultEntity>> loadEntity(QString lectureId);
    QCoro::Task<bool> healOrJoin(QString lectureId);
    template<typename T>
    QCoro::Task<T> healing(
        QString lectureId, std::function<QCoro::Task<T>()> load, std::function<bool(const T &)> damaged);

    LectureRepository &m_repository;
    ApiService &m_api;
    ListParseLedger &m_ledger;
    SampleLectureInstaller &m_sample;
    QHash<QString, Registered> m_inFlight;
    QHash<QString, async::Future<bool>> m_healing;
    QHash<QString, std::chrono::microseconds> m_lastHealAt;
    QSet<QString> m_boxesLoadFailed;
    QSet<QString> m_scriptAwaitingDownload;

    struct MemoryCopy
    {
        QString lectureId;
        std::optional<LectureResultEntity> row;
        int revision = -1;
        AccountStamp account;
    };
    std::optional<MemoryCopy> m_memory;
};

/// The run's result cache; the composition root installs it (reading it from a container without it throws).
extern const state::ServiceProvider<ResultDataService> resultDataServiceProvider;

} // namespace tavoni
