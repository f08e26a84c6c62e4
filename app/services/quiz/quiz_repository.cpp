/*
 * Keeps a lecture's quiz data in step between the device copy and the server. A refresh first
 * sends the queue, then lays the fetched sets, notes and self-check attempts over the local rows,
 * one list after another. An answer goes the other way: it is stored on the device, then sent or
 * queued. The two directions meet in the table of answers in flight and the local-write guard,
 * through which a set or note list fetched around an answer is refused. The sample lecture skips
 * the refresh and gets its sets from an asset when they are read.
 */
#include "app/services/quiz/quiz_repository.h"

#include "app/core/list_parse.h"
#include "app/models/quiz/quiz_list_reader.h"
#include "app/models/sample_lecture_id.h"
#include "app/services/api/api_service.h"
#include "app/services/installed_service.h"
#include "app/services/telemetry/telemetry_services.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/time/clock.h"

#include <stdexcept>

namespace tavoni {

namespace {

const QString quizRepositoryTag = QStringLiteral("[quiz] ");

// Serves as the still-valid check for sample writes, which wait on no server list that could grow
// stale.
bool always()
{
    return true;
}

void logFailure(const QString &what, const QString &lectureId, std::exception_ptr failure)
{
    log::write(quizRepositoryTag + what + QStringLiteral("(") + lectureId + QStringLiteral("): ")
        + async::describeFailure(failure));
}

} // namespace

const state::ServiceProvider<QuizRepository> quizRepositoryProvider { QStringLiteral("quizRepository"),
    state::Lifetime::KeepAlive, requireInstalled<QuizRepository>("the quiz repository") };

/// Counts an answer of the lecture as being recorded for as long as it lives, whichever way the recording ends.
class QuizRepository::SolveInFlight
{
public:
    SolveInFlight(QHash<QString, int> &table, QString lectureId)
        : m_table(table)
        , m_lectureId(std::move(lectureId))
    {
        // A lecture without an entry starts at 0 here, so the first answer makes it 1.
        ++m_table[m_lectureId];
    }
    ~SolveInFlight()
    {
        // The readers of the table look at its keys and not at the counts, so an entry must go
        // when its count reaches 0. With two answers running, the first to end leaves 1 and the
        // lecture stays marked; the second removes it.
        if (--m_table[m_lectureId] <= 0)
            m_table.remove(m_lectureId);
    }
    // A copy would count down a second time for a single count up.
    SolveInFlight(const SolveInFlight &) = delete;
    SolveInFlight &operator=(const SolveInFlight &) = delete;

private:
    // Refers to the repository's own table, so the repository must outlive every recording still
    // running.
    QHash<QString, int> &m_table;
    QString m_lectureId;
};

QuizRepository::QuizRepository(Neighbours neighbours)
    : m_neighbours(std::move(neighbours))
{
}

// Looked up on each call, so a ledger that becomes available later is picked up; until then the
// repository's own one stands in.
ListParseLedger &QuizRepository::ledger()
{
    ListParseLedger *ledger = m_neighbours.ledger ? m_neighbours.ledger() : nullptr;
    return ledger ? *ledger : m_ownLedger;
}

QuizCopy QuizRepository::copy()
{
    return QuizCopy(m_localWrites, ledger());
}

// Has to be taken before the request goes out: a change made between the request and a later mark
// would go unnoticed, and the older list would overwrite it.
QuizServerListMark QuizRepository::markBeforeServerList() const
{
    QSet<QString> solving;
    for (auto it = m_solvesInFlight.cbegin(); it != m_solvesInFlight.cend(); ++it)
        solving.insert(it.key());
    return { m_localWrites.captureAll(), solving };
}

// The returned check refuses a list for any of three reasons: an answer was being recorded at the
// mark, one is being recorded now, or a set or note changed here since the mark. The first is
// needed beside the ticket: an answer stored just before the mark but still being sent counts as
// no change since, yet the list may have been made before the server got it.
std::function<bool()> QuizRepository::serverListGuard(QString lectureId, QuizServerListMark mark) const
{
    return [this, lectureId, mark] {
        return !mark.solvesInFlight.contains(lectureId) && !m_solvesInFlight.contains(lectureId)
            && m_localWrites.isUnchangedSince(lectureId, mark.ticket);
    };
}

QCoro::Task<void> QuizRepository::refreshFromServer(QString lectureId, std::function<bool()> stillValid)
{
    if (isSampleLectureId(lectureId))
        co_return;
    // Sending the queued edits first lets the lists fetched below already contain them. If that
    // fails the refresh still goes on, because each step also takes the edits still queued into
    // account.
    try {
        QCoro::Task<void> flushing = m_neighbours.flushQueue();
        co_await std::move(flushing);
    } catch (...) {
        logFailure(QStringLiteral("편집 대기열을 보내지 못했다"), lectureId, std::current_exception());
    }
    // Each step stands alone: one list failing leaves the others to refresh.
    QCoro::Task<void> sets = refreshSets(lectureId, stillValid);
    co_await std::move(sets);
    QCoro::Task<void> notes = refreshNotes(lectureId, stillValid);
    co_await std::move(notes);
    QCoro::Task<void> selfChecks = refreshSelfChecks(lectureId, stillValid);
    co_await std::move(selfChecks);
}

// A failure is logged and ends here, so the caller can go on to the next list.
QCoro::Task<void> QuizRepository::refreshSets(QString lectureId, std::function<bool()> stillValid)
{
    try {
        ApiService *api = m_neighbours.api();
        if (!api)
            throw std::runtime_error("no backend yet");
        const QuizServerListMark mark = markBeforeServerList();
        QCoro::Task<QJsonArray> fetching = api->getQuizSessions(lectureId);
        const QJsonArray list = co_await std::move(fetching);
        const ParsedList<QuizSession> parsed = parseServerQuizSessions(ledger(), lectureId, list, time::clock().now());
        if (!stillValid())
            co_return;
        // Read after the fetch, so that answers queued while the list was under way are laid over
        // it too.
        QCoro::Task<QuizQueuedEdits> reading = m_neighbours.queuedEdits(lectureId);
        QuizSetListRules rules;
        rules.queuedAnswers = (co_await std::move(reading)).setAnswers;
        // A list that lost a set, or names none, may be missing sets the server still has.
        rules.allowDelete = !parsed.items.isEmpty() && parsed.dropped == 0;
        // A set made on this device has no server id yet, so its absence from the list says
        // nothing about whether it was deleted.
        rules.keepDeviceSets = true;
        const std::function<bool()> guard = serverListGuard(lectureId, mark);
        // Reading the queue suspended once more after the check above, so both conditions are
        // handed to the copy to be asked at the write itself.
        copy().replaceSessionsFromServer(
            lectureId, parsed.items, [stillValid, guard] { return stillValid() && guard(); }, rules);
    } catch (...) {
        logFailure(QStringLiteral("퀴즈 세트를 새로 받지 못했다"), lectureId, std::current_exception());
    }
}

QCoro::Task<void> QuizRepository::refreshNotes(QString lectureId, std::function<bool()> stillValid)
{
    try {
        ApiService *api = m_neighbours.api();
        if (!api)
            throw std::runtime_error("no backend yet");
        const QuizServerListMark mark = markBeforeServerList();
        QCoro::Task<QJsonArray> fetching = api->getWrongNotes(lectureId);
        const QJsonArray notes = co_await std::move(fetching);
        if (!stillValid())
            co_return;
        QCoro::Task<QuizQueuedEdits> reading = m_neighbours.queuedEdits(lectureId);
        const QuizQueuedEdits queued = co_await std::move(reading);
        const std::function<bool()> guard = serverListGuard(lectureId, mark);
        // The raw list goes to the copy, which reads it item by item and decides itself whether it
        // is complete enough to delete by.
        copy().replaceWrongAnswersFromServer(
            lectureId, notes, [stillValid, guard] { return stillValid() && guard(); }, queued);
    } catch (...) {
        logFailure(QStringLiteral("오답 노트를 새로 받지 못했다"), lectureId, std::current_exception());
    }
}

// Protects answers key by key and not by refusing the whole list: an answer given during the fetch
// keeps its own key while the others are still refreshed. This is why no server-list mark is taken
// here.
QCoro::Task<void> QuizRepository::refreshSelfChecks(QString lectureId, std::function<bool()> stillValid)
{
    try {
        ApiService *api = m_neighbours.api();
        if (!api)
            throw std::runtime_error("no backend yet");
        const time::Instant refreshStart = time::clock().now();
        // The queue is read on both sides of the fetch. An edit queued before may be sent during
        // the fetch and be gone afterwards, although the list was made without it.
        QCoro::Task<QuizQueuedEdits> readingBefore = m_neighbours.queuedEdits(lectureId);
        const QuizQueuedEdits before = co_await std::move(readingBefore);
        QCoro::Task<QJsonArray> fetching = api->getSelfCheckAttempts(lectureId);
        const QJsonArray list = co_await std::move(fetching);
        QCoro::Task<QuizQueuedEdits> readingAfter = m_neighbours.queuedEdits(lectureId);
        const QuizQueuedEdits after = co_await std::move(readingAfter);
        const ParsedList<SelfCheckAttempt> parsed
            = parseItems(ledger(), list, &SelfCheckAttempt::fromJson, ListParseSite::selfCheckAttempts, lectureId);
        if (!stillValid())
            co_return;
        QSet<QString> queuedKeys;
        // With key A queued only before and key B only after, both keep their local answer, but
        // only B can be written back from the queue if its row is missing.
        for (const QString &key : before.selfCheckAttempts.keys() + after.selfCheckAttempts.keys())
            queuedKeys.insert(key);
        copy().replaceSelfCheckAttemptsFromServer(lectureId, parsed.items, refreshStart, queuedKeys,
            after.selfCheckAttempts, parsed.dropped == 0, stillValid);
    } catch (...) {
        logFailure(QStringLiteral("자가 점검 기록을 새로 받지 못했다"), lectureId, std::current_exception());
    }
}

// The still-valid check governs the device write alone; sending goes ahead whatever it says.
// Returns whether a right answer removed a note, and throws the device failure only after the
// server side is dealt with.
QCoro::Task<bool> QuizRepository::recordSolveResult(qint64 clearGeneration, bool correct, QuizSolveItem item,
    QString lectureId, std::optional<QString> userId, std::function<bool()> stillValid, QString userAnswer)
{
    if (TelemetryServices *telemetry = m_neighbours.telemetry ? m_neighbours.telemetry() : nullptr)
        telemetry->recordStudyActivity(lectureId);
    // The set stores this copy with the attempt added, while the note keeps the question as it was
    // shown.
    const QuizQuestion updated = item.question.copyWithAttempt(correct, userAnswer);
    const qint64 position = item.index;
    // The note is keyed by this index, the stored set by the position, and the server attempt by
    // the item number; the three need not be equal.
    const qint64 questionIndex = WrongAnswer::questionIndexOf(item.question, position);
    // Lives until the coroutine ends, sends included, so set and note lists are refused for the
    // whole recording and not just during the device write.
    SolveInFlight solving(m_solvesInFlight, lectureId);

    bool removedNote = false;
    std::exception_ptr localFailure;
    try {
        removedNote = copy().applySolveResult(correct, lectureId, position, updated, item.sessionKey, stillValid,
            userAnswer, questionIndex, item.question);
    } catch (...) {
        localFailure = std::current_exception();
        logFailure(QStringLiteral("답을 기기에 적지 못했다"), lectureId, localFailure);
    }
    // Even when the device could not store the answer, the server hears of it (or the queue keeps it): the answer
    // is then at least not lost.
    if (item.serverSessionId) {
        // A set without a server id has nothing on the server to attach the attempt to, so this
        // step is skipped.
        QCoro::Task<bool> submitting = submitAttempt(
            clearGeneration, correct, item.question.itemNoAt(position), userId, *item.serverSessionId, userAnswer);
        co_await std::move(submitting);
    }
    if (!isSampleLectureId(lectureId)) {
        // A wrong answer sends its note even if the device could not store it. A right answer
        // sends a deletion only when a note was removed here, so answering a question right that
        // had no note sends nothing more.
        if (!correct) {
            const WrongAnswer note = WrongAnswer::at(lectureId, position, item.question, item.sessionKey, userAnswer);
            const QJsonObject question = note.question.toJson();
            // The direct call and the queued request are built from the same values, so the edit
            // is the same whichever way it goes.
            QCoro::Task<bool> creating = sendOrQueue(
                [note, question](ApiService &api) {
                    return api.postWrongNote(
                        note.lectureId, note.questionIndex, question, note.quizSessionId, *note.userAnswer);
                },
                wrongNoteCreateRequest(lectureId, questionIndex, question, item.sessionKey, userAnswer),
                clearGeneration, userId);
            co_await std::move(creating);
        } else if (removedNote) {
            const QString setKey = item.sessionKey;
            QCoro::Task<bool> deleting
                = sendOrQueue([lectureId, questionIndex, setKey](
                                  ApiService &api) { return api.deleteWrongNote(lectureId, questionIndex, setKey); },
                    wrongNoteDeleteRequest(lectureId, questionIndex, setKey), clearGeneration, userId);
            co_await std::move(deleting);
        }
    }
    // Held back until now so that the sends above were not skipped.
    if (localFailure)
        std::rethrow_exception(localFailure);
    co_return removedNote;
}

QCoro::Task<bool> QuizRepository::submitAttempt(qint64 clearGeneration, bool correct, qint64 itemNo,
    std::optional<QString> userId, QString serverSessionId, QString userAnswer)
{
    QCoro::Task<bool> sending = sendOrQueue(
        [=](ApiService &api) { return api.submitQuizAttempt(correct, itemNo, serverSessionId, userAnswer); },
        quizAttemptRequest(correct, itemNo, serverSessionId, userAnswer), clearGeneration, userId);
    co_return co_await std::move(sending);
}

// Tries the server once and hands the edit to the queue on any failure, a missing backend
// included. True means sent, false means queued; a failure to queue is thrown to the caller.
QCoro::Task<bool> QuizRepository::sendOrQueue(std::function<QCoro::Task<void>(ApiService &)> send,
    ApiEditRequest request, qint64 clearGeneration, std::optional<QString> userId)
{
    try {
        ApiService *api = m_neighbours.api();
        if (!api)
            throw std::runtime_error("no backend yet");
        QCoro::Task<void> sending = send(*api);
        co_await std::move(sending);
        co_return true;
    } catch (...) {
        log::write(quizRepositoryTag + request.method + u' ' + request.path + QStringLiteral(" 대기열로: ")
            + async::describeFailure(std::current_exception()));
    }
    // Stands after the handler because co_await is not allowed inside a catch block.
    QCoro::Task<void> queuing = m_neighbours.enqueue(std::move(request), clearGeneration, userId);
    co_await std::move(queuing);
    co_return false;
}

// Stores the answer on the device, queues it, then starts sending the queue.
QCoro::Task<void> QuizRepository::recordSelfCheck(QString checkKey, qint64 clearGeneration, bool correct,
    QString lectureId, std::optional<QString> userId, QString userAnswer)
{
    std::exception_ptr localFailure;
    try {
        copy().putSelfCheckAttempt(checkKey, correct, lectureId, userAnswer);
    } catch (...) {
        localFailure = std::current_exception();
        logFailure(QStringLiteral("자가 점검 답을 기기에 적지 못했다"), lectureId, localFailure);
    }
    if (!isSampleLectureId(lectureId)) {
        // Only ever through the queue: while queued, the answer's overlay shields it from a refresh. Queued also when
        // the device could not store it, since the queue then is all that keeps it.
        QCoro::Task<void> queuing = m_neighbours.enqueue(
            selfCheckAttemptRequest(checkKey, correct, lectureId, userAnswer), clearGeneration, userId);
        co_await std::move(queuing);
        // Not awaited: the answer is already queued, so the caller need not wait for the network.
        async::spawn(m_neighbours.flushQueue(), quizRepositoryTag);
    }
    if (localFailure)
        std::rethrow_exception(localFailure);
}

void QuizRepository::saveSession(const QuizSession &set, const std::function<bool()> &stillValid)
{
    copy().saveSession(set, stillValid);
}

QCoro::Task<QList<QuizSession>> QuizRepository::getSessions(QString lectureId)
{
    // Waits for the seeding, so a first read of the sample already returns its sets.
    if (isSampleLectureId(lectureId)) {
        QCoro::Task<void> seeding = ensureSampleSeeded(lectureId);
        co_await std::move(seeding);
    }
    co_return copy().getSessions(lectureId);
}

QuizLectureWatch *QuizRepository::watchSessions(const QString &lectureId, QObject *context,
    std::function<void(const QList<QuizSession> &)> onValue, QuizLectureWatch::OnError onError)
{
    // Not awaited, unlike in the plain read: the first list told may be empty, and the seeded sets
    // then arrive as a change.
    if (isSampleLectureId(lectureId))
        async::spawn(ensureSampleSeeded(lectureId), quizRepositoryTag);
    return copy().watchSessions(lectureId, context, std::move(onValue), std::move(onError));
}

// Lets callers that overlap share one seeding per lecture; each returns when it ends, or gets its
// failure.
QCoro::Task<void> QuizRepository::ensureSampleSeeded(QString lectureId)
{
    if (const auto running = m_sampleSeeding.constFind(lectureId); running != m_sampleSeeding.constEnd()) {
        // Copied out of the table, since the entry can be removed while this caller waits.
        async::Future<void> joined = *running;
        co_await joined;
        co_return;
    }
    const async::Future<void> seeding = async::toFuture(seedSampleOnce(lectureId));
    m_sampleSeeding.insert(lectureId, seeding);
    // Forgotten when it ends, unless a later seeding took its place meanwhile.
    const auto forget = [this, lectureId, seeding] {
        const auto remembered = m_sampleSeeding.constFind(lectureId);
        if (remembered != m_sampleSeeding.constEnd() && *remembered == seeding)
            m_sampleSeeding.remove(lectureId);
    };
    async::Future<void> awaited = seeding;
    try {
        co_await awaited;
    } catch (...) {
        // Forgotten on failure as well, so that the next read starts a new seeding and does not
        // join the failed one.
        forget();
        throw;
    }
    forget();
}

QCoro::Task<void> QuizRepository::seedSampleOnce(QString lectureId)
{
    // Let a second reader that comes in the same turn find this seeding and join it.
    async::Future<void> nextTurn = async::Future<void>::ready();
    co_await nextTurn;
    bool seed = true;
    try {
        // Any stored set counts as seeded, so answers already given on the sample are not
        // overwritten.
        seed = copy().getSessions(lectureId).isEmpty();
    } catch (...) {
        // Rows that cannot be read are treated like an empty copy, and seeding is tried.
        seed = true;
    }
    if (!seed)
        co_return;
    QList<QJsonObject> asset;
    try {
        asset = m_neighbours.readSampleQuizzes();
    } catch (...) {
        log::write(quizRepositoryTag + QStringLiteral("샘플 퀴즈 자산을 읽지 못했다(씨앗 없이 진행): ")
            + async::describeFailure(std::current_exception()));
        // Ends normally, so readers go on with what is stored, and a later read tries the asset
        // again.
        co_return;
    }
    const QList<QuizSession> sets = parseSampleQuizSessions(lectureId, asset);
    // With deletion off, seeding adds or replaces the asset's sets and leaves other stored ones
    // alone.
    if (!sets.isEmpty())
        copy().replaceSessionsFromServer(lectureId, sets, &always, { .allowDelete = false });
}

// Empties the sample through the same replace operations, giving each an empty list with deletion
// allowed. These are three separate writes, not one transaction.
void QuizRepository::resetSample()
{
    const QString sample = kSampleLectureId;
    QuizCopy sampleCopy = copy();
    // Every sample set goes, the device's own ones too: the next read seeds them again.
    sampleCopy.replaceSessionsFromServer(sample, {}, &always, { .allowDelete = true, .keepDeviceSets = false });
    sampleCopy.replaceWrongAnswersFromServer(sample, {}, &always, {});
    // The refresh start is the present moment, so earlier answers do not count as given since then
    // and are deleted; no queued keys are passed that would keep them.
    sampleCopy.replaceSelfCheckAttemptsFromServer(sample, {}, time::clock().now(), {}, {}, true, &always);
}

QSet<QString> QuizRepository::purgeLecture(const QString &lectureId)
{
    return copy().purgeLecture(lectureId);
}

} // namespace tavoni
