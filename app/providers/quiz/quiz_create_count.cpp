/*
 * Keeps one question count per user in the preferences store and reads it back into the range
 * 10..20. Counts are stored as given; the range is applied only on reading.
 */
#include "app/providers/quiz/quiz_create_count.h"

#include "platform/prefs/preferences.h"
#include "platform/state/container.h"

#include <algorithm>

namespace tavoni {

QuizCreateCount::QuizCreateCount(prefs::Preferences *preferences, std::function<std::optional<QString>()> userId)
    : m_preferences(preferences)
    , m_userId(std::move(userId))
{
}

QString QuizCreateCount::keyFor(const std::optional<QString> &userId)
{
    // An empty id is treated like a missing one, so both use quiz_create_last_count.anonymous.
    const QString owner = userId && !userId->isEmpty() ? *userId : QStringLiteral("anonymous");
    return QStringLiteral("quiz_create_last_count.") + owner;
}

qint64 QuizCreateCount::startCount() const
{
    if (!m_preferences)
        return lowest;
    const std::optional<qint64> stored = m_preferences->getInt(keyFor(m_userId ? m_userId() : std::nullopt));
    // A stored 35 gives 20, a stored 3 gives 10.
    return stored ? std::clamp(*stored, lowest, highest) : lowest;
}

void QuizCreateCount::remember(qint64 count)
{
    if (m_preferences)
        m_preferences->setInt(keyFor(m_userId ? m_userId() : std::nullopt), count);
}

const state::Provider<state::Service<QuizCreateCount>> quizCreateCountProvider { QStringLiteral("quizCreateCount"),
    state::Lifetime::KeepAlive, [](state::Ref &) {
        // Both methods test the preferences first, so the null callback is never reached.
        return new state::Service<QuizCreateCount>(std::make_unique<QuizCreateCount>(nullptr, nullptr));
    } };

} // namespace tavoni
