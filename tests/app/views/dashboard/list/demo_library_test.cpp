/*
 * Checks that the demo data of the fake backend covers what the lecture list can show. seededAt
 * fills a new server at a chosen moment and reads the lectures back through the app's own API
 * call; one test sorts them into date sections with lectureDateGroup, the other looks for a
 * lecture in each card state. The fixture pins the time zone, since the sections follow the local
 * calendar.
 */
#include "app/core/list_parse_ledger.h"
#include "app/models/lecture.h"
#include "app/views/dashboard/list/lecture_date_group.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/fakebackend/demo_library.h"
#include "tests/support/event_loop.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>

namespace tavoni {
namespace {

using test::await;
using Group = LectureDateGroupKind;

// The demo account's lectures as the app reads them from the task list of the fake backend, seeded at `now`.
QList<Lecture> seededAt(const QDateTime &now)
{
    // A new server for each call, so lectures seeded for one case do not show up in the next.
    test::SignedInLibrary server;
    fakebackend::seedDemoLibrary(server.library, server.user,
        std::chrono::system_clock::time_point(std::chrono::milliseconds(now.toMSecsSinceEpoch())));
    ListParseLedger ledger;
    return await(server.api->getTasks(ledger)).items;
}

class DemoLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must be in place before the test builds its Qt::LocalTime values. tzset comes after it
        // because the C library takes TZ over at that call.
        tz = std::make_unique<test::ScopedEnv>("TZ", QByteArray("Asia/Seoul"));
        ::tzset();
    }
    void TearDown() override
    {
        // Let go before tzset, so the C library reads TZ as it stands once the fixture's setting
        // has ended.
        tz.reset();
        ::tzset();
    }

    std::unique_ptr<test::ScopedEnv> tz;
};

TEST_F(DemoLibraryTest, theDemoListShowsEveryDateSectionTheDayAllows)
{
    const struct
    {
        const char *name;
        QDateTime now;
        // Compared as a whole set: a section too many fails the case just like a missing one.
        QSet<Group> sections;
        /// Sections of a month: in this year, in an earlier year.
        bool earlierMonthThisYear;
        bool lastYear;
    } cases[] = {
        { "a Sunday in May", QDateTime(QDate(2026, 5, 17), QTime(15, 30), Qt::LocalTime),
            { Group::today, Group::yesterday, Group::thisWeek, Group::lastWeek, Group::month }, true, true },
        { "just after midnight on a Wednesday", QDateTime(QDate(2026, 5, 13), QTime(0, 0, 20), Qt::LocalTime),
            { Group::today, Group::yesterday, Group::thisWeek, Group::lastWeek, Group::month }, true, true },
        // No day of this week before yesterday, and no earlier month of this year before last week.
        { "a Monday in early January", QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::LocalTime),
            { Group::today, Group::yesterday, Group::lastWeek, Group::month }, false, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const time::Instant now = time::Instant::fromMillis(c.now.toMSecsSinceEpoch());
        QSet<Group> sections;
        bool thisYear = false;
        bool earlierYear = false;
        for (const Lecture &lecture : seededAt(c.now)) {
            const LectureDateGroup group = lectureDateGroup(lecture.createdAt, now);
            sections.insert(group.kind);
            // Only month sections count here. On 5 January 2026 a lecture of 10 December 2025 has
            // group year 2025, below 2026, so it sets earlierYear and leaves thisYear alone.
            thisYear |= group.kind == Group::month && group.year == c.now.date().year();
            earlierYear |= group.kind == Group::month && group.year < c.now.date().year();
        }
        EXPECT_EQ(sections, c.sections);
        EXPECT_EQ(thisYear, c.earlierMonthThisYear);
        EXPECT_EQ(earlierYear, c.lastYear);
    }
}

// any_of is false for an empty list, so a seed or a read that yields nothing fails each row. One
// lecture may satisfy several rows, such as a PDF that is also completed.
TEST_F(DemoLibraryTest, theDemoListHoldsALectureInEveryStateACardShows)
{
    // The real current time, unlike the fixed days above: the states have to be there on whatever
    // day the test runs.
    const QList<Lecture> lectures = seededAt(QDateTime::currentDateTime());
    const struct
    {
        const char *name;
        std::function<bool(const Lecture &)> holds;
    } states[] = {
        { "queued", [](const Lecture &l) { return l.status == u"queued" && !l.delayNotifiedAt; } },
        { "queued with a delay notice", [](const Lecture &l) { return l.status == u"queued" && l.delayNotifiedAt; } },
        { "processing with progress",
            [](const Lecture &l) { return l.status == u"processing" && l.processProgress > 0; } },
        { "failed with a retry",
            [](const Lecture &l) { return l.status == u"failed" && l.failureAction == u"retry"; } },
        { "failed without an action", [](const Lecture &l) { return l.status == u"failed" && !l.failureAction; } },
        { "completed and opened", [](const Lecture &l) { return l.status == u"completed" && l.openedAt; } },
        { "completed, never opened",
            [](const Lecture &l) { return l.status == u"completed" && !l.openedAt && l.listFieldsKnown; } },
        { "a PDF with pages", [](const Lecture &l) { return l.sourceType == u"pdf" && l.pageCount.value_or(0) > 0; } },
    };
    for (const auto &state : states) {
        SCOPED_TRACE(state.name);
        EXPECT_TRUE(std::any_of(lectures.cbegin(), lectures.cend(), state.holds));
    }
}

} // namespace
} // namespace tavoni
