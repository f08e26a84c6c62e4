#include "app/services/library/lecture_data_purge.h"

#include "app/services/audio/audio_storage.h"
#include "app/services/audio/playback_services.h"
#include "app/services/book/book_services.h"
#include "app/services/chat/chat_services.h"
#include "app/services/library/library_services.h"
#include "app/services/library/result_data_service.h"
#include "app/services/quiz/quiz_services.h"
#include "app/services/session/purged_lectures.h"
#include "app/services/upload/upload_services.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"

#include <QUrl>

#include <stdexcept>

namespace tavoni {

namespace {

QString segment(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

template<typename T> T &required(T *neighbour)
{
    if (!neighbour)
        throw std::logic_error("정리할 곳이 없습니다");
    return *neighbour;
}

/// Runs one labelled step; its failure is logged and goes no further.
QCoro::Task<bool> step(QString label, std::function<QCoro::Task<void>()> action)
{
    try {
        QCoro::Task<void> running = action();
        co_await std::move(running);
        co_return true;
    } catch (...) {
        log::write(QStringLiteral("[purge] 영구 삭제 중 ") + label + QStringLiteral(" 정리 실패: ")
            + async::describeFailure(std::current_exception()));
        co_return false;
    }
}

/// The queued requests of the lecture and of its quiz sessions, as path prefixes of the offline edit queue.
QStringList queuedPathPrefixes(const QString &lectureId, const QSet<QString> &quizSessionIds)
{
    const QString lecture = QStringLiteral("/api/v1/lectures/") + segment(lectureId);
    QStringList prefixes = { lecture + QStringLiteral("/study-check"), lecture + QStringLiteral("/self-check/"),
        lecture + QStringLiteral("/wrong-notes/") };
    for (const QString &session : quizSessionIds) {
        if (!session.isEmpty())
            prefixes.append(QStringLiteral("/api/v1/quizzes/") + segment(session) + QStringLiteral("/attempts"));
    }
    return prefixes;
}

} // namespace

LectureDataPurge::LectureDataPurge(std::function<LecturePurgeNeighbours()> neighbours)
    : m_neighbours(std::move(neighbours))
{
}

QCoro::Task<void> LectureDataPurge::purgeLectureLocalData(QString lectureId)
{
    if (!ResultDataService::isValidTaskId(lectureId)) {
        log::write(QStringLiteral("[purge] 강의 id 형식이 아니어서 영구 삭제 정리를 건너뜁니다"));
        co_return;
    }
    PurgedLectures::mark(lectureId);
    LecturePurgeNeighbours n;
    try {
        n = m_neighbours();
    } catch (...) {
        // Each step then logs that it had nothing to clear; the purge itself never fails.
        log::write(
            QStringLiteral("[purge] 정리할 곳을 찾지 못했습니다: ") + async::describeFailure(std::current_exception()));
    }

    QSet<QString> quizSessionIds;
    QCoro::Task<bool> results = step(QStringLiteral("결과물"), [&]() -> QCoro::Task<void> {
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
        LibraryServices &library = required(n.library);
        for (const QString &prefix : queuedPathPrefixes(lectureId, quizSessionIds)) {
            QCoro::Task<void> dropping = library.dropByPathPrefix(prefix);
            co_await std::move(dropping);
        }
    });
    co_await std::move(queue);
    QCoro::Task<bool> chat = step(QStringLiteral("채팅"), [&] { return required(n.chat).clearLecture(lectureId); });
    co_await std::move(chat);
    QCoro::Task<bool> studyChecks = step(QStringLiteral("학습점검"), [&]() -> QCoro::Task<void> {
        m_studyChecks.purgeLecture(lectureId);
        co_return;
    });
    co_await std::move(studyChecks);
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
