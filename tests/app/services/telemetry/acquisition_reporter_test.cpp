/*
 * Exercises how a survey answer is stored, sent and dropped, and what the attribution service
 * leaves in the same preferences. The reporter under test stores answers through the ledger and
 * sends them through HeldSender, which parks each report until the test accepts or fails it. That
 * lets a test act while a report is in flight, then look at the sent list, the ledger and the log
 * lines. The signed-in account comes from a manual boundary that the fixture installs globally.
 */
#include "app/services/telemetry/acquisition_reporter.h"
#include "app/services/telemetry/attribution_service.h"
#include "app/services/telemetry/install_measurement_ledger.h"
#include "platform/async/future.h"
#include "platform/async/spawn.h"
#include "platform/http/request_failure.h"
#include "platform/log/log.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <deque>

namespace tavoni {
namespace {

// The account is copied from the stamp handed to the sender, so a test can check under whose
// account a report went out.
struct SentSurvey
{
    std::optional<QString> account;
    QString answer;
    int version = 0;
};

/// Reports that wait until the test answers them, one promise each, in the order sent.
class HeldSender
{
public:
    AcquisitionReporter::Sender sender()
    {
        // The report is noted before the coroutine suspends, so sent grows as soon as the reporter
        // calls. The queued promise is a copy that shares its state with the local one, which is
        // how answering it later wakes the future awaited here.
        return [this](AccountStamp stamp, QString answer, int version) -> QCoro::Task<void> {
            sent.push_back({ stamp.accountId, answer, version });
            async::Promise<void> answered;
            pending.push_back(answered);
            async::Future<void> reply = answered.future();
            co_await reply;
        };
    }

    // An empty exception pointer stands for success in answerNext().
    void accept() { answerNext({}); }
    void fail(std::exception_ptr failure) { answerNext(std::move(failure)); }

    std::vector<SentSurvey> sent;
    std::deque<async::Promise<void>> pending;

private:
    void answerNext(std::exception_ptr failure)
    {
        ASSERT_FALSE(pending.empty());
        async::Promise<void> next = pending.front();
        // The promise leaves the queue before it is answered, because the answer can resume the
        // reporter, which may send again and queue a new promise. Draining afterwards lets such a
        // follow-up report show up before accept() or fail() returns.
        pending.pop_front();
        if (failure)
            next.setException(failure);
        else
            next.setValue();
        test::drainEvents();
    }
};

class AcquisitionReporterTest : public ::testing::Test
{
protected:
    AcquisitionReporterTest()
    {
        setAccountBoundary(&boundary);
        boundary.setAccountId(QStringLiteral("user-a"));
        log::setSink([this](const QString &line) { lines << line; });
    }
    ~AcquisitionReporterTest() override
    {
        // The log sink captures this fixture and the boundary is a member of it, so both global
        // hooks are withdrawn before the members are destroyed.
        log::setSink({});
        setAccountBoundary(nullptr);
    }

    // Reads the raw stored text past the ledger, so an empty result means that the key itself is
    // gone.
    std::optional<QString> pendingText() const { return preferences.getString(InstallMeasurementLedger::surveyKey); }

    // Declaration order matters: the ledger is built on the preferences, and the reporter on the
    // ledger and the backend, so those must exist first and be destroyed later.
    ManualAccountBoundary boundary;
    prefs::MemoryPreferences preferences;
    InstallMeasurementLedger ledger { preferences };
    HeldSender backend;
    AcquisitionReporter reporter { ledger, backend.sender() };
    QStringList lines;
};

TEST_F(AcquisitionReporterTest, AnAnswerSavedWhileAReportIsInFlightSurvivesAndGoesOutInTheSameFlush)
{
    bool finished = false;
    // The lambda is a named local because its coroutine reaches the captured references through
    // the closure after suspending, so the closure has to outlive the wait.
    auto first = [&]() -> QCoro::Task<void> {
        QCoro::Task<void> recording = reporter.recordSurvey(QStringLiteral("user-a"), QStringLiteral("friend"));
        co_await std::move(recording);
        finished = true;
    };
    async::spawn(first(), QStringLiteral("[test] "));
    ASSERT_EQ(backend.sent.size(), 1u);

    // A second answer while the first report waits: it joins the running flush instead of sending alongside.
    async::spawn(reporter.recordSurvey(QStringLiteral("user-a"), QStringLiteral("search")), QStringLiteral("[test] "));
    EXPECT_EQ(backend.sent.size(), 1u);

    backend.accept();
    ASSERT_EQ(backend.sent.size(), 2u) << "the same flush runs once more for the answer saved meanwhile";
    EXPECT_EQ(backend.sent[1].answer, "search");
    EXPECT_EQ(ledger.pendingSurveyFor("user-a"), (PendingSurvey { "search", 1 }))
        << "the first report's completion must not take the newer answer with it";

    backend.accept();
    // The first recordSurvey() call completes after the second report is answered, since its flush
    // also carries the newer answer.
    EXPECT_TRUE(finished);
    EXPECT_FALSE(pendingText());
}

TEST_F(AcquisitionReporterTest, AFailedReportKeepsTheAnswerAndLogsOnlyTheFailureKind)
{
    async::spawn(reporter.recordSurvey(QStringLiteral("user-a"), QStringLiteral("ad")), QStringLiteral("[test] "));
    // The failure carries a path with a query as well as status 503. The expected log line keeps
    // the kind and the status, and neither the path nor the query.
    backend.fail(std::make_exception_ptr(http::RequestFailure(http::RequestFailure::Kind::BadResponse,
        QStringLiteral("POST /api/v1/user/acquisition?x=1"), http::Response { 503, {}, {} })));

    EXPECT_EQ(ledger.pendingSurveyFor("user-a"), (PendingSurvey { "ad", 1 }));
    EXPECT_EQ(lines, QStringList { "[acquisition] 보내기 실패 — 다음에 다시(무시): badResponse, HTTP 503" });

    async::spawn(reporter.flush(), QStringLiteral("[test] "));
    ASSERT_EQ(backend.sent.size(), 2u) << "a later flush sends what stayed";
    backend.accept();
    EXPECT_FALSE(pendingText());
}

TEST_F(AcquisitionReporterTest, AnAnswerIsSentOnlyForItsOwnerWithTheKeptVersionOrOne)
{
    // The stored version is text and not a number, so the report below goes out with version 1.
    // The later record holds 3.0, which is read as the integer 3.
    preferences.setString(InstallMeasurementLedger::surveyKey, R"({"user":"user-b","answer":"sns","version":"x"})");
    test::await(reporter.flush());
    EXPECT_TRUE(backend.sent.empty()) << "user-a is signed in; user-b's answer waits";

    boundary.setAccountId(QStringLiteral("user-b"));
    async::spawn(reporter.flush(), QStringLiteral("[test] "));
    ASSERT_EQ(backend.sent.size(), 1u);
    EXPECT_EQ(backend.sent[0].account, "user-b");
    EXPECT_EQ(backend.sent[0].answer, "sns");
    EXPECT_EQ(backend.sent[0].version, 1);
    backend.accept();

    preferences.setString(InstallMeasurementLedger::surveyKey, R"({"user":"user-b","answer":"tv","version":3.0})");
    async::spawn(reporter.flush(), QStringLiteral("[test] "));
    ASSERT_EQ(backend.sent.size(), 2u);
    EXPECT_EQ(backend.sent[1].version, 3);
    backend.accept();

    boundary.setAccountId(std::nullopt);
    test::await(reporter.recordSurvey(QStringLiteral("user-c"), QStringLiteral("skipped")));
    EXPECT_EQ(backend.sent.size(), 2u) << "nobody signed in: the answer is kept, not sent";
    EXPECT_EQ(ledger.pendingSurveyFor("user-c"), (PendingSurvey { "skipped", 1 }));
}

TEST_F(AcquisitionReporterTest, AttributionLearnsNothingAndTidiesOnlyAReportedInstallSource)
{
    AttributionService attribution(ledger);
    preferences.setString(InstallMeasurementLedger::installSourceKey, R"({"network":"x"})");
    const QStringList before = preferences.keys();

    attribution.onLectureList({});
    attribution.reportNoteView(QStringLiteral("lec-1"));
    attribution.reportStudyDay();
    attribution.setConsentedAccount(QStringLiteral("user-a"));
    // Waits for the attribution service to become idle before looking at the preferences. The
    // temporary closure lives to the end of this full expression, which covers the wait.
    test::await([&]() -> QCoro::Task<void> { co_await attribution.idle(); }());
    EXPECT_EQ(preferences.keys(), before);
    EXPECT_TRUE(backend.sent.empty());

    // With a sent owner on record, the same setConsentedAccount() call that changed no key above
    // now removes the install source.
    preferences.setString(InstallMeasurementLedger::installSentOwnerKey, QStringLiteral("user-a"));
    attribution.setConsentedAccount(QStringLiteral("user-a"));
    test::await([&]() -> QCoro::Task<void> { co_await attribution.idle(); }());
    EXPECT_FALSE(preferences.contains(InstallMeasurementLedger::installSourceKey));
}

} // namespace
} // namespace tavoni
