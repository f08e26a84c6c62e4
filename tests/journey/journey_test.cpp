// The main road of a student, driven through the real `mirelo` as the user would drive it: by the texts on the
// screen, in a private session (tests/journey/private_session.sh) with a sound server whose microphone hears a
// tone and the fake backend in this process, so every step asserts both what the user sees and what the server
// holds.

#include "tests/fakebackend/fake_account_routes.h"
#include "tests/journey/journey.h"
#include "tests/journey/journey_server.h"
#include "tests/support/pulse_daemon.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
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
    const std::string user = server.demoUserId();

    const std::vector<Step> steps {
        { QStringLiteral("first start"), 60,
            [&] {
                journey.launch();
                journey.expect(QStringLiteral("건너뛰기"), 40);
                journey.tap(QStringLiteral("건너뛰기"));
                // The intro lies over the login screen until it is gone.
                journey.absent(QStringLiteral("건너뛰기"));
                journey.expect(QStringLiteral("또는 이메일로 로그인"));
            } },
        { QStringLiteral("e-mail sign-in"), 60,
            [&] {
                journey.tap(QStringLiteral("또는 이메일로 로그인"));
                journey.tap(QStringLiteral("name@example.com"));
                journey.type(server.demoEmail());
                journey.tap(QStringLiteral("비밀번호를 입력하세요"));
                journey.type(server.demoPassword());
                journey.tap(QStringLiteral("로그인"));
                journey.expect(QStringLiteral("서비스 점검 안내"), 20);
                journey.tap(QStringLiteral("확인"));
                const auto noticeSeen = [&] {
                    const std::vector<long long> seen = server.account().seenNotices(user);
                    return std::find(seen.begin(), seen.end(), 1) != seen.end();
                };
                journey.waitUntil(noticeSeen, 10, QStringLiteral("the server to hold the notice as seen"));
            } },
    };
    const bool passed = journey.run(steps);
    std::cerr << "journey: " << (passed ? "passed" : "failed") << " after " << double(wall.elapsed()) / 1000.0
              << " s of real time" << std::endl;
    journey.app().stop();
}

} // namespace
} // namespace tavoni::journey
