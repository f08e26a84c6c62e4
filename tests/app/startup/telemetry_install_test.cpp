/*
 * Runs the installed telemetry against a fake backend and checks which requests leave and what
 * stays stored. The fixture signs in, gives the same user id to the account boundary and the
 * upload scope, and collects the overrides before it builds the container from them. The tests
 * then act through services read from that container and inspect the bodies of the recorded POST
 * requests. Preferences are shared by the telemetry and both diagnostic stores.
 */
#include "app/core/account_boundary.h"
#include "app/core/list_parse.h"
#include "app/core/list_parse_ledger.h"
#include "app/services/api/api_client.h"
#include "app/services/list_parse_diagnostic_service.h"
#include "app/services/telemetry/acquisition_reporter.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/startup/telemetry_install.h"
#include "platform/ids/random_source.h"
#include "platform/state/container.h"
#include "platform/state/overrides.h"
#include "platform/time/clock.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/fakebackend/fake_account_routes.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"
#include "tests/support/signed_in_backend.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

namespace tavoni {
namespace {

// A body that is not a JSON object gives an empty object, so the comparisons on it fail instead of
// crashing.
QJsonObject bodyOf(const fakebackend::RecordedRequest &request)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

/// The telemetry of one composition over the fake backend, with the demo account signed in.
class TelemetryInstallTest : public ::testing::Test
{
protected:
    TelemetryInstallTest()
    {
        server.signIn();
        boundary.setAccountId(QString::fromStdString(server.demoUserId));
        // The boundary is set process-wide as a pointer to a member of this fixture, which is why
        // the destructor has to take it back.
        setAccountBoundary(&boundary);
        uploadScope.activate(QString::fromStdString(server.demoUserId));
        state::Overrides overrides;
        // At this point `run` is still null. The telemetry holds a callback to it instead of a
        // pointer, so the overrides can be filled first and the container found later.
        telemetry.install(overrides);
        overrides.install(apiServiceProvider, [this](state::Ref &) {
            return new ApiService(ApiClient::make(
                { QUrl(QString::fromStdString(server.backend.baseUrl())), server.gate, server.clientSlot }));
        });
        run = std::make_unique<state::Container>(std::move(overrides));
    }
    ~TelemetryInstallTest() override
    {
        // The container goes first, while the objects its services refer to still exist. Left to
        // member order, `telemetry`, declared after `run`, would be destroyed before it. The
        // process-wide pointer is cleared before `boundary` itself is gone.
        run.reset();
        setAccountBoundary(nullptr);
    }

    TelemetryServices &services() { return *run->read(telemetryServicesProvider)->get(); }

    std::vector<fakebackend::RecordedRequest> requestsTo(const char *path)
    {
        return server.backend.requestsTo("POST", path);
    }

    test::SignedInBackend server;
    fakebackend::FakeAccountRoutes routes { server.backend, server.service };
    ManualAccountBoundary boundary;
    prefs::MemoryPreferences preferences;
    time::SystemClock clock;
    ids::SystemRandomSource random;
    UploadAccountScope uploadScope;
    UploadDiagnosticService uploadDiagnostics { preferences, uploadScope, clock, {} };
    ListParseDiagnosticService dropRecords { preferences };
    std::unique_ptr<state::Container> run;
    TelemetryInstall telemetry { { preferences, clock, random, [this] { return run.get(); } },
        { uploadDiagnostics, [this] { return &dropRecords; } } };
};

TEST_F(TelemetryInstallTest, EngagementAndTheSurveyAnswerReachTheBackendOnce)
{
    services().recordAppOpen();
    // The marker is stored per account. Waiting for it before the second app open makes sure that
    // the repeat meets a finished first one and does not race it.
    ASSERT_TRUE(
        test::spinUntil([&] { return preferences.contains("engagement_app_open:" + *boundary.currentAccountId()); }));
    services().recordAppOpen();
    services().recordRetryCorrect("lec-1", "quiz-1", 4);
    // Three calls lead to two requests: the first app open and the retry. The repeated app open
    // sends nothing.
    ASSERT_TRUE(test::spinUntil([&] { return requestsTo("/api/v1/metrics/engagement-batch").size() == 2; }));
    const auto sent = requestsTo("/api/v1/metrics/engagement-batch");
    EXPECT_EQ(bodyOf(sent[0]).value("events").toArray().first().toObject().value("event_type"), "app_open");
    EXPECT_EQ(bodyOf(sent[1]).value("events").toArray().first().toObject().value("question_index"), 4);

    test::await(run->read(acquisitionReporterProvider)->get()->recordSurvey(*boundary.currentAccountId(), "friend"));
    const auto reports = requestsTo("/api/v1/user/acquisition");
    ASSERT_EQ(reports.size(), 1u);
    // The whole body is compared, so an additional field would fail as well; the order of the keys
    // does not matter.
    EXPECT_EQ(bodyOf(reports[0]), QJsonDocument::fromJson(R"({"survey":{"answer":"friend","version":1}})").object());
    // Once the answer is delivered, nothing may be left pending that a later run would send again.
    EXPECT_FALSE(preferences.contains("acquisition_survey_pending"));
}

TEST_F(TelemetryInstallTest, StoredDiagnosticsGoOutOnceAndTheSignOutWipeForgetsTheDrops)
{
    // One upload record and one drop record are stored, so that both kinds have something to send.
    test::await(uploadDiagnostics.record("upload_claimed", "appRecording", "completed"));
    dropRecords.record({ ListParseSite::lectures, std::nullopt, 1, 3, "Lecture.id: 필수 값이 없습니다" });
    ListParseLedger &ledger = *run->read(listParseLedgerProvider);
    // The converter accepts the number 1 and throws for "x"; `parseItems` turns that throw into a
    // drop in the ledger and does not pass it on.
    parseItems(
        ledger, QVariantList { 1, "x" },
        [](const QVariant &item) {
            if (item.typeId() != QMetaType::Int)
                throw std::runtime_error("no number");
            return item.toInt();
        },
        ListParseSite::folders);
    // Without this check the last expectation could pass on a ledger that never held anything.
    ASSERT_FALSE(ledger.dropped().isEmpty());

    test::await(services().triggerSync());
    const auto batches = requestsTo("/api/v1/metrics/diagnostics-batch");
    // The size is asserted before the batches are indexed. Uploads go out before list drops, and
    // the two checks below rely on that order.
    ASSERT_EQ(batches.size(), 2u) << "one batch per kind";
    EXPECT_EQ(bodyOf(batches[0]).value("events").toArray().first().toObject().value("kind"), "upload");
    EXPECT_EQ(bodyOf(batches[1]).value("events").toArray().first().toObject().value("kind"), "list_parse");

    test::await(services().clearWatermarks(std::nullopt));
    // Records and ledger are separate objects. The ledger filled above came from the container, so
    // finding it empty afterwards shows that the clearing reaches the run's own ledger and not
    // just the stored records.
    test::await(services().clearListParseDiagnostics());
    EXPECT_TRUE(dropRecords.records().isEmpty());
    EXPECT_TRUE(ledger.dropped().isEmpty()) << "the drop counts go with the records";
}

} // namespace
} // namespace tavoni
