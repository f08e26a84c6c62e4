/*
 * Exercises the store of audio plays and its batched report to the backend against a local
 * database, a settable clock and a fake server. Tests put plays in directly or through
 * `recordPlayStart`, run `flush`, then compare the batches the server saw with the sent marks left
 * in the database. The device owner in the preferences and the signed-in account of the boundary
 * must agree before anything goes out. Several tests hold a report open and change the account or
 * the plays meanwhile, because marking happens after the answer.
 */
#include "app/data/audio_play_event_entity.h"
#include "app/data/lecture_entity.h"
#include "app/services/audio/audio_play_recorder.h"
#include "app/services/session/purged_lectures.h"
#include "platform/async/future.h"
#include "platform/time/iso8601.h"
#include "tests/app/services/audio/usage_report_fixture.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace tavoni {
namespace {

using test::await;
using Event = AudioPlayEventEntity;
using std::chrono::days;
using std::chrono::seconds;

const std::string playRoute = "/api/v1/metrics/audio-play-batch";

// Builds on the usage report fixture with helpers that store plays and read them back, both from
// the database and from the reports. Ids such as "L001" stand for the plays, so whole batches can
// be compared as lists.
class AudioPlayRecorderTest : public test::UsageReportTest
{
protected:
    /// `count` unsent plays of lectures "L001"…, one a second, the first the oldest.
    void givenUnsentPlays(int count)
    {
        db::Database &database = LocalDatabase::instance();
        database.writeTxn([&](db::WriteTxn &txn) {
            for (int i = 1; i <= count; ++i) {
                Event event;
                event.taskId = QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0'));
                // For a count of 250, the first play lies 249 seconds back and the last is at the
                // current time, so the number in the id gives the age order.
                event.playedAt = clock.now() - seconds(count - i);
                event.source = QString(kPlaySourceLocal);
                database.collection<Event>().put(txn, event);
            }
        });
    }

    // Stores one play of a chosen age and sent mark, for rules that depend on the two together.
    Event givenPlay(const QString &taskId, time::Instant playedAt, bool sent)
    {
        Event event;
        event.taskId = taskId;
        event.playedAt = playedAt;
        event.source = QString(kPlaySourceStream);
        event.sentToServer = sent;
        return stored(event);
    }

    void givenLecture(const QString &serverId)
    {
        LectureEntity lecture;
        lecture.serverId = serverId;
        lecture.title = QStringLiteral("세포 분열");
        lecture.status = QStringLiteral("completed");
        lecture.createdAt = clock.now() - days(30);
        stored(lecture);
    }

    /// The lecture ids of each report the backend took.
    std::vector<QStringList> reportedBatches() const
    {
        std::vector<QStringList> batches;
        for (const QJsonObject &body : reportsTo(playRoute)) {
            QStringList ids;
            for (const QJsonValue &event : body.value("events").toArray())
                ids << event.toObject().value("task_id").toString();
            batches.push_back(ids);
        }
        return batches;
    }

    std::vector<Event> events() const { return LocalDatabase::instance().collection<Event>().query().findAll(); }

    // The ids come in the order the query returns them, and the tests compare them as ordered
    // lists. Each stored play must have a task id, since the value is read without a check.
    QStringList taskIdsWithMark(bool sent) const
    {
        QStringList ids;
        for (const Event &event : events())
            if (event.sentToServer == sent)
                ids << *event.taskId;
        return ids;
    }

    // Gives the ids from `from` to `to`, both included, padded to three digits just as
    // `givenUnsentPlays` writes them.
    static QStringList lectureIds(int from, int to)
    {
        QStringList ids;
        for (int i = from; i <= to; ++i)
            ids << QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0'));
        return ids;
    }

    /// Runs a flush whose report the backend holds until `meanwhile` has run on this side.
    void flushWhileReportIsOut(const std::function<void()> &meanwhile)
    {
        // The 300 ms delay is the window for `meanwhile`: the server has recorded the request, but
        // the recorder has no answer yet.
        backend.setFaults(fakebackend::FaultScenario().always(
            "POST", playRoute, fakebackend::Fault::slowHead(std::chrono::milliseconds(300))));
        async::Future<void> flushing = async::toFuture(recorder.flush());
        // Once the request is recorded, the batch has been chosen and sent, so whatever
        // `meanwhile` changes comes too late for the report and can affect only the marking.
        ASSERT_TRUE(test::spinUntil([&] { return backend.requestsTo("POST", playRoute).size() == 1; }));
        // Proves that the flush is still waiting; otherwise `meanwhile` would run after the
        // marking and the test would show nothing.
        ASSERT_FALSE(flushing.isFinished());
        meanwhile();
        // The future is handed over as a parameter, not captured, because a coroutine keeps its
        // parameters in its own frame while a temporary lambda's captures would be gone after the
        // first suspension.
        await([](async::Future<void> done) -> QCoro::Task<void> { co_await done; }(flushing));
        backend.clearFaults();
    }

    AudioPlayRecorder recorder { { .preferences = preferences, .clock = clock, .api = reportClient() } };
};

// One flush sends one batch of at most 200 plays: 250 go out as L001 to L200, then L201 to L250. A
// third flush finds nothing unsent and makes no request.
TEST_F(AudioPlayRecorderTest, AFlushReportsTheTwoHundredOldestUnsentPlaysAndTheNextFlushTheRest)
{
    givenUnsentPlays(250);

    await(recorder.flush());
    ASSERT_EQ(reportedBatches().size(), 1u);
    EXPECT_EQ(reportedBatches()[0], lectureIds(1, 200));
    EXPECT_EQ(taskIdsWithMark(true), lectureIds(1, 200));

    await(recorder.flush());
    ASSERT_EQ(reportedBatches().size(), 2u);
    EXPECT_EQ(reportedBatches()[1], lectureIds(201, 250));
    EXPECT_TRUE(taskIdsWithMark(false).isEmpty());

    await(recorder.flush());
    EXPECT_EQ(reportedBatches().size(), 2u) << "nothing left to report";
}

// If both flushes picked their plays before either had marked any, the oldest 200 would go out
// twice. The second has to choose after the first has marked its batch, which leaves it L201 to
// L250.
TEST_F(AudioPlayRecorderTest, OverlappingFlushesReportEachPlayOnce)
{
    givenUnsentPlays(250);

    async::Future<void> first = async::toFuture(recorder.flush());
    async::Future<void> second = async::toFuture(recorder.flush());
    await([](async::Future<void> a, async::Future<void> b) -> QCoro::Task<void> {
        co_await a;
        co_await b;
    }(first, second));

    // Joining the batches in order of arrival checks for duplicates, gaps and order in one
    // comparison.
    QStringList reported;
    for (const QStringList &batch : reportedBatches())
        reported << batch;
    EXPECT_EQ(reported, lectureIds(1, 250));
    EXPECT_TRUE(taskIdsWithMark(false).isEmpty());
}

// The report has reached the server, yet the plays stay unsent because the account is checked
// again after the answer and before the marking.
TEST_F(AudioPlayRecorderTest, AnAccountChangeWhileTheReportIsOutMarksNothingSent)
{
    givenUnsentPlays(3);

    flushWhileReportIsOut([&] {
        boundary.openBoundary();
        boundary.setAccountId(QStringLiteral("someone-else"));
    });

    EXPECT_EQ(reportedBatches().size(), 1u);
    EXPECT_EQ(taskIdsWithMark(false), lectureIds(1, 3)) << "the device no longer speaks for the account that took them";
}

// Marking has to work on the rows that still exist. Writing back the copies read before the report
// would bring L002 to life again.
TEST_F(AudioPlayRecorderTest, APlayPurgedWhileTheReportIsOutStaysDeleted)
{
    givenUnsentPlays(3);

    flushWhileReportIsOut([&] { await(recorder.purgeLecture(QStringLiteral("L002"))); });

    // The report had left before the purge, so it still names L002.
    EXPECT_EQ(reportedBatches()[0], lectureIds(1, 3));
    EXPECT_EQ(taskIdsWithMark(true), (QStringList { QStringLiteral("L001"), QStringLiteral("L003") }));
    EXPECT_TRUE(taskIdsWithMark(false).isEmpty());
}

TEST_F(AudioPlayRecorderTest, NothingIsReportedUnlessTheSignedInAccountOwnsTheDevice)
{
    givenUnsentPlays(2);
    struct Case
    {
        const char *name;
        std::optional<QString> signedIn;
        std::optional<QString> owner;
    };
    const QString other = QStringLiteral("someone-else");
    // The last row has two ids that are equal but empty: equality alone must not pass for
    // ownership.
    for (const Case &row :
        { Case { "another account owns the device", user, other }, Case { "no owner recorded", user, std::nullopt },
            Case { "signed out", std::nullopt, user }, Case { "empty ids", QString(), QString() } }) {
        boundary.setAccountId(row.signedIn);
        // No recorded owner means that the key is missing, which is a different case from an owner
        // stored as an empty text.
        if (row.owner)
            preferences.setString(deviceOwnerKey, *row.owner);
        else
            preferences.remove(deviceOwnerKey);

        await(recorder.flush());

        // Reports add up over the rows, so one sent by an early row makes the later rows fail too;
        // the first name printed is the one to look at.
        EXPECT_TRUE(reportedBatches().empty()) << row.name;
        EXPECT_EQ(taskIdsWithMark(false).size(), 2) << row.name;
    }
}

// The time zone offset is taken off before sending: 10:00 at +09:00 is 01:00 UTC on the same day.
TEST_F(AudioPlayRecorderTest, APlayAtTenInKoreaIsReportedAsOneInTheMorningUtc)
{
    clock.setNow(*time::parseIso(u"2026-03-07T10:00:00+09:00"));
    await(recorder.recordPlayStart(QString(kPlaySourceStream), QStringLiteral("L1")));

    await(recorder.flush());

    ASSERT_EQ(reportsTo(playRoute).size(), 1u);
    const QJsonObject expected { { "task_id", "L1" }, { "played_at", "2026-03-07T01:00:00.000Z" },
        { "source", "stream" }, { "played_duration_seconds", 0 } };
    // Comparing texts also pins the form of the values, such as the three digits of milliseconds
    // and the duration written as 0.
    EXPECT_EQ(reportTextsTo(playRoute)[0], textOf({ { "events", QJsonArray { expected } } }));
}

// A play is kept even when its lecture is not in the local list, as "not-listed" shows, but a
// purged lecture gets neither a play nor a new last played time.
TEST_F(AudioPlayRecorderTest, APlayIsStoredWithTheLecturesLastPlayedTimeUnlessTheLectureWasPurged)
{
    givenLecture(QStringLiteral("kept-lecture"));
    givenLecture(QStringLiteral("purged-lecture"));
    // The lecture's row is still in the database, so it is this mark and not a missing row that
    // must hold the play back.
    PurgedLectures::mark(QStringLiteral("purged-lecture"));

    await(recorder.recordPlayStart(QString(kPlaySourceLocal), QStringLiteral("kept-lecture")));
    await(recorder.recordPlayStart(QString(kPlaySourceLocal), QStringLiteral("purged-lecture")));
    await(recorder.recordPlayStart(QString(kPlaySourceStream), QStringLiteral("not-listed")));

    ASSERT_EQ(events().size(), 2u);
    EXPECT_EQ(*events()[0].taskId, QStringLiteral("kept-lecture"));
    EXPECT_EQ(*events()[0].playedAt, clock.now());
    EXPECT_EQ(*events()[0].source, QStringLiteral("local"));
    EXPECT_FALSE(events()[0].sentToServer);
    EXPECT_EQ(*events()[1].taskId, QStringLiteral("not-listed"));
    const db::Collection<LectureEntity> lectures = LocalDatabase::instance().collection<LectureEntity>();
    // Reads the row anew at each call and expects the lecture to exist, since the result of
    // `findFirst` is used without a check.
    const auto lastPlayed = [&](const char *id) {
        return lectures.query()
            .where(LectureQueries::serverIdEqualTo(QString::fromLatin1(id)))
            .findFirst()
            ->lastPlayedAt;
    };
    EXPECT_EQ(lastPlayed("kept-lecture"), clock.now());
    EXPECT_EQ(lastPlayed("purged-lecture"), std::nullopt);
}

// The clean-up is part of a flush that has plays to report. The first flush has none, so even the
// play of eight days ago stays; the second removes it and keeps the one of six days.
TEST_F(AudioPlayRecorderTest, ReportedPlaysAreKeptAWeekAndOnlyAFlushWithSomethingToReportLetsThemGo)
{
    givenPlay(QStringLiteral("eight-days"), clock.now() - days(8), true);
    givenPlay(QStringLiteral("six-days"), clock.now() - days(6), true);

    await(recorder.flush());
    EXPECT_TRUE(reportedBatches().empty());
    EXPECT_EQ(events().size(), 2u) << "a flush with nothing to report deletes nothing, however old";

    givenPlay(QStringLiteral("today"), clock.now(), false);
    await(recorder.flush());

    EXPECT_EQ(reportedBatches(), std::vector { QStringList { QStringLiteral("today") } });
    EXPECT_EQ(taskIdsWithMark(true), (QStringList { QStringLiteral("six-days"), QStringLiteral("today") }));
}

// The clean-up does not depend on the server's answer: the old reported play goes although the
// report was refused with 400, and the two new ones wait for another flush.
TEST_F(AudioPlayRecorderTest, AFailedReportKeepsThePlaysUnsentAndStillLetsOldReportedOnesGo)
{
    givenPlay(QStringLiteral("eight-days"), clock.now() - days(8), true);
    givenUnsentPlays(2);
    backend.setFaults(
        fakebackend::FaultScenario().always("POST", playRoute, fakebackend::Fault::withStatus(400, "INVALID_BODY")));

    await(recorder.flush());

    // The server records a request that it refuses too, so this shows that the report was tried
    // once and not repeated.
    EXPECT_EQ(reportedBatches().size(), 1u);
    EXPECT_EQ(taskIdsWithMark(false), lectureIds(1, 2));
    // No play with the sent mark is left, which means both that "eight-days" was deleted and that
    // the refused plays were not marked.
    EXPECT_TRUE(taskIdsWithMark(true).isEmpty());
}

// The sent mark plays no part in the answer; the age alone decides, with six days inside the week
// and eight outside. A lecture without plays gives false.
TEST_F(AudioPlayRecorderTest, APlayCountsAsRecentForAWeekWhetherReportedOrNot)
{
    givenPlay(QStringLiteral("six-days-sent"), clock.now() - days(6), true);
    givenPlay(QStringLiteral("six-days-unsent"), clock.now() - days(6), false);
    givenPlay(QStringLiteral("eight-days"), clock.now() - days(8), false);
    for (const auto &[id, recent] : { std::pair { "six-days-sent", true }, { "six-days-unsent", true },
             { "eight-days", false }, { "never-played", false } })
        EXPECT_EQ(await(recorder.wasPlayedWithin7d(QString::fromLatin1(id))), recent) << id;
}

// "L10" begins with "L1", so a purge that matched by prefix would delete one play too many. Sent
// and unsent plays of the lecture both go.
TEST_F(AudioPlayRecorderTest, PurgingALectureDeletesEveryPlayOfItAndNoOther)
{
    givenPlay(QStringLiteral("L1"), clock.now() - days(1), true);
    givenPlay(QStringLiteral("L1"), clock.now(), false);
    givenPlay(QStringLiteral("L10"), clock.now(), false);

    await(recorder.purgeLecture(QStringLiteral("L1")));

    EXPECT_EQ(taskIdsWithMark(false), QStringList { QStringLiteral("L10") });
    EXPECT_TRUE(taskIdsWithMark(true).isEmpty());
}

} // namespace
} // namespace tavoni
