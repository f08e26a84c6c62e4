#pragma once

#include "app/providers/intro_tour_counters.h"
#include "platform/state/provider.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// How many chat questions and quiz answers the user has given on the sample lecture in this run. The counts only
/// grow: a tour step compares them with the baseline it took on entry.
struct IntroTourState
{
    Q_GADGET
    QML_VALUE_TYPE(introTourState)
    Q_PROPERTY(int chatSends MEMBER chatSends)
    Q_PROPERTY(int quizAnswers MEMBER quizAnswers)

public:
    int chatSends = 0;
    int quizAnswers = 0;

    bool operator==(const IntroTourState &) const = default;
};

/// The run's tour counters; the chat and the quiz report every question sent and every answer given.
class IntroTourNotifier : public QObject, public IntroTourCounters
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its provider")
    Q_PROPERTY(tavoni::IntroTourState state READ state NOTIFY stateChanged)

public:
    using QObject::QObject;

    IntroTourState state() const { return m_state; }

    void recordChatSend(const QString &lectureId) override;
    void recordQuizAnswer(const QString &lectureId) override;

Q_SIGNALS:
    void stateChanged();

private:
    void publish(const IntroTourState &next);

    IntroTourState m_state;
};

/// Kept for the whole run and never reset, so a replayed tour still sees the counts only grow.
extern const state::Provider<IntroTourNotifier> introTourProvider;

} // namespace tavoni
