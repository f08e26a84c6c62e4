/*
 * Reports the first opening of a finished lecture to the server, once the local copy shows that
 * the report is still needed. The recorder that screens call starts record() without waiting, and
 * a set of ids under way keeps two quick openings from sending two reports.
 */
#include "app/services/library/lecture_opened_service.h"

#include "app/models/sample_lecture_id.h"
#include "app/services/library/lecture_repository.h"
#include "platform/async/spawn.h"
#include "platform/state/ref.h"

#include <QScopeGuard>

#include <exception>
#include <memory>

namespace tavoni {

LectureOpenedService::LectureOpenedService(LectureRepository &lectures)
    : m_lectures(lectures)
{
}

// The empty optional is tested first, so an id with no stored row answers false before any field
// is read.
bool LectureOpenedService::shouldRecord(const std::optional<Lecture> &lecture)
{
    return lecture && lecture->origin == LectureCardOrigin::server && lecture->status == QStringLiteral("completed")
        && !lecture->openedAt && !isSampleLectureId(lecture->id);
}

QCoro::Task<void> LectureOpenedService::record(QString lectureId)
{
    if (m_inFlight.contains(lectureId))
        co_return;
    m_inFlight.insert(lectureId);
    // Created after the insert, so the early return above does not remove the entry of the call
    // still running; it clears the id on every later exit, including a failed report.
    const auto leave = qScopeGuard([this, lectureId] { m_inFlight.remove(lectureId); });
    try {
        // Read inside the try so that a failing database read is swallowed like a failing report.
        if (!shouldRecord(m_lectures.getByServerId(lectureId)))
            co_return;
        QCoro::Task<void> report = m_lectures.markOpened(lectureId);
        co_await std::move(report);
    } catch (const std::exception &) {
        // The report is best effort; the next opening tries again.
    }
}

const state::ServiceProvider<LectureOpenedRecorder> lectureOpenedRecorderProvider { QStringLiteral(
                                                                                        "lectureOpenedRecorder"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        // The recorder's closure shares ownership of this one service, so its calls all check the
        // same set of ids under way.
        auto service = std::make_shared<LectureOpenedService>(*ref.watch(lectureRepositoryProvider));
        return new state::Service<LectureOpenedRecorder>(
            std::make_unique<LectureOpenedRecorder>([service](const QString &lectureId) {
                async::spawn(service->record(lectureId), QStringLiteral("[LectureOpened] "));
            }));
    } };

} // namespace tavoni
