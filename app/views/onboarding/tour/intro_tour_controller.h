#pragma once

#include "app/models/intro_tour.h"
#include "app/providers/intro_tour_notifier.h"
#include "app/services/onboarding/tutorial_gate_service.h"
#include "app/views/onboarding/tour/intro_tour_exit_buttons.h"
#include "app/views/onboarding/tour/intro_tour_steps.h"
#include "app/views/onboarding/tour/tour_question.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

class NavigationNotifier;

/// What the tour's panel reaches outside itself.
struct IntroTourParts
{
    /// The counts as they stand now; the panel's owner calls `countsChanged` when they move.
    std::function<IntroTourState()> counts;
    std::function<NavigationNotifier *()> navigation;
    TourQuizParts quiz;
    /// Fire and forget: the tour never waits for the server.
    std::function<void(TourTry tried)> markTried;
    std::function<void(int step, const QString &exit)> markCompleted;
    /// Whether the detail screen is the top page with nothing over it.
    std::function<bool()> inFront;
    /// Pops the detail screen with the chosen exit, none for a skip.
    std::function<void(std::optional<IntroTourExit> exit)> pop;
    /// Hides the panel and leaves the user on the sample lecture.
    std::function<void()> browse;
    /// Runs the action after the next frame.
    std::function<void(std::function<void()> action)> afterFrame;
};

/// The guided tour's steps on the sample lecture's detail screen: what the panel shows and what its buttons do.
/// Each step's action is only counted as tried when done after the step was entered, every ending happens once,
/// and no ending is taken while something covers the screen.
class IntroTourController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the tour's panel")
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(int stepCount READ stepCount CONSTANT)
    /// "1 / 5" on the first step.
    Q_PROPERTY(QString counter READ counter NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool isLast READ isLast NOTIFY changed)
    /// The step waits for the user to act; "다음" is off and "넘어가기" shows.
    Q_PROPERTY(bool pending READ pending NOTIFY changed)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY changed)
    /// The last step's buttons, in order.
    Q_PROPERTY(tavoni::IntroTourExitButtons *exits READ exits CONSTANT)
    Q_PROPERTY(bool finished READ finished NOTIFY changed)

public:
    IntroTourController(IntroTourRequest request, IntroTourParts parts, QObject *parent = nullptr);
    ~IntroTourController() override;

    int step() const { return m_index; }
    int stepCount() const;
    QString counter() const;
    QString title() const;
    QString text() const;
    bool isLast() const;
    bool pending() const;
    bool nextEnabled() const { return !pending(); }
    IntroTourExitButtons *exits() const { return m_exits; }
    bool finished() const { return m_finished; }
    /// The tour's own quiz question, for the screen's tests.
    const TourQuestion &question() const { return m_question; }

    /// Enters the first step, after the panel's first frame.
    void start();
    /// The counts moved.
    void countsChanged();

    Q_INVOKABLE void next();
    Q_INVOKABLE void skip();
    /// `exit` is an `IntroTourExit`.
    Q_INVOKABLE void chooseExit(int exit);
    Q_INVOKABLE void browse();

Q_SIGNALS:
    void changed();

private:
    const TourStep &current() const;
    int countFor(TourAction action) const;
    void enter();
    bool end(int step, const QString &exit);

    IntroTourRequest m_request;
    IntroTourParts m_parts;
    IntroTourExitButtons *m_exits;
    TourQuestion m_question;
    int m_index = 0;
    int m_baseline = 0;
    bool m_tried = false;
    bool m_finished = false;
};

} // namespace tavoni
