#pragma once

#include "app/navigation/app_lifecycle.h"
#include "platform/async/timers.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

namespace tavoni {

/// The clock of the intro: which scene plays, how far it has played, and when the next one starts. One timer is
/// armed at most. The intro pauses whenever the app is not in front and goes on for the time that was left; the
/// last scene waits for the user. Once finished (started or skipped), nothing moves it again.
class IntroTimeline : public QObject
{
    Q_OBJECT

public:
    /// `durations` are the scenes' lengths in order; `lifecycle` (not owned, may be null) pauses the intro.
    IntroTimeline(QList<time::Micros> durations, AppLifecycleSource *lifecycle, QObject *parent = nullptr);
    ~IntroTimeline() override;

    /// Plays the first scene; from now on a lifecycle change away from the front pauses it.
    void start();
    /// Ends the intro and tells `completed`, once.
    void finish();
    /// Back to the first scene, unless finished.
    void replay();

    int scene() const { return m_scene; }
    bool finished() const { return m_finished; }
    bool paused() const { return m_paused; }
    /// How far the current scene has played, 0 to 1.
    double progress() const;
    /// How long the current scene has left to play.
    time::Micros remaining() const;

Q_SIGNALS:
    void sceneChanged();
    /// The scene's progress started or stopped running (a new scene, a pause, a resume, the end).
    void runningChanged();
    /// The user started or skipped: the owner hides the intro.
    void completed();

private:
    void play(int scene);
    void resume();
    void pause();
    void followLifecycle(AppLifecycleState state);
    void cancelTimer();
    time::Micros duration() const;

    QList<time::Micros> m_durations;
    QPointer<AppLifecycleSource> m_lifecycle;
    int m_scene = 0;
    bool m_finished = false;
    bool m_paused = false;
    /// Played of the scene before the current run, and when the current run began (monotonic); no run while
    /// paused.
    time::Micros m_playedBefore {};
    std::optional<time::Micros> m_runSince;
    std::optional<async::Timers::Id> m_timer;
};

} // namespace tavoni
