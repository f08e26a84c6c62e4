/*
 * Checks when engagement events leave the app, when the once-a-day memory of them is written, and
 * when the review invitation is requested. A record call goes through the service to the fixture's
 * sender, which keeps each event with its account stamp and can then wait or throw. The tests
 * compare what was kept with the days stored in the in-memory preferences. App opens and views are
 * limited to one a day per account, while reviews and right retries are not. The clock and the
 * account boundary are process-wide, so the fixture installs its own for each test and takes them
 * out afterwards.
 */
#include "app/services/telemetry/attribution_service.h"
#include "app/services/telemetry/engagement_service.h"
#include "app/services/telemetry/install_measurement_ledger.h"
#include "app/services/telemetry/review_prompt.h"
#include "platform/async/future.h"
#include "platform/time/clock.h"
#include "platform/time/iso8601.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/doubles/manual_clock.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scripted_review_client.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavoni {
namespace {

struct SentEvent
{
    QVariantMap event;
    std::optional<AccountStamp> stamp;
};

// The parse result is dereferenced unchecked, so pass only valid ISO literals.
time::Instant at(const char *iso)
{
    return *time::parseIso(QString::fromLatin1(iso));
}

class EngagementServiceTest : public ::testing::Test
{
protected:
    EngagementServiceTest()
    {
        time::setClock(&clock);
        setAccountBoundary(&boundary);
        boundary.setAccountId(QStringLiteral("user-a"));
    }
    // This body runs before the members are destroyed, so the process-wide pointers are cleared
    // while the objects they name still exist.
    ~EngagementServiceTest() override
    {
        setAccountBoundary(nullptr);
        time::setClock(nullptr);
    }

    EngagementService::Sender sender()
    {
        // A lambda coroutine reads its captures through the lambda object, not from its own frame,
        // so that object has to outlive a send that is still waiting.
        return [this](QVariantList events, std::optional<AccountStamp> stamp) -> QCoro::Task<void> {
            EXPECT_EQ(events.size(), 1) << "one event per request";
            // Noted before the wait and the throw below, so a held or failed send counts in sent
            // as well.
            sent.push_back({ events.value(0).toMap(), stamp });
            if (hold) {
                async::Future<void> reply = held.future();
                co_await reply;
            }
            if (failing)
                throw std::runtime_error("no network");
        };
    }

    QStringList sentTypes() const
    {
        QStringList types;
        for (const SentEvent &s : sent)
            types << s.event.value("event_type").toString();
        return types;
    }

    time::ManualClock clock { at("2026-03-01T03:00:00Z") };
    ManualAccountBoundary boundary;
    prefs::MemoryPreferences preferences;
    InstallMeasurementLedger ledger { preferences };
    AttributionService attribution { ledger };
    std::vector<SentEvent> sent;
    bool failing = false;
    bool hold = false;
    async::Promise<void> held;
    // Declared after the stores and flags it works with, because members are built in this order
    // and destroyed in reverse.
    EngagementService engagement { preferences, attribution, sender() };
};

// The day turns at 15:00 UTC, midnight in Korea (UTC+9). In the first case 14:59Z is 23:59 on
// March 1 and 15:01Z is 00:01 on March 2, so two minutes apart give two sends. The second case
// stays within March 2 for nearly 24 hours and gives one.
TEST_F(EngagementServiceTest, TheAppOpenIsSentOncePerDayInKoreaWhateverTheMachineZone)
{
    struct Case
    {
        const char *first;
        const char *second;
        int sends;
        const char *day;
    };
    const Case cases[] = {
        { "2026-03-01T14:59:00Z", "2026-03-01T15:01:00Z", 2, "2026-03-02" },
        { "2026-03-01T15:01:00Z", "2026-03-02T14:58:59Z", 1, "2026-03-02" },
        { "2026-03-01T00:00:00Z", "2026-03-01T14:59:59Z", 1, "2026-03-01" },
    };
    for (const Case &c : cases) {
        sent.clear();
        // Forget the day kept by the case before. The first case leaves 2026-03-02, which would
        // suppress both opens of the second case and give 0 sends instead of 1.
        preferences.remove("engagement_app_open:user-a");
        clock.setNow(at(c.first));
        test::await(engagement.recordAppOpen());
        clock.setNow(at(c.second));
        test::await(engagement.recordAppOpen());
        EXPECT_EQ(int(sent.size()), c.sends) << c.first << " then " << c.second;
        EXPECT_EQ(preferences.getString("engagement_app_open:user-a"), QString::fromLatin1(c.day));
    }
    // sent is cleared for each case, so index 0 is the single send of the last one. Its
    // occurred_at stays in UTC, although the stored day is the Korean one.
    EXPECT_EQ(
        sent[0].event, (QVariantMap { { "event_type", "app_open" }, { "occurred_at", "2026-03-01T00:00:00.000Z" } }));
    ASSERT_TRUE(sent[0].stamp);
    EXPECT_EQ(sent[0].stamp->accountId, "user-a");
}

TEST_F(EngagementServiceTest, ViewsCountPerLectureAndDayAndAFailedSendIsTriedAgainTheSameDay)
{
    test::await(engagement.recordView("lec-1"));
    test::await(engagement.recordView("lec-2"));
    test::await(engagement.recordView("lec-1"));
    // The third call repeats lec-1 on the same day and is dropped, while lec-2 has a day entry of
    // its own.
    EXPECT_EQ(sentTypes(), (QStringList { "view", "view" }));
    EXPECT_EQ(sent[1].event.value("lecture_id"), "lec-2");
    EXPECT_EQ(preferences.getString("engagement_view_lec-1:user-a"), "2026-03-01");

    failing = true;
    test::await(engagement.recordView("lec-3"));
    // The day is stored after a successful send, not before it. Otherwise the retry below would be
    // taken for a repeat and the view lost for that day.
    EXPECT_FALSE(preferences.contains("engagement_view_lec-3:user-a"));
    failing = false;
    test::await(engagement.recordView("lec-3"));
    // Four are lec-1, lec-2, the failed lec-3 and its retry, as the sender also notes attempts
    // that fail.
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_TRUE(preferences.contains("engagement_view_lec-3:user-a"));

    boundary.setAccountId(QStringLiteral("user-b"));
    test::await(engagement.recordView("lec-1"));
    EXPECT_EQ(sent.size(), 5u) << "another account on the device reports its own first view of the day";
}

// The sample lecture is tried while user-a is still signed in, so its id alone accounts for the
// silence. The later calls use no sample id, so there it is the missing account.
TEST_F(EngagementServiceTest, TheSampleLectureAndASignedOutUserReportNothing)
{
    const QStringList before = preferences.keys();
    test::await(engagement.recordView("sample_lecture"));
    test::await(engagement.recordReview("sample_lecture"));
    test::await(engagement.recordRetryCorrect("sample_lecture", "quiz-1", 0));
    boundary.setAccountId(std::nullopt);
    test::await(engagement.recordAppOpen());
    test::await(engagement.recordView("lec-1"));
    EXPECT_TRUE(sent.empty());
    // Unchanged keys show that a dropped event leaves no day behind either, which would block a
    // real report later that day.
    EXPECT_EQ(preferences.keys(), before);
}

TEST_F(EngagementServiceTest, ReviewsAndRightRetriesAreSentEveryTimeWithoutAStamp)
{
    test::await(engagement.recordReview("lec-1"));
    test::await(engagement.recordReview("lec-1"));
    test::await(engagement.recordRetryCorrect("lec-1", "quiz-9", 2));
    EXPECT_EQ(sentTypes(), (QStringList { "review", "review", "retry_correct" }));
    EXPECT_EQ(sent[2].event,
        (QVariantMap { { "event_type", "retry_correct" }, { "lecture_id", "lec-1" }, { "quiz_session_id", "quiz-9" },
            { "question_index", qint64(2) }, { "occurred_at", "2026-03-01T03:00:00.000Z" } }));
    for (const SentEvent &s : sent)
        EXPECT_FALSE(s.stamp);
}

TEST_F(EngagementServiceTest, TheDayIsKeptOnlyWhenTheSameAccountIsCurrentAfterTheSend)
{
    hold = true;
    QCoro::Task<void> opening = engagement.recordAppOpen();
    // Holds without running the event loop: a QCoro task starts at once, and the sender notes the
    // event before it waits.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].stamp->accountId, "user-a") << "the stamp is taken at the call";

    // The account changes while the reply is still out. user-a is then no longer current, and
    // user-b never opened the app, so neither may get a day entry.
    boundary.openBoundary();
    boundary.setAccountId(QStringLiteral("user-b"));
    held.setValue();
    test::await(std::move(opening));
    EXPECT_FALSE(preferences.contains("engagement_app_open:user-a"));
    EXPECT_FALSE(preferences.contains("engagement_app_open:user-b"));
}

TEST(ReviewPromptTest, TheInvitationIsRequestedOncePerInstallationAndAFailedRequestAsksAgainLater)
{
    prefs::MemoryPreferences preferences;
    auto client = std::make_unique<test::ScriptedReviewClient>();
    // Taken before the move, which leaves client null. It is valid as long as the prompt keeps the
    // object.
    test::ScriptedReviewClient &facility = *client;
    InAppReviewPrompt prompt(std::move(client), &preferences);
    const ReviewPromptMaterials two { 2, true };

    // Three refusals, each for one reason: a count of 1 is too low, the second material is false,
    // or the condition passed in says no.
    test::await(prompt.maybeAsk({ 1, true }, [] { return true; }));
    test::await(prompt.maybeAsk({ 3, false }, [] { return true; }));
    test::await(prompt.maybeAsk(two, [] { return false; }));
    EXPECT_EQ(facility.requests, 0);

    facility.requestFails = true;
    test::await(prompt.maybeAsk(two, [] { return true; }));
    EXPECT_FALSE(preferences.contains("review_prompt_asked"));

    facility.requestFails = false;
    test::await(prompt.maybeAsk(two, [] { return true; }));
    test::await(prompt.maybeAsk(two, [] { return true; }));
    // Two are the failed request and the one that succeeded; the last call is stopped by the
    // stored flag and adds none.
    EXPECT_EQ(facility.requests, 2);
    EXPECT_EQ(preferences.getBool("review_prompt_asked"), true);
}

} // namespace
} // namespace tavoni
