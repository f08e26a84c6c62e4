#pragma once

#include "platform/state/service.h"

#include <QString>

namespace tavoni {

/// What the guided tour counts of the user's study on its sample lecture.
class IntroTourCounters
{
public:
    virtual ~IntroTourCounters() = default;
    /// A question was sent in the lecture's chat; only the sample lecture's count.
    virtual void recordChatSend(const QString &lectureId) = 0;
    /// A quiz question of the lecture was answered; only the sample lecture's count.
    virtual void recordQuizAnswer(const QString &lectureId) = 0;
};

/// The run's tour counters; the composition root installs them (reading them from a container without them throws).
extern const state::ServiceProvider<IntroTourCounters> introTourCountersProvider;

} // namespace tavoni
