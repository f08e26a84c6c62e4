/*
 * Checks when the introductory tour is due and what is recorded when it ends or is tried. A new
 * service is made for each call, so an answer cannot come from something an earlier service
 * remembered; marking and asking meet in the seen markers of the fake server's account. The
 * fixture also sets two things shared by the whole process, the app version and the log sink, and
 * its destructor takes both back.
 */
#include "app/core/app_version.h"
#include "app/services/api/api_service.h"
#include "app/services/onboarding/tutorial_gate_service.h"
#include "platform/log/log.h"
#include "tests/fakebackend/fake_account_routes.h"
#include "tests/support/event_loop.h"
#include "tests/support/signed_in_backend.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace tavoni {
namespace {

class TutorialGateServiceTest : public ::testing::Test
{
protected:
    TutorialGateServiceTest()
    {
        AppVersion::initialize([] { return PackageInfo { "2.4.0", "88" }; });
        server.signIn();
        // The sink writes into this fixture, so it has to be gone before the fixture is; the
        // destructor resets it first.
        log::setSink([this](const QString &line) { lines << line; });
    }
    ~TutorialGateServiceTest() override
    {
        log::setSink({});
        forgetVersion();
    }

    // Back to no version, as before any lookup, for the tests that run after these.
    static void forgetVersion()
    {
        // The error must not get out of here, because the destructor calls this too, and an
        // exception leaving a destructor ends the program.
        try {
            AppVersion::initialize([]() -> PackageInfo { throw std::runtime_error("no package info"); });
        } catch (const std::runtime_error &) {
            // A failed lookup is told to the caller; the values are none all the same.
        }
    }

    TutorialGateService gate() { return TutorialGateService(server.api.get()); }

    // The bodies are parsed, so that the order of their keys and their spacing do not matter. The
    // markers keep the order in which the server lists them.
    std::vector<std::pair<std::string, QJsonObject>> recorded() const
    {
        std::vector<std::pair<std::string, QJsonObject>> markers;
        for (const fakebackend::FakeSeenMarker &each : routes.seenMarkers(server.demoUserId))
            markers.emplace_back(each.marker, QJsonDocument::fromJson(QByteArray::fromStdString(each.body)).object());
        return markers;
    }

    test::SignedInBackend server;
    // Built from the server's backend and service, so it has to be declared after the server.
    fakebackend::FakeAccountRoutes routes { server.backend, server.service };
    QStringList lines;
};

TEST_F(TutorialGateServiceTest, TheTourIsDueUntilTheAccountHasFinishedItAnywhere)
{
    EXPECT_TRUE(test::await(gate().shouldShow()));
    routes.markSeen(server.demoUserId, "tutorial_intro_chat");
    EXPECT_TRUE(test::await(gate().shouldShow())) << "a try is not an ending";

    // Set straight on the server, as an ending on another device would be.
    routes.markSeen(server.demoUserId, "tutorial_intro");
    EXPECT_FALSE(test::await(gate().shouldShow()));
}

TEST_F(TutorialGateServiceTest, EndingsAndTriesAreRecordedWithTheVersion)
{
    // The way out decides the outcome: skip at step 3 is recorded as skipped, file and browse at
    // step 5 as completed.
    test::await(gate().markCompleted(3, "skip"));
    test::await(gate().markCompleted(5, "file"));
    test::await(gate().markCompleted(5, "browse"));
    test::await(gate().markTried(TourTry::chat));
    test::await(gate().markTried(TourTry::quiz));

    const auto markers = recorded();
    // Three endings make three entries under one marker name, while each kind of try has a name of
    // its own. The build number 88 appears in none of them.
    const std::vector<std::pair<std::string, QJsonObject>> expected {
        { "tutorial_intro", { { "version", "2.4.0" }, { "outcome", "skipped" }, { "step", 3 }, { "exit", "skip" } } },
        { "tutorial_intro", { { "version", "2.4.0" }, { "outcome", "completed" }, { "step", 5 }, { "exit", "file" } } },
        { "tutorial_intro",
            { { "version", "2.4.0" }, { "outcome", "completed" }, { "step", 5 }, { "exit", "browse" } } },
        { "tutorial_intro_chat", { { "version", "2.4.0" } } },
        { "tutorial_intro_quiz", { { "version", "2.4.0" } } },
    };
    EXPECT_EQ(markers, expected);
    EXPECT_FALSE(test::await(gate().shouldShow()));
}

TEST_F(TutorialGateServiceTest, AnUnknownVersionIsLeftOut)
{
    forgetVersion();
    test::await(gate().markTried(TourTry::chat));

    ASSERT_EQ(recorded().size(), 1u);
    // The key is missing altogether, not present with an empty value.
    EXPECT_EQ(recorded().front().second, QJsonObject());
}

TEST_F(TutorialGateServiceTest, ServerFailuresOnlyLogAndFailSafe)
{
    // A refusal the client does not retry, so the failure comes at once.
    const fakebackend::Fault refused = fakebackend::Fault::withStatus(400, "BAD_REQUEST");
    // Asking and recording both fail, so each of the three calls below meets a refusal.
    server.backend.setFaults(fakebackend::FaultScenario()
                                 .always("GET", "/api/v1/user/seen/:marker", refused)
                                 .always("POST", "/api/v1/user/seen/:marker", refused));
    EXPECT_FALSE(test::await(gate().shouldShow())) << "an unknown answer shows no tour this time";
    test::await(gate().markCompleted(5, "record"));
    test::await(gate().markTried(TourTry::quiz));
    server.backend.clearFaults();

    EXPECT_TRUE(recorded().empty());
    EXPECT_TRUE(test::await(gate().shouldShow())) << "an ending that was not recorded comes again";
    // One line for each refused call, in the order of the calls. The last lookup succeeded and
    // adds none. Just the beginnings are compared below, since the cause follows them.
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("[Tutorial] 완료 여부 조회 실패 — 이번엔 안 띄운다: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("[Tutorial] 완료 기록 실패(다음에 다시 뜬다): ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("[Tutorial] 해 봄 기록 실패: ")) << lines[2].toStdString();
}

} // namespace
} // namespace tavoni
