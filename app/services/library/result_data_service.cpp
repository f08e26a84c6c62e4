/*
 * Serves a lecture's stored result to its readers and fetches it when the copy is missing,
 * incomplete or older than the notes time on the lecture list. The loaders read through
 * loadEntity, which awaits ensureResultCached and then takes the row from a one-row memory copy or
 * the store. Majors, script, boxes and notes also pass through healing, which may fetch again and
 * load a second time. Running work is shared per lecture through m_inFlight and m_healing, and a
 * ticket taken before a fetch ties its answer to the state it began in.
 */
#include "app/services/library/result_data_service.h"

#include "app/core/app_exception.h"
#include "app/core/format_error.h"
#include "app/core/list_parse.h"
#include "app/core/list_parse_ledger.h"
#include "app/core/text_sanitizers.h"
#include "app/data/local_database.h"
#include "app/models/sample_lecture_id.h"
#include "app/services/api/api_service.h"
#include "app/services/installed_service.h"
#include "app/services/library/sample_lecture_service.h"
#include "app/services/session/refresh_guard.h"
#include "platform/async/spawn.h"
#include "platform/http/request_failure.h"
#include "platform/log/log.h"
#include "platform/time/clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <exception>
#include <stdexcept>

namespace tavoni {

namespace {

using namespace std::chrono_literals;

// A heal that ran lately is not repeated: a copy the server keeps sending damaged would otherwise be fetched on
// every load.
constexpr std::chrono::microseconds kHealWindow = 30s;

QString messageOf(const std::exception_ptr &error)
{
    // An exception_ptr cannot be looked into directly, so the error is thrown again and caught by
    // type; what is no std::exception gets a fixed text.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("알 수 없는 오류");
    }
}

// Failures of the request itself are not a damaged copy; healing would only repeat them.
bool isHttpFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const http::RequestFailure &) {
        return true;
    } catch (const AppException &) {
        return true;
    } catch (...) {
        return false;
    }
}

QVariant decodedText(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatError(QStringLiteral("저장된 결과를 읽을 수 없다: ") + error.errorString());
    return sanitizeDecodedJson(document.toVariant());
}

QCoro::Task<void> settleRegistered(async::Future<void> fetch, std::function<void()> forget)
{
    co_await async::finished(fetch);
    // Runs only once the fetch has ended, so until then later callers can still find and join it.
    forget();
}

QCoro::Task<void> asVoid(async::Future<bool> work)
{
    // The registry holds futures without a value, so a fetch that yields a bool is wrapped before
    // it is registered.
    co_await work;
}

} // namespace

bool stampIsNewer(std::optional<time::Instant> a, std::optional<time::Instant> b)
{
    // A missing time on either side is never newer, and neither are equal times.
    return a && b && *a > *b;
}

ResultDataService::ResultDataService(
    LectureRepository &repository, ApiService &api, ListParseLedger &ledger, SampleLectureInstaller &sample)
    : m_repository(repository)
    , m_api(api)
    , m_ledger(ledger)
    , m_sample(sample)
{
}

bool ResultDataService::isValidTaskId(const QString &lectureId)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    // The sample lecture's id is accepted by itself and need not have the uuid form.
    return isSampleLectureId(lectureId) || uuid.match(lectureId).hasMatch();
}

// --- Fetching -----------------------------------------------------------------------------------------------------

std::optional<async::Future<void>> ResultDataService::joinableFetch(const QString &lectureId) const
{
    // None means either that nothing runs or that the running fetch belongs to another account; in
    // both cases the caller is free to start its own.
    const auto it = m_inFlight.constFind(lectureId);
    if (it == m_inFlight.cend())
        return std::nullopt;
    // A fetch of a previous account is never joined: its answer would be dropped.
    if (it->account && !RefreshGuard::isCurrentAccount(*it->account))
        return std::nullopt;
    return it->fetch;
}

void ResultDataService::registerFetch(const QString &lectureId, const async::Future<void> &fetch)
{
    // Replaces an entry already held for the lecture, such as a fetch of a previous account that
    // is still running. The callback below keeps a plain pointer to this service, which must
    // therefore outlive its fetches.
    m_inFlight.insert(lectureId, Registered { fetch, RefreshGuard::captureAccount() });
    async::spawn(settleRegistered(fetch,
                     [this, lectureId, fetch] {
                         // Only the entry that still holds this very fetch is removed: if fetch A
                         // was replaced by B, the end of A must leave B registered.
                         const auto it = m_inFlight.constFind(lectureId);
                         if (it != m_inFlight.cend() && it->fetch == fetch)
                             m_inFlight.remove(lectureId);
                     }),
        QStringLiteral("[ResultDataService] "));
}

QCoro::Task<bool> ResultDataService::fetchAndSave(QString lectureId)
{
    // Taken before the request goes out, so that a clearCache during the wait invalidates it; a
    // ticket taken after the answer would let the old result back in.
    const RefreshTicket ticket = m_repository.results().captureResultTicket(lectureId);
    QCoro::Task<LectureResult> request = m_api.getLectureResult(lectureId);
    const LectureResult result = co_await std::move(request);
    co_return m_repository.results().saveLectureResult(result, lectureId, ticket);
}

QCoro::Task<void> ResultDataService::ensureResultCached(QString lectureId)
{
    // Callers that arrive during a run share it along with its failure: two loads of one lecture
    // started together cause one ensureRun. No await lies between this lookup and the
    // registration, so a second caller cannot slip in between.
    std::optional<async::Future<void>> fetch = joinableFetch(lectureId);
    if (!fetch) {
        fetch = async::toFuture<void>(ensureRun(lectureId));
        registerFetch(lectureId, *fetch);
    }
    const async::Future<void> running = *fetch;
    co_await running;
}

QCoro::Task<void> ResultDataService::installSampleResult()
{
    // As in fetchAndSave, the ticket precedes the wait, here for the installation.
    const RefreshTicket ticket = m_repository.results().captureResultTicket(kSampleLectureId);
    QCoro::Task<void> install = m_sample.ensureInstalled();
    co_await std::move(install);
    const std::optional<QJsonObject> answer = SampleLectureService::readInstalledResponse(kSampleLectureId);
    // Without an installed answer nothing is stored and no error is raised; the reader then finds
    // whatever row the store has.
    if (answer)
        m_repository.results().saveLectureResult(LectureResult::fromAnswer(*answer), kSampleLectureId, ticket);
}

bool ResultDataService::notesNewerOnList(const QString &lectureId, const LectureResultEntity &row) const
{
    try {
        const std::optional<Lecture> lecture = m_repository.getByServerId(lectureId);
        if (!lecture || !lecture->notesUpdatedAt)
            return false;
        // A row without a time counts as older as soon as the list carries one.
        // refreshIfListStampNewer is stricter and needs both times.
        if (!row.notesUpdatedAt)
            return true;
        return stampIsNewer(lecture->notesUpdatedAt, row.notesUpdatedAt);
    } catch (const std::exception &) {
        // A lookup that fails counts as not newer, so the stored result opens without a fetch.
        return false;
    }
}

QCoro::Task<void> ResultDataService::ensureRun(QString lectureId)
{
    if (!isValidTaskId(lectureId))
        throw std::invalid_argument("Invalid taskId format");
    const std::optional<LectureResultEntity> row = m_repository.results().getLectureResult(lectureId);
    // Here the result is really needed, so a failed fetch goes on to the caller; loadEntity may
    // still fall back on an incomplete row.
    if (!row || !row->isComplete()) {
        if (isSampleLectureId(lectureId)) {
            QCoro::Task<void> install = installSampleResult();
            co_await std::move(install);
        } else {
            QCoro::Task<bool> fetch = fetchAndSave(lectureId);
            co_await std::move(fetch);
        }
        co_return;
    }
    if (!notesNewerOnList(lectureId, *row))
        co_return;
    // The stored row is complete and can be shown, so a failed refresh is logged and must not fail
    // the load.
    try {
        QCoro::Task<bool> fetch = fetchAndSave(lectureId);
        co_await std::move(fetch);
    } catch (const std::exception &error) {
        log::write(QStringLiteral("신선도 재수신 실패(") + lectureId
            + QStringLiteral(") — 저장된 결과를 그대로 씁니다: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<ListStampRefetchOutcome> ResultDataService::refreshIfListStampNewer(QString lectureId)
{
    if (!isValidTaskId(lectureId) || isSampleLectureId(lectureId))
        co_return ListStampRefetchOutcome::notNeeded;
    // Each pass waits for a running fetch and then judges again, since that fetch may have brought
    // the newer notes. If all three passes meet a running fetch, the answer is undecided rather
    // than an endless wait.
    bool fetchNow = false;
    for (int pass = 0; pass < 3 && !fetchNow; ++pass) {
        if (const std::optional<async::Future<void>> running = joinableFetch(lectureId)) {
            co_await async::finished(*running);
            continue;
        }
        const std::optional<LectureResultEntity> row = m_repository.results().getLectureResult(lectureId);
        const std::optional<Lecture> lecture = m_repository.getByServerId(lectureId);
        // Both times must be known: a list time of 10:05 against a row time of 10:00 is stale,
        // while equal times or a row without a time are not.
        const bool stale = row && row->isComplete() && lecture && lecture->status == QStringLiteral("completed")
            && lecture->notesUpdatedAt && row->notesUpdatedAt
            && stampIsNewer(lecture->notesUpdatedAt, row->notesUpdatedAt);
        if (!stale)
            co_return ListStampRefetchOutcome::notNeeded;
        // Reading gave another fetch the chance to register; it is waited for on the next pass.
        if (!joinableFetch(lectureId))
            fetchNow = true;
    }
    if (!fetchNow)
        co_return ListStampRefetchOutcome::undecided;
    // The bool is kept for this method's own answer, while others join the registered wrapper
    // around the same fetch, so only one request goes out.
    const async::Future<bool> stored = async::toFuture<bool>(fetchAndSave(lectureId));
    registerFetch(lectureId, async::toFuture<void>(asVoid(stored)));
    const bool written = co_await stored;
    // An answer that arrived but was not stored is undecided; a failed fetch has already thrown at
    // the await above.
    co_return written ? ListStampRefetchOutcome::fetched : ListStampRefetchOutcome::undecided;
}

// --- Loading ------------------------------------------------------------------------------------------------------

QCoro::Task<std::optional<LectureResultEntity>> ResultDataService::loadEntity(QString lectureId)
{
    try {
        QCoro::Task<void> ensure = ensureResultCached(lectureId);
        co_await std::move(ensure);
        // A successful ensure ends the mark that an earlier failure may have set below.
        m_scriptAwaitingDownload.remove(lectureId);
    } catch (const std::exception &error) {
        const std::optional<LectureResultEntity> stored = m_repository.results().getLectureResult(lectureId);
        // With no row to fall back on, the failure goes on to the caller, where healing can look
        // at its kind.
        if (!stored)
            throw;
        log::write(QStringLiteral("결과 받기 실패(") + lectureId + QStringLiteral(") — 기기에 있는 사본으로 엽니다: ")
            + QString::fromUtf8(error.what()));
        // An incomplete copy is still opened, but the lecture stays marked until a later ensure
        // succeeds; this failure sets no mark for a complete copy.
        if (!stored->isComplete())
            m_scriptAwaitingDownload.insert(lectureId);
    }
    // The memory copy serves only while lecture, revision and account all match: one taken at
    // revision 4 is passed over once the store reports 5. An absent row is never answered from
    // memory, so it is looked up again on each load.
    const int revision = m_repository.results().resultRevision(lectureId);
    if (m_memory && m_memory->lectureId == lectureId && m_memory->row && m_memory->revision == revision
        && RefreshGuard::isCurrentAccount(m_memory->account))
        // A copy: QCoro moves from whatever non-const value it is handed, and the memory copy must outlive this read.
        co_return std::optional<LectureResultEntity>(m_memory->row);
    const AccountStamp account = RefreshGuard::captureAccount();
    std::optional<LectureResultEntity> row = m_repository.results().getLectureResult(lectureId);
    // There is room for one lecture only, so loading another replaces the copy.
    m_memory = MemoryCopy { lectureId, row, revision, account };
    co_return row;
}

QCoro::Task<bool> ResultDataService::healOrJoin(QString lectureId)
{
    // A heal already running is joined before the time window is looked at, because its start has
    // just been noted there and would otherwise turn the caller away. Its failure is thrown to the
    // joiner too.
    if (const auto running = m_healing.constFind(lectureId); running != m_healing.cend()) {
        const async::Future<bool> heal = running.value();
        co_await heal;
        co_return true;
    }
    const std::chrono::microseconds now = time::clock().monotonic();
    // False tells the caller that nothing was fetched. After a heal at 100 s, a call at 120 s is
    // turned away, while one at 130 s fetches again. The monotonic clock keeps changes of the
    // device's time out of this.
    if (const auto last = m_lastHealAt.constFind(lectureId);
        last != m_lastHealAt.cend() && now - last.value() < kHealWindow)
        co_return false;
    // Noted before the fetch, so a heal that fails uses up the window as well.
    m_lastHealAt.insert(lectureId, now);
    // The damaged row must not be served from memory to the load that follows the heal.
    if (m_memory && m_memory->lectureId == lectureId)
        m_memory.reset();
    // Fetches directly, because ensureRun would keep a complete row whose notes are not older than
    // the list's, even when its content is damaged.
    const async::Future<bool> heal = async::toFuture<bool>(fetchAndSave(lectureId));
    m_healing.insert(lectureId, heal);
    co_await async::finished(heal);
    // The entry is removed only if it still holds this heal, and before the failure is raised, so
    // a failed heal does not stay behind for later callers to join.
    if (const auto held = m_healing.constFind(lectureId); held != m_healing.cend() && held.value() == heal)
        m_healing.remove(lectureId);
    // Raises the failure of the fetch, if there was one; the value itself is not needed.
    heal.result();
    co_return true;
}

template<typename T>
QCoro::Task<T> ResultDataService::healing(
    QString lectureId, std::function<QCoro::Task<T>()> load, std::function<bool(const T &)> damaged)
{
    // C++ allows no co_await inside a catch block, so the failure is kept here and the heal runs
    // after the handler has ended.
    std::exception_ptr loadFailure;
    std::optional<T> first;
    try {
        QCoro::Task<T> attempt = load();
        first.emplace(co_await std::move(attempt));
    } catch (...) {
        loadFailure = std::current_exception();
    }
    if (loadFailure) {
        log::write(QStringLiteral("ResultDataService 로드 실패(") + lectureId + QStringLiteral(") — 자가 치유 시도: ")
            + messageOf(loadFailure));
        if (isHttpFailure(loadFailure))
            std::rethrow_exception(loadFailure);
        QCoro::Task<bool> heal = healOrJoin(lectureId);
        const bool healed = co_await std::move(heal);
        // Within the heal window there is nothing new to read, so the first failure is the answer.
        if (!healed)
            std::rethrow_exception(loadFailure);
        // This second load is the last: if it fails too, its error goes to the caller without
        // another heal.
        QCoro::Task<T> again = load();
        co_return co_await std::move(again);
    }
    // An empty check means that only a load that throws is healed.
    if (!damaged || !damaged(*first))
        co_return std::move(*first);
    // The first value is readable although items are missing, so it is the fallback when the heal
    // is turned away or when the fetch or second load fails. A second value is returned unchecked,
    // even if items were dropped again.
    try {
        QCoro::Task<bool> heal = healOrJoin(lectureId);
        const bool healed = co_await std::move(heal);
        if (!healed)
            co_return std::move(*first);
        QCoro::Task<T> again = load();
        co_return co_await std::move(again);
    } catch (const std::exception &error) {
        log::write(QStringLiteral("ResultDataService 부분 손상 치유 실패(") + lectureId + QStringLiteral("): ")
            + QString::fromUtf8(error.what()));
    }
    co_return std::move(*first);
}

namespace {

/// How one part of the row is read: the stored text, the list inside it and the parser of its items.
template<typename T> struct ListPart
{
    std::function<std::optional<QString>(const LectureResultEntity &)> text;
    /// Empty: the decoded value is itself the list; else the key of the list in the decoded object.
    QString key;
    // The ledger counts dropped items under this site and the lecture id; the damage check asks
    // for the same pair, so both must use the same value.
    ListParseSite site;
    std::function<T(ListParseLedger &, const QVariant &)> parse;
};

template<typename T>
std::optional<QList<T>> parsePart(
    ListParseLedger &ledger, const ListPart<T> &part, const LectureResultEntity &row, const QString &lectureId)
{
    // Has three outcomes: none when the keyed list is missing or null, a list that may lack
    // dropped items, or a FormatError when the stored shape is wrong.
    const std::optional<QString> text = part.text(row);
    QVariantList items;
    if (part.key.isEmpty()) {
        // The boxes: none or empty is a lecture without boxes.
        if (!text || text->isEmpty())
            return QList<T>();
        const QVariant decoded = decodedText(*text);
        if (decoded.typeId() != QMetaType::QVariantList)
            throw FormatError(QStringLiteral("저장된 목록이 목록이 아니다"));
        items = decoded.toList();
    } else {
        // Unlike the boxes, a keyed part needs its document: missing text is decoded as empty
        // text, which is no valid JSON and throws.
        const QVariant decoded = decodedText(text.value_or(QString()));
        if (decoded.typeId() != QMetaType::QVariantMap)
            throw FormatError(QStringLiteral("저장된 결과가 객체가 아니다"));
        const QVariant list = decoded.toMap().value(part.key);
        // Keeps "no list stored" apart from a stored [], which gives an empty list.
        if (!list.isValid() || list.isNull())
            return std::nullopt;
        if (list.typeId() != QMetaType::QVariantList)
            throw FormatError(QStringLiteral("저장된 %1가 목록이 아니다").arg(part.key));
        items = list.toList();
    }
    return parseItems(
        ledger, items, [&](const QVariant &item) { return part.parse(ledger, item); }, part.site, lectureId)
        .items;
}

} // namespace

// Reads one list part through the healing wrapper; items the parser drops count as damage.
#define TAVONI_LOAD_LIST_PART(T, part)                                                                                 \
    std::function<QCoro::Task<std::optional<QList<T>>>()> load                                                         \
        = [this, lectureId, part]() -> QCoro::Task<std::optional<QList<T>>> {                                          \
        QCoro::Task<std::optional<LectureResultEntity>> read = loadEntity(lectureId);                                  \
        const std::optional<LectureResultEntity> row = co_await std::move(read);                                       \
        if (!row)                                                                                                      \
            co_return std::nullopt;                                                                                    \
        co_return parsePart<T>(m_ledger, part, *row, lectureId);                                                       \
    };                                                                                                                 \
    std::function<bool(const std::optional<QList<T>> &)> damaged                                                       \
        = [this, lectureId, site = part.site](                                                                         \
              const std::optional<QList<T>> &) { return m_ledger.droppedFor(site, lectureId) > 0; };

QCoro::Task<std::optional<QList<Major>>> ResultDataService::loadMajors(QString lectureId)
{
    const ListPart<Major> part { [](const LectureResultEntity &row) {
                                    return std::optional<QString>(row.sectionsTreeJson);
                                },
        QStringLiteral("sections"), ListParseSite::sectionMajors, &Major::fromJson };
    // The macro declares the local load and damaged that the next statement passes to healing;
    // both capture copies, so they do not depend on this frame's variables.
    TAVONI_LOAD_LIST_PART(Major, part)
    QCoro::Task<std::optional<QList<Major>>> work = healing<std::optional<QList<Major>>>(lectureId, load, damaged);
    co_return co_await std::move(work);
}

QCoro::Task<std::optional<QList<ScriptSegment>>> ResultDataService::loadScript(QString lectureId)
{
    // Script and majors come from different texts of the same row, so loading one after the other
    // can share the memory copy.
    const ListPart<ScriptSegment> part { [](const LectureResultEntity &row) {
                                            return std::optional<QString>(row.scriptSegmentsJson);
                                        },
        QStringLiteral("segments"), ListParseSite::scriptSegments, &ScriptSegment::fromJson };
    TAVONI_LOAD_LIST_PART(ScriptSegment, part)
    QCoro::Task<std::optional<QList<ScriptSegment>>> work
        = healing<std::optional<QList<ScriptSegment>>>(lectureId, load, damaged);
    co_return co_await std::move(work);
}

QCoro::Task<std::optional<QList<CoreBox>>> ResultDataService::loadBoxes(QString lectureId)
{
    // The empty key says that the stored text is itself the list. Its parser takes no ledger, so
    // the lambda drops that argument.
    const ListPart<CoreBox> part { [](const LectureResultEntity &row) { return row.boxesJson; }, QString(),
        ListParseSite::coreBoxes, [](ListParseLedger &, const QVariant &item) { return CoreBox::fromJson(item); } };
    TAVONI_LOAD_LIST_PART(CoreBox, part)
    try {
        QCoro::Task<std::optional<QList<CoreBox>>> work
            = healing<std::optional<QList<CoreBox>>>(lectureId, load, damaged);
        std::optional<QList<CoreBox>> boxes = co_await std::move(work);
        // Cleared only after a load that did not throw, which includes one that found no row and
        // returns none.
        m_boxesLoadFailed.remove(lectureId);
        co_return boxes;
    } catch (...) {
        // The caller gets an empty list, just as for a lecture without boxes, so this mark is what
        // tells a failure from a true absence.
        m_boxesLoadFailed.insert(lectureId);
        co_return QList<CoreBox>();
    }
}

#undef TAVONI_LOAD_LIST_PART

QCoro::Task<std::optional<LectureNotes>> ResultDataService::loadNotes(QString lectureId)
{
    std::function<QCoro::Task<std::optional<LectureNotes>>()> load
        = [this, lectureId]() -> QCoro::Task<std::optional<LectureNotes>> {
        QCoro::Task<std::optional<LectureResultEntity>> read = loadEntity(lectureId);
        const std::optional<LectureResultEntity> row = co_await std::move(read);
        if (!row)
            co_return std::nullopt;
        // Stripped before the emptiness test, so a text made up of nothing but lone surrogates
        // counts as empty.
        const QString detailed = stripLoneSurrogates(row->detailedMd.value_or(QString()));
        const QString summary = stripLoneSurrogates(row->summaryMd.value_or(QString()));
        // One of the two texts is enough for notes; the other may stay empty.
        if (detailed.isEmpty() && summary.isEmpty())
            co_return std::nullopt;
        co_return LectureNotes { detailed, summary, row->notesUpdatedAt };
    };
    // No damage check is passed, since notes are plain text without items a parser could drop;
    // only a load that throws is healed.
    QCoro::Task<std::optional<LectureNotes>> work = healing<std::optional<LectureNotes>>(lectureId, load, {});
    co_return co_await std::move(work);
}

QCoro::Task<QStringList> ResultDataService::loadSuggestedQuestions(QString lectureId)
{
    // Reads the row without healing: whatever fails here ends as an empty list and triggers no
    // extra fetch.
    try {
        QCoro::Task<std::optional<LectureResultEntity>> read = loadEntity(lectureId);
        const std::optional<LectureResultEntity> row = co_await std::move(read);
        if (!row)
            co_return QStringList();
        QStringList questions;
        for (const QString &item : row->suggestedQuestions()) {
            const QString text = stripLoneSurrogates(item).trimmed();
            // Tested after stripping and trimming, so a question of blanks only is left out.
            if (!text.isEmpty())
                questions.append(text);
        }
        co_return questions;
    } catch (...) {
        co_return QStringList();
    }
}

void ResultDataService::clearCache(const QString &lectureId)
{
    db::Database &database = LocalDatabase::instance();
    const auto results = database.collection<LectureResultEntity>();
    // Tickets are invalidated in the same transaction that removes the row, so a fetch that began
    // earlier cannot put the result back.
    database.writeTxn([&](db::WriteTxn &txn) {
        // A fetch in flight for it is dropped when it arrives.
        m_repository.results().invalidateResultTickets(lectureId);
        results.query().where(LectureResultQueries::serverIdEqualTo(lectureId)).removeAll(txn);
    });
    // The memory copy of another lecture stays, as it is not affected.
    if (m_memory && m_memory->lectureId == lectureId)
        m_memory.reset();
}

// Running fetches, heal times and the memory copy live in the instance, so callers share work only
// while they are given the same one.
const state::ServiceProvider<ResultDataService> resultDataServiceProvider { QStringLiteral("resultDataService"),
    state::Lifetime::KeepAlive, requireInstalled<ResultDataService>("the result cache") };

} // namespace tavoni
