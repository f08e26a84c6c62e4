#pragma once

#include "tests/journey/journey.h"
#include "tests/journey/journey_server.h"
#include "tests/support/pulse_daemon.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

#include <optional>
#include <vector>

namespace tavoni::journey {

/// The main road of a student, step by step: each step does what the user does through the probe and asserts both
/// what the user sees and what the server holds. The steps depend on each other and run in order.
class MainRoad
{
public:
    MainRoad(Journey &journey, JourneyServer &server, testing::PulseDaemon &sound, QString outputFolder);

    std::vector<Step> steps();

private:
    void firstStart();
    void emailSignIn();
    void record();
    void saveToFolder();
    void upload();
    void processing();
    void openAndPlay();
    void chat();
    void quiz();
    void exportNotes();
    void recordAndKill();
    void restart();
    void organize();
    void signOutAndIn();

    /// Signs in with the demo account on the login screen, closing what a new session shows first.
    void signInByEmail();
    /// The lecture tasks of the demo account that the journey made (none of the demo library's).
    std::vector<fakebackend::FakeTask> journeyTasks() const;
    /// Waits until the server holds `count` journey tasks and returns the newest.
    fakebackend::FakeTask waitForTask(std::size_t count, double seconds);
    /// Waits until the recording screen's clock reads at least `seconds`; returns what it read.
    int waitForClock(int seconds, double limitSeconds);
    /// Seconds of real time since the journey began, for the recording's length.
    double now() const { return double(m_clock.elapsed()) / 1000.0; }

    Journey &m_journey;
    JourneyServer &m_server;
    testing::PulseDaemon &m_sound;
    QString m_output;
    std::string m_user;
    QElapsedTimer m_clock;
    std::vector<std::string> m_demoTaskIds;
    /// Lectures the sidebar counted under the folder the first recording goes to, before it.
    int m_folderCountBefore = 0;

    // The first recording: when it started and was saved, how long it paused, its title, its task.
    double m_recordingStartedAt = 0;
    double m_pausedFor = 0;
    double m_savedAt = 0;
    QString m_firstTitle;
    std::optional<fakebackend::FakeTask> m_firstTask;

    // The second recording: when it started, its clock when the journey killed the program, and its title after
    // the restart.
    QDateTime m_secondStartedAt;
    int m_clockAtKill = 0;
    QString m_secondTitle;
};

} // namespace tavoni::journey
