/*
 * Checks how UploadCapabilities turns the server's capability reply into two yes-or-no predicates
 * and how long it remembers each of them. ScriptedCapabilities stands in for the server and counts
 * the probes, while manual time moves past the five-second limit without waiting. A probe that
 * throws is remembered as false for the same span.
 */
#include "app/services/upload/upload_capabilities.h"
#include "platform/http/request_failure.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <chrono>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using test::await;

// The capability probe as the server answers it now: a JSON text, or a failure while `failing`.
class ScriptedCapabilities final : public CapabilitiesApi
{
public:
    QCoro::Task<Capabilities> getCapabilities() override
    {
        // Counted before the failure is thrown, so failed probes show up in the number too.
        ++probes;
        if (failing)
            throw http::RequestFailure(http::RequestFailure::Kind::ConnectionError, QStringLiteral("down"));
        // The text goes through the real fromReply, so the tests also cover how JSON types are
        // read.
        co_return Capabilities::fromReply(QJsonDocument::fromJson(answer).toVariant().toMap());
    }

    QByteArray answer = R"({"upload_contract":{"processing_attempts":true,"session_generation":true,)"
                        R"("auto_queue":true,"upload_contract_version":2}})";
    bool failing = false;
    int probes = 0;
};

class UploadCapabilitiesTest : public ::testing::Test
{
protected:
    // Members are built in this order, so the manual time and the api exist before capabilities is
    // constructed.
    async::ManualTime time;
    ScriptedCapabilities api;
    UploadCapabilities capabilities { api };
};

TEST_F(UploadCapabilitiesTest, eachPredicateKeepsItsAnswerForFiveSecondsAndNeverSharesAProbe)
{
    EXPECT_TRUE(await(capabilities.hasUploadV2Queue()));
    time.advance(4s);
    EXPECT_TRUE(await(capabilities.hasUploadV2Queue()));
    EXPECT_EQ(api.probes, 1);

    // The other predicate asks for itself, although the first one's answer is fresh.
    EXPECT_TRUE(await(capabilities.supportsAttemptRecovery()));
    EXPECT_EQ(api.probes, 2);

    time.advance(2s); // six seconds after the first probe
    EXPECT_TRUE(await(capabilities.hasUploadV2Queue()));
    EXPECT_EQ(api.probes, 3);
}

TEST_F(UploadCapabilitiesTest, aFailedProbeReadsAsFalseForFiveSecondsWithoutAskingAgain)
{
    api.failing = true;
    EXPECT_FALSE(await(capabilities.hasUploadV2Queue()));
    api.failing = false;
    time.advance(4999ms);
    EXPECT_FALSE(await(capabilities.hasUploadV2Queue()));
    EXPECT_EQ(api.probes, 1);
    // 4999 ms plus 1 ms is exactly five seconds, and the probe runs again: an answer has expired
    // at the limit itself.
    time.advance(1ms);
    EXPECT_TRUE(await(capabilities.hasUploadV2Queue()));
    EXPECT_EQ(api.probes, 2);
}

TEST(UploadCapabilities, predicatesReadOnlyTheUploadContract)
{
    const struct
    {
        const char *answer;
        // Needs auto_queue to be a real true: the number 1 is refused, while the contract version
        // plays no part.
        bool queue;
        // Needs a numeric version of at least 2: 2.0 and 3 pass, 1 and the text "2" do not, and
        // the other flags may be absent.
        bool recovery;
    } cases[] = {
        { R"({"youtube_ingest":true})", false, false },
        { R"({"upload_contract":true})", false, false },
        { R"({"upload_contract":{"processing_attempts":true,"session_generation":true,"auto_queue":true,)"
          R"("upload_contract_version":1}})",
            true, false },
        { R"({"upload_contract":{"processing_attempts":true,"session_generation":true,"auto_queue":1,)"
          R"("upload_contract_version":3}})",
            false, true },
        { R"({"upload_contract":{"processing_attempts":true,"session_generation":true,"auto_queue":true,)"
          R"("upload_contract_version":"2"}})",
            true, false },
        { R"({"upload_contract":{"upload_contract_version":2.0}})", false, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        async::ManualTime time;
        ScriptedCapabilities api;
        api.answer = c.answer;
        // New for each row, since a remembered answer would otherwise hide the next one.
        UploadCapabilities capabilities(api);
        EXPECT_EQ(await(capabilities.hasUploadV2Queue()), c.queue);
        EXPECT_EQ(await(capabilities.supportsAttemptRecovery()), c.recovery);
    }
}

} // namespace
} // namespace tavoni
