/*
 * Clears a permanently deleted lecture's data from the device, one kind after another, through
 * neighbours it asks for when the purge begins. Each kind runs as a labelled step that is awaited
 * before the next starts, so a failure in one leaves the rest to run. The quiz step hands the
 * session ids it gets to the queue step, which makes the order of those two matter.
 */
#include "app/services/library/lecture_data_purge.h"

#include "app/core/logged_step.h"
#include "app/services/audio/audio_storage.h"
#include "app/services/audio/playback_services.h"
#include "app/services/book/book_services.h"
#include "app/services/chat/chat_services.h"
#include "app/services/library/library_services.h"
#include "app/services/library/result_data_service.h"
#include "app/services/quiz/quiz_services.h"
#include "app/services/session/purged_lectures.h"
#include "app/services/upload/upload_services.h"
#include "platform/log/log.h"

#include <stdexcept>

namespace tavoni {

namespace {

// Turns a missing neighbour into an exception, so the step that needs it fails and is logged
// instead of dereferencing null.
template<typename T> T &required(T *neighbour)
{
    if (!neighbour)
        throw std::logic_error("정리할 곳이 없습니다");
    return *neighbour;
}

/// Runs one labelled step; its failure is logged and goes no further.
QCoro::Task<bool> step(const QString &label, std::function<QCoro::Task<void>()> action)
{
    return loggedStep(
        QStringLiteral("[purge] 영구 삭제 중 ") + label + QStringLiteral(" 정리 실패: "), std::move(action));
}

} // namespace

LectureDataPurge::LectureDataPurge(std::function<LecturePurgeNeighbours()> neighbours)
    : m_neighbours(std::move(neighbours))
{
}

QCoro::Task<void> LectureDataPurge::purgeLectureLocalData(QString lectureId)
{
    // The id is checked before anything is marked or cleared, so a malformed one changes nothing
    // and leaves just the log line.
    if (!ResultDataService::isValidTaskId(lectureId)) {
        log::write(QStringLiteral("[purge] 강의 id 형식이 아니어서 영구 삭제 정리를 건너뜁니다"));
        co_return;
    }
    PurgedLectures::mark(lectureId);
    LecturePurgeNeighbours n;
    try {
        // If this throws, n keeps its defaults, null pointers and an empty function; the study
        // check step still does its work, since it uses a member of this class.
        n = m_neighbours();
    } catch (...) {
        // Each step then logs that it had nothing to clear; the purge itself never fails.
        log::write(QStringLiteral("[purge] 정리할 곳을 찾지 못했습니다: ") + currentFailureText());
    }

    // Filled by the quiz step and read by the queue step; it stays empty when the quiz step fails.
    QSet<QString> quizSessionIds;
    QCoro::Task<bool> results = step(QStringLiteral("결과물"), [&]() -> QCoro::Task<void> {
        // This neighbour is a function, not a pointer, so required() does not fit and the empty
        // case is tested here.
        if (!n.clearCachedResults)
            throw std::logic_error("정리할 곳이 없습니다");
        n.clearCachedResults(lectureId);
        co_return;
    });
    co_await std::move(results);
    QCoro::Task<bool> quizzes = step(QStringLiteral("퀴즈·오답"), [&]() -> QCoro::Task<void> {
        QCoro::Task<QSet<QString>> purging = required(n.quizzes).purgeLecture(lectureId);
        quizSessionIds = co_await std::move(purging);
    });
    co_await std::move(quizzes);
    QCoro::Task<bool> queue = step(QStringLiteral("대기열"), [&]() -> QCoro::Task<void> {
        QCoro::Task<void> dropping = required(n.library).dropForLecture(lectureId, quizSessionIds);
        co_await std::move(dropping);
    });
    co_await std::move(queue);
    QCoro::Task<bool> chat = step(QStringLiteral("채팅"), [&] { return required(n.chat).clearLecture(lectureId); });
    co_await std::move(chat);
    QCoro::Task<bool> studyChecks = step(QStringLiteral("학습점검"), [&]() -> QCoro::Task<void> {
        m_studyChecks.purgeLecture(lectureId);
        co_return;
    });
    co_await std::move(studyChecks);
    // Page images and the book are two steps on the same neighbour, so a failed eviction does not
    // keep the book from being purged.
    QCoro::Task<bool> pageImages
        = step(QStringLiteral("책 쪽 그림"), [&] { return required(n.books).evictBook(lectureId); });
    co_await std::move(pageImages);
    QCoro::Task<bool> book = step(QStringLiteral("책"), [&] { return required(n.books).purge(lectureId); });
    co_await std::move(book);
    QCoro::Task<bool> plays
        = step(QStringLiteral("재생 기록"), [&] { return required(n.playback).purgeLecture(lectureId); });
    co_await std::move(plays);
    QCoro::Task<bool> audio
        = step(QStringLiteral("음성 파일"), [&] { return required(n.audio).purgeLecture(lectureId); });
    co_await std::move(audio);
    QCoro::Task<bool> uploads
        = step(QStringLiteral("업로드 장부"), [&] { return required(n.uploads).discardByServerTaskId(lectureId); });
    co_await std::move(uploads);
}

} // namespace tavoni
