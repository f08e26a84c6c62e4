/*
 * Reduces the navigation state to one flag: whether the lecture's quiz is being solved.
 * componentComplete subscribes through listen, and refresh works the flag out again on a state
 * change, a new lecture id or a new notifier, emitting only when it flips.
 */
#include "app/views/quiz/quiz_pane_state.h"

#include "app/providers/navigation_state.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {
const QString quizPaneStateTag = QStringLiteral("[QuizPane] ");
} // namespace

QuizPaneState::QuizPaneState(QObject *parent)
    : QObject(parent)
{
}

QuizPaneState::~QuizPaneState() = default;

void QuizPaneState::setLectureId(const QString &lectureId)
{
    async::guard(quizPaneStateTag, [&] {
        if (m_lectureId == lectureId)
            return;
        m_lectureId = lectureId;
        Q_EMIT lectureIdChanged();
        refresh();
    });
}

void QuizPaneState::componentComplete()
{
    async::guard(quizPaneStateTag, [&] {
        listen();
        refresh();
    });
}

void QuizPaneState::listen()
{
    state::Container *run = state::containerServing(this);
    if (!run)
        return;
    // The call is queued because listen assigns m_navigation, the listener whose callback is
    // running at this moment.
    m_navigation = run->listen(navigationProvider, [this] {
        // Made anew at sign-out: follow the new one.
        QMetaObject::invokeMethod(this,
            async::guarded(quizPaneStateTag,
                [this] {
                    listen();
                    refresh();
                }),
            Qt::QueuedConnection);
    });
    // This connection belongs to the notifier held now. A new notifier needs its own, so the
    // callback above goes through listen again and not just refresh.
    connect(m_navigation.get(), &NavigationNotifier::stateChanged, this,
        async::guarded(quizPaneStateTag, this, &QuizPaneState::refresh));
}

void QuizPaneState::refresh()
{
    // Without a notifier, as before completion, the pane counts as not solving.
    NavigationNotifier *navigation = m_navigation.get();
    const bool solving = navigation && navigation->state().forLecture(m_lectureId).quizState == QuizViewState::solving;
    if (solving == m_solving)
        return;
    m_solving = solving;
    Q_EMIT solvingChanged();
}

} // namespace tavoni
