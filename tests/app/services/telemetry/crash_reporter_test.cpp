/*
 * Follows a failure that escapes a spawned coroutine until it arrives as a scrubbed crash report.
 * installZoneErrorHandler() connects such failures to a local log line and, when it is given one,
 * to a reporter that adds its kept breadcrumbs and writes to a TelemetrySink. The tests put a
 * recording sink at the end of that path and capture the log lines beside it.
 */
#include "app/services/telemetry/crash_reporter.h"
#include "app/services/telemetry/telemetry_sink.h"
#include "app/startup/error_hooks.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <QJsonArray>

#include <stdexcept>

namespace tavoni {
namespace {

class RecordingSink final : public TelemetrySink
{
public:
    void write(const QString &kind, const QJsonObject &report) override { reports.append({ kind, report }); }
    QList<std::pair<QString, QJsonObject>> reports;
};

class CrashReporterTest : public ::testing::Test
{
protected:
    CrashReporterTest()
    {
        log::setSink([this](const QString &line) { lines << line; });
    }
    ~CrashReporterTest() override
    {
        // Both sinks are process-wide. One left in place would let a later failure or log line
        // reach this fixture's members after they are gone.
        async::setErrorSink({});
        log::setSink({});
    }

    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    QStringList lines;
};

QCoro::Task<void> failWithSecret()
{
    // The zero-length sleep suspends first, so the throw comes from the event loop after spawn has
    // returned, where no caller can catch it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    throw std::runtime_error("refused: access_token=abc123");
}

TEST_F(CrashReporterTest, AnEscapedFailureIsReportedScrubbedWithTheKeptBreadcrumbs)
{
    auto reporter = std::make_shared<ScrubbingCrashReporter>(sink);
    reporter->addBreadcrumb({ "opened ?session=s1", std::nullopt, "nav", "info", "default", {} });
    // The two breadcrumbs are scrubbed differently: a secret inside a message loses its value and
    // keeps its name, while a url in the data loses its whole query.
    reporter->addBreadcrumb({ "upload", QVariantMap { { "url", "https://x/y?sig=1" } }, "http", "info", "http", {} });
    installZoneErrorHandler(reporter);

    async::spawn(failWithSecret(), QStringLiteral("[sweep] "));
    ASSERT_TRUE(test::spinUntil([&] { return !sink->reports.isEmpty(); }));

    ASSERT_EQ(sink->reports.size(), 1);
    EXPECT_EQ(sink->reports[0].first, "crash");
    const QJsonObject report = sink->reports[0].second;
    const QJsonObject exception = report.value("exception").toArray().first().toObject();
    EXPECT_EQ(exception.value("type").toString(), "[sweep]");
    EXPECT_EQ(exception.value("value").toString(), "refused: access_token=[Filtered]");
    const QJsonArray breadcrumbs = report.value("breadcrumbs").toArray();
    ASSERT_EQ(breadcrumbs.size(), 2);
    EXPECT_EQ(breadcrumbs[0].toObject().value("message").toString(), "opened ?session=[Filtered]");
    EXPECT_EQ(breadcrumbs[1].toObject().value("data").toObject().value("url").toString(), "https://x/y");
    EXPECT_EQ(lines, QStringList { "[ZoneError] [sweep] refused: access_token=abc123" })
        << "the local log line is the handler's own, and the report goes only to the sink";
}

TEST_F(CrashReporterTest, WithoutAReporterNothingIsCapturedAndOnlyTheNewestBreadcrumbsAreKept)
{
    installZoneErrorHandler();
    async::spawn(failWithSecret(), QStringLiteral("[sweep] "));
    // With no reporter the sink stays empty, so the log line is what tells the test that the
    // failure was handled.
    ASSERT_TRUE(test::spinUntil([&] { return !lines.isEmpty(); }));
    EXPECT_TRUE(sink->reports.isEmpty());

    ScrubbingCrashReporter reporter(sink);
    // Counting from 0 through the limit adds one breadcrumb too many, so "0" is pushed out and "1"
    // becomes the oldest one kept.
    for (int n = 0; n <= ScrubbingCrashReporter::keptBreadcrumbs; ++n)
        reporter.addBreadcrumb({ QString::number(n), std::nullopt, "nav", "info", "default", {} });
    reporter.capture(ScrubbingCrashReporter::escapedFailure("[x] ", "y"));
    const QJsonArray kept = sink->reports.at(0).second.value("breadcrumbs").toArray();
    ASSERT_EQ(kept.size(), ScrubbingCrashReporter::keptBreadcrumbs);
    EXPECT_EQ(kept.first().toObject().value("message").toString(), "1");
}

} // namespace
} // namespace tavoni
