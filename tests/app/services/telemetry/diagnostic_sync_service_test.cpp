/*
 * Exercises how stored diagnostic records are batched, scheduled and sent, and how watermarks
 * record what has been accepted. A new record arms a timer, the timer or a trigger starts a pass,
 * and the pass sends upload records above the account's watermark, followed by drop records later
 * than their own watermark. The fixture feeds the service from plain lists, captures the batches
 * and scripts the answers. Time and the signed-in account are moved by hand, so delays and
 * mid-pass account changes happen exactly where a test puts them.
 */
#include "app/core/account_boundary.h"
#include "app/services/telemetry/diagnostic_sync_service.h"
#include "platform/time/iso8601.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/doubles/manual_timers.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <deque>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

// Both ends are included, so a range from 1 to 0 gives an empty list, which the chunk test uses
// for its zero case.
QList<QJsonObject> uploadEvents(int from, int to)
{
    QList<QJsonObject> events;
    for (int sequence = from; sequence <= to; ++sequence)
        events.append({ { "timestamp", "2026-03-01T00:00:00Z" }, { "sequence", sequence }, { "result", "ok" } });
    return events;
}

// Drop records carry no sequence, so their timestamp is what orders them and what their watermark
// is compared with.
QJsonObject dropAt(const char *timestamp)
{
    return { { "timestamp", timestamp }, { "site", "lectures" }, { "dropped", 1 }, { "total", 2 } };
}

class DiagnosticSyncServiceTest : public ::testing::Test
{
protected:
    DiagnosticSyncServiceTest()
    {
        setAccountBoundary(&boundary);
        boundary.setAccountId(QStringLiteral("user-a"));
    }
    ~DiagnosticSyncServiceTest() override { setAccountBoundary(nullptr); }

    // The callbacks capture this and read the fixture's fields when they are called, so a test can
    // change uploads, drops, answers or onSend after the service has been built.
    DiagnosticSyncService::Parts parts()
    {
        return { preferences,
            [this]() -> QCoro::Task<QList<QJsonObject>> {
                const QList<QJsonObject> stored = uploads;
                co_return stored;
            },
            [this] { return drops; },
            [this](QList<DiagnosticBatchItem> items) -> QCoro::Task<bool> {
                // The batch is noted before onSend runs, and the answer is returned after it. A
                // hook can therefore change the account while the service is still waiting for the
                // result of that batch.
                batches.append(items);
                if (onSend)
                    onSend();
                // An empty queue means accepted, so a test lists answers just up to the last
                // refusal it needs.
                const bool accepted = answers.empty() || answers.front();
                if (!answers.empty())
                    answers.pop_front();
                co_return accepted;
            } };
    }

    std::optional<qint64> uploadWatermark(const char *account = "user-a") const
    {
        return preferences.getInt(DiagnosticSyncService::uploadWatermarkPrefix + "." + account);
    }

    async::ManualTime time;
    ManualAccountBoundary boundary;
    prefs::MemoryPreferences preferences;
    QList<QJsonObject> uploads;
    QList<QJsonObject> drops;
    QList<QList<DiagnosticBatchItem>> batches;
    std::deque<bool> answers;
    std::function<void()> onSend;
    // Declared last so that it is built after, and destroyed before, the fields its callbacks use.
    DiagnosticSyncService sync { parts() };
};

TEST(DiagnosticChunkTest, BatchesHoldAtMostTwoHundredRecordsInOrder)
{
    // The sizes straddle the limit: 200 fits one batch, 201 spills a single record into a second,
    // and 450 gives 200, 200 and 50. No records give no batch at all, not one empty batch.
    const std::pair<int, QList<qsizetype>> cases[] = {
        { 450, { 200, 200, 50 } },
        { 200, { 200 } },
        { 201, { 200, 1 } },
        { 0, {} },
    };
    for (const auto &[count, sizes] : cases) {
        const QList<QList<QJsonObject>> batches = DiagnosticSyncService::chunk(uploadEvents(1, count));
        QList<qsizetype> got;
        for (const auto &batch : batches)
            got.append(batch.size());
        EXPECT_EQ(got, sizes) << count;
        if (!batches.isEmpty()) {
            // Sequences start at 1, so the last record of the last batch must carry the count
            // itself if order was kept and nothing was lost.
            EXPECT_EQ(batches.last().last().value("sequence").toInt(), count);
        }
    }
}

TEST(DiagnosticChunkTest, AnItemCarriesTheRecordItsTimeInUtcAndItsSequenceAsStored)
{
    // 09:00 at offset +09:00 is midnight UTC, and a whole second is written with three fractional
    // digits.
    const DiagnosticBatchItem upload
        = DiagnosticSyncService::itemFor("upload", { { "timestamp", "2026-03-01T09:00:00+09:00" }, { "sequence", 7 } });
    EXPECT_EQ(upload.eventAt, "2026-03-01T00:00:00.000Z");
    EXPECT_EQ(upload.seq, QJsonValue(7));

    // A timestamp that is a number, unreadable text or missing leaves eventAt empty, but the
    // record is still carried whole.
    for (const QJsonObject &record : { QJsonObject { { "timestamp", 5 } }, QJsonObject { { "timestamp", "soon" } },
             QJsonObject { { "site", "lectures" } } }) {
        const DiagnosticBatchItem item = DiagnosticSyncService::itemFor("list_parse", record);
        EXPECT_FALSE(item.eventAt);
        EXPECT_TRUE(item.seq.isUndefined());
        EXPECT_EQ(item.event, record);
    }
}

TEST_F(DiagnosticSyncServiceTest, ANewRecordWaitsAMinuteOrUntilJustPastTheThrottleWindow)
{
    struct Case
    {
        const char *name;
        std::optional<time::Micros> attemptAgo;
        time::Micros delay;
    };
    // The delay is the longer of one minute and what remains of the ten-minute window plus 5 s.
    // After 3 min, 7 min remain, giving 7 min 5 s; after 9.5 min, 30 s remain, giving 35 s, so the
    // minute wins.
    const Case cases[] = {
        { "no attempt yet", std::nullopt, 60s },
        { "3 minutes after an attempt", 3min, 7min + 5s },
        { "9.5 minutes after an attempt", 9min + 30s, 60s },
    };
    for (const Case &c : cases) {
        DiagnosticSyncService fresh(parts());
        if (c.attemptAgo) {
            // There is nothing to send here, yet the call counts as an attempt and starts the
            // throttle window.
            test::await(fresh.triggerSync());
            time.advance(*c.attemptAgo);
        }
        fresh.notifyNewEvent();
        fresh.notifyNewEvent();
        EXPECT_EQ(time.timers.pendingCount(), 1) << c.name << ": a pending sync absorbs later records";
        EXPECT_EQ(time.timers.nextDueIn(), c.delay) << c.name;
        time.advance(c.delay);
        EXPECT_EQ(time.timers.pendingCount(), 0);
    }

    boundary.setAccountId(std::nullopt);
    sync.notifyNewEvent();
    EXPECT_EQ(time.timers.pendingCount(), 0) << "nobody signed in: nothing to schedule";
}

TEST_F(DiagnosticSyncServiceTest, TheTimerSendsTheNewRecordsAndASecondTriggerWithinTenMinutesSendsNothing)
{
    uploads = uploadEvents(1, 3);
    sync.notifyNewEvent();
    time.advance(60s);
    // Advancing the time fires the timer, which starts the pass; the events must then be drained
    // for the sending coroutine to finish.
    test::drainEvents();
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0].size(), 3);
    EXPECT_EQ(uploadWatermark(), 3);

    uploads = uploadEvents(1, 5);
    test::await(sync.triggerSync());
    EXPECT_EQ(batches.size(), 1);
    // The attempt was made at the 60 s mark, so this reaches exactly ten minutes after it, which
    // is already outside the window.
    time.advance(10min);
    test::await(sync.triggerSync());
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[1].first().seq, QJsonValue(4)) << "only records above the watermark";
}

TEST_F(DiagnosticSyncServiceTest, AFailingSecondBatchKeepsTheWatermarkAtTheEndOfTheFirst)
{
    uploads = uploadEvents(1, 450);
    // The stored order is reversed so that ascending batches can come from nothing but the
    // service's own sorting.
    std::reverse(uploads.begin(), uploads.end());
    uploads.append({ { "timestamp", "2026-03-01T00:00:00Z" }, { "sequence", "12" } });
    // The first pass gets 1 to 200 accepted and 201 to 400 refused, then stops without trying the
    // rest. With the answers used up, the second pass sends 201 to 400 and 401 to 450, making four
    // batches in total. syncNow() runs twice at the same moment, so the ten-minute throttle does
    // not apply to it.
    answers = { true, false };
    test::await(sync.syncNow());
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0].first().seq, QJsonValue(1)) << "sent in sequence order";
    EXPECT_EQ(uploadWatermark(), 200);

    test::await(sync.syncNow());
    ASSERT_EQ(batches.size(), 4);
    EXPECT_EQ(batches[2].first().seq, QJsonValue(201));
    EXPECT_EQ(uploadWatermark(), 450);
    for (const auto &batch : batches) {
        for (const DiagnosticBatchItem &item : batch)
            EXPECT_EQ(item.kind, "upload") << "a sequence that is no integer is never sent";
    }
}

TEST_F(DiagnosticSyncServiceTest, AnAccountChangeStopsThePassAndMovesNoWatermark)
{
    uploads = uploadEvents(1, 250);
    drops = { dropAt("2026-03-01T00:00:01Z") };
    // The account changes while the first 200 of 250 records are being sent. That batch is
    // accepted, yet its watermark is written neither for the old account nor for the new one.
    onSend = [this] { boundary.setAccountId(QStringLiteral("user-b")); };
    test::await(sync.syncNow());
    EXPECT_EQ(batches.size(), 1) << "the next batch is not sent, nor the drop records";
    EXPECT_FALSE(uploadWatermark());
    EXPECT_FALSE(uploadWatermark("user-b"));
}

TEST_F(DiagnosticSyncServiceTest, DropRecordsAfterTheWatermarkAreSentOnceInTimeOrder)
{
    const QString key = DiagnosticSyncService::listParseWatermarkPrefix + ".user-a";
    // The watermark is compared as a time and not as text: the record at 00:00:01Z equals it
    // despite the different spelling and is left out. The record without a timestamp is left out
    // too.
    preferences.setString(key, "2026-03-01T00:00:01.000000Z");
    drops = { dropAt("2026-03-01T00:00:03Z"), dropAt("2026-03-01T00:00:01.000001Z"), dropAt("2026-03-01T00:00:01Z"),
        QJsonObject { { "site", "lectures" } } };
    test::await(sync.syncNow());
    ASSERT_EQ(batches.size(), 1);
    ASSERT_EQ(batches[0].size(), 2) << "equal to the watermark is not resent, a microsecond later is";
    EXPECT_EQ(batches[0][0].eventAt, "2026-03-01T00:00:01.000001Z");
    EXPECT_EQ(batches[0][0].kind, "list_parse");
    EXPECT_TRUE(batches[0][0].seq.isUndefined());
    // The watermark moves to the latest time sent, although that record comes first in the stored
    // list.
    EXPECT_EQ(preferences.getString(key), "2026-03-01T00:00:03.000Z");
}

TEST_F(DiagnosticSyncServiceTest, ClearingWatermarksRemovesOneAccountsOrEveryAccountsAndNothingElse)
{
    for (const char *account : { "user-a", "user-b" }) {
        preferences.setInt(DiagnosticSyncService::uploadWatermarkPrefix + "." + account, 3);
        preferences.setString(DiagnosticSyncService::listParseWatermarkPrefix + "." + account, "x");
    }
    preferences.setString("tavoni_list_parse_drops_v1", "kept");
    preferences.setInt(DiagnosticSyncService::uploadWatermarkPrefix, 9);

    sync.clearWatermarks(QStringLiteral("user-a"));
    // Six keys were stored and user-a owned two of them, so four remain.
    EXPECT_EQ(preferences.keys().size(), 4);
    EXPECT_FALSE(uploadWatermark());
    // Clearing without an account removes the keys made of a prefix, a dot and an account. The
    // bare upload prefix has no such ending and stays, as does the unrelated drops key.
    sync.clearWatermarks(std::nullopt);
    EXPECT_EQ(preferences.keys(),
        (QStringList { "tavoni_diagnostic_sync_watermark_upload_seq_v1", "tavoni_list_parse_drops_v1" }));
}

} // namespace
} // namespace tavoni
