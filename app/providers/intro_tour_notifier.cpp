#include "app/providers/intro_tour_notifier.h"

#include "app/models/sample_lecture_id.h"

namespace tavoni {

void IntroTourNotifier::recordChatSend(const QString &lectureId)
{
    // The tour watches its sample lecture only; the user's own study must not move its steps.
    if (!isSampleLectureId(lectureId))
        return;
    IntroTourState next = m_state;
    ++next.chatSends;
    publish(next);
}

void IntroTourNotifier::recordQuizAnswer(const QString &lectureId)
{
    if (!isSampleLectureId(lectureId))
        return;
    IntroTourState next = m_state;
    ++next.quizAnswers;
    publish(next);
}

void IntroTourNotifier::publish(const IntroTourState &next)
{
    m_state = next;
    Q_EMIT stateChanged();
}

const state::Provider<IntroTourNotifier> introTourProvider { QStringLiteral("introTour"), state::Lifetime::KeepAlive,
    [](state::Ref &) { return new IntroTourNotifier(nullptr); } };

} // namespace tavoni
