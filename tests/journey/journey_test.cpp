// The main road of a student, driven through the real `mirelo` as the user would drive it: by the texts on the
// screen, in a private session (tests/journey/private_session.sh) with a sound server whose microphone hears a
// tone and the fake backend in this process, so every step asserts both what the user sees and what the server
// holds. A crash or a hang of the program fails it with the program's log.

#include "tests/journey/journey.h"
#include "tests/journey/journey_server.h"
#include "tests/journey/main_road.h"
#include "tests/support/pulse_daemon.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>

#include <iostream>

namespace tavoni::journey {
namespace {

TEST(Journey, MainRoad)
{
    QElapsedTimer wall;
    wall.start();
    testing::PulseDaemon sound;
    QString why;
    ASSERT_TRUE(sound.start(&why)) << why.toStdString();
    JourneyServer server;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();
    const QString output = QStringLiteral(TAVONI_JOURNEY_OUTPUT_DIR);
    QDir().mkpath(output);
    Journey journey(
        output, [&] { return QStringLiteral("---- the fake's last requests\n") + server.lastRequests(40); });
    MainRoad road(journey, server, sound, output);

    const bool passed = journey.run(road.steps());
    std::cerr << "journey: " << (passed ? "passed" : "failed") << " after " << double(wall.elapsed()) / 1000.0
              << " s of real time" << std::endl;
    journey.app().stop();
}

} // namespace
} // namespace tavoni::journey
