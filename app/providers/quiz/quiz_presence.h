#pragma once

#include "platform/state/service.h"

#include <QPointer>

namespace tavoni {

class QuizNotifier;

/// Where the run's quiz state says that it exists, so that the account flows rebuild it without reading its
/// provider, which would make it.
class QuizPresence
{
public:
    void attach(QuizNotifier &notifier);
    void detach(QuizNotifier &notifier);
    /// The quiz state, or null while no screen has made it.
    QuizNotifier *notifier() const;

private:
    QPointer<QuizNotifier> m_notifier;
};

/// The run's presence; a container without one installed makes its own.
extern const state::ServiceProvider<QuizPresence> quizPresenceProvider;

} // namespace tavoni
