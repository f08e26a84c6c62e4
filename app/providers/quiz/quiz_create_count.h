#pragma once

#include "platform/state/provider.h"
#include "platform/state/service.h"

#include <QString>

#include <functional>
#include <optional>

namespace tavoni {

namespace prefs {
class Preferences;
}

/// The question count the quiz creation menu starts at: the last one a set was made with, remembered per user
/// ("anonymous" when no user id is known). The key is taken again at every read and write, so a change of account
/// between two openings reads the new user's value. A store that fails is ignored: the menu then starts at the
/// lowest count, or forgets the new one.
class QuizCreateCount
{
public:
    static constexpr qint64 lowest = 10;
    static constexpr qint64 highest = 20;

    /// `preferences` may be null: nothing is remembered then. `userId` answers the signed-in user, if any.
    QuizCreateCount(prefs::Preferences *preferences, std::function<std::optional<QString>()> userId);

    static QString keyFor(const std::optional<QString> &userId);
    /// The remembered count clamped to lowest..highest; lowest when none is stored.
    qint64 startCount() const;
    void remember(qint64 count);

private:
    prefs::Preferences *m_preferences;
    std::function<std::optional<QString>()> m_userId;
};

/// Without the start-up's preferences nothing is remembered and every opening starts at the lowest count.
extern const state::Provider<state::Service<QuizCreateCount>> quizCreateCountProvider;

} // namespace tavoni
