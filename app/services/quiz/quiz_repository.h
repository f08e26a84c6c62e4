#pragma once

#include "app/core/list_parse_ledger.h"
#include "app/models/quiz/quiz_solve_item.h"
#include "app/services/api/api_edit_request.h"
#include "app/services/quiz/quiz_copy.h"
#include "app/services/quiz/quiz_services.h"
#include "platform/async/future.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QJsonObject>

#include <functional>
#include <optional>

namespace tavoni {

class ApiService;
class TelemetryServices;

/// Stands between the quiz screens and their two stores, the device copy (QuizCopy) and the backend. An answer is
/// stored on the device first and then sent; a request that fails goes to the offline edit queue, so the screens
/// never wait for the backend and no answer is lost. A refresh lays the server's sets, notes and self-check attempts
/// over the copy only where no answer of this device is still on its way: a list is not written when an answer of
/// its lecture was being recorded when it was asked for or is being recorded now, or when the lecture's sets or
/// notes changed here since. The sample lecture's sets are seeded from the bundled asset and nothing of it reaches
/// the server.
///
/// One object of the composition root for the whole run: it holds the local-write guard and the answers being
/// recorded per lecture, which every list write is checked against. It works before the run's container exists
/// (the sample lecture's reset); the backend steps then fail and are queued or skipped. UI thread only.
class QuizRepository
{
public:
    /// Where the repository reaches what the run's container makes; each may answer none while there is none.
    struct Neighbours
    {
        std::function<ApiService *()> api;
        /// Puts `request` into the offline edit queue for `userId`, unless the queue was cleared since
        /// `clearGeneration` or another account is signed in.
        std::function<QCoro::Task<void>(ApiEditRequest request, qint64 clearGeneration, std::optional<QString> userId)>
            enqueue;
        /// Runs a pass of the offline edit queue (when online); completes when it ended.
        std::function<QCoro::Task<void>()> flushQueue;
        std::function<TelemetryServices *()> telemetry;
        /// Where unreadable list items are counted; a ledger of the repository's own stands in while none.
        std::function<ListParseLedger *()> ledger;
        /// What the offline edit queue holds of the lecture's quiz data, read now.
        std::function<QCoro::Task<QuizQueuedEdits>(QString lectureId)> queuedEdits;
        /// The bundled sample sets ("quizzes.json"); throws when the asset is missing or malformed.
        std::function<QList<QJsonObject>()> readSampleQuizzes;
    };

    explicit QuizRepository(Neighbours neighbours);
    QuizRepository(const QuizRepository &) = delete;
    QuizRepository &operator=(const QuizRepository &) = delete;

    /// A device copy over the repository's guard; the copy holds no state, so any number may be made.
    QuizCopy copy();

    /// Empties the offline queue's pass, then refreshes the lecture's sets, notes and self-check attempts, each as
    /// a step of its own: a failing step is logged and the next still runs. Nothing for the sample lecture; never
    /// fails for the server's sake.
    QCoro::Task<void> refreshFromServer(QString lectureId, std::function<bool()> stillValid);
    /// The mark to take right before a server list of quiz data is asked for.
    QuizServerListMark markBeforeServerList() const;
    /// The still-valid test of writing the lecture's server list fetched after `mark`.
    std::function<bool()> serverListGuard(QString lectureId, QuizServerListMark mark) const;

    /// Records an answer to `item`: stored on the device, then the attempt (sets with a server id) and the note's
    /// creation (wrong) or deletion (right, and a note went) sent, each queued when sending fails under the
    /// caller's `clearGeneration` and `userId`. True when the answer removed a note. A failed local write still
    /// sends or queues the requests before it reaches the caller.
    QCoro::Task<bool> recordSolveResult(qint64 clearGeneration, bool correct, QuizSolveItem item, QString lectureId,
        std::optional<QString> userId, std::function<bool()> stillValid, QString userAnswer);
    /// Sends an answer to the set `serverSessionId`; true when the server took it, false when it was queued.
    QCoro::Task<bool> submitAttempt(qint64 clearGeneration, bool correct, qint64 itemNo, std::optional<QString> userId,
        QString serverSessionId, QString userAnswer);
    /// Stores a self-check answer and queues it (never sent directly), then starts a pass of the queue; the sample
    /// lecture's is only stored. A failed local write is still queued before it reaches the caller.
    QCoro::Task<void> recordSelfCheck(QString checkKey, qint64 clearGeneration, bool correct, QString lectureId,
        std::optional<QString> userId, QString userAnswer);
    /// Stores a set made on this device (see QuizCopy::saveSession).
    void saveSession(const QuizSession &set, const std::function<bool()> &stillValid);

    /// The lecture's sets; the sample lecture's seeded first.
    QCoro::Task<QList<QuizSession>> getSessions(QString lectureId);
    /// Follows the lecture's sets; for the sample lecture the seeding starts first, and its sets follow when stored.
    QuizLectureWatch *watchSessions(const QString &lectureId, QObject *context,
        std::function<void(const QList<QuizSession> &)> onValue, QuizLectureWatch::OnError onError = {});

    /// Empties the sample lecture's sets, notes and attempts; the next read seeds its sets again.
    void resetSample();
    /// Deletes the lecture's quiz data; answers every set id it named.
    QSet<QString> purgeLecture(const QString &lectureId);

private:
    class SolveInFlight;

    ListParseLedger &ledger();
    QCoro::Task<void> refreshSets(QString lectureId, std::function<bool()> stillValid);
    QCoro::Task<void> refreshNotes(QString lectureId, std::function<bool()> stillValid);
    QCoro::Task<void> refreshSelfChecks(QString lectureId, std::function<bool()> stillValid);
    /// Sends through `send`, else queues `request`; true when sent.
    QCoro::Task<bool> sendOrQueue(std::function<QCoro::Task<void>(ApiService &)> send, ApiEditRequest request,
        qint64 clearGeneration, std::optional<QString> userId);
    QCoro::Task<void> ensureSampleSeeded(QString lectureId);
    QCoro::Task<void> seedSampleOnce(QString lectureId);

    Neighbours m_neighbours;
    ListParseLedger m_ownLedger;
    KeyedRefreshGuard m_localWrites;
    /// Lecture → answers of it being recorded now; a lecture is present only while one is.
    QHash<QString, int> m_solvesInFlight;
    /// Lecture → the seeding of its sample sets that is running.
    QHash<QString, async::Future<void>> m_sampleSeeding;
};

/// The run's quiz repository, lent by the composition root.
extern const state::ServiceProvider<QuizRepository> quizRepositoryProvider;

} // namespace tavoni
