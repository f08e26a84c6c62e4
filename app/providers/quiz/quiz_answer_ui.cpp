/*
 * Remembers, for each lecture, the option chosen and whether the answer side is open, apart from
 * the pane that shows it. Changes are made on a copy of the map and go through publish(), which
 * swaps it in and signals. A navigation change leads to prune(), which keeps only the entries of
 * lectures still being solved.
 */
#include "app/providers/quiz/quiz_answer_ui.h"

#include "app/providers/navigation_state.h"
#include "platform/async/guard.h"
#include "platform/state/ref.h"

namespace tavoni {

namespace {
const QString quizAnswerUiTag = QStringLiteral("[QuizAnswerUi] ");
} // namespace

QuizAnswerUiNotifier::QuizAnswerUiNotifier(NavigationNotifier *navigation)
    : m_navigation(navigation)
{
    if (navigation)
        connect(navigation, &NavigationNotifier::stateChanged, this,
            async::guarded(quizAnswerUiTag, this, &QuizAnswerUiNotifier::prune));
}

std::optional<QuizAnswerUi> QuizAnswerUiNotifier::valueFor(const QString &lectureId, const QString &itemKey) const
{
    const auto it = m_state.constFind(lectureId);
    // There is one entry per lecture, so after a move to the next question the old entry may still
    // be there; the key check keeps its answer from showing on the new question.
    if (it == m_state.cend() || it->itemKey != itemKey)
        return std::nullopt;
    return *it;
}

void QuizAnswerUiNotifier::select(const QString &lectureId, const QString &itemKey, const QString &answer)
{
    Entries next = m_state;
    // Replaces the lecture's entry even when it belonged to another question.
    next.insert(lectureId, { itemKey, answer, true });
    publish(std::move(next));
}

void QuizAnswerUiNotifier::expand(const QString &lectureId, const QString &itemKey)
{
    // If the entry holds option B of question 1, expanding question 1 keeps B, while expanding
    // question 2 starts with no option and drops B.
    const QuizAnswerUi current = valueFor(lectureId, itemKey).value_or(QuizAnswerUi { itemKey, std::nullopt, false });
    Entries next = m_state;
    next.insert(lectureId, current.opened());
    publish(std::move(next));
}

void QuizAnswerUiNotifier::clear(const QString &lectureId)
{
    if (!m_state.contains(lectureId))
        return;
    Entries next = m_state;
    next.remove(lectureId);
    publish(std::move(next));
}

void QuizAnswerUiNotifier::prune()
{
    // Once the navigation notifier is gone there is nothing to judge by, so the entries stay.
    if (m_state.isEmpty() || !m_navigation)
        return;
    const NavigationState &navigation = m_navigation->state();
    Entries next;
    for (auto it = m_state.cbegin(); it != m_state.cend(); ++it) {
        if (navigation.forLecture(it.key()).quizState == QuizViewState::solving)
            next.insert(it.key(), it.value());
    }
    // Screens read one lecture's entry each: a navigation change that dropped nothing is no news to them.
    if (next.size() != m_state.size())
        publish(std::move(next));
}

void QuizAnswerUiNotifier::publish(Entries next)
{
    // Stored before the signal, because listeners read the map back through state() or valueFor().
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

const state::Provider<QuizAnswerUiNotifier> quizAnswerUiProvider { QStringLiteral("quizAnswerUi"),
    state::Lifetime::KeepAlive,
    [](state::Ref &ref) { return new QuizAnswerUiNotifier(ref.watch(navigationProvider)); } };

} // namespace tavoni
