/*
 * Checks how two ingest switches follow one shared capabilities request. Watching them starts the
 * load through the fake API, the test answers or fails the pending call by hand, and drainEvents
 * lets the result reach the flags. How long the listeners live matters: a successful answer
 * outlasts them until it is invalidated, while a failure or an unanswered request does not.
 */
#include "app/services/api/shell_api_adapters.h"
#include "app/shell/capabilities_providers.h"
#include "platform/http/request_failure.h"
#include "platform/state/container.h"
#include "tests/support/event_loop.h"
#include "tests/support/shell_fakes.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace tavoni {
namespace {

using test::drainEvents;

// Going through real JSON keeps the value types apart, so 1 and "true" reach fromReply as a number
// and a string rather than as booleans.
Capabilities body(const char *json)
{
    return Capabilities::fromReply(QJsonDocument::fromJson(json).toVariant().toMap());
}

// Returned as a pointer, not thrown, so that the fake can deliver it later as the outcome of a
// pending request.
std::exception_ptr unavailable()
{
    return std::make_exception_ptr(
        http::RequestFailure(http::RequestFailure::Kind::BadResponse, QString(), http::Response { 503, {}, {} }));
}

class CapabilitiesTest : public ::testing::Test
{
protected:
    /// The dashboard watching both switches.
    struct Watcher
    {
        // These listeners are what keeps the switches watched; letting a Watcher go out of scope
        // is how the tests leave the dashboard.
        state::Listener<CapabilityFlagNotifier> youtube;
        state::Listener<CapabilityFlagNotifier> pdf;
        std::pair<bool, bool> flags() const { return { youtube->enabled(), pdf->enabled() }; }
    };
    Watcher watch()
    {
        return { container.listen(youtubeIngestEnabledProvider), container.listen(pdfIngestEnabledProvider) };
    }

    // Declared before the container, which only borrows it, so that it is destroyed after the
    // container.
    test::FakeCapabilitiesApi api;
    state::Container container { state::Overrides().with(
        capabilitiesApiProvider, [this](state::Ref &) { return state::Service<CapabilitiesApi>::borrowing(&api); }) };
};

TEST_F(CapabilitiesTest, ASwitchIsOnOnlyForTheJsonTrue)
{
    const struct
    {
        const char *body;
        bool youtube;
        bool pdf;
    } cases[] = {
        { R"({"youtube_ingest": true})", true, false },
        { R"({"pdf_ingest": "true"})", false, false },
        { R"({"youtube_ingest": 1, "pdf_ingest": true})", false, true },
        { R"({"youtube_ingest": false, "pdf_ingest": null})", false, false },
        { R"({})", false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        Watcher watcher = watch();
        EXPECT_EQ(watcher.flags(), std::make_pair(false, false)) << "off while loading";
        api.calls.answerLast(body(c.body));
        drainEvents();
        EXPECT_EQ(watcher.flags(), std::make_pair(c.youtube, c.pdf));
        // Without this the successful answer would be kept, and the next case would not start with
        // both switches off.
        container.invalidate(capabilitiesProvider);
    }
}

TEST_F(CapabilitiesTest, AFailureLeavesBothOffAndTheNextWatcherAsksAgain)
{
    {
        Watcher watcher = watch();
        api.calls.failLast(unavailable());
        drainEvents();
        EXPECT_EQ(watcher.flags(), std::make_pair(false, false));
        CapabilitiesNotifier *capabilities = container.read(capabilitiesProvider);
        EXPECT_TRUE(capabilities->failure());
        EXPECT_FALSE(capabilities->loading());
    }
    // Lets the end of the watch take effect before watching again.
    drainEvents();

    Watcher again = watch();
    // One request per watch, although each watch listens to two switches: the failed one and this
    // retry.
    EXPECT_EQ(api.calls.count(), 2);
    api.calls.answerLast(body(R"({"pdf_ingest": true})"));
    drainEvents();
    EXPECT_EQ(again.flags(), std::make_pair(false, true));
}

TEST_F(CapabilitiesTest, AfterTheFirstSuccessTheValuesStayUntilInvalidated)
{
    {
        Watcher watcher = watch();
        api.calls.answerLast(body(R"({"youtube_ingest": true, "pdf_ingest": true})"));
        drainEvents();
    }
    drainEvents(); // the dashboard was left

    Watcher back = watch();
    EXPECT_EQ(api.calls.count(), 1);
    EXPECT_EQ(back.flags(), std::make_pair(true, true));

    container.invalidate(capabilitiesProvider); // the dashboard's refresh
    // Invalidating under a live watcher drops the old values at once and starts the second
    // request, before any answer arrives.
    EXPECT_EQ(back.flags(), std::make_pair(false, false));
    EXPECT_EQ(api.calls.count(), 2);
    api.calls.answerLast(body(R"({"youtube_ingest": true})"));
    drainEvents();
    // The new answer replaces the old one as a whole: pdf_ingest was true before, is absent now,
    // and so ends up off.
    EXPECT_EQ(back.flags(), std::make_pair(true, false));
}

TEST_F(CapabilitiesTest, AnAnswerForAnInstanceNobodyWatchesAnyMoreIsDropped)
{
    {
        // The scope ends with the request still unanswered.
        Watcher watcher = watch();
    }
    drainEvents();
    api.calls.answerLast(body(R"({"youtube_ingest": true})"));
    drainEvents();

    Watcher later = watch();
    EXPECT_EQ(api.calls.count(), 2) << "the dropped answer kept nothing alive";
    // The late answer said true for youtube_ingest, yet the switch is off because the second
    // request is still pending.
    EXPECT_EQ(later.flags(), std::make_pair(false, false));
}

TEST_F(CapabilitiesTest, WithoutABackendClientBothSwitchesStayOff)
{
    // No override supplies an API here, so the load fails; the failure is stored in the notifier
    // instead of reaching the watcher.
    state::Container bare;
    state::Listener<CapabilityFlagNotifier> youtube = bare.listen(youtubeIngestEnabledProvider);
    drainEvents();
    EXPECT_FALSE(youtube->enabled());
    EXPECT_TRUE(bare.read(capabilitiesProvider)->failure());
}

} // namespace
} // namespace tavoni
