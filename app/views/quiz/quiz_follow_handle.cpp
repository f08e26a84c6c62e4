/*
 * Keeps a lecture followed in the quiz state for as long as a QML object names it. A lecture id
 * set before completion is only stored; componentComplete then finds the container, listens to the
 * quiz provider and makes the switch, which takes up the stored id. From then on a changed id goes
 * straight to the switch, which holds the function that ends the current follow.
 */
#include "app/views/quiz/quiz_follow_handle.h"

#include "app/providers/quiz/quiz_providers.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <QPointer>

#include <utility>

namespace tavoni {

namespace {
const QString quizFollowHandleTag = QStringLiteral("[QuizFollow] ");
} // namespace

QuizFollowSwitch::QuizFollowSwitch(Follow follow)
    : m_follow(std::move(follow))
{
}

QuizFollowSwitch::~QuizFollowSwitch()
{
    if (m_stop)
        m_stop();
}

void QuizFollowSwitch::switchTo(const QString &lectureId)
{
    // An empty id, or a switch made without a follow function, gives an empty stop, so switching
    // to it only lets the current lecture go.
    std::function<void()> next = lectureId.isEmpty() || !m_follow ? std::function<void()>() : m_follow(lectureId);
    // The new one first: a lecture followed on both sides of the switch is never left unfollowed in between.
    std::function<void()> previous = std::exchange(m_stop, std::move(next));
    // m_stop already holds the new stop function here, so the old one is called once and is not
    // kept.
    if (previous)
        previous();
}

QuizFollowHandle::QuizFollowHandle(QObject *parent)
    : QObject(parent)
{
}

// The switch goes before the listener, so the last follow ends while the quiz state is still held.
QuizFollowHandle::~QuizFollowHandle()
{
    m_follows.reset();
}

void QuizFollowHandle::setLectureId(const QString &lectureId)
{
    async::guard(quizFollowHandleTag, [&] {
        if (m_lectureId == lectureId)
            return;
        m_lectureId = lectureId;
        Q_EMIT lectureIdChanged();
        if (m_follows)
            m_follows->switchTo(m_lectureId);
    });
}

void QuizFollowHandle::componentComplete()
{
    async::guard(quizFollowHandleTag, [&] {
        state::Container *run = state::containerServing(this);
        if (!run)
            return;
        m_quiz = run->listen(quizProvider);
        // The lambda watches the notifier through a QPointer: once that notifier is destroyed, a
        // switch gets an empty stop instead of calling into a dead object.
        m_follows = std::make_unique<QuizFollowSwitch>(
            [quiz = QPointer<QuizNotifier>(m_quiz.get())](const QString &lectureId) -> std::function<void()> {
                return quiz ? quiz->follow(lectureId) : std::function<void()>();
            });
        m_follows->switchTo(m_lectureId);
    });
}

void QuizFollowHandle::reload()
{
    async::guard(quizFollowHandleTag, [&] {
        // Before completion there is no notifier, and without a lecture there is nothing to load.
        // The load itself is spawned, so reload returns without waiting for it.
        if (QuizNotifier *quiz = m_quiz.get(); quiz && !m_lectureId.isEmpty())
            async::spawn(quiz->loadSessions(m_lectureId), quizFollowHandleTag);
    });
}

} // namespace tavoni
