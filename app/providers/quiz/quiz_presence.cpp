/*
 * Keeps a non-owning pointer to the notifier attached last; it turns null by itself once that
 * object is destroyed.
 */
#include "app/providers/quiz/quiz_presence.h"

#include "app/providers/quiz/quiz_notifier.h"

namespace tavoni {

void QuizPresence::attach(QuizNotifier &notifier)
{
    m_notifier = &notifier;
}

void QuizPresence::detach(QuizNotifier &notifier)
{
    // A notifier that was already replaced must not erase its successor.
    if (m_notifier == &notifier)
        m_notifier.clear();
}

QuizNotifier *QuizPresence::notifier() const
{
    return m_notifier.data();
}

const state::ServiceProvider<QuizPresence> quizPresenceProvider { QStringLiteral("quizPresence"),
    state::Lifetime::KeepAlive,
    [](state::Ref &) { return new state::Service<QuizPresence>(std::make_unique<QuizPresence>()); } };

} // namespace tavoni
